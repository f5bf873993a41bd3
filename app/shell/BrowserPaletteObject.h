// The older palettes' web browser object: a palette object that shows a web
// view in a floating window of its own over its rectangle, and the two
// handlers it puts on that window. Keys typed while the web view has the
// focus go to the application's own key handling (a Tab released there
// arrives as a Tab pressed, since the view keeps the press); activating the
// browser window keeps the document window active; the pointer entering it
// brings it to the front.
//
// The web view itself and the window's showing are the content browser's;
// this object holds them. Main thread only.
#pragma once

#include <cstdint>

#include "app/palettes/PaletteObject.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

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

  // The web view and the window it shows in; null until first shown.
  bw::platform::Control* webControl = nullptr;
  bw::platform::WindowRef webWindow = nullptr;
  // Length byte and up to 1,023 bytes of the address.
  uint8_t address[1024] = {};
  bool disabled = false;
  // Enabled without a redraw: the next draw shows the web window.
  bool showPending = false;
  bw::platform::EventHandlerRef keyHandler = 0;
  bw::platform::EventHandlerRef windowHandler = 0;
};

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
