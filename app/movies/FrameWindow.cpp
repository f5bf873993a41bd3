#include "app/movies/FrameWindow.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/LegacySlider.h"
#include "app/document/model/FrameStack.h"
#include "app/document/model/Picture.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/movies/FramePlayback.h"
#include "app/palettes/WindowList.h"
#include "app/services/Alerts.h"
#include "app/services/LegacyDialog.h"
#include "app/services/LegacyPort.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace movies {
namespace frame_window_detail {

namespace pf = bw::platform;

constexpr uint32_t kIconType = 0x4D564943;  // 'MVIC'
constexpr int16_t kFloatingWindowDefinition = 1057;
constexpr int16_t kRateTitleTable = 400;
constexpr int16_t kRateTitleEntry = 230;
constexpr int16_t kRateFormatEntry = 231;
// Beside the rate slider's right end: its value ("30 fps") and a margin.
constexpr int32_t kRateValueRoom = 50;
// Previous and Next repeat while held, once 12 ticks have passed.
constexpr uint32_t kRepeatDelayTicks = 12;

// The user items the window draws itself: items 3-10, 12, 13, 15, 16, 18,
// 19, 21, 22 and 24.
constexpr uint32_t kDrawnItems = 0x16DB7F8;

// The icons of a button: normal and pressed.
struct ButtonIcons {
  int16_t item, normal, pressed;
};
constexpr ButtonIcons kButtons[] = {
    {kItemFirst, 17, 18}, {kItemPrevious, 15, 16}, {kItemStop, 11, 12},
    {kItemPlay, 9, 10},   {kItemNext, 13, 14},     {kItemLast, 19, 20},
};
constexpr int16_t kPlayingIcon = 21;
constexpr int16_t kMarkerIcon = 6;
// The labels' text size: their baselines lie 4 pixels above their items'
// bottoms.
constexpr int16_t kLabelTextSize = 10;

struct FrameWindowState {
  std::unique_ptr<LegacyDialog> dialog;
  std::unique_ptr<LegacyPort> port;
  // What the desktop shows of the window: the port's pixels, copied at
  // every present (a window without one shows white).
  std::unique_ptr<pf::Surface> surface;
  std::unique_ptr<window_object> object;
  LegacySlider* slider = nullptr;
  int16_t built_for = 0;
  int16_t left = 40, top = 560;
  int16_t pressed_item = 0;  // the button drawn pressed
  bool playing = false;
};

FrameWindowState& window_state() {
  static FrameWindowState s;
  return s;
}

QDRect item_rect(int16_t item) {
  LegacyDialog* d = window_state().dialog.get();
  const LegacyDialogItem* i = d != nullptr ? find_dialog_item(*d, item) : nullptr;
  return i != nullptr ? i->rect : QDRect{0, 0, 0, 0};
}

// The slot of an item from 10 on (its picture, number or marker).
int slot_of(int16_t item) {
  return (item - 10) / 3;
}

// The picture resource: width, height, then 0x00RRGGBB words.
bool draw_icon(LegacyPort& port, int16_t id, int16_t left, int16_t top) {
  pf::Handle h = GetResource(kIconType, id);
  if (h == nullptr) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(*h);
  const size_t size = size_t(pf::GetHandleSize(h));
  bool drawn = false;
  if (size >= 4) {
    const int32_t w = int16_t(pf::LoadBE16(bytes)), ht = int16_t(pf::LoadBE16(bytes + 2));
    if (w > 0 && ht > 0 && size >= 4 + size_t(w) * size_t(ht) * 4) {
      for (int32_t y = 0; y < ht; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const int32_t px = left + x, py = top + y;
          if (px < 0 || py < 0 || px >= port.width || py >= port.height) continue;
          port.pixels[size_t(py) * size_t(port.width) + size_t(px)] =
              pf::LoadBE32(bytes + 4 + 4 * (size_t(y) * size_t(w) + size_t(x))) & 0xFFFFFF;
        }
      drawn = true;
    }
  }
  ReleaseResource(h);
  return drawn;
}

// The port shown in the window. The texts drawn since the last present are
// rasterised into the port's pixels by their baselines and dropped from its
// records: kept as records they never reached the desktop, and a label
// erased and drawn again must not leave its old text beneath.
void present() {
  FrameWindowState& s = window_state();
  if (s.dialog == nullptr || s.dialog->window == nullptr || s.port == nullptr ||
      s.surface == nullptr)
    return;
  LegacyPort& port = *s.port;
  pf::Surface& surface = *s.surface;
  const int32_t width = std::min(port.width, surface.width());
  const int32_t height = std::min(port.height, surface.height());
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = port.pixels.data() + size_t(y) * size_t(port.width);
    uint32_t* to = surface.pixels() + size_t(y) * size_t(surface.width());
    for (int32_t x = 0; x < width; ++x) to[x] = 0xFF000000u | from[x];
  }
  if (port.texts.empty()) return;
  pf::DialogCanvas canvas{&surface, pf::RegionRect{0, 0, width, height}};
  for (const LegacyPort::DrawnText& text : port.texts) {
    // The rate slider puts its title and value beside its ends, which the
    // layout leaves room for; a text the window still cannot hold whole (a
    // longer title) is not shown cut.
    const std::wstring line = SystemStringToWString(text.text);
    int32_t w = 0, h = 0;
    if (pf::GetThemeTextDimensions(line, kLabelTextSize, &w, &h) != pf::kNoErr || text.x < 0 ||
        text.x + w > width)
      continue;
    pf::DrawDialogText(canvas, WStringToUTF8(line), text.x, text.y - kLabelTextSize, text.rgb,
                       kLabelTextSize);
  }
  port.texts.clear();
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* from = surface.pixels() + size_t(y) * size_t(surface.width());
    uint32_t* to = port.pixels.data() + size_t(y) * size_t(port.width);
    for (int32_t x = 0; x < width; ++x) to[x] = from[x] & 0xFFFFFFu;
  }
}

void set_item_text(int16_t item, const std::string& text) {
  LegacyDialog* d = window_state().dialog.get();
  LegacyDialogItem* i = d != nullptr ? find_dialog_item(*d, item) : nullptr;
  if (i == nullptr) return;
  i->text = text;
  if (window_state().port == nullptr) return;
  port_erase_rect(*window_state().port, i->rect);
  unsigned char p[256];
  const size_t n = std::min<size_t>(text.size(), 255);
  p[0] = uint8_t(n);
  std::copy_n(text.begin(), n, p + 1);
  port_draw_text(*window_state().port, int16_t(i->rect.left + 2), int16_t(i->rect.bottom - 4), p,
                 0);
}

void draw_all() {
  LegacyDialog* d = window_state().dialog.get();
  if (d == nullptr) return;
  for (size_t n = 1; n <= d->items.size(); ++n)
    if (n < 32 && (kDrawnItems & (1u << n)) != 0) frame_window_draw_item(d, int16_t(n));
  for (size_t n = 1; n <= d->items.size(); ++n)
    if (d->items[n - 1].kind == LegacyItemKind::kStaticText)
      set_item_text(int16_t(n), d->items[n - 1].text);
  present();
}

// The event loop and the modal dispatch hand a window object its press in
// the window's own coordinates.
void window_click(window_object* self, const pf::EventRecord& event) {
  if (event.what != pf::kMouseDownEvent || self->window == nullptr) return;
  const int16_t item =
      frame_window_item_at(pf::clamp_to_int16(event.h), pf::clamp_to_int16(event.v));
  if (item != 0) frame_window_click(item);
}

void window_update(window_object*, const pf::EventRecord&) {
  draw_all();
}

void no_item_hit(window_object*, int16_t, const pf::EventRecord&) {}

void rate_changed() {}

void rate_formatter(int32_t value, unsigned char out[256], bool) {
  std::string text;
  frame_rate_label(value, &text);
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(n);
  std::copy_n(text.begin(), n, out + 1);
}

bool inside(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// Tracks a push button: pressed while the mouse is inside; true when it
// was released inside.
bool track_button(int16_t item) {
  FrameWindowState& s = window_state();
  const QDRect r = item_rect(item);
  bool in = true;
  s.pressed_item = item;
  frame_window_draw_item(s.dialog.get(), item);
  int32_t h = 0, v = 0;
  uint16_t modifiers = 0;
  for (;;) {
    const int16_t what = pf::TrackMouseLocation(&h, &v, &modifiers);
    int32_t lh = h, lv = v;
    if (s.dialog != nullptr && s.dialog->window != nullptr)
      pf::GlobalToLocal(s.dialog->window, &lh, &lv);
    const bool now_in = inside(r, lh, lv);
    if (now_in != in) {
      in = now_in;
      s.pressed_item = in ? item : 0;
      frame_window_draw_item(s.dialog.get(), item);
    }
    if (what == pf::kMouseTrackReleased) break;
  }
  s.pressed_item = 0;
  if (s.dialog != nullptr) frame_window_draw_item(s.dialog.get(), item);
  present();
  return in;
}

// Previous and Next: pressed while held, stepping once a pass after 12
// ticks; a click that did not step while held steps once.
void track_stepper(int16_t item) {
  FrameWindowState& s = window_state();
  const QDRect r = item_rect(item);
  const uint32_t pressed_at = TickCount();
  bool stepped = false, in = true;
  s.pressed_item = item;
  frame_window_draw_item(s.dialog.get(), item);
  const auto step = [item] {
    if (item == kItemNext)
      frame_stack_next_frame(true);
    else
      previous_frame();
  };
  // A pass a tick, each ending with the next mouse event or a tick without
  // one: a button held still repeats too, and the release ends the hold.
  // A display's other input can end a pass early: still one step a tick.
  uint32_t stepped_at = pressed_at;
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t answer = pf::TrackMouseLocationWithTimeout(&h, &v, &modifiers, 1);
    int32_t lh = h, lv = v;
    if (s.dialog != nullptr && s.dialog->window != nullptr)
      pf::GlobalToLocal(s.dialog->window, &lh, &lv);
    in = inside(r, lh, lv);
    if (answer == pf::kMouseTrackReleased) break;
    const uint32_t now = TickCount();
    if (in && now - pressed_at > kRepeatDelayTicks && now != stepped_at) {
      stepped_at = now;
      step();
      stepped = true;
      draw_all();
    }
  }
  s.pressed_item = 0;
  if (s.dialog != nullptr) frame_window_draw_item(s.dialog.get(), item);
  if (!stepped && in) step();
  draw_all();
}

}  // namespace frame_window_detail

using frame_window_detail::window_state;

int16_t frame_window_dialog_id(int16_t shown) {
  // 2 to 5 frames shown: dialogs 167 down to 164.
  return shown >= 2 && shown <= 5 ? int16_t(169 - shown) : int16_t(0);
}

void frame_rate_label(int32_t value, std::string* out) {
  const int32_t fps = (value + 0x8000) >> 16;
  std::string format = localized_string_or(frame_window_detail::kRateTitleTable,
                                           frame_window_detail::kRateFormatEntry, "^0 fps")
                           .UTF8CString();
  const size_t at = format.find("^0");
  if (at == std::string::npos)
    format = std::to_string(fps) + " " + format;
  else
    format.replace(at, 2, std::to_string(fps));
  *out = format;
}

void update_frame_stack_window() {
  namespace d = frame_window_detail;
  namespace pf = bw::platform;
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr) {
    close_frame_window();
    return;
  }
  d::FrameWindowState& s = window_state();
  if (s.dialog != nullptr && s.built_for == fs->shown_count) {
    if (s.port != nullptr)
      port_erase_rect(*s.port, {0, 0, int16_t(s.port->height), int16_t(s.port->width)});
    update_frame_labels();
    d::draw_all();
    return;
  }
  if (s.dialog != nullptr) close_frame_window();
  const int16_t id = frame_window_dialog_id(fs->shown_count);
  pf::ModalDialog layout;
  if (id == 0 || !load_numbered_dialog(id, &layout) ||
      layout.items.size() < size_t(9 + 3 * fs->shown_count)) {
    show_alert(kAlertNoWindow);
    return;
  }
  int32_t width = 0, height = 0;
  for (const pf::DialogItem& item : layout.items) {
    width = std::max(width, item.bounds.right + 10);
    height = std::max(height, item.bounds.bottom + 8);
  }
  // The rate slider's value is drawn beside its right end, outside its item.
  if (const pf::DialogItem* rate = layout.Find(kItemRate))
    width = std::max(width, rate->bounds.right + d::kRateValueRoom);
  auto dialog = std::make_unique<LegacyDialog>();
  for (const pf::DialogItem& item : layout.items) {
    LegacyDialogItem li;
    li.kind = item.kind == pf::DialogItemKind::kStaticText ? LegacyItemKind::kStaticText
                                                           : LegacyItemKind::kUserItem;
    li.rect = {int16_t(item.bounds.top), int16_t(item.bounds.left), int16_t(item.bounds.bottom),
               int16_t(item.bounds.right)};
    li.text = item.text;
    dialog->items.push_back(li);
  }
  s.port = std::make_unique<LegacyPort>(width, height);
  dialog->port = s.port.get();
  dialog->window = pf::NewWindow(pf::RegionRect{s.left, s.top, s.left + width, s.top + height},
                                 layout.title, false, d::kFloatingWindowDefinition, true, true, 0);
  if (dialog->window == nullptr) {
    s.port.reset();
    show_alert(kAlertNoWindow);
    return;
  }
  s.port->window = dialog->window;
  s.surface = std::make_unique<pf::Surface>(width, height);
  dialog->window->surface = s.surface.get();
  s.dialog = std::move(dialog);
  s.object = std::make_unique<window_object>();
  init_window_kind(s.object.get(), wk_frame_stack);
  s.object->click = &d::window_click;
  s.object->update = &d::window_update;
  s.object->item_hit = &d::no_item_hit;
  s.object->attach(s.object.get(), s.dialog->window);
  const std::string title =
      localized_string_or(d::kRateTitleTable, d::kRateTitleEntry, "Rate").UTF8CString();
  // The window leaves the title and value their room beside the item.
  s.slider =
      new_slider(d::item_rect(kItemRate), kMinimumRate, kMaximumRate, &playback_rate(),
                 s.port.get(), &d::rate_changed, title.c_str(), &d::rate_formatter, 0x10000, true);
  s.built_for = fs->shown_count;
  pf::ShowWindow(s.dialog->window);
  s.object->shown = true;
  s.object->open = true;
  update_frame_labels();
  d::draw_all();
}

void close_frame_window() {
  namespace pf = bw::platform;
  auto& s = window_state();
  if (s.slider != nullptr) dispose_slider(s.slider);
  s.slider = nullptr;
  if (s.object != nullptr) {
    if (s.object->detach != nullptr) s.object->detach(s.object.get());
    s.object.reset();
  }
  if (s.dialog != nullptr && s.dialog->window != nullptr) {
    const pf::RegionRect b = s.dialog->window->bounds;
    s.left = int16_t(b.left);
    s.top = int16_t(b.top);
    s.dialog->window->surface = nullptr;
    pf::DisposeWindow(s.dialog->window);
  }
  s.dialog.reset();
  s.port.reset();
  s.surface.reset();
  s.built_for = 0;
  s.pressed_item = 0;
}

void frame_window_follow_document(canvas* document) {
  if (document != nullptr && document->frame_stack != nullptr)
    update_frame_stack_window();
  else
    close_frame_window();
}

void update_frame_labels() {
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || window_state().dialog == nullptr) return;
  const int32_t count = fs->header.frame_count;
  for (int k = 0; k < fs->shown_count; ++k) {
    const int32_t f = fs->current_frame - fs->current_slot + k + 1;
    const bool pending = fs->current_frame == count && k == fs->current_slot;
    frame_window_detail::set_item_text(
        slot_number_item(k), (f >= 1 && f <= count) || pending ? std::to_string(f) : "---");
  }
  update_frame_counter();
  frame_window_detail::set_item_text(kItemFrameCount,
                                     std::to_string(count + (fs->current_frame == count ? 1 : 0)));
  for (int k = 0; k < fs->shown_count; ++k) {
    frame_window_draw_item(window_state().dialog.get(), slot_picture_item(k));
    frame_window_draw_item(window_state().dialog.get(), slot_marker_item(k));
  }
  frame_window_detail::present();
}

void update_frame_counter() {
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || window_state().dialog == nullptr) return;
  frame_window_detail::set_item_text(kItemCurrentFrame, std::to_string(fs->current_frame + 1));
  frame_window_detail::present();
}

void draw_movie_button(LegacyDialog* dialog, int16_t icon_id, const QDRect& rect) {
  if (dialog == nullptr || dialog->port == nullptr) return;
  frame_window_detail::draw_icon(*dialog->port, icon_id, rect.left, rect.top);
}

void frame_window_draw_item(LegacyDialog* dialog, int16_t item) {
  namespace d = frame_window_detail;
  if (dialog == nullptr || dialog->port == nullptr) return;
  LegacyPort& port = *dialog->port;
  const QDRect r = d::item_rect(item);
  for (const d::ButtonIcons& b : d::kButtons) {
    if (b.item != item) continue;
    int16_t icon = window_state().pressed_item == item ? b.pressed : b.normal;
    if (item == kItemPlay && window_state().playing) icon = d::kPlayingIcon;
    draw_movie_button(dialog, icon, r);
    return;
  }
  if (item == kItemRate) {
    if (window_state().slider != nullptr) slider_sync_from_value(window_state().slider);
    return;
  }
  FrameStack* fs = current_frame_stack();
  if (item < 10) return;
  const int k = d::slot_of(item);
  const int32_t f = fs != nullptr ? fs->current_frame - fs->current_slot + k : -1;
  if (item == slot_picture_item(k)) {
    port_erase_rect(port, r);
    if (fs == nullptr || k >= 5 || f < 0 || f >= fs->header.frame_count) return;
    const std::vector<uint32_t>& thumb = fs->slots[k].thumbnail;
    const int32_t tw = fs->thumbnail_width, th = fs->thumbnail_height;
    if (tw <= 0 || th <= 0 || thumb.size() < size_t(tw) * size_t(th)) return;
    for (int32_t y = 0; y < th; ++y)
      for (int32_t x = 0; x < tw; ++x) {
        const int32_t px = r.left + x, py = r.top + y;
        if (px < 0 || py < 0 || px >= port.width || py >= port.height) continue;
        port.pixels[size_t(py) * size_t(port.width) + size_t(px)] =
            thumb[size_t(y) * size_t(tw) + size_t(x)] & 0xFFFFFF;
      }
    // The shadow along the right and bottom edges.
    const int16_t right = int16_t(r.left + tw), bottom = int16_t(r.top + th);
    d::draw_icon(port, 1, right, r.top);
    for (int16_t y = int16_t(r.top + 4); y < bottom; ++y) d::draw_icon(port, 2, right, y);
    d::draw_icon(port, 3, right, bottom);
    d::draw_icon(port, 5, r.left, bottom);
    for (int16_t x = int16_t(r.left + 4); x < right; ++x) d::draw_icon(port, 4, x, bottom);
  } else if (item == slot_marker_item(k)) {
    port_erase_rect(port, r);
    if (fs != nullptr && k == fs->current_slot) d::draw_icon(port, d::kMarkerIcon, r.left, r.top);
  }
}

void frame_window_click(int16_t item) {
  namespace d = frame_window_detail;
  FrameStack* fs = current_frame_stack();
  if (fs == nullptr || window_state().dialog == nullptr) return;
  switch (item) {
    case kItemFirst:
      if (d::track_button(item)) first_frame();
      break;
    case kItemLast:
      if (d::track_button(item)) last_frame();
      break;
    case kItemPlay:
      if (d::track_button(item)) play_movie();
      break;
    case kItemStop:
      d::track_button(item);  // Stop acts only while Play runs
      break;
    case kItemPrevious:
    case kItemNext:
      d::track_stepper(item);
      break;
    case kItemRate: {
      if (window_state().slider == nullptr) break;
      int32_t h = 0, v = 0;
      QDPoint where{};
      bw::platform::GetGlobalMouse(&where);
      h = where.h;
      v = where.v;
      bw::platform::GlobalToLocal(window_state().dialog->window, &h, &v);
      const QDPoint local{int16_t(v), int16_t(h)};
      slider_track(window_state().slider, &local);
      break;
    }
    default: {
      if (item < 10 || (item - 10) % 3 != 0) break;
      const int k = d::slot_of(item);
      const int32_t f = fs->current_frame - fs->current_slot + k;
      if (k >= fs->shown_count || f < 0 || f >= fs->header.frame_count || f == fs->current_frame)
        break;
      fs->current_slot = int16_t(k);
      frame_stack_link_document(fs, fs->document);
      go_to_frame(f);
      update_frame_labels();
      break;
    }
  }
  d::present();
}

void set_frame_window_playing(bool playing) {
  window_state().playing = playing;
  if (window_state().dialog != nullptr) {
    frame_window_draw_item(window_state().dialog.get(), kItemPlay);
    frame_window_detail::present();
  }
}

LegacyDialog* frame_window_dialog() {
  return window_state().dialog.get();
}

LegacyPort* frame_window_port() {
  return window_state().port.get();
}

std::string frame_window_item_text(int16_t item) {
  LegacyDialog* d = window_state().dialog.get();
  const LegacyDialogItem* i = d != nullptr ? find_dialog_item(*d, item) : nullptr;
  return i != nullptr ? i->text : std::string();
}

int16_t frame_window_item_at(int16_t h, int16_t v) {
  LegacyDialog* d = window_state().dialog.get();
  if (d == nullptr) return 0;
  for (size_t n = d->items.size(); n >= 1; --n)
    if (frame_window_detail::inside(d->items[n - 1].rect, h, v)) return int16_t(n);
  return 0;
}

void set_frame_window_position(int16_t left, int16_t top) {
  window_state().left = left;
  window_state().top = top;
}

void reset_frame_window_for_tests() {
  close_frame_window();
  window_state() = frame_window_detail::FrameWindowState{};
}

}  // namespace movies
