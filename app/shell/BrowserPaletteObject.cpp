#include "app/shell/BrowserPaletteObject.h"

#include <algorithm>
#include <cstring>

#include "app/shell/Dispatcher.h"
#include "app/shell/EventLoop.h"
#include "app/shell/LegacyPalettes.h"
#include "app/views/DocWindow.h"
#include "platform/toolbox/keyboard_events.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Shell {
namespace browser_palette_object_detail {

namespace pf = bw::platform;

constexpr uint8_t kTabCharacter = 9;
constexpr int16_t kViewInset = 3;
constexpr uint32_t kTrackingSignature = 0x515A5043;  // 'QZPC'

void activate_front_document() {
  if (BwrkDocWindow* document = GetCurrentDocWindow()) pf::ActivateWindow(document->window(), true);
}

Dispatcher*& key_dispatcher() {
  static Dispatcher* dispatcher = nullptr;
  return dispatcher;
}

}  // namespace browser_palette_object_detail

namespace bpo = browser_palette_object_detail;

browser_object::browser_object() = default;

browser_object::~browser_object() {
  destroy_view();
  if (active_legacy_text_field() == this) activate_legacy_text_field(nullptr);
}

bool browser_object::view_placement(QDRect* window_global, QDRect* inner) const {
  namespace pf = bw::platform;
  if (palette_ == nullptr || palette_->window == nullptr) return false;
  const pf::RegionRect& content = palette_->window->bounds;
  // In the palette window's coordinates, kept inside its content.
  const QDRect local{std::max<int16_t>(bounds_.top, 0), std::max<int16_t>(bounds_.left, 0),
                     std::min(bounds_.bottom, pf::clamp_to_int16(content.bottom - content.top)),
                     std::min(bounds_.right, pf::clamp_to_int16(content.right - content.left))};
  int32_t left = local.left, top = local.top, right = local.right, bottom = local.bottom;
  pf::LocalToGlobal(palette_->window, &left, &top);
  pf::LocalToGlobal(palette_->window, &right, &bottom);
  *window_global = {pf::clamp_to_int16(top), pf::clamp_to_int16(left),
                    pf::clamp_to_int16(std::max(bottom, top)),
                    pf::clamp_to_int16(std::max(right, left))};
  const int16_t width = int16_t(window_global->right - window_global->left);
  const int16_t height = int16_t(window_global->bottom - window_global->top);
  *inner = {0, std::min(bpo::kViewInset, width), height,
            std::max<int16_t>(int16_t(width - bpo::kViewInset), std::min(bpo::kViewInset, width))};
  return true;
}

void browser_object::make_view() {
  namespace pf = bw::platform;
  if (palette_ == nullptr || palette_->window == nullptr || !pf::IsWindowVisible(palette_->window))
    return;
  QDRect global{}, inner{};
  if (!view_placement(&global, &inner)) return;
  view = std::make_unique<pf::CWebControl>(global);
  if (view->window() == nullptr) {
    view.reset();
    return;
  }
  webWindow = view->window();
  webControl = view->control();
  view->LoadURL(address);
  static const pf::EventTypeSpec kKeys[] = {{pf::kEventClassKeyboard, pf::kEventRawKeyDown},
                                            {pf::kEventClassKeyboard, pf::kEventRawKeyRepeat}};
  static const pf::EventTypeSpec kWindow[] = {
      {pf::kEventClassWindow, pf::kEventWindowActivated},
      {pf::kEventClassWindow, pf::kEventWindowFocusAcquired},
      {pf::kEventClassMouse, pf::kEventMouseEntered}};
  pf::InstallEventHandler(pf::GetControlEventTarget(webControl), &BrowserWindowKeyHandler, 2, kKeys,
                          this, &keyHandler);
  pf::InstallEventHandler(pf::GetWindowEventTarget(webWindow), &BrowserWindowEventHandler, 3,
                          kWindow, this, &windowHandler);
  pf::CreateMouseTrackingRegion(webWindow, inner, {bpo::kTrackingSignature, 3}, &trackingRegion);
  // The palette window and the view's move and layer as one.
  if (pf::CreateWindowGroup(pf::kWindowGroupAttrMoveTogether | pf::kWindowGroupAttrLayerTogether,
                            &group) == pf::kNoErr) {
    pf::SetWindowGroupParent(group, pf::GetWindowGroup(palette_->window));
    pf::SetWindowGroup(palette_->window, group);
    pf::SetWindowGroup(webWindow, group);
  }
  place_view();
  pf::SelectWindow(webWindow);
  pf::ShowWindow(webWindow);
  activate_legacy_text_field(this);
  bpo::activate_front_document();
}

void browser_object::place_view() {
  QDRect global{}, inner{};
  if (view == nullptr || !view_placement(&global, &inner)) return;
  view->Place(global, inner);
}

void browser_object::show_view() {
  if (view == nullptr) {
    make_view();
    return;
  }
  if (webWindow != nullptr) bw::platform::ShowWindow(webWindow);
}

void browser_object::destroy_view() {
  namespace pf = bw::platform;
  if (keyHandler != 0) pf::RemoveEventHandler(keyHandler);
  if (windowHandler != 0) pf::RemoveEventHandler(windowHandler);
  keyHandler = windowHandler = 0;
  if (trackingRegion != nullptr) pf::ReleaseMouseTrackingRegion(trackingRegion);
  trackingRegion = nullptr;
  if (group != nullptr) pf::ReleaseWindowGroup(group);
  group = nullptr;
  if (webWindow != nullptr) pf::HideWindow(webWindow);
  view.reset();
  webWindow = nullptr;
  webControl = nullptr;
  if (active_legacy_text_field() == this) activate_legacy_text_field(nullptr);
}

bool browser_object::draw(PaletteDrawTarget& /*target*/, const QDRect& /*area*/, int16_t phase) {
  if (showPending && view != nullptr && webWindow != nullptr) {
    bw::platform::ShowWindow(webWindow);
    showPending = false;
  }
  if (phase != kPaletteDrawPhase) return false;
  if (disabled) return true;
  if (view == nullptr) {
    make_view();
    if (view == nullptr) return true;
  }
  place_view();
  return true;
}

void browser_object::offset(int16_t dh, int16_t dv) {
  palette_obj_base::offset(dh, dv);
  place_view();
}

void browser_object::set_shown(bool shown) {
  if (shown)
    show_view();
  else
    destroy_view();
}

void browser_object::palette_shown(bool shown) {
  set_shown(shown);
}

void browser_object::attach(legacy_palette* palette) {
  palette_obj_base::attach(palette);
  if (view != nullptr) {
    destroy_view();
    make_view();
  }
}

void browser_object::SetEnabled(bool enabled, bool now) {
  if (disabled == !enabled) return;
  disabled = !enabled;
  if (now || disabled) {
    if (webWindow != nullptr) bw::platform::ShowHide(webWindow, !disabled);
    return;
  }
  showPending = true;
}

void browser_object::set_url(const std::string& text) {
  const size_t length = std::min(text.size(), sizeof address - 1);
  std::memcpy(address, text.data(), length);
  address[length] = 0;
  if (view == nullptr) return;
  view->LoadURL(address);
  if (webWindow != nullptr) bw::platform::ShowWindow(webWindow);
  bpo::activate_front_document();
}

std::string browser_object::url() const {
  return address;
}

void register_browser_object_kind() {
  register_palette_object_kind(kDocumentControlKind, [](uint32_t) {
    return std::unique_ptr<palette_obj_base>(std::make_unique<browser_object>());
  });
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
