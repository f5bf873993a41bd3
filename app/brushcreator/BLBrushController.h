// The Brush Creator's messages and its brush controller.
//
// The Brush Creator's views talk to each other through a small observer pair
// of their own: a broadcaster sends (message number, parameter) to its
// listeners in registration order; each side keeps the other's list in
// step, so whichever is destroyed first unhooks itself. The controller is
// the broadcaster through which the Brush Creator hears that the current
// brush variant changed (message 3). The window, the previews and the
// selectors that listen to it are not built yet; the brush engine already
// tells it each time it builds a pen for the current variant.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr int32_t kBLMsgVariantChanged = 3;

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

 private:
  std::vector<BLListener*> listeners_;
};

class BLBrushController : public BLBroadcaster {
 public:
  // Made on first use; lives until the process ends.
  static BLBrushController& GetInstance();

  // An update bracket: previews install variants of their own for a moment
  // inside it, and nothing is told meanwhile. Brackets nest; an unbalanced
  // end leaves the depth negative, which also holds broadcasts back.
  static void BeginUpdate();
  static void EndUpdate();
  int32_t UpdateDepth() const { return update_depth_; }

  // Message 3 with a null parameter, unless a bracket is open. (The
  // previews' temporary variants, which hold it back too, come with the
  // previews.)
  void BroadcastVariantChange();

  // Tests: out of every bracket, without listeners.
  void ResetForTests();

 private:
  BLBrushController() = default;
  int32_t update_depth_ = 0;
};

}  // namespace Quarn::Brushwerk::BrushCreator

// The current brush variant changed: the Brush Creator's controller tells
// its listeners (BroadcastVariantChange). The brush engine calls it when it
// builds a pen for the current variant.
void notify_brush_creator_variant_change();
