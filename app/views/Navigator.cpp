#include "app/views/Navigator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/menus/CommandConditions.h"
#include "app/services/Alerts.h"
#include "app/services/FileDialogHelpers.h"
#include "app/services/PixelMaps.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/ViewTree.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "rip/Tiles.h"

namespace bp = bw::platform;

namespace bw::views {
namespace navigator_detail {

// The pop-up is a help window: plain, in front, outside the window list.
constexpr int16_t kPopupDefinition = 2;
constexpr int16_t kPopupWindowClass = 10;
constexpr int32_t kPanelLeftMargin = 380;
constexpr uint32_t kWaitTicks = 6;

struct NavigatorState {
  bool open = false;
  bp::WindowRef window = nullptr;
  std::unique_ptr<bp::Surface> surface;
};

NavigatorState& state() {
  static NavigatorState s;
  return s;
}

int32_t nearest(double x) {
  return int32_t(std::floor(x + 0.5));
}

void close_popup_window() {
  NavigatorState& s = state();
  if (s.window != nullptr) {
    s.window->surface = nullptr;
    bp::DisposeWindow(s.window);
  }
  s.window = nullptr;
  s.surface.reset();
}

// The frame (thumbnail pixels) and the view centre (16.16 picture) moved
// together: d thumbnail pixels are d x step picture pixels.
void move_view_by(BwrkEditArea& area, int32_t dh, int32_t dv, double step) {
  canvas& c = *area.document;
  c.picture_centre.x += int32_t(dh * 65536.0 * step + 0.5);
  c.picture_centre.y += int32_t(dv * 65536.0 * step + 0.5);
  apply_view_centre(area);
}

QDRect offset_rect(const QDRect& r, int32_t dh, int32_t dv) {
  return QDRect{int16_t(r.top + dv), int16_t(r.left + dh), int16_t(r.bottom + dv),
                int16_t(r.right + dh)};
}

bool contains(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// A press in the pop-up at (h, v), local: outside the frame the frame and
// the view centre jump there; then both follow the pointer, which is held
// inside the thumbnail, to the release.
void track_popup_press(BwrkEditArea& area, const PixMap& thumbnail, QDRect* frame, int32_t h,
                       int32_t v, double step) {
  canvas& c = *area.document;
  const int32_t width = thumbnail.bounds.right, height = thumbnail.bounds.bottom;
  h = std::clamp(h, 0, width - 1);
  v = std::clamp(v, 0, height - 1);
  if (!contains(*frame, h, v)) {
    const int32_t half_w = (frame->right - frame->left) / 2;
    const int32_t half_h = (frame->bottom - frame->top) / 2;
    *frame = offset_rect(*frame, h - half_w - frame->left, v - half_h - frame->top);
    c.picture_centre.x = int32_t(h * step * 65536.0 + 0.5);
    c.picture_centre.y = int32_t(v * step * 65536.0 + 0.5);
    apply_view_centre(area);
    draw_navigator(state().window, thumbnail, *frame);
  }
  int32_t last_h = h, last_v = v;
  bp::MouseTrack track;
  bp::LastMouseLocation(&track.h, &track.v);
  while (bp::track_mouse_location(&track)) {
    int32_t th = track.h, tv = track.v;
    bp::GlobalToLocal(state().window, &th, &tv);
    th = std::clamp(th, 0, width - 1);
    tv = std::clamp(tv, 0, height - 1);
    if (th != last_h || tv != last_v) {
      *frame = offset_rect(*frame, th - last_h, tv - last_v);
      move_view_by(area, th - last_h, tv - last_v, step);
      draw_navigator(state().window, thumbnail, *frame);
      last_h = th;
      last_v = tv;
    }
    if (track.released) break;
  }
}

}  // namespace navigator_detail

namespace nvd = navigator_detail;

bool fit_size_to_pixel_budget(int32_t width, int32_t height, double budget, PixelBudgetFit* out) {
  if (out == nullptr || width <= 0 || height <= 0) return false;
  double r = budget < 1.0 ? 1.0 : std::sqrt(budget / (double(width) * double(height)));
  // A very long picture would give a row the pixel maps cannot hold.
  const double longest = double(std::max(width, height)) * r;
  if (longest > kMaxThumbnailSide) r *= kMaxThumbnailSide / longest;
  out->width = std::max(1, nvd::nearest(r * width));
  out->height = std::max(1, nvd::nearest(r * height));
  out->step = 1.0 / r;
  return true;
}

PixMap* make_downsampled_pixmap(canvas* document, double budget, int16_t* out_height,
                                int16_t* out_width, double* out_step) {
  PixelBudgetFit fit;
  if (document == nullptr ||
      !fit_size_to_pixel_budget(document->width, document->height, budget, &fit))
    return nullptr;
  const int32_t w = document->width, h = document->height;
  const int64_t bytes = (int64_t(fit.width) * fit.height + w) * 4;
  if (!EnsureTileMemory(GetTileManager(), bytes)) return nullptr;
  PixMap* map = new_argb_pixmap();
  if (map == nullptr) return nullptr;
  auto* out = new (std::nothrow) uint32_t[size_t(fit.width) * size_t(fit.height)];
  std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(w)]);
  if (out == nullptr || row == nullptr) {
    delete[] out;
    dispose_argb_pixmap(map);
    return nullptr;
  }
  // The source column of each output column, once.
  std::vector<int32_t> columns(size_t(fit.width));
  for (int32_t j = 0; j < fit.width; ++j)
    columns[size_t(j)] = std::min(w - 1, nvd::nearest(j * fit.step));
  reset_composite_cache();
  double y = 0.0;
  for (int32_t i = 0; i < fit.height; ++i, y += fit.step) {
    const int32_t source_row = std::min(h - 1, nvd::nearest(y));
    composite_layer_row(document, int16_t(source_row), 0, int16_t(w), row.get(), false, false,
                        true);
    uint32_t* dst = out + size_t(i) * size_t(fit.width);
    for (int32_t j = 0; j < fit.width; ++j) dst[j] = row[size_t(columns[size_t(j)])];
  }
  attach_pixmap_buffer(map, int16_t(fit.height), int16_t(fit.width), out);
  if (out_height != nullptr) *out_height = int16_t(fit.height);
  if (out_width != nullptr) *out_width = int16_t(fit.width);
  if (out_step != nullptr) *out_step = fit.step;
  return map;
}

QDRect navigator_frame(const canvas& c, int32_t window_width, int32_t window_height, double step) {
  const double scale = c.view_scale > 0 ? double(c.view_scale) : 65536.0;
  const int32_t size_v = nvd::nearest(double(window_height) * 65536.0 / scale / step);
  const int32_t size_h = nvd::nearest(double(window_width) * 65536.0 / scale / step);
  const int32_t centre_h = nvd::nearest(c.picture_centre.x / 65536.0 / step);
  const int32_t centre_v = nvd::nearest(c.picture_centre.y / 65536.0 / step);
  const auto clamp16 = [](int32_t x) { return int16_t(std::clamp(x, -32768, 32767)); };
  return QDRect{clamp16(centre_v - size_v / 2), clamp16(centre_h - size_h / 2),
                clamp16(centre_v - size_v / 2 + size_v), clamp16(centre_h - size_h / 2 + size_h)};
}

bp::RegionRect place_popup_on_screens(const bp::RegionRect& popup) {
  const std::vector<bp::DisplayInfo>& displays = bp::Displays();
  if (displays.empty()) return popup;
  // The display that holds most of the pop-up; the main one when none does.
  int32_t chosen = bp::MainDisplayIndex();
  int64_t best = 0;
  for (size_t i = 0; i < displays.size(); ++i) {
    const bp::RegionRect& d = displays[i].bounds;
    const int64_t w = std::min(d.right, popup.right) - std::max(d.left, popup.left);
    const int64_t h = std::min(d.bottom, popup.bottom) - std::max(d.top, popup.top);
    if (w > 0 && h > 0 && w * h > best) {
      best = w * h;
      chosen = int32_t(i);
    }
  }
  bp::RegionRect area = displays[size_t(chosen)].bounds;
  if (chosen == bp::MainDisplayIndex()) area.top += bp::MenuBarHeight();
  int32_t dh = 0, dv = 0;
  // The hidden part's size towards the screen; a pop-up larger than the
  // display keeps its top-left corner on it.
  if (popup.bottom > area.bottom) dv = area.bottom - popup.bottom;
  if (popup.top + dv < area.top) dv = area.top - popup.top;
  if (popup.right > area.right) dh = area.right - popup.right;
  if (popup.left + dh < area.left) dh = area.left - popup.left;
  return bp::RegionRect{popup.left + dh, popup.top + dv, popup.right + dh, popup.bottom + dv};
}

void draw_navigator(bp::WindowRef window, const PixMap& thumbnail, const QDRect& frame) {
  if (window == nullptr || window->surface == nullptr || thumbnail.base_address == nullptr) return;
  bp::Surface& surface = *window->surface;
  surface.Blit(static_cast<const uint32_t*>(thumbnail.base_address), pixmap_row_bytes(thumbnail), 0,
               0, thumbnail.bounds.right, thumbnail.bounds.bottom);
  uint32_t* pixels = surface.pixels();
  const auto plot = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < surface.width() && y < surface.height())
      pixels[size_t(y) * size_t(surface.width()) + size_t(x)] = kNavigatorFrameColour;
  };
  // Two rings just outside the frame: grown by 1, then by 2.
  for (int32_t grow = 1; grow <= 2; ++grow) {
    const int32_t l = frame.left - grow, t = frame.top - grow;
    const int32_t r = frame.right + grow - 1, b = frame.bottom + grow - 1;
    for (int32_t x = l; x <= r; ++x) {
      plot(x, t);
      plot(x, b);
    }
    for (int32_t y = t; y <= b; ++y) {
      plot(l, y);
      plot(r, y);
    }
  }
  surface.Flush();
}

void apply_view_centre(BwrkEditArea& area) {
  if (area.document == nullptr) return;
  canvas& c = *area.document;
  EditAreaUpdateTransform(area);
  if (BwrkDocWindow* window = FindViewDocWindow(area)) UpdateDocScrollBars(*window);
  area.DrawBackground();
  const QDRect whole{0, 0, c.height, c.width};
  merge_view_update_rect(&c, &whole, nullptr);
}

bp::OSStatus navigator_event_handler(bp::EventHandlerCallRef /*call*/, bp::EventRef event,
                                     void* /*user*/) {
  const uint32_t event_class = bp::GetEventClass(event), kind = bp::GetEventKind(event);
  if (event_class == bp::kEventClassApplication && kind == bp::kEventAppDeactivated) {
    nvd::state().open = false;
  } else if (event_class == bp::kEventClassMouse && kind == bp::kEventMouseDown) {
    bp::HIPoint where;
    if (bp::GetEventParameter(event, bp::kEventParamMouseLocation, bp::typeHIPoint, &where) ==
        bp::kNoErr) {
      bp::WindowRef under = nullptr;
      bp::FindWindow(int32_t(where.x), int32_t(where.y), &under);
      if (under != nvd::state().window) nvd::state().open = false;
    }
  }
  return bp::kEventNotHandledErr;
}

bool end_navigator() {
  const bool was = nvd::state().open;
  nvd::state().open = false;
  return was;
}

bool navigator_open() {
  return nvd::state().open;
}

bp::WindowRef navigator_window() {
  return nvd::state().window;
}

void show_navigator() {
  BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea());
  if (area == nullptr || area->document == nullptr || area->platform_window() == nullptr) return;
  nvd::NavigatorState& s = nvd::state();
  if (s.open || s.window != nullptr) return;
  bp::WindowRef doc_window = area->platform_window();
  set_document_cursor(kBusyCursor);
  int16_t height = 0, width = 0;
  double step = 1.0;
  PixMap* thumbnail =
      make_downsampled_pixmap(area->document, kNavigatorPixelBudget, &height, &width, &step);
  set_document_cursor(kArrowCursor);
  if (thumbnail == nullptr) {
    show_alert(kNavigatorFailedAlert);
    return;
  }
  const int32_t window_w = doc_window->bounds.right - doc_window->bounds.left;
  const int32_t window_h = doc_window->bounds.bottom - doc_window->bounds.top;
  const BwrkDocWindow* doc = FindViewDocWindow(*area);
  const int32_t left = doc != nullptr && doc->panelLayout ? nvd::kPanelLeftMargin : 0;
  int32_t gl = left, gt = window_h - height;
  bp::LocalToGlobal(doc_window, &gl, &gt);
  const bp::RegionRect bounds =
      place_popup_on_screens(bp::RegionRect{gl, gt, gl + width, gt + height});
  s.window = bp::NewWindow(bounds, "", false, nvd::kPopupDefinition, true, false, 0);
  if (s.window == nullptr) {
    dispose_argb_pixmap(thumbnail);
    return;
  }
  bp::SetWindowClass(s.window, nvd::kPopupWindowClass);
  s.surface = std::make_unique<bp::Surface>(width, height);
  s.window->surface = s.surface.get();
  bp::ShowWindow(s.window);
  const bp::EventTypeSpec types[] = {{bp::kEventClassMouse, bp::kEventMouseDown},
                                     {bp::kEventClassApplication, bp::kEventAppDeactivated}};
  bp::EventHandlerRef handler = 0;
  bp::InstallEventHandler(bp::GetApplicationEventTarget(),
                          bp::NewEventHandlerUPP(&navigator_event_handler), 2, types, nullptr,
                          &handler);

  QDRect frame = navigator_frame(*area->document, window_w, window_h, step);
  draw_navigator(s.window, *thumbnail, frame);
  set_document_cursor(kArrowCursor);
  Quarn::Brushwerk::Menus::disable_menus(true);
  s.open = true;
  bool repost = false;
  bp::EventRecord event;
  while (s.open) {
    // Headless, with nothing left to come, the pop-up closes rather than
    // wait for input that cannot arrive.
    if (bp::CurrentDisplayDriver() == nullptr && bp::PendingEventCount() == 0 &&
        bp::PendingPointerEventCount() == 0) {
      s.open = false;
      break;
    }
    if (!modal_wait_next_event(bp::kEveryEvent, &event, nvd::kWaitTicks)) continue;
    if (event.what == bp::kOSEvent &&
        bp::os_event_selector(event.message) == bp::kSuspendResumeMessage &&
        (event.message & bp::kResumeFlag) == 0) {
      // Going to the background closes the pop-up; the event loop still
      // has to hide the palettes.
      s.open = false;
      repost = true;
    } else if (event.what == bp::kMouseDownEvent) {
      bp::WindowRef under = nullptr;
      bp::FindWindow(event.h, event.v, &under);
      if (under != s.window) {
        s.open = false;
      } else {
        int32_t h = event.h, v = event.v;
        bp::GlobalToLocal(s.window, &h, &v);
        nvd::track_popup_press(*area, *thumbnail, &frame, h, v, step);
      }
    }
  }
  Quarn::Brushwerk::Menus::disable_menus(false);
  dispose_argb_pixmap(thumbnail);
  bp::RemoveEventHandler(handler);
  nvd::close_popup_window();
  if (repost) bp::PostEvent(event);
}

void reset_navigator_for_tests() {
  nvd::close_popup_window();
  nvd::state().open = false;
}

}  // namespace bw::views
