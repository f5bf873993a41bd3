// The drawer on the toolbox: a frameless overlay window of its own beside
// its parent window, floating with the palettes, that paints the drawer's
// panel (a grey panel whose outer side has corners of radius 14, with a
// shaded inner edge) and opens and closes with a slide.
//
// The slide works on pictures of the drawer's own pixels: a snapshot window
// at the drawer's place shows the picture shifted by the part of the slide
// still to go (from minus the open-minus-closed distance to 0 when opening,
// the other way when closing), one step each 1/60 s on an event-loop timer,
// while the drawer's own window stays hidden; at the first tick that finds
// the slide done the snapshot goes, the drawer's window comes back in front
// and is activated. A drawer whose "animation-time" is not positive
// finishes at once.
//
// The window hides and shows with the application's deactivation and
// activation. A press outside the tracked pop-up window hides it; a press
// anywhere outside the open drawer's content deactivates its window, and a
// deactivated drawer window sets its bound boolean source to false, which
// closes it. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/mac/MacObject.h"
#include "app/windows/Drawer.h"
#include "platform/os/seams.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Drawer : public Framework::Drawer, public EventHandler {
 public:
  // The window events it handles.
  static constexpr uint32_t kEventWindowPaint = 1013;
  static constexpr uint32_t kEventWindowCursorChange = bw::platform::kEventWindowCursorChange;
  // Slide steps per second.
  static constexpr float kStepsPerSecond = 60.0f;

  // A picture of the drawer's pixels (premultiplied ARGB, rows top first).
  struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
  };
  // The running slide.
  struct SlideAnimation {
    Drawer* owner = nullptr;
    float interval = 0.1f;  // seconds
    float progress = 0;
    float step = 0;
    WindowRef snapshotWindow = nullptr;
    float pictureRect[4] = {0, 0, 0, 0};  // x, y, width, height
    std::unique_ptr<Picture> picture;
    float distance = 0;
    bool opening = false;
    bw::platform::EventLoopTimerRef timer = 0;
    // What the snapshot window shows.
    std::unique_ptr<bw::platform::Surface> surface;
    // Pictures drawn so far, and the horizontal shift of the last one.
    int32_t drawn = 0;
    int32_t steps = 0;
    float lastShift = 0;
  };

  explicit Drawer(IFrameworkObject* parent);
  ~Drawer() override;

  void Create() override;
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Show() override;
  void Hide() override;
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  void Open() override;
  void Close() override;

  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;
  OSStatus HandleApplicationEvent(EventHandlerCallRef call, EventRef event);
  WindowRef GetWindow() override { return window_; }
  ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }
  WindowRef GetWindowRef() { return window_; }
  ControlRef GetControlRef() { return nullptr; }

  // Content bounds of the drawer on the screen: its resolved place and size
  // moved by the parent's origin and the main display's top-left corner.
  QDRect GetDrawerScreenRect();
  // Paints the panel into the window's pixels (nothing without a window).
  void PaintDrawerPanel();
  // The pixels of the last paint (y down); null before the first.
  const bw::platform::cg::Context* GetPaintedImage() const { return image_.get(); }
  const SlideAnimation& GetSlide() const { return slide_; }
  bool IsSliding() const { return slide_.timer != 0 || slide_.snapshotWindow != nullptr; }

  // One tick of the slide timer (the timer's callback).
  void SlideTick();

 private:
  // The drawer's pixels now, with the window in front and repainted; the
  // snapshot window shows them at the drawer's place and the drawer's own
  // window is hidden behind it.
  std::unique_ptr<Picture> TakePicture();
  WindowRef CreateSnapshotWindow(const Picture& picture);
  void StartSlideAnimation(WindowRef snapshot, std::unique_ptr<Picture> picture, bool opening);
  void FinishSlide();
  void DisposeSlideWindow();
  void SetNativeBounds();
  void OrderFront();

  WindowRef window_ = nullptr;
  bw::platform::EventHandlerRef applicationHandler_ = 0;
  SlideAnimation slide_;
  std::unique_ptr<bw::platform::cg::Context> image_;
  std::unique_ptr<bw::platform::Surface> surface_;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
