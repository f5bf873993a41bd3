#include "platform/toolbox/appleevents.h"

#include <cstring>
#include <deque>
#include <utility>

namespace bw::platform {

namespace {

struct AppleEventState {
  std::map<std::pair<uint32_t, uint32_t>, AEEventHandler> handlers;
  std::deque<AppleEvent> queue;
};

AppleEventState& ae_state() {
  static AppleEventState state;
  return state;
}

}  // namespace

AEDesc MakeDesc(uint32_t type, const void* data, size_t size) {
  AEDesc d;
  d.descriptorType = type;
  if (size > 0 && data != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    d.data.assign(bytes, bytes + size);
  }
  return d;
}

AEDesc MakeBoolDesc(bool value) {
  const uint8_t b = value ? 1 : 0;
  return MakeDesc(kTypeBoolean, &b, 1);
}

AEDesc MakeLongDesc(int32_t value) {
  return MakeDesc(kTypeLong, &value, sizeof value);
}

AEDesc MakeFileListDesc(const std::vector<std::string>& paths) {
  AEDesc list;
  list.descriptorType = kTypeList;
  for (const std::string& p : paths) AEPutDesc(&list, MakeDesc(kTypeFileRef, p.data(), p.size()));
  return list;
}

namespace {

uint32_t list_word(const std::vector<uint8_t>& data, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, data.data() + at, sizeof v);
  return v;
}

void put_list_word(std::vector<uint8_t>* data, size_t at, uint32_t v) {
  std::memcpy(data->data() + at, &v, sizeof v);
}

}  // namespace

void AEPutDesc(AEDesc* list, const AEDesc& item) {
  if (list == nullptr) return;
  if (list->data.size() < 4) list->data.assign(4, 0);
  put_list_word(&list->data, 0, list_word(list->data, 0) + 1);
  const size_t at = list->data.size();
  list->data.resize(at + 8);
  put_list_word(&list->data, at, item.descriptorType);
  put_list_word(&list->data, at + 4, uint32_t(item.data.size()));
  list->data.insert(list->data.end(), item.data.begin(), item.data.end());
}

int32_t AECountItems(const AEDesc& list) {
  if (list.descriptorType != kTypeList || list.data.size() < 4) return 0;
  // Every item must lie inside the bytes for the count to stand.
  const uint32_t count = list_word(list.data, 0);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (list.data.size() - at < 8) return 0;
    const uint32_t size = list_word(list.data, at + 4);
    if (list.data.size() - at - 8 < size) return 0;
    at += 8 + size;
  }
  return int32_t(count);
}

int16_t AEGetNthDesc(const AEDesc& list, int32_t index, AEDesc* item) {
  const int32_t count = AECountItems(list);
  if (index < 1 || index > count) return kErrAEDescNotFound;
  size_t at = 4;
  for (int32_t i = 1; i < index; ++i) at += 8 + list_word(list.data, at + 4);
  const uint32_t size = list_word(list.data, at + 4);
  if (item != nullptr) *item = MakeDesc(list_word(list.data, at), list.data.data() + at + 8, size);
  return 0;
}

int16_t AEGetParamDesc(const AppleEvent& event, uint32_t key, uint32_t type, AEDesc* out) {
  const auto it = event.params.find(key);
  if (it == event.params.end()) return kErrAEDescNotFound;
  if (it->second.descriptorType != type) return kErrAECoercionFail;
  if (out != nullptr) *out = it->second;
  return 0;
}

void AEPutParamDesc(AppleEvent* event, uint32_t key, const AEDesc& desc) {
  if (event != nullptr) event->params[key] = desc;
}

void AEInstallEventHandler(uint32_t event_class, uint32_t event_id, AEEventHandler handler) {
  ae_state().handlers[{event_class, event_id}] = handler;
}

void AERemoveEventHandler(uint32_t event_class, uint32_t event_id) {
  ae_state().handlers.erase({event_class, event_id});
}

int16_t AEDispatch(const AppleEvent& event, AppleEvent* reply) {
  const auto& handlers = ae_state().handlers;
  const auto it = handlers.find({event.event_class, event.event_id});
  if (it == handlers.end() || it->second == nullptr) return kErrAEEventNotHandled;
  AppleEvent local;
  return it->second(event, reply != nullptr ? reply : &local);
}

uint64_t CurrentProcessSerialNumber() {
  return 2;  // the first application process, as the process manager numbers them
}

int16_t AESend(uint64_t process, const AppleEvent& event) {
  if (process != CurrentProcessSerialNumber()) return kProcNotFound;
  ae_state().queue.push_back(event);
  EventRecord record;
  record.what = kHighLevelEvent;
  record.message = event.event_class;
  record.h = int32_t(event.event_id);
  PostEvent(record);
  return 0;
}

int16_t AEProcessAppleEvent(const EventRecord& record, AppleEvent* reply) {
  AppleEvent event;
  auto& queue = ae_state().queue;
  bool found = false;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (it->event_class == uint32_t(record.message) && it->event_id == uint32_t(record.h)) {
      event = std::move(*it);
      queue.erase(it);
      found = true;
      break;
    }
  }
  if (!found) {
    event.event_class = uint32_t(record.message);
    event.event_id = uint32_t(record.h);
  }
  return AEDispatch(event, reply);
}

size_t PendingAppleEventCount() {
  return ae_state().queue.size();
}

void reset_apple_events_for_tests() {
  ae_state() = AppleEventState{};
}

}  // namespace bw::platform
