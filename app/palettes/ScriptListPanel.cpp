#include "app/palettes/ScriptListPanel.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/palettes/ContextMenus.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/PaletteObject.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/scripts/ScriptList.h"
#include "platform/toolbox/tablet.h"

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace palettes {

namespace script_list_panel_detail {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr int32_t kDoubleClickSlop = 3;

struct LastPress {
  uint32_t when = 0;
  int32_t h = 0, v = 0;
  int32_t row = -1;
};
LastPress& last_press() {
  static LastPress p;
  return p;
}

struct Target {
  bp::WindowRef window = nullptr;
  QDRect bounds{};
};

bool target_of(palette_obj* object, Target* out) {
  auto* rect = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = rect != nullptr ? rect->palette() : nullptr;
  if (palette == nullptr || palette->window == nullptr) return false;
  out->window = palette->window;
  out->bounds = rect->bounds();
  return true;
}

// The rows that fit; the list keeps it for its scroll bar and for
// following playback.
int32_t fit_rows(const QDRect& bounds) {
  const int32_t rows = std::max(0, (bounds.bottom - bounds.top - 1) / kScriptListRowHeight);
  script_list_state().visible_rows = rows;
  return rows;
}

QDRect row_rect(const QDRect& bounds, int32_t slot) {
  const int32_t top = bounds.top + slot * kScriptListRowHeight;
  return QDRect{int16_t(top), bounds.left,
                int16_t(std::min<int32_t>(top + kScriptListRowHeight + 1, bounds.bottom)),
                bounds.right};
}

// System-encoding bytes as a counted text, cut at 255.
void counted(const std::string& text, unsigned char out[256]) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = uint8_t(n);
  std::copy_n(text.begin(), n, out + 1);
}

void draw_text(bp::WindowRef window, const std::string& text, const QDRect& rect, bool bold) {
  unsigned char shown[256];
  counted(text, shown);
  draw_theme_text_centered(window, shown, rect, kThemeSystemFont, kJustifyLeft, kBlack);
  // The theme draws one weight: a second pass a pixel across is the bold.
  if (bold) {
    const QDRect across{rect.top, int16_t(rect.left + 1), rect.bottom, int16_t(rect.right + 1)};
    draw_theme_text_centered(window, shown, across, kThemeSystemFont, kJustifyLeft, kBlack);
  }
}

int16_t text_width(const std::string& text) {
  unsigned char shown[256];
  counted(text, shown);
  return theme_text_width(shown, kThemeSystemFont).width;
}

// Right-pointing while collapsed, down while expanded, in the 16 x 20
// disclosure area whose top left is given.
void draw_triangle(bp::WindowRef window, int32_t left, int32_t top, bool expanded) {
  for (int32_t i = 0; i < 5; ++i) {
    const QDRect line = expanded ? QDRect{int16_t(top + 8 + i), int16_t(left + 3 + i),
                                          int16_t(top + 9 + i), int16_t(left + 13 - i)}
                                 : QDRect{int16_t(top + 5 + i), int16_t(left + 5 + i),
                                          int16_t(top + 15 - i), int16_t(left + 6 + i)};
    fill_window_rect(window, line, kBlack);
  }
}

void draw_row(bp::WindowRef window, const QDRect& rect, const ScriptListShownRow& row) {
  const bool selected = row.row.selected();
  fill_window_rect(window, rect, selected ? theme_highlight_color() : kWhite);
  frame_window_rect(window, rect, kScriptListFrameGrey);
  const int32_t indent = rect.left + row.row.item.depth * kScriptListIndent;
  if (row.row.is_record() && row.disclosure)
    draw_triangle(window, indent, rect.top, (row.row.item.options & 1) != 0);
  const int16_t text_left = int16_t(std::min<int32_t>(indent + kScriptListIndent, rect.right));
  const QDRect label{int16_t(rect.top + 1), text_left, int16_t(rect.top + kScriptListRowHeight - 1),
                     int16_t(rect.right - 2)};
  draw_text(window, row.label, label, selected);
  if (row.value.empty()) return;
  const int16_t value_left =
      int16_t(std::min<int32_t>(text_left + text_width(row.label), rect.right - 2));
  draw_text(window, row.value, QDRect{label.top, value_left, label.bottom, label.right}, selected);
}

bool same_row_again(uint32_t when, int32_t h, int32_t v, int32_t row) {
  LastPress& last = last_press();
  const bool again = row == last.row && uint64_t(when) < uint64_t(last.when) + bp::GetDblTime() &&
                     std::abs(h - last.h) <= kDoubleClickSlop &&
                     std::abs(v - last.v) <= kDoubleClickSlop;
  last = again ? LastPress{} : LastPress{when, h, v, row};
  return again;
}

}  // namespace script_list_panel_detail

namespace slp = script_list_panel_detail;

void draw_script_list(palette_obj* object, const QDRect& /*area*/, int16_t /*mode*/,
                      bool* highlight) {
  if (highlight != nullptr) *highlight = false;
  slp::Target t;
  if (!slp::target_of(object, &t)) return;
  const int32_t fits = slp::fit_rows(t.bounds);
  fill_window_rect(t.window, t.bounds, slp::kWhite);
  ScriptListState& s = script_list_state();
  std::vector<ScriptListShownRow> rows;
  int32_t total = 0;
  if (s.list_script >= 0) script_list_shown_rows(s.top_row, fits + 1, &rows, &total);
  int32_t slot = 0;
  for (; size_t(slot) < rows.size(); ++slot)
    slp::draw_row(t.window, slp::row_rect(t.bounds, slot), rows[size_t(slot)]);
  for (int32_t empty = slot; empty <= fits; ++empty) {
    const QDRect r = slp::row_rect(t.bounds, empty);
    if (r.top >= t.bounds.bottom) break;
    fill_window_rect(t.window, r, slp::kWhite);
    frame_window_rect(t.window, r, kScriptListFrameGrey);
  }
  if (s.list_script >= 0 && slot <= fits) {
    const QDRect end = slp::row_rect(t.bounds, slot);
    if (end.top < t.bounds.bottom)
      fill_window_rect(t.window, QDRect{end.top, end.left, int16_t(end.top + 1), end.right},
                       kScriptListEndGrey);
  }
}

bool click_script_list(palette_obj* object, const bp::EventRecord& event) {
  slp::Target t;
  if (!slp::target_of(object, &t)) return false;
  // Palette presses come in the window's own coordinates.
  const int32_t h = event.h, v = event.v;
  if (!bp::qd_rect_contains(t.bounds, h, v)) return false;
  slp::fit_rows(t.bounds);
  ScriptListState& s = script_list_state();
  // The menu opens without a script too: it is where one is opened.
  if (is_list_context_click(event.modifiers)) {
    std::unique_ptr<ListMenuHolder> holder = new_list_menu_holder();
    ContextClick click;
    click.event = event;
    // The press is in the palette's coordinates: the menu opens under the
    // pointer only when its window is known.
    click.window = t.window;
    run_list_context_menu(*holder, click, kScriptListKind, true);
    dispose_list_context_menu(holder.get());
    return true;
  }
  if (s.list_script < 0) return false;
  const int32_t row = s.top_row + (v - t.bounds.top) / kScriptListRowHeight;
  std::vector<ScriptListShownRow> rows;
  script_list_shown_rows(row, 1, &rows, nullptr);
  if (rows.empty()) {
    // Past the last row: only a selection to take away.
    if (s.has_selection) deselect_script_list_items();
    slp::last_press() = {};
    return true;
  }
  const ScriptListShownRow& shown = rows.front();
  const int32_t indent = t.bounds.left + shown.row.item.depth * kScriptListIndent;
  if (shown.row.is_record() && h >= indent && h < indent + kScriptListIndent) {
    toggle_script_list_expanded(row);
    slp::last_press() = {};
    return true;
  }
  if (slp::same_row_again(event.when, h, v, row)) {
    if (!shown.row.is_record()) edit_script_list_value(row);
    return true;
  }
  const bool extend = (event.modifiers & bp::kModifierShift) != 0;
  // A plain press on the one row already selected leaves the marks alone.
  if (!extend && shown.row.selected()) {
    std::vector<ScriptListRow> all;
    script_list_rows(&all);
    const auto selected =
        std::count_if(all.begin(), all.end(), [](const ScriptListRow& r) { return r.selected(); });
    if (selected == 1) return true;
  }
  select_script_list_row(row, extend);
  return true;
}

void reset_script_list_panel_for_tests() {
  slp::last_press() = {};
}

void register_script_list_procedures() {
  menus::quickdraw_rect_draw_table().bind("Script List", &draw_script_list);
  menus::quickdraw_rect_click_table().bind("Script List", &click_script_list);
}

}  // namespace palettes
