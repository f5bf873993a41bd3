#include "app/shell/BrowserPaletteObject.h"

#include "app/shell/Dispatcher.h"
#include "app/shell/EventLoop.h"
#include "app/views/DocWindow.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Shell {
namespace browser_palette_object_detail {

namespace pf = bw::platform;

constexpr uint8_t kTabCharacter = 9;

Dispatcher*& key_dispatcher() {
  static Dispatcher* dispatcher = nullptr;
  return dispatcher;
}

}  // namespace browser_palette_object_detail

namespace bpo = browser_palette_object_detail;

browser_object::browser_object() = default;

browser_object::~browser_object() {
  if (keyHandler != 0) bw::platform::RemoveEventHandler(keyHandler);
  if (windowHandler != 0) bw::platform::RemoveEventHandler(windowHandler);
}

bw::platform::OSStatus BrowserWindowKeyHandler(bw::platform::EventHandlerCallRef /*call*/,
                                               bw::platform::EventRef event, void* /*user*/) {
  namespace pf = bw::platform;
  if (event == nullptr || pf::GetEventClass(event) != pf::kEventClassKeyboard)
    return pf::kEventNotHandledErr;
  pf::EventRecord record;
  if (!pf::ConvertEventRefToEventRecord(event, &record)) return 0;
  // The web view keeps a Tab press for itself; the release is all the
  // application sees of it.
  if (record.what == pf::kKeyUpEvent && (record.message & 0xFF) == bpo::kTabCharacter)
    record.what = pf::kKeyDownEvent;
  Dispatcher* dispatcher = bpo::key_dispatcher();
  if (dispatcher == nullptr) dispatcher = &get_main_dispatcher();
  dispatcher->Dispatch(record, nullptr);
  return 0;
}

bw::platform::OSStatus BrowserWindowEventHandler(bw::platform::EventHandlerCallRef /*call*/,
                                                 bw::platform::EventRef event, void* user) {
  namespace pf = bw::platform;
  if (event == nullptr) return pf::kEventNotHandledErr;
  const uint32_t kind = pf::GetEventKind(event);
  switch (pf::GetEventClass(event)) {
    case pf::kEventClassWindow:
      if (kind != pf::kEventWindowActivated && kind != pf::kEventWindowFocusAcquired) break;
      if (BwrkDocWindow* document = GetCurrentDocWindow())
        pf::ActivateWindow(document->window(), true);
      return 0;
    case pf::kEventClassMouse: {
      auto* browser = static_cast<browser_object*>(user);
      if (kind == pf::kEventMouseEntered && browser != nullptr && browser->webControl != nullptr &&
          browser->webWindow != nullptr)
        pf::SelectWindow(browser->webWindow);
      break;
    }
    default:
      break;
  }
  return pf::kEventNotHandledErr;
}

void set_browser_key_dispatcher_for_tests(Dispatcher* dispatcher) {
  bpo::key_dispatcher() = dispatcher;
}

}  // namespace Quarn::Brushwerk::Shell
