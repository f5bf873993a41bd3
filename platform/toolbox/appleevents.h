// High-level events inside the process: typed descriptors, events with
// parameters, handlers installed by (class, id), and sending an event to
// this process, which queues it and posts a high-level record (class in the
// message, id in `h`) into the toolbox event queue; the event loop hands
// that record back to AEProcessAppleEvent, which takes the queued event and
// runs its handler.
//
// Events of other processes do not exist here: an event addressed to any
// process other than this one is refused (procNotFound). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os/text.h"
#include "platform/toolbox/events.h"

namespace bw::platform {

constexpr uint32_t FourCharCode(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

inline constexpr uint32_t kAEDirectObject = FourCharCode("----");
inline constexpr uint32_t kAEErrorNumber = FourCharCode("errn");
inline constexpr uint32_t kTypeList = FourCharCode("list");
inline constexpr uint32_t kTypeFileRef = FourCharCode("fsrf");
inline constexpr uint32_t kTypeText = FourCharCode("TEXT");
inline constexpr uint32_t kTypeBoolean = FourCharCode("bool");
inline constexpr uint32_t kTypeLong = FourCharCode("long");
inline constexpr uint32_t kTypeNull = FourCharCode("null");

inline constexpr int16_t kErrAECoercionFail = -1700;
inline constexpr int16_t kErrAEDescNotFound = -1701;
inline constexpr int16_t kErrAEParamMissed = -1715;
inline constexpr int16_t kErrAEEventNotHandled = -1708;
inline constexpr int16_t kUserCanceledErr = -128;
inline constexpr int16_t kProcNotFound = -600;

// Descriptors are the text layer's AEDesc. A file reference ('fsrf') holds
// the file's path bytes; a 'list' holds its items flattened: a 32-bit count,
// then per item its type, its byte count (32-bit each) and its bytes, all in
// host order (lists never leave the process).
AEDesc MakeDesc(uint32_t type, const void* data, size_t size);
AEDesc MakeBoolDesc(bool value);
AEDesc MakeLongDesc(int32_t value);
AEDesc MakeFileListDesc(const std::vector<std::string>& paths);
// Appends an item to a list descriptor.
void AEPutDesc(AEDesc* list, const AEDesc& item);
// The number of items of a list; 0 for a damaged one.
int32_t AECountItems(const AEDesc& list);
// Item `index` (1-based); kErrAEDescNotFound when there is none.
int16_t AEGetNthDesc(const AEDesc& list, int32_t index, AEDesc* item);

struct AppleEvent {
  uint32_t event_class = 0;
  uint32_t event_id = 0;
  std::map<uint32_t, AEDesc> params;
  // The sender gave a parameter the handler did not ask for (the 'miss'
  // attribute found).
  bool missed_required = false;
};

// The parameter as `type`: kErrAEDescNotFound when absent,
// kErrAECoercionFail when it is of another type.
int16_t AEGetParamDesc(const AppleEvent& event, uint32_t key, uint32_t type, AEDesc* out);
void AEPutParamDesc(AppleEvent* event, uint32_t key, const AEDesc& desc);

// A handler answers 0 or an error; it may fill the reply.
using AEEventHandler = int16_t (*)(const AppleEvent& event, AppleEvent* reply);
void AEInstallEventHandler(uint32_t event_class, uint32_t event_id, AEEventHandler handler);
void AERemoveEventHandler(uint32_t event_class, uint32_t event_id);
// Runs the installed handler: kErrAEEventNotHandled when there is none.
int16_t AEDispatch(const AppleEvent& event, AppleEvent* reply);

// This process's serial number (the only one events can be sent to).
uint64_t CurrentProcessSerialNumber();
// Queues the event for this process and posts its high-level record;
// kProcNotFound for another process.
int16_t AESend(uint64_t process, const AppleEvent& event);
// For the high-level record the loop took: the queued event it announces
// (or, for a record posted without one, an event of its class and id
// without parameters) runs through its handler. The reply is given back
// when `reply` is not null.
int16_t AEProcessAppleEvent(const EventRecord& record, AppleEvent* reply = nullptr);
// Events queued and not processed yet.
size_t PendingAppleEventCount();

// Tests: no handlers, nothing queued.
void reset_apple_events_for_tests();

}  // namespace bw::platform
