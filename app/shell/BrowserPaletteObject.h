// The older palettes' web browser object: a palette object that shows a web
// view in a floating window of its own over its rectangle, and the two
// handlers it puts on that window. Keys typed while the web view has the
// focus go to the application's own key handling (a Tab released there
// arrives as a Tab pressed, since the view keeps the press); activating the
// browser window keeps the document window active; the pointer entering it
// brings it to the front.
//
// Kind 31 of the palettes (registered by the shell's install). The view
// (platform/toolbox/web_view.h) is made when the palette is shown and the
// object drawn in the control phase, over its bounds clipped to the
// palette's content and inset 3 pixels left and right, in a window group
// with the palette window; it goes when the palette or its card is hidden.
// Switched off (SetEnabled false) it is hidden at once; switched on without
// a redraw it shows at the next draw. The address it loads is set by
// set_url. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/palettes/PaletteObject.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/web_view.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

class Dispatcher;

namespace bw::platform {
struct Control;
}

namespace Quarn::Brushwerk::Shell {

class browser_object : public palette_obj_base {
 public:
  browser_object();
  ~browser_object() override;
  browser_object(const browser_object&) = delete;
  browser_object& operator=(const browser_object&) = delete;

  // --- palette object ---
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  void offset(int16_t dh, int16_t dv) override;
  void set_shown(bool shown) override;
  void palette_shown(bool shown) override;
  void attach(legacy_palette* palette) override;
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return disabled; }

  // The address to load (at most 1,023 bytes kept); a view that exists
  // loads it, is shown and gives the front document window back its
  // activation.
  void set_url(const std::string& address);
  std::string url() const;
  // The rectangles the view is placed at: its window's content (global) and
  // the view inside it; empty without a palette window.
  bool view_placement(QDRect* window_global, QDRect* view) const;

  // The web view and the window it shows in; null until first shown.
  std::unique_ptr<bw::platform::CWebControl> view;
  bw::platform::Control* webControl = nullptr;
  bw::platform::WindowRef webWindow = nullptr;
  // Zero-terminated, up to 1,023 bytes of the address.
  char address[1024] = {};
  bool disabled = false;
  // Enabled without a redraw: the next draw shows the web window.
  bool showPending = false;
  bw::platform::EventHandlerRef keyHandler = 0;
  bw::platform::EventHandlerRef windowHandler = 0;
  bw::platform::MouseTrackingRef trackingRegion = nullptr;
  bw::platform::WindowGroupRef group = nullptr;

 private:
  // Only while the palette's window exists and is visible.
  void make_view();
  void place_view();
  void show_view();
  void destroy_view();
};

// Registers kind 31 with the palettes' object kinds.
void register_browser_object_kind();

// The keyboard handler of the web view: answers kEventNotHandledErr for an
// event of another class, else hands the key to the application's
// dispatcher and answers 0 (also when the event cannot be read as a key).
bw::platform::OSStatus BrowserWindowKeyHandler(bw::platform::EventHandlerCallRef call,
                                               bw::platform::EventRef event, void* user);
// The window and mouse handler of the browser window (`user`: the browser
// object).
bw::platform::OSStatus BrowserWindowEventHandler(bw::platform::EventHandlerCallRef call,
                                                 bw::platform::EventRef event, void* user);

// Where the keys go: the main loop's dispatcher unless a test set another
// (null puts it back).
void set_browser_key_dispatcher_for_tests(Dispatcher* dispatcher);

}  // namespace Quarn::Brushwerk::Shell
