#include "app/databinding/EventResponder.h"

#include <typeinfo>

#include "app/databinding/Event.h"

namespace Quarn::Brushwerk::DataBinding {

namespace {

// The exact type first: the common case costs one comparison.
template <typename Kind>
bool IsKind(IEvent* event) {
  return typeid(*event) == typeid(Kind) || dynamic_cast<Kind*>(event) != nullptr;
}

}  // namespace

EventResponder::EventResponder(const std::string& name) {
  if (!name.empty()) {
    name_ = name;
    GetEventResponderRegistry()->Register(this);
  }
}

EventResponder::~EventResponder() {
  if (!name_.empty()) GetEventResponderRegistry()->Unregister(this);
}

void EventResponder::HandleEvent(IEvent* event, IEventSender* sender, IEventArguments* arguments) {
  if (event == nullptr) return;
  if (IsKind<EventClick>(event))
    OnClick(sender, arguments);
  else if (IsKind<EventDoubleClick>(event))
    OnDoubleClick(sender, arguments);
  else if (IsKind<EventClickAndHold>(event))
    OnClickAndHold(sender, arguments);
  else if (IsKind<EventDrag>(event))
    OnDrag(sender, arguments);
  else if (IsKind<EventRightClick>(event))
    OnRightClick(sender, arguments);
}

void EventResponderRegistry::Register(IEventResponder* responder) {
  if (responder == nullptr) return;
  const std::string name = responder->GetName();
  if (!name.empty()) responders_[name] = responder;
}

void EventResponderRegistry::Unregister(IEventResponder* responder) {
  if (responder == nullptr) return;
  const std::string& name = responder->GetName();
  if (name.empty()) return;
  auto it = responders_.find(name);
  if (it != responders_.end() && it->second == responder) responders_.erase(it);
}

IEventResponder* EventResponderRegistry::Find(const std::string& name) const {
  auto it = responders_.find(name);
  return it == responders_.end() ? nullptr : it->second;
}

EventResponderRegistry* GetEventResponderRegistry() {
  // Never destroyed: static responders unregister from their destructors
  // at exit, in any order.
  static EventResponderRegistry* registry = new EventResponderRegistry;
  return registry;
}

void reset_event_responder_registry_for_tests() {
  GetEventResponderRegistry()->responders_.clear();
}

}  // namespace Quarn::Brushwerk::DataBinding
