// The Brush Creator's messages: a small observer pair of its own, apart
// from the data-binding layer. A broadcaster sends (message number,
// parameter) to its listeners in registration order; each side keeps the
// other's list in step, so whichever is destroyed first unhooks itself and
// neither ever deletes the other. A broadcaster may carry one message of
// its own, its value message, sent when its value changes.
//
// Parameters by sender: a control sending its value message passes itself,
// a slider the address of its bound 16.16 value, a tab control the address
// of its current tab index (int32_t), grid items and the selectors
// themselves; message 3 from the controller carries null.
//
// Delivery is synchronous. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace Quarn::Brushwerk::BrushCreator {

// 0 is no message and is never delivered.
inline constexpr int32_t kBLMsgNone = 0;
inline constexpr int32_t kBLMsgRandomizeFromCurrent = 2;
inline constexpr int32_t kBLMsgVariantChanged = 3;
inline constexpr int32_t kBLMsgGridItemChosen = 4;
inline constexpr int32_t kBLMsgRandomAmountChanged = 5;
inline constexpr int32_t kBLMsgApplyBackground = 6;
inline constexpr int32_t kBLMsgCategoryChosen = 8;
inline constexpr int32_t kBLMsgVariantChosen = 9;
inline constexpr int32_t kBLMsgTranspose = 10;

class BLBroadcaster;

class BLListener {
 public:
  BLListener() = default;
  BLListener(const BLListener&) = delete;
  BLListener& operator=(const BLListener&) = delete;
  // Unregisters from every broadcaster it is still registered with.
  virtual ~BLListener();

  // Messages it does not handle are ignored.
  virtual void ListenToMessage(int32_t message, void* parameter) = 0;

  // Kept in step by the broadcasters' AddListener and RemoveListener.
  void AddBroadcaster(BLBroadcaster* broadcaster);
  void RemoveBroadcaster(BLBroadcaster* broadcaster);
  const std::vector<BLBroadcaster*>& Broadcasters() const { return broadcasters_; }

 private:
  std::vector<BLBroadcaster*> broadcasters_;
};

class BLBroadcaster {
 public:
  BLBroadcaster() = default;
  BLBroadcaster(const BLBroadcaster&) = delete;
  BLBroadcaster& operator=(const BLBroadcaster&) = delete;
  // Unhooks every listener; listeners are not deleted.
  virtual ~BLBroadcaster();

  // Appended even when it is there already (it then hears each message
  // twice); null is ignored.
  void AddListener(BLListener* listener);
  // Every occurrence; null is ignored.
  void RemoveListener(BLListener* listener);
  // To each listener in order. A listener that unregisters (or registers
  // another) while it hears the message changes only later broadcasts.
  void BroadcastMessage(int32_t message, void* parameter);
  const std::vector<BLListener*>& Listeners() const { return listeners_; }

  void SetValueMessage(int32_t message) { value_message_ = message; }
  int32_t GetValueMessage() const { return value_message_; }
  // The value message with the parameter; nothing while it is 0.
  void BroadcastValueMessage(void* parameter);

 private:
  std::vector<BLListener*> listeners_;
  int32_t value_message_ = kBLMsgNone;
};

}  // namespace Quarn::Brushwerk::BrushCreator
