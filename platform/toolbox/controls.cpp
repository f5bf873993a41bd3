#include "platform/toolbox/controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>

#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/controls_databrowser.h"
#include "platform/toolbox/controls_popup.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/window_handler.h"

namespace bw::platform {

struct MouseTrackingRegion {
  Window* window = nullptr;
  QDRect area{0, 0, 0, 0};
  MouseTrackingRegionID id;
  bool inside = false;
};

struct ControlClass {
  std::string id;
  EventHandlerUPP handler = nullptr;
  std::vector<EventTypeSpec> types;
};

namespace {

struct Controls {
  std::map<Window*, Control*> roots;
  std::vector<std::unique_ptr<Control>> owned;
  std::vector<std::unique_ptr<MouseTrackingRegion>> regions;
  std::vector<std::unique_ptr<ControlClass>> classes;
};

Controls& controls() {
  static Controls c;
  return c;
}

Control* make_control(ControlKind kind, Window* window, const QDRect* bounds) {
  auto control = std::make_unique<Control>();
  control->kind = kind;
  if (bounds != nullptr) control->bounds = *bounds;
  Control* raw = control.get();
  controls().owned.push_back(std::move(control));
  if (window != nullptr) {
    ControlRef root = nullptr;
    GetRootControl(window, &root);
    raw->owner = window;
    raw->parent = root;
    root->children.push_back(raw);
  }
  return raw;
}

void set_owner(Control* control, Window* window) {
  control->owner = window;
  for (Control* child : control->children) set_owner(child, window);
}

void detach(Control* control) {
  if (control->parent != nullptr) std::erase(control->parent->children, control);
  control->parent = nullptr;
}

void dispose_tree(Control* control) {
  for (Control* child : std::vector<Control*>(control->children)) dispose_tree(child);
  detach(control);
  dispose_popup_button_menu(control);
  dispose_view_tracking_areas(control);
  dispose_help_content(control);
  dispose_event_target(control);
  std::erase_if(controls().owned, [control](const auto& c) { return c.get() == control; });
}

void invalidate(Control* control) {
  ++control->redraw_requests;
}

Control* hit(Control* control, int32_t h, int32_t v) {
  if (!control->visible) return nullptr;
  for (auto it = control->children.rbegin(); it != control->children.rend(); ++it)
    if (Control* found = hit(*it, h, v)) return found;
  if (control->kind == ControlKind::kRoot) return nullptr;
  return qd_rect_contains(control->bounds, h, v) ? control : nullptr;
}

const char* kind_name(ControlKind kind) {
  switch (kind) {
    case ControlKind::kRoot:
      return "root";
    case ControlKind::kPushButton:
      return "push-button";
    case ControlKind::kBevelButton:
      return "bevel-button";
    case ControlKind::kUserPane:
      return "user-pane";
    case ControlKind::kView:
      return "view";
    case ControlKind::kSlider:
      return "slider";
    case ControlKind::kStaticText:
      return "static-text";
    case ControlKind::kCheckBox:
      return "check-box";
    case ControlKind::kRadioButton:
      return "radio-button";
    case ControlKind::kEditText:
      return "edit-text";
    case ControlKind::kGroupBox:
      return "group-box";
    case ControlKind::kDataBrowser:
      return "data-browser";
    case ControlKind::kPopupButton:
      return "popup-button";
    case ControlKind::kScrollBar:
      return "scroll-bar";
    case ControlKind::kSeparator:
      return "separator";
    case ControlKind::kTabs:
      return "tabs";
  }
  return "?";
}

void dump(const Control* control, int depth, std::ostringstream& out) {
  const QDRect& r = control->bounds;
  out << std::string(size_t(depth) * 2, ' ') << kind_name(control->kind) << ' ' << r.left << ' '
      << r.top << ' ' << r.right << ' ' << r.bottom << " value " << control->value
      << (control->visible ? " visible" : " hidden")
      << (control->enabled ? " enabled" : " disabled") << '\n';
  for (const Control* child : control->children) dump(child, depth + 1, out);
}

}  // namespace

OSStatus GetRootControl(Window* window, ControlRef* out) {
  if (window == nullptr || out == nullptr) return kParamErr;
  Controls& c = controls();
  auto it = c.roots.find(window);
  if (it == c.roots.end()) {
    const QDRect content = qd_rect(0, 0, int64_t(window->bounds.right) - window->bounds.left,
                                   int64_t(window->bounds.bottom) - window->bounds.top);
    Control* root = make_control(ControlKind::kRoot, nullptr, &content);
    root->owner = window;
    root->visible = true;
    it = c.roots.emplace(window, root).first;
  }
  *out = it->second;
  return kNoErr;
}

OSStatus CreatePushButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                 ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  Control* control = make_control(ControlKind::kPushButton, window, bounds);
  if (title != nullptr) control->title = *title;
  *out = control;
  return kNoErr;
}

OSStatus CreateBevelButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int16_t, uint16_t behaviour,
                                  const ControlButtonContentInfo* content, ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  Control* control = make_control(ControlKind::kBevelButton, window, bounds);
  if (title != nullptr) control->title = *title;
  control->behaviour = behaviour;
  if ((behaviour & kControlBehaviorSticky) != 0) control->maximum = 1;
  if (content != nullptr) control->content = *content;
  *out = control;
  return kNoErr;
}

OSStatus CreateUserPaneControl(Window* window, const QDRect* bounds, uint32_t features,
                               ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  Control* control = make_control(ControlKind::kUserPane, window, bounds);
  control->features = features;
  *out = control;
  return kNoErr;
}

OSStatus RegisterControlClass(const std::string& class_id, EventHandlerUPP handler, uint32_t count,
                              const EventTypeSpec* types, ControlClassRef* out) {
  if (out == nullptr || class_id.empty() || handler == nullptr || (count > 0 && types == nullptr))
    return kParamErr;
  if (FindControlClass(class_id) != nullptr) return kHIObjectClassExistsErr;
  auto added = std::make_unique<ControlClass>();
  added->id = class_id;
  added->handler = handler;
  added->types.assign(types, types + count);
  *out = added.get();
  controls().classes.push_back(std::move(added));
  return kNoErr;
}

ControlClassRef FindControlClass(const std::string& class_id) {
  for (const auto& c : controls().classes)
    if (c->id == class_id) return c.get();
  return nullptr;
}

OSStatus CreateCustomControl(Window* window, const QDRect* bounds, ControlClassRef control_class,
                             ControlRef* out) {
  const auto& classes = controls().classes;
  const bool known = std::any_of(classes.begin(), classes.end(), [control_class](const auto& c) {
    return c.get() == control_class;
  });
  if (out == nullptr || bounds == nullptr || window == nullptr || !known) return kParamErr;
  Control* control = make_control(ControlKind::kView, window, bounds);
  control->visible = true;
  const OSStatus installed = InstallEventHandler(
      GetControlEventTarget(control), control_class->handler, uint32_t(control_class->types.size()),
      control_class->types.data(), control, nullptr);
  if (installed != kNoErr) {
    DisposeControl(control);
    return installed;
  }
  *out = control;
  return kNoErr;
}

bool IsValidControlHandle(ControlRef control) {
  const auto& owned = controls().owned;
  return control != nullptr && std::any_of(owned.begin(), owned.end(),
                                           [control](const auto& c) { return c.get() == control; });
}

void DisposeControl(ControlRef control) {
  // A control that went with its window already is not touched again.
  if (!IsValidControlHandle(control)) return;
  std::erase_if(controls().roots, [control](const auto& r) { return r.second == control; });
  dispose_tree(control);
}

OSStatus EmbedControl(ControlRef control, ControlRef container) {
  if (control == nullptr || container == nullptr || control == container) return kParamErr;
  for (Control* up = container; up != nullptr; up = up->parent)
    if (up == control) return kParamErr;  // into its own subtree
  detach(control);
  control->parent = container;
  container->children.push_back(control);
  set_owner(control, container->owner);
  return kNoErr;
}

void MoveControl(ControlRef control, int16_t h, int16_t v) {
  if (control == nullptr) return;
  QDRect& r = control->bounds;
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  r = qd_rect(h, v, width, height);
  invalidate(control);
}

void SizeControl(ControlRef control, int16_t width, int16_t height) {
  if (control == nullptr) return;
  QDRect& r = control->bounds;
  r = qd_rect(r.left, r.top, width, height);
  invalidate(control);
}

QDRect* GetControlBounds(ControlRef control, QDRect* bounds) {
  if (bounds == nullptr) return nullptr;
  *bounds = control != nullptr ? control->bounds : QDRect{0, 0, 0, 0};
  return bounds;
}

void SetControlBounds(ControlRef control, const QDRect* bounds) {
  if (control == nullptr || bounds == nullptr) return;
  control->bounds = *bounds;
  invalidate(control);
}

void SetControlVisibility(ControlRef control, bool visible, bool draw) {
  if (control == nullptr) return;
  control->visible = visible;
  if (draw) invalidate(control);
}

void ShowControl(ControlRef control) {
  SetControlVisibility(control, true, true);
}

void HideControl(ControlRef control) {
  SetControlVisibility(control, false, true);
}

bool IsControlVisible(ControlRef control) {
  for (Control* c = control; c != nullptr; c = c->parent)
    if (!c->visible) return false;
  return control != nullptr;
}

void EnableControl(ControlRef control) {
  if (control == nullptr) return;
  control->enabled = true;
  invalidate(control);
}

void DisableControl(ControlRef control) {
  if (control == nullptr) return;
  control->enabled = false;
  invalidate(control);
}

bool IsControlEnabled(ControlRef control) {
  return control != nullptr && control->enabled;
}

void SetControl32BitValue(ControlRef control, int32_t value) {
  if (control == nullptr) return;
  const int32_t kept =
      std::clamp(value, control->minimum, std::max(control->minimum, control->maximum));
  if (kept == control->value) return;
  control->value = kept;
  invalidate(control);
}

int32_t GetControl32BitValue(ControlRef control) {
  return control != nullptr ? control->value : 0;
}

void SetControl32BitMinimum(ControlRef control, int32_t minimum) {
  if (control == nullptr) return;
  control->minimum = minimum;
  control->maximum = std::max(control->maximum, minimum);
  SetControl32BitValue(control, control->value);
}

void SetControl32BitMaximum(ControlRef control, int32_t maximum) {
  if (control == nullptr) return;
  control->maximum = maximum;
  control->minimum = std::min(control->minimum, maximum);
  SetControl32BitValue(control, control->value);
  grow_tabs(control);
}

int32_t GetControl32BitMinimum(ControlRef control) {
  return control != nullptr ? control->minimum : 0;
}

int32_t GetControl32BitMaximum(ControlRef control) {
  return control != nullptr ? control->maximum : 0;
}

void SetControlReference(ControlRef control, uintptr_t reference) {
  if (control != nullptr) control->reference = reference;
}

uintptr_t GetControlReference(ControlRef control) {
  return control != nullptr ? control->reference : 0;
}

Window* GetControlOwner(ControlRef control) {
  return control != nullptr ? control->owner : nullptr;
}

OSStatus SetBevelButtonGraphicAlignment(ControlRef control, int16_t alignment, int16_t, int16_t) {
  if (control == nullptr) return kParamErr;
  control->graphic_alignment = alignment;
  return kNoErr;
}

OSStatus SetBevelButtonContentInfo(ControlRef control, const ControlButtonContentInfo* content) {
  if (control == nullptr || content == nullptr) return kParamErr;
  control->content = *content;
  invalidate(control);
  return kNoErr;
}

ControlRef FindControlAt(Window* window, int32_t h, int32_t v) {
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) != kNoErr) return nullptr;
  return hit(root, h, v);
}

OSStatus HIObjectCreate(const std::string& class_id, EventRef, HIViewRef* out) {
  if (out == nullptr || class_id != "com.apple.hiview") return kParamErr;
  *out = make_control(ControlKind::kView, nullptr, nullptr);
  return kNoErr;
}

OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child) {
  return EmbedControl(child, parent);
}

OSStatus HIViewSetFrame(HIViewRef view, const cg::CGRect& frame) {
  if (view == nullptr) return kParamErr;
  // Frames are whole pixels here: the toolbox keeps QuickDraw rectangles.
  view->bounds = qd_rect(std::llround(frame.origin.x), std::llround(frame.origin.y),
                         std::llround(frame.size.width), std::llround(frame.size.height));
  invalidate(view);
  return kNoErr;
}

OSStatus HIViewGetFrame(HIViewRef view, cg::CGRect* frame) {
  if (view == nullptr || frame == nullptr) return kParamErr;
  const QDRect& r = view->bounds;
  *frame = cg::CGRect{{double(r.left), double(r.top)},
                      {double(r.right - r.left), double(r.bottom - r.top)}};
  return kNoErr;
}

OSStatus HIViewSetVisible(HIViewRef view, bool visible) {
  if (view == nullptr) return kParamErr;
  SetControlVisibility(view, visible, true);
  return kNoErr;
}

OSStatus HIViewSetNeedsDisplay(HIViewRef view, bool needs_display) {
  if (view == nullptr) return kParamErr;
  if (needs_display) invalidate(view);
  return kNoErr;
}

OSStatus CreateMouseTrackingRegion(Window* window, const QDRect& area,
                                   const MouseTrackingRegionID& id, MouseTrackingRef* out) {
  if (window == nullptr || out == nullptr) return kParamErr;
  auto region = std::make_unique<MouseTrackingRegion>();
  region->window = window;
  region->area = area;
  region->id = id;
  *out = region.get();
  controls().regions.push_back(std::move(region));
  return kNoErr;
}

OSStatus ReleaseMouseTrackingRegion(MouseTrackingRef region) {
  auto& regions = controls().regions;
  const auto before = regions.size();
  std::erase_if(regions, [region](const auto& r) { return r.get() == region; });
  return regions.size() != before ? kNoErr : kParamErr;
}

void update_mouse_tracking_regions(int32_t h, int32_t v) {
  update_view_tracking_areas(h, v);
  help_tag_pointer_moved(h, v);
  std::vector<std::pair<Window*, MouseTrackingRef>> changed;
  for (const auto& region : controls().regions) {
    int32_t lh = h, lv = v;
    GlobalToLocal(region->window, &lh, &lv);
    const bool inside = IsWindowVisible(region->window) && qd_rect_contains(region->area, lh, lv);
    if (inside != region->inside) {
      region->inside = inside;
      changed.emplace_back(region->window, region.get());
    }
  }
  // Sent after the scan: a handler may release or make regions.
  for (const auto& change : changed) {
    Window* window = change.first;
    MouseTrackingRef region = change.second;
    const auto& regions = controls().regions;
    const auto it = std::find_if(regions.begin(), regions.end(),
                                 [region](const auto& r) { return r.get() == region; });
    if (it == regions.end()) continue;
    EventRef event = nullptr;
    CreateEvent(kEventClassMouse, region->inside ? kEventMouseEntered : kEventMouseExited, &event);
    SetEventParameter(event, kEventParamMouseTrackingRef, typeMouseTrackingRef, region);
    int32_t lh = h, lv = v;
    GlobalToLocal(window, &lh, &lv);
    SetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint,
                      QDPoint{clamp_to_int16(lv), clamp_to_int16(lh)});
    SendEventToEventTarget(event, GetWindowEventTarget(window));
    ReleaseEvent(event);
  }
}

std::string dump_controls(Window* window) {
  ControlRef root = nullptr;
  if (GetRootControl(window, &root) != kNoErr) return "";
  std::ostringstream out;
  for (const Control* child : root->children) dump(child, 0, out);
  return out.str();
}

OSStatus standard_window_event_handler(EventHandlerCallRef, EventRef event, void* user) {
  auto* window = static_cast<Window*>(user);
  if (const OSStatus frame = standard_window_frame_event(window, event);
      frame != kEventNotHandledErr)
    return frame;
  if (GetEventClass(event) != kEventClassMouse || GetEventKind(event) != kEventMouseDown)
    return kEventNotHandledErr;
  QDPoint where{};
  if (GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, &where) != kNoErr)
    return kEventNotHandledErr;
  ControlRef control = FindControlAt(window, where.h, where.v);
  if (control == nullptr || !control->enabled) return kEventNotHandledErr;
  EventRef click = nullptr;
  CreateEvent(kEventClassControl, kEventControlClick, &click);
  SetEventParameter(click, kEventParamDirectObject, typeControlRef, control);
  SetEventParameter(click, kEventParamWindowMouseLocation, typeQDPoint, where);
  uint32_t count = 1;
  GetEventParameter(event, kEventParamClickCount, typeUInt32, &count);
  SetEventParameter(click, kEventParamClickCount, typeUInt32, count);
  const OSStatus status = SendEventToEventTarget(click, GetControlEventTarget(control));
  ReleaseEvent(click);
  if (status != kNoErr && control->kind == ControlKind::kSlider) {
    track_slider(window, control, where);
    return kNoErr;
  }
  if (status != kNoErr && control->kind == ControlKind::kDataBrowser)
    return track_data_browser(window, control, where, count);
  if (status != kNoErr && control->kind == ControlKind::kPopupButton)
    return track_popup_button(window, control);
  if (status != kNoErr && control->kind == ControlKind::kScrollBar) {
    TrackControl(control, where, control->action);
    return kNoErr;
  }
  if (status != kNoErr && control->kind == ControlKind::kEditText) {
    click_edit_text(window, control);
    return kNoErr;
  }
  const bool button =
      control->kind == ControlKind::kPushButton || control->kind == ControlKind::kBevelButton;
  if (status == kNoErr) return status;
  if (control->kind == ControlKind::kCheckBox || control->kind == ControlKind::kRadioButton)
    return track_two_state_control(window, control);
  if (!button) return status;
  // Standard tracking of a button: the press ends where the mouse goes up; a
  // loop of the control's own handler may have seen the release already,
  // and then this ends at once.
  while (StillDown()) {
  }
  QDPoint up{};
  GetWindowMouse(window, &up);
  if (qd_rect_contains(control->bounds, up.h, up.v)) {
    if ((control->behaviour & kControlBehaviorSticky) != 0)
      SetControl32BitValue(control, control->value != 0 ? 0 : 1);
    EventRef hit_event = nullptr;
    CreateEvent(kEventClassControl, kEventControlHit, &hit_event);
    SetEventParameter(hit_event, kEventParamDirectObject, typeControlRef, control);
    SendEventToEventTarget(hit_event, GetControlEventTarget(control));
    ReleaseEvent(hit_event);
  }
  return kNoErr;
}

void dispose_window_controls(Window* window) {
  if (window == nullptr) return;
  Controls& c = controls();
  std::erase_if(c.regions, [window](const auto& r) { return r->window == window; });
  auto it = c.roots.find(window);
  if (it != c.roots.end()) {
    Control* root = it->second;
    c.roots.erase(it);
    dispose_tree(root);
  }
  // Controls made for the window but never placed in its tree go too.
  std::vector<Control*> strays;
  for (const auto& control : c.owned)
    if (control->owner == window && control->parent == nullptr) strays.push_back(control.get());
  for (Control* stray : strays) dispose_tree(stray);
  dispose_event_target(window);
}

void reset_controls_for_tests() {
  reset_view_tracking_areas_for_tests();
  reset_help_for_tests();
  for (const auto& control : controls().owned) dispose_event_target(control.get());
  controls() = Controls{};
}

OSStatus SetControlData(ControlRef control, int16_t part, uint32_t tag, size_t size,
                        const void* data) {
  if (control == nullptr || data == nullptr) return kParamErr;
  if (tag == kControlSizeTag) {
    const OSStatus status = set_control_size_data(control, part, size, data);
    if (status == kNoErr) ++control->redraw_requests;
    return status;
  }
  if (tag == kControlFontStyleTag) {
    if (size != sizeof(ControlFontStyleRec)) return kControlDataNotSupportedErr;
    return SetControlFontStyle(control, static_cast<const ControlFontStyleRec*>(data));
  }
  if (tag == kControlTabInfoTag && control->kind == ControlKind::kTabs)
    return set_tab_data(control, part, size, data);
  switch (control->kind) {
    case ControlKind::kPopupButton:
      return set_popup_button_data(control, tag, size, data);
    case ControlKind::kStaticText:
      return set_static_text_data(control, tag, size, data);
    case ControlKind::kEditText:
      return set_edit_text_data(control, tag, size, data);
    default:
      return kControlDataNotSupportedErr;
  }
}

OSStatus GetControlData(ControlRef control, int16_t part, uint32_t tag, size_t size, void* data,
                        size_t* actual) {
  // The size tag alone answers its length to a null buffer.
  if (tag == kControlSizeTag) return get_control_size_data(control, part, size, data, actual);
  if (control == nullptr || data == nullptr) return kParamErr;
  if (tag == kControlFontStyleTag) {
    if (size != sizeof(ControlFontStyleRec)) return kControlDataNotSupportedErr;
    std::memcpy(data, &control->font_style, size);
    if (actual != nullptr) *actual = size;
    return kNoErr;
  }
  switch (control->kind) {
    case ControlKind::kPopupButton:
      return get_popup_button_data(control, tag, size, data, actual);
    case ControlKind::kStaticText:
      return get_static_text_data(control, tag, size, data, actual);
    case ControlKind::kEditText:
      return get_edit_text_data(control, tag, size, data, actual);
    default:
      return kControlDataNotSupportedErr;
  }
}

OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style) {
  if (control == nullptr || style == nullptr) return kParamErr;
  control->font_style = *style;
  ++control->redraw_requests;
  return kNoErr;
}

}  // namespace bw::platform
