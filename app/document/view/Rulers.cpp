#include "app/document/view/Rulers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ColourSeams.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/view/GridSnapping.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

// The longest pause, in ticks, between the two clicks of a double click.
constexpr uint32_t kDoubleClickTicks = 30;

struct RulerState {
  uint32_t last_click_ticks = 0;
  QDPoint last_click{-32768, -32768};
  bool have_click = false;
  bool apply_colour_to_all = false;
};
RulerState& ruler_state() {
  static RulerState s;
  return s;
}

void redraw(canvas* c) {
  inval_picture_view(c);
}
void broadcast(int32_t state_id, int32_t value) {
  command_switch_changed(int16_t(state_id), int16_t(value));
}

double document_resolution(const canvas* c) {
  return c->resolution > 0 ? c->resolution : 72.0;
}

}  // namespace

void reset_rulers_for_tests() {
  ruler_state() = RulerState();
}

// --- Guides ---

ListLinks* guide_list(GuideSettings* g, bool vertical) {
  return vertical ? &g->vertical : &g->horizontal;
}

void insert_guide_sorted(GuideSettings* g, Guide* guide, bool vertical) {
  ListLinks* head = guide_list(g, vertical);
  ListLinks* after = head;
  for (ListLinks* l = head->previous; l != head; l = l->previous)
    if (guide_of(l)->position > guide->position) {
      after = l;
      break;
    }
  list_insert_after(after, &guide->link);
}

Guide* add_guide(canvas* c, int32_t position, bool vertical) {
  if (c == nullptr || c->guides == nullptr) return nullptr;
  auto* g = new (std::nothrow) Guide();
  if (g == nullptr) return nullptr;
  g->position = position;
  insert_guide_sorted(c->guides, g, vertical);
  return g;
}

void delete_guide(Guide* guide) {
  if (guide == nullptr) return;
  if (guide->link.next != nullptr) list_remove(&guide->link);
  delete guide;
}

void free_guide_lists(GuideSettings* g) {
  if (g == nullptr) return;
  for (ListLinks* head : {&g->vertical, &g->horizontal})
    while (!list_is_empty(head)) delete_guide(guide_of(head->next));
}

void delete_all_guides(canvas* c) {
  if (c != nullptr) free_guide_lists(c->guides);
}

void set_all_guide_colours(canvas* c, uint32_t colour) {
  if (c == nullptr || c->guides == nullptr) return;
  for (ListLinks* head : {&c->guides->vertical, &c->guides->horizontal})
    for (ListLinks* l = head->next; l != head; l = l->next) guide_of(l)->colour = colour;
}

int32_t guide_count(const canvas* c) {
  if (c == nullptr || c->guides == nullptr) return 0;
  return list_count(&c->guides->vertical) + list_count(&c->guides->horizontal);
}

// --- Chunks ---

// A stored origin or guide position is clamped to the largest canvas's
// reach (16.16), so tick snapping and guide rounding (which add half a pixel
// and scale by the view) never leave the 32-bit range.
constexpr int32_t kMaxStoredRulerCoordinate = kMaxPictureSide * 65536;
int32_t clamp_stored_coordinate(uint32_t stored) {
  return std::clamp(static_cast<int32_t>(stored), -kMaxStoredRulerCoordinate,
                    kMaxStoredRulerCoordinate);
}

std::vector<uint8_t> ruler_chunk_data(const canvas* c) {
  if (c == nullptr || c->ruler_settings == nullptr || c->guides == nullptr) return {};
  std::vector<uint8_t> out(kRulerChunkBytes, 0);
  const RulerSettings& r = *c->ruler_settings;
  out[0] = r.shown;
  out[1] = r.flag;
  StoreBE16(&out[2], static_cast<uint16_t>(r.unit));
  StoreBE32(&out[4], static_cast<uint32_t>(r.origin_h));
  StoreBE32(&out[8], static_cast<uint32_t>(r.origin_v));
  out[12] = c->guides->shown;
  out[13] = c->guides->snap;
  return out;
}

bool read_ruler_chunk(canvas* c, const uint8_t* bytes, size_t size) {
  if (c == nullptr || c->ruler_settings == nullptr || c->guides == nullptr || bytes == nullptr ||
      size != kRulerChunkBytes)
    return false;
  RulerSettings& r = *c->ruler_settings;
  r.shown = bytes[0];
  r.flag = bytes[1];
  r.unit = static_cast<int16_t>(LoadBE16(bytes + 2));
  r.origin_h = clamp_stored_coordinate(LoadBE32(bytes + 4));
  r.origin_v = clamp_stored_coordinate(LoadBE32(bytes + 8));
  c->guides->shown = bytes[12];
  c->guides->snap = bytes[13];
  return true;
}

std::vector<uint8_t> guide_chunk_data(const canvas* c) {
  const int32_t n = guide_count(c);
  if (n == 0) return {};
  std::vector<uint8_t> out(static_cast<size_t>(n) * kGuideEntryBytes, 0);
  size_t i = 0;
  for (bool vertical : {true, false}) {
    ListLinks* head = guide_list(c->guides, vertical);
    for (ListLinks* l = head->next; l != head; l = l->next, ++i) {
      const Guide* g = guide_of(l);
      uint8_t* e = &out[i * kGuideEntryBytes];
      e[0] = vertical ? 1 : 0;
      // Entry 1 is big-endian when the count is odd; all else little-endian.
      if (i == 0 && (n % 2) == 1) {
        StoreBE32(e + 2, static_cast<uint32_t>(g->position));
        StoreBE32(e + 6, g->colour);
      } else {
        bw::platform::StoreLE32(e + 2, static_cast<uint32_t>(g->position));
        bw::platform::StoreLE32(e + 6, g->colour);
      }
      e[10] = g->locked;
    }
  }
  return out;
}

int32_t read_guide_chunk(canvas* c, const uint8_t* bytes, size_t size) {
  if (c == nullptr || c->guides == nullptr) return 0;
  free_guide_lists(c->guides);
  if (bytes == nullptr) return 0;
  const size_t n = size / kGuideEntryBytes;
  int32_t read = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = bytes + i * kGuideEntryBytes;
    auto* g = new (std::nothrow) Guide();
    if (g == nullptr) break;
    const bool big = i == 0 && (n % 2) == 1;
    g->position = clamp_stored_coordinate(big ? LoadBE32(e + 2) : bw::platform::LoadLE32(e + 2));
    g->colour = big ? LoadBE32(e + 6) : bw::platform::LoadLE32(e + 6);
    g->locked = e[10];
    list_insert_after(guide_list(c->guides, e[0] != 0)->previous, &g->link);
    ++read;
  }
  return read;
}

// --- Ticks ---

bool major_tick_step(int16_t unit, double resolution, int32_t zoom, MajorStep* out) {
  if (zoom <= 0) return false;
  double value;
  switch (unit) {
    case kUnitPixels:
      value = 50;
      break;
    case kUnitInches:
      value = 1;
      break;
    case kUnitCentimetres:
      value = 2;
      break;
    case kUnitPoints:
      value = 36;
      break;
    case kUnitPicas:
      value = 6;
      break;
    default:
      value = 1;
      break;
  }
  const double z = zoom / 65536.0;
  // A step that does not grow (no length for the unit) would loop forever.
  for (int guard = 0; guard < 64; ++guard) {
    const double m = units_to_pixels(value, unit, resolution);
    if (!(m > 0) || !std::isfinite(m)) return false;
    const double s = m * z;
    out->value = value;
    out->canvas_pixels = m;
    out->view_pixels = s;
    if (s >= 24 || zoom == 0x10000) return true;
    value = zoom < 0x10000 ? value / z : value * z;
  }
  return false;
}

double subdivision_step(int16_t unit, double major, int32_t zoom) {
  const double z = zoom / 65536.0;
  auto fits = [&](double divisor) { return major / divisor * z >= 3; };
  switch (unit) {
    case kUnitPixels:
      return major / 10;
    case kUnitInches:
      return fits(16) ? major / 16 : (fits(8) ? major / 8 : major / 4);
    case kUnitCentimetres:
      return fits(10) ? major / 10 : major / 5;
    case kUnitPoints:
    case kUnitPicas:
      return fits(12) ? major / 12 : (fits(6) ? major / 6 : major / 3);
    default:
      return 0.1;
  }
}

std::vector<RulerTick> tick_subdivisions(int16_t unit, double interval) {
  std::vector<RulerTick> out;
  const double L = interval;
  switch (unit) {
    case kUnitPixels: {
      const int n = static_cast<int>(std::trunc(L / 10)) - 1;
      for (int i = 1; i <= n; ++i) out.push_back({10.0 * i, 4});
      break;
    }
    case kUnitInches: {
      // The finest level first; a coarser tick at the same place wins.
      std::vector<std::pair<int, int16_t>> levels;
      if (L / 16 >= 3) levels.push_back({16, 2});
      if (L / 8 >= 3) levels.push_back({8, 4});
      levels.push_back({4, 5});
      levels.push_back({2, 7});
      const int finest = levels.front().first;
      for (int i = 1; i < finest; ++i) {
        int16_t length = 0;
        for (auto [div, len] : levels)
          if ((i * div) % finest == 0) length = len;
        out.push_back({L * i / finest, length});
      }
      break;
    }
    case kUnitCentimetres: {
      const int d = L / 10 >= 3 ? 10 : 5;
      for (int i = 1; i < d; ++i) out.push_back({L * i / d, int16_t(i % 5 == 0 ? 6 : 4)});
      break;
    }
    case kUnitPoints:
    case kUnitPicas: {
      const int d = L / 12 >= 3 ? 12 : (L / 6 >= 3 ? 6 : 3);
      for (int i = 1; i < d; ++i) out.push_back({L * i / d, int16_t(i % 3 == 0 ? 6 : 4)});
      break;
    }
    default:
      break;
  }
  return out;
}

std::vector<RulerMajorTick> ruler_major_ticks(const canvas* c, bool horizontal, double first,
                                              double last) {
  std::vector<RulerMajorTick> out;
  if (c == nullptr || c->ruler_settings == nullptr) return out;
  const RulerSettings& r = *c->ruler_settings;
  MajorStep step;
  const int32_t zoom = c->view_scale > 0 ? c->view_scale : 0x10000;
  if (!major_tick_step(r.unit, document_resolution(c), zoom, &step) || !(step.view_pixels > 0))
    return out;
  const LongPoint origin =
      picture_fixed_to_view(c->view_transform, LongPoint{r.origin_h, r.origin_v});
  const double o = (horizontal ? origin.x : origin.y) / 65536.0;
  const double s = step.view_pixels;
  // Forwards from the origin, then backwards; k counts up both ways.
  const double start_k = o < first ? std::ceil((first - o) / s) : 0;
  for (double k = start_k; o + k * s < last && out.size() < 100000; ++k)
    out.push_back({o + k * s, static_cast<int32_t>(k * step.value)});
  const double back_k = o > last ? std::ceil((o - last) / s) : 1;
  for (double k = back_k; o - k * s >= first && out.size() < 200000; ++k)
    out.push_back({o - k * s, static_cast<int32_t>(k * step.value)});
  return out;
}

void snap_to_ruler_ticks(const canvas* c, LongPoint* p) {
  if (c == nullptr || c->ruler_settings == nullptr) return;
  const RulerSettings& r = *c->ruler_settings;
  if (r.shown == 0 || r.flag == 0) return;
  MajorStep step;
  const int32_t zoom = c->view_scale > 0 ? c->view_scale : 0x10000;
  if (major_tick_step(r.unit, document_resolution(c), zoom, &step)) {
    const double o = (r.origin_h + 0x8000) >> 16;
    const double d = p->x / 65536.0 - o;
    const double M = step.canvas_pixels;
    const double base = std::trunc(d / M) * M;
    const double m = subdivision_step(r.unit, M, zoom);
    if (m > 0)
      p->x = static_cast<int32_t>((o + base + std::trunc((d - base) / m) * m) * 65536 + 0.5);
  }
  const double d = (p->y - static_cast<double>(r.origin_v)) / 65536.0;
  double k = std::trunc(d);
  if (d - 0.5 > k)
    k += 1;
  else if (d + 0.5 < k)
    k -= 1;
  // Rounding can carry a point near either end of the 16.16 range past it;
  // the tick one step towards the origin lies between the origin and the
  // point, so it can be held.
  const double tick = (r.origin_v / 65536.0 + k) * 65536;
  if (tick < -2147483648.0 || tick + 0.5 >= 2147483648.0) k += k > 0 ? -1 : 1;
  p->y = static_cast<int32_t>((r.origin_v / 65536.0 + k) * 65536 + 0.5);
}

// --- Snapping ---

namespace {

// Moves the 16.16 picture point `p`, seen at `view` in the canvas's view,
// onto the first guide of each axis within the snap distance in view pixels.
bool SnapToGuides(const canvas* c, QDPoint view, LongPoint* p) {
  const ViewTransformPair& t = c->view_transform;
  bool snapped = false;
  for (bool vertical : {true, false}) {
    ListLinks* head = guide_list(c->guides, vertical);
    for (ListLinks* l = head->next; l != head; l = l->next) {
      const Guide* g = guide_of(l);
      const LongPoint gp = vertical ? LongPoint{g->position, p->y} : LongPoint{p->x, g->position};
      const QDPoint v = picture_fixed_to_view_int(t, gp);
      const int32_t along = vertical ? v.h : v.v;
      const int32_t mine = vertical ? view.h : view.v;
      if (mine - kGuideSnapDistance < along && along < mine + kGuideSnapDistance) {
        (vertical ? p->x : p->y) = g->position;
        snapped = true;
        break;
      }
    }
  }
  return snapped;
}

}  // namespace

bool hit_test_guides(const canvas* c, QDPoint* view_point) {
  if (c == nullptr || c->guides == nullptr || view_point == nullptr) return false;
  const ViewTransformPair& t = c->view_transform;
  LongPoint p = view_fixed_to_picture(
      t, LongPoint{int32_t(view_point->h) * 65536, int32_t(view_point->v) * 65536});
  const bool snapped = SnapToGuides(c, *view_point, &p);
  if (snapped) *view_point = picture_fixed_to_view_int(t, p);
  return snapped;
}

bool snap_point_to_guides(const canvas* c, LongPoint* p) {
  if (c == nullptr || p == nullptr || c->guides == nullptr || c->guides->shown == 0 ||
      c->guides->snap == 0)
    return false;
  return SnapToGuides(c, picture_fixed_to_view_int(c->view_transform, *p), p);
}

void snap_tracked_point(const canvas* c, LongPoint* p) {
  if (p == nullptr || snap_point_to_grid(&p->x, &p->y)) return;
  snap_point_to_guides(c, p);
}

bool snap_rect_to_guides(const canvas* c, QDPoint* mouse, int16_t dh, int16_t dv, int16_t width,
                         int16_t height) {
  if (c == nullptr || c->guides == nullptr || mouse == nullptr) return false;
  const ViewTransformPair& t = c->view_transform;
  QDPoint m = view_int_to_picture_int(t, *mouse);
  bool snapped = false;
  for (bool vertical : {true, false}) {
    ListLinks* head = guide_list(c->guides, vertical);
    int16_t& coord = vertical ? m.h : m.v;
    const int32_t off = vertical ? dh : dv, size = vertical ? width : height;
    for (ListLinks* l = head->next; l != head; l = l->next) {
      const int32_t g = (guide_of(l)->position + 0x8000) >> 16;
      const int32_t edge = coord - off, far = coord - off + size;
      int32_t next = INT32_MIN;
      if (std::abs(edge - g) < kGuideSnapDistance)
        next = g + off;
      else if (std::abs(coord - g) < kGuideSnapDistance)
        next = g;
      else if (std::abs(far - g) < kGuideSnapDistance)
        next = g + off - size;
      if (next != INT32_MIN) {
        coord = static_cast<int16_t>(next);
        snapped = true;
        break;
      }
    }
  }
  if (snapped) *mouse = picture_int_to_view_int(t, m);
  return snapped;
}

// --- Mouse ---

bool ruler_click_is_double(uint32_t ticks, QDPoint where) {
  RulerState& s = ruler_state();
  const bool is_double = s.have_click && ticks - s.last_click_ticks <= kDoubleClickTicks &&
                         std::abs(where.h - s.last_click.h) < 3 &&
                         std::abs(where.v - s.last_click.v) < 3;
  s.have_click = true;
  s.last_click_ticks = ticks;
  s.last_click = where;
  return is_double;
}

bool finish_guide_drag(canvas* c, Guide* guide, bool vertical) {
  if (guide->link.next != nullptr) list_remove(&guide->link);
  guide->link.next = guide->link.previous = nullptr;
  const int32_t limit = int32_t(vertical ? c->width : c->height) * 65536;
  if (guide->position < 0 || guide->position > limit) {
    delete guide;
    return true;
  }
  insert_guide_sorted(c->guides, guide, vertical);
  return false;
}

// --- Menu commands ---

void toggle_rulers(canvas* c) {
  if (c == nullptr || c->ruler_settings == nullptr) return;
  c->ruler_settings->shown = c->ruler_settings->shown != 0 ? 0 : 1;
  document_layout_changed(c);
  broadcast(kStateRulersShown, c->ruler_settings->shown);
  mark_document_changed(c);
  update_document_menus();
}

void toggle_guides(canvas* c) {
  if (c == nullptr || c->guides == nullptr) return;
  c->guides->shown = c->guides->shown != 0 ? 0 : 1;
  redraw(c);
  broadcast(kStateGuidesShown, c->guides->shown);
  mark_document_changed(c);
  update_document_menus();
}

void toggle_snap_to_guides(canvas* c) {
  if (c == nullptr || c->guides == nullptr) return;
  c->guides->snap = c->guides->snap != 0 ? 0 : 1;
  broadcast(kStateSnapToGuides, c->guides->snap);
  mark_document_changed(c);
  update_document_menus();
}

void toggle_snap_to_ticks(canvas* c) {
  if (c == nullptr || c->ruler_settings == nullptr) return;
  c->ruler_settings->flag = c->ruler_settings->flag != 0 ? 0 : 1;
  mark_document_changed(c);
  update_document_menus();
}

const char* rulers_menu_label(const canvas* c) {
  return c != nullptr && c->ruler_settings != nullptr && c->ruler_settings->shown != 0
             ? "Hide Rulers"
             : "Show Rulers";
}

const char* guides_menu_label(const canvas* c) {
  return c != nullptr && c->guides != nullptr && c->guides->shown != 0 ? "Hide Guides"
                                                                       : "Show Guides";
}

// --- Dialogs ---

RulerOptionsDialog::RulerOptionsDialog(canvas* c)
    : canvas_(c),
      original_unit_(c != nullptr && c->ruler_settings != nullptr ? c->ruler_settings->unit
                                                                  : int16_t(kUnitInches)) {}

void RulerOptionsDialog::choose_unit(int16_t unit) {
  if (canvas_ == nullptr || canvas_->ruler_settings == nullptr) return;
  if (unit < kUnitPixels || unit > kUnitPicas) return;
  canvas_->ruler_settings->unit = unit;
  redraw(canvas_);
}

void RulerOptionsDialog::ok() {
  if (canvas_ != nullptr) mark_document_changed(canvas_);
}

void RulerOptionsDialog::cancel() {
  if (canvas_ == nullptr || canvas_->ruler_settings == nullptr) return;
  if (canvas_->ruler_settings->unit != original_unit_) {
    canvas_->ruler_settings->unit = original_unit_;
    redraw(canvas_);
  }
}

GuideDialog::GuideDialog(canvas* c, Guide* guide, bool vertical)
    : canvas_(c),
      guide_(guide),
      vertical_(vertical),
      colour_(guide->colour),
      locked_(guide->locked != 0),
      apply_all_(ruler_state().apply_colour_to_all) {
  const int16_t unit =
      c->ruler_settings != nullptr ? c->ruler_settings->unit : int16_t(kUnitPixels);
  const double px = guide->position / 65536.0;
  position_units_ = pixels_to_units(px, unit, document_resolution(c));
}

bool GuideDialog::set_position_text(const std::string& text) {
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  auto [p, ec] = std::from_chars(first, last, v);
  const int16_t unit =
      canvas_->ruler_settings != nullptr ? canvas_->ruler_settings->unit : int16_t(kUnitPixels);
  const double side = vertical_ ? canvas_->width : canvas_->height;
  const double max_units = pixels_to_units(side, unit, document_resolution(canvas_));
  position_valid_ = ec == std::errc() && p == last && std::isfinite(v) && v >= 0 && v <= max_units;
  if (position_valid_) position_units_ = v;
  return position_valid_;
}

void GuideDialog::choose_colour() {
  auto pick = document_colour_services().pick_colour;
  if (pick == nullptr) return;
  TVXStringUTF8 prompt;
  if (!localized_string(1, 495, &prompt)) prompt.AssignUTF8("Guide colour");
  uint32_t chosen = colour_;
  if (pick(prompt, &chosen)) colour_ = chosen & 0x00FFFFFF;
}

bool GuideDialog::ok() {
  if (!position_valid_) return false;
  const int16_t unit =
      canvas_->ruler_settings != nullptr ? canvas_->ruler_settings->unit : int16_t(kUnitPixels);
  const double px = units_to_pixels(position_units_, unit, document_resolution(canvas_));
  guide_->position = static_cast<int32_t>(px * 65536.0 + 0.5);
  guide_->colour = colour_;
  guide_->locked = locked_ ? 1 : 0;
  // Keep the list in order after the move.
  list_remove(&guide_->link);
  insert_guide_sorted(canvas_->guides, guide_, vertical_);
  ruler_state().apply_colour_to_all = apply_all_;
  if (apply_all_) set_all_guide_colours(canvas_, colour_);
  mark_document_changed(canvas_);
  return true;
}

bool GuideDialog::delete_all() {
  if (run_caution_alert(kCautionDeleteAllGuides) != kCautionDeleteButton) return false;
  delete_all_guides(canvas_);
  guide_ = nullptr;
  return true;
}

void run_ruler_options_dialog(canvas* c) {
  if (c == nullptr || c->ruler_settings == nullptr) return;
  using namespace bw::platform;
  RulerOptionsDialog controller(c);
  ModalDialog d;
  d.resource_id = 149;
  d.items.push_back({3, DialogItemKind::kEditText, std::to_string(c->ruler_settings->unit)});
  if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return;
  int unit = 0;
  const std::string& text = d.Find(3)->text;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), unit);
  if (ec != std::errc() || p != text.data() + text.size() || unit < kUnitPixels ||
      unit > kUnitPicas)
    return;
  controller.choose_unit(static_cast<int16_t>(unit));
  controller.ok();
}

void run_guide_dialog(canvas* c, Guide* guide, bool vertical) {
  if (c == nullptr || guide == nullptr || c->guides == nullptr) return;
  using namespace bw::platform;
  GuideDialog controller(c, guide, vertical);
  ModalDialog d;
  d.resource_id = 142;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", controller.position_units());
  d.items.push_back({4, DialogItemKind::kEditText, text});
  d.items.push_back({7, DialogItemKind::kCheckBox, "", guide->locked != 0});
  d.items.push_back({8, DialogItemKind::kCheckBox, "", controller.apply_to_all()});
  if (RunModalDialog(d) != ModalDialogResult::kConfirmed) return;
  if (!controller.set_position_text(d.Find(4)->text)) return;
  controller.set_locked(d.Find(7)->checked);
  controller.set_apply_to_all(d.Find(8)->checked);
  controller.ok();
}
