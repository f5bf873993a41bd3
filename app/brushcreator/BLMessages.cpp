#include "app/brushcreator/BLMessages.h"

#include <algorithm>

namespace Quarn::Brushwerk::BrushCreator {

namespace bl_messages_detail {

template <class T>
void erase_all(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace bl_messages_detail

BLListener::~BLListener() {
  // A copy: each removal shrinks the list.
  const std::vector<BLBroadcaster*> broadcasters = broadcasters_;
  for (BLBroadcaster* b : broadcasters) b->RemoveListener(this);
}

void BLListener::AddBroadcaster(BLBroadcaster* broadcaster) {
  if (broadcaster != nullptr) broadcasters_.push_back(broadcaster);
}

void BLListener::RemoveBroadcaster(BLBroadcaster* broadcaster) {
  bl_messages_detail::erase_all(broadcasters_, broadcaster);
}

BLBroadcaster::~BLBroadcaster() {
  for (BLListener* l : listeners_) l->RemoveBroadcaster(this);
  listeners_.clear();
}

void BLBroadcaster::AddListener(BLListener* listener) {
  if (listener == nullptr) return;
  listeners_.push_back(listener);
  listener->AddBroadcaster(this);
}

void BLBroadcaster::RemoveListener(BLListener* listener) {
  if (listener == nullptr) return;
  bl_messages_detail::erase_all(listeners_, listener);
  listener->RemoveBroadcaster(this);
}

void BLBroadcaster::BroadcastMessage(int32_t message, void* parameter) {
  // Over a copy, so that a listener may unregister while it is told; one
  // that has gone from the list meanwhile is not told.
  const std::vector<BLListener*> listeners = listeners_;
  for (BLListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
      l->ListenToMessage(message, parameter);
}

void BLBroadcaster::BroadcastValueMessage(void* parameter) {
  if (value_message_ != kBLMsgNone) BroadcastMessage(value_message_, parameter);
}

}  // namespace Quarn::Brushwerk::BrushCreator
