#include "app/palettes/IconRadioButtons.h"

#include <algorithm>
#include <cstdlib>

#include "app/menus/CommandTable.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteRecordBytes.h"
#include "app/services/DataSourceBridge.h"
#include "platform/os/clock.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme_buttons.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace palettes {

namespace icon_cell_detail {

constexpr uint32_t kIconListensFlag = 0x10000;
// A second mouse-down this soon after the last release, this near it, is a
// double click.
constexpr uint32_t kIconDoubleClickTicks = 16;
constexpr int32_t kIconDoubleClickSlop = 3;

// The last release on any icon cell, for the double-click test.
struct LastRelease {
  bool known = false;
  uint32_t when = 0;
  int32_t h = 0, v = 0;
};
LastRelease& last_release() {
  static LastRelease r;
  return r;
}

bp::RegionRect icon_buffer_rect(const QDRect& r, const PaletteDrawTarget& t) {
  return {r.left - t.left, r.top - t.top, r.right - t.left, r.bottom - t.top};
}

void local_point(const legacy_palette* palette, int32_t* h, int32_t* v) {
  if (palette != nullptr && palette->window != nullptr) bp::GlobalToLocal(palette->window, h, v);
}

}  // namespace icon_cell_detail

namespace icd = icon_cell_detail;

void reset_icon_cells_for_tests() {
  icd::last_release() = {};
}

// ---- rect_rb_icon_object ---------------------------------------------------

rect_rb_icon_object::~rect_rb_icon_object() {
  set_listening(false);
}

void rect_rb_icon_object::read_record(std::span<const uint8_t> stored) {
  const uint8_t* p = stored.data();
  home = {0, 0};
  picture.fetch_picture(load_be16(p));
  is_selected = p[3] != 0;
  icon_state = p[4];
  pressed = p[5] != 0;
  group_index = load_be16(p + 6);
  word_c = load_be16(p + 8);
  take_field(caption_extra, p + 12);
  take_field(data_source, p + 76);
}

void rect_rb_icon_object::write_record(std::vector<uint8_t>& out) const {
  append_be16(out, picture.store_picture(counted_text(name, sizeof name)));
  out.push_back(0);
  out.push_back(is_selected ? 1 : 0);
  out.push_back(icon_state);
  out.push_back(pressed ? 1 : 0);
  append_be16(out, group_index);
  append_be16(out, word_c);
  append_be16(out, -1);
  append_field(out, caption_extra);
  append_field(out, data_source);
}

void rect_rb_icon_object::join_groups(std::vector<palette_radio_group>& groups) {
  for (palette_radio_group& g : groups) {
    if (g.first_id < 0 || id < g.first_id || id >= g.first_id + g.count) continue;
    if ((g.group_flags & kRadioGroupAlternatives) == 0) {
      group = &g;
      if (is_selected) g.value = group_index;
      // One listener serves the group: its first member.
      if (id == g.first_id) set_listening(true);
    } else {
      alt_group = &g;
      if (id == g.first_id) g.value = id;
    }
  }
  if (group != nullptr) {
    flags_ |= icd::kIconListensFlag;
    home = {frame.top, frame.left};
  }
}

void rect_rb_icon_object::join_as_new_member(palette_radio_group& g) {
  if (g.first_id == -1) g.first_id = id;
  ++g.count;
  group = &g;
  group_index = static_cast<int16_t>(id - g.first_id);
  alt_group = nullptr;
}

void rect_rb_icon_object::set_listening(bool listen) {
  if (listen == listening_ || data_source[0] == 0) return;
  register_listener_by_name(listen, data_source, this);
  listening_ = listen;
}

std::vector<rect_rb_icon_object*> rect_rb_icon_object::members_of(
    const palette_radio_group* g) const {
  std::vector<rect_rb_icon_object*> found;
  const std::vector<std::unique_ptr<palette_obj_base>>* list =
      state != nullptr                                      ? &state->objects
      : palette_ != nullptr && palette_->content != nullptr ? &palette_->content->objects
                                                            : nullptr;
  if (g == nullptr || list == nullptr) return found;
  for (const auto& o : *list)
    if (auto* cell = dynamic_cast<rect_rb_icon_object*>(o.get()))
      if (cell->group == g || cell->alt_group == g) found.push_back(cell);
  return found;
}

bool rect_rb_icon_object::select_in_group(int16_t index, bool now) {
  if (group == nullptr) return false;
  const std::vector<rect_rb_icon_object*> cells = members_of(group);
  rect_rb_icon_object* chosen = nullptr;
  for (rect_rb_icon_object* c : cells)
    if (c->group == group && c->group_index == index) chosen = c;
  // A cell outside a palette's list still answers for itself.
  if (chosen == nullptr && index == group_index) chosen = this;
  if (chosen == nullptr) return false;
  group->value = index;
  for (rect_rb_icon_object* c : cells) {
    if (c->group != group || c == chosen || !c->is_selected) continue;
    c->is_selected = false;
    c->redraw(now);
  }
  if (!chosen->is_selected) {
    chosen->is_selected = true;
    chosen->redraw(now);
  }
  return true;
}

void rect_rb_icon_object::SetShortValue(int16_t n, int32_t now) {
  select_in_group(n, now != 0);
  if (alt_group != nullptr) {
    const auto showing_id = static_cast<int16_t>(alt_group->first_id + n + 1);
    if (alt_group->value != showing_id) {
      alt_group->value = showing_id;
      for (rect_rb_icon_object* c : members_of(alt_group)) c->redraw(now != 0);
    }
  }
}

void rect_rb_icon_object::SetEnabled(bool enabled, bool now) {
  std::vector<rect_rb_icon_object*> cells = members_of(group);
  if (cells.empty()) cells.push_back(this);
  for (rect_rb_icon_object* c : cells) {
    const auto next = static_cast<uint8_t>(enabled ? c->icon_state & ~kIconDisabled
                                                   : c->icon_state | kIconDisabled);
    if (next == c->icon_state) continue;
    c->icon_state = next;
    c->redraw(now);
  }
  if (group == nullptr) redraw(now);
}

palette_obj_base* rect_rb_icon_object::object_at(int32_t h, int32_t v) {
  if (!showing()) return nullptr;
  return palette_obj_base::object_at(h, v);
}

bool rect_rb_icon_object::draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) {
  if (phase != kPaletteDrawPhase || target.buffer == nullptr) return false;
  if ((icon_state & kIconHidden) != 0 || !rects_meet(area, frame) || !showing()) return false;
  const bp::RegionRect clip = icd::icon_buffer_rect(area, target);
  bp::DrawThemeButton(*target.buffer, icd::icon_buffer_rect(bounds_, target), clip,
                      bp::kThemeSmallBevelButton,
                      IsDisabled() ? bp::kThemeStateInactive : bp::kThemeStateActive,
                      pressed || is_selected ? bp::kThemeButtonOn : bp::kThemeButtonOff, 0);
  draw_picture(picture, {bounds_.top, bounds_.left}, target, rect_intersection(area, bounds_),
               PictureBlend::kByAlpha);
  if (alt_group != nullptr) {
    // The small triangle that says the cell holds alternatives.
    const int32_t r = bounds_.right - target.left, b = bounds_.bottom - target.top;
    const auto dot = [&](int32_t x, int32_t y) {
      if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && x >= 0 &&
          y >= 0 && x < target.buffer->width() && y < target.buffer->height())
        target.buffer->pixels()[size_t(y) * size_t(target.buffer->width()) + size_t(x)] =
            kAlternativesMarkColour;
    };
    bp::for_each_line_pixel(r - 4, b - 4, r - 2, b - 4, dot);
    bp::for_each_line_pixel(r - 2, b - 4, r - 3, b - 3, dot);
    bp::for_each_line_pixel(r - 3, b - 3, r - 4, b - 4, dot);
  }
  return true;
}

bool rect_rb_icon_object::click(const bp::EventRecord& event, int32_t h, int32_t v) {
  if (icon_state != 0 || menus::menu_flags().command_pick_mode ||
      menus::command_capture() != nullptr || !showing() || group == nullptr ||
      group->make_value != -1)
    return false;
  icd::LastRelease& last = icd::last_release();
  const bool twice = last.known && event.when - last.when < icd::kIconDoubleClickTicks &&
                     std::abs(event.h - last.h) < icd::kIconDoubleClickSlop &&
                     std::abs(event.v - last.v) < icd::kIconDoubleClickSlop;
  pressed = true;
  redraw(true);
  uint32_t held_since = bp::TickCount();
  int32_t gh = event.h, gv = event.v;
  bool inside = bw::platform::qd_rect_contains(frame, h, v);
  for (;;) {
    uint16_t modifiers = 0;
    const uint32_t waited = bp::TickCount() - held_since;
    const uint32_t limit = bp::GetDblTime();
    const int16_t answer = alt_group != nullptr && inside
                               ? bp::TrackMouseLocationWithTimeout(
                                     &gh, &gv, &modifiers, waited < limit ? limit - waited : 0)
                               : bp::TrackMouseLocation(&gh, &gv, &modifiers);
    if (answer == bp::kMouseTrackTimedOut) {
      open_alternatives_strip(this, event);
      pressed = false;
      redraw(true);
      return true;
    }
    int32_t lh = gh, lv = gv;
    icd::local_point(palette_, &lh, &lv);
    const bool now_inside = bw::platform::qd_rect_contains(frame, lh, lv);
    if (now_inside != inside) {
      inside = now_inside;
      pressed = inside;
      // Coming back in starts the hold over.
      if (inside) held_since = bp::TickCount();
      redraw(true);
    }
    if (answer == bp::kMouseTrackReleased) break;
  }
  last = {true, bp::TickCount(), gh, gv};
  if (inside) {
    if (!twice) {
      select_in_group(group_index, true);
      menus::execute_command_by_name(counted_text(group->command_name, sizeof group->command_name),
                                     this, 0, static_cast<int16_t>(event.modifiers));
    } else if (const menus::ToolGroupDoubleClickProc proc = menus::tool_group_double_click_proc(
                   counted_text(group->double_click_command, sizeof group->double_click_command))) {
      proc(group_index);
    }
  }
  pressed = false;
  redraw(true);
  return true;
}

// ---- rect_rb_icon_X_object -------------------------------------------------

void rect_rb_icon_X_object::read_record(std::span<const uint8_t> stored) {
  rect_rb_icon_object::read_record(stored);
  alt_picture.fetch_picture(load_be16(stored.data() + rect_rb_icon_object::kRecordSize));
}

void rect_rb_icon_X_object::write_record(std::vector<uint8_t>& out) const {
  rect_rb_icon_object::write_record(out);
  append_be16(out, alt_picture.store_picture(counted_text(name, sizeof name)));
}

// ---- the alternatives strip ------------------------------------------------

rect_rb_icon_object* open_alternatives_strip(rect_rb_icon_object* cell,
                                             const bp::EventRecord& event) {
  if (cell == nullptr || cell->alt_group == nullptr) return nullptr;
  std::vector<rect_rb_icon_object*> members = cell->members_of(cell->alt_group);
  std::erase_if(members, [&](rect_rb_icon_object* m) { return m->alt_group != cell->alt_group; });
  if (members.empty()) return nullptr;
  const int32_t side = cell->bounds_.right - cell->bounds_.left;
  const int32_t height = cell->bounds_.bottom - cell->bounds_.top;
  // Beside the cell, in screen coordinates.
  int32_t left = cell->bounds_.right, top = cell->bounds_.top;
  if (cell->palette() != nullptr && cell->palette()->window != nullptr)
    bp::LocalToGlobal(cell->palette()->window, &left, &top);
  const auto count = static_cast<int32_t>(members.size());
  const QDRect content{bp::clamp_to_int16(top), bp::clamp_to_int16(left),
                       bp::clamp_to_int16(top + height), bp::clamp_to_int16(left + side * count)};
  bp::WindowRef strip = nullptr;
  bp::CreateNewWindow(bp::kOverlayWindowClass, bp::kWindowNoTitleBarAttribute, &content, &strip);
  auto draw = [&](int32_t under) {
    if (strip == nullptr || strip->surface == nullptr) return;
    for (int32_t i = 0; i < count; ++i) {
      const bp::RegionRect r{i * side, 0, (i + 1) * side, height};
      bp::DrawThemeButton(*strip->surface, r, r, bp::kThemeSmallBevelButton, bp::kThemeStateActive,
                          i == under ? bp::kThemeButtonOn : bp::kThemeButtonOff, 0);
      PaletteDrawTarget t{strip->surface, -i * side, 0};
      draw_picture(members[size_t(i)]->picture, {0, 0}, t, {0, 0, int16_t(height), int16_t(side)},
                   PictureBlend::kByAlpha);
    }
  };
  if (strip != nullptr) bp::ShowWindow(strip);
  int32_t gh = event.h, gv = event.v, under = -1;
  auto member_at = [&](int32_t x, int32_t y) -> int32_t {
    if (y < top || y >= top + height || x < left || x >= left + side * count) return -1;
    return (x - left) / side;
  };
  draw(under);
  for (;;) {
    uint16_t modifiers = 0;
    const int16_t answer = bp::TrackMouseLocation(&gh, &gv, &modifiers);
    const int32_t now_under = member_at(gh, gv);
    if (now_under != under) {
      under = now_under;
      draw(under);
    }
    if (answer == bp::kMouseTrackReleased) break;
  }
  if (strip != nullptr) bp::DisposeWindow(strip);
  if (under < 0) return nullptr;
  rect_rb_icon_object* chosen = members[size_t(under)];
  cell->alt_group->value = chosen->id;
  for (rect_rb_icon_object* m : members) m->redraw(false);
  if (chosen->group != nullptr) {
    chosen->select_in_group(chosen->group_index, false);
    menus::execute_command_by_name(
        counted_text(chosen->group->command_name, sizeof chosen->group->command_name), chosen, 0,
        static_cast<int16_t>(event.modifiers));
  }
  return chosen;
}

}  // namespace palettes
