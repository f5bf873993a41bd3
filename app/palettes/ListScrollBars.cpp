#include "app/palettes/ListScrollBars.h"

#include <algorithm>

#include "app/brushes/BrushTracker.h"
#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetPalette.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListPanel.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/PaletteMenus.h"
#include "app/palettes/PanelHost.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/scripts/ScriptList.h"
#include "app/services/DataSourceBridge.h"

namespace pf = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

namespace {

// Tracks a press on the bar, calling `step` with each repeat of the part
// pressed (never with another part); false for a press on no part.
template <typename Step>
bool track_bar(palette_obj* object, const pf::EventRecord& event, Step step) {
  auto* bar = dynamic_cast<scroll_bar_object*>(object);
  if (bar == nullptr || bar->control == nullptr) return false;
  int16_t pressed = pf::kControlNoPart;
  const int16_t part = bar->track(event, [&](scroll_bar_object& b, int16_t now) {
    if (pressed == pf::kControlNoPart) pressed = now;
    if (now == pressed && now != pf::kControlNoPart) step(b.control, now);
  });
  return pressed != pf::kControlNoPart || part != pf::kControlNoPart;
}

int32_t page_of(int32_t visible, int32_t maximum) {
  return std::max<int32_t>(2, std::min<int32_t>(visible - 1, maximum / 2));
}

// The step of an arrow or a page part; 0 for the thumb and anything else.
int32_t part_step(int16_t part, int32_t page) {
  switch (part) {
    case pf::kControlUpButtonPart:
      return -1;
    case pf::kControlDownButtonPart:
      return 1;
    case pf::kControlPageUpPart:
      return -page;
    case pf::kControlPageDownPart:
      return page;
    default:
      return 0;
  }
}

void list_scroll_range(const CListBuddy* list, int32_t* minimum, int32_t* total, int32_t* value,
                       int32_t* visible) {
  uint32_t first = 0, rows = 0, position = 0, page = 0;
  if (list != nullptr) list->GetScrollInfo(&first, &rows, &position, &page);
  *minimum = int32_t(first);
  *total = int32_t(rows);
  *value = int32_t(position);
  *visible = int32_t(page);
}

// Each step moves the bar's value, kept within 0 ... its maximum; a value
// that changed scrolls the list to it and tells the list's source. Told
// at once rather than at the next update: the rows follow the bar while
// the mouse is held.
bool track_list(CListBuddy* list, int16_t source, palette_obj* bar, const pf::EventRecord& event) {
  if (list == nullptr) return false;
  return track_bar(bar, event, [list, source](pf::ControlRef control, int16_t part) {
    const int32_t maximum = pf::GetControl32BitMaximum(control);
    const int32_t page =
        std::max<int32_t>(2, std::min<int32_t>(int32_t(list->visible_rows()), maximum / 2));
    const int32_t value = std::clamp(pf::GetControl32BitValue(control) + part_step(part, page), 0,
                                     std::max(0, maximum));
    pf::SetControl32BitValue(control, value);
    if (uint32_t(value) == list->first_row()) return;
    list->SetFirstRow(uint32_t(value));
    notify_data_source_flag(source, true);
  });
}

}  // namespace

void mask_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total, int32_t* value,
                            int32_t* visible) {
  canvas* document = get_current_picture();
  const ChannelSelection* s = channel_state(document);
  *minimum = 0;
  *total = s != nullptr ? std::min<int32_t>(count_channel_entries(document), kChannelListRows) : 0;
  *value = s != nullptr ? s->scroll_row : 0;
  *visible = channel_list_visible_rows(channel_thumbnail_size());
}

bool track_mask_list_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  canvas* document = get_current_picture();
  if (channel_state(document) == nullptr) return false;
  return track_bar(bar, event, [document](pf::ControlRef control, int16_t part) {
    const ChannelSelection* s = channel_state(document);
    const int32_t maximum = pf::GetControl32BitMaximum(control);
    const int32_t page = page_of(channel_list_visible_rows(channel_thumbnail_size()), maximum);
    int32_t step = 0;
    if (part == pf::kControlUpButtonPart) step = -1;
    if (part == pf::kControlDownButtonPart) step = 1;
    if (part == pf::kControlPageUpPart) step = -page;
    if (part == pf::kControlPageDownPart) step = page;
    if (part == pf::kControlIndicatorPart) step = pf::GetControl32BitValue(control) - s->scroll_row;
    apply_channel_list_scroll(document, int16_t(step), int16_t(maximum));
    pf::SetControl32BitValue(control, s->scroll_row);
  });
}

void color_set_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total, int32_t* value,
                            int32_t* visible) {
  const ColorSetBuddyView& view = color_set_buddy_view();
  const ColorSetBuddyView::ScrollBarSettings settings = view.ScrollBar();
  *minimum = 0;
  *total = view.TotalRows();
  *value = settings.value;
  *visible = settings.page;
}

bool track_color_set_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  return track_bar(bar, event, [](pf::ControlRef control, int16_t part) {
    color_set_buddy_view().TrackScrollBar(part, pf::GetControl32BitValue(control));
    pf::SetControl32BitValue(control, color_set_first_visible_row());
  });
}

void image_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total, int32_t* value,
                             int32_t* visible) {
  list_scroll_range(CImageListBuddy::live(), minimum, total, value, visible);
}

bool track_image_list_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  return track_list(CImageListBuddy::live(), kImageListSource, bar, event);
}

void selection_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total,
                                 int32_t* value, int32_t* visible) {
  list_scroll_range(CSelectionBuddy::live(), minimum, total, value, visible);
}

bool track_selection_list_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  return track_list(CSelectionBuddy::live(), kSelectionListSource, bar, event);
}

namespace {

inline constexpr int16_t kScriptListSource = 286;

int32_t script_list_row_count() {
  std::vector<ScriptListRow> rows;
  // A walk that stops early still gives the rows before the stop, which
  // are the rows the list shows.
  script_list_rows(&rows);
  return int32_t(rows.size());
}

}  // namespace

void script_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total,
                              int32_t* value, int32_t* visible) {
  const ScriptListState& s = script_list_state();
  *minimum = 0;
  *total = s.list_script >= 0 ? script_list_row_count() : 0;
  *value = s.top_row;
  *visible = s.visible_rows;
}

bool track_script_list_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  if (script_list_state().list_script < 0) return false;
  return track_bar(bar, event, [](pf::ControlRef control, int16_t part) {
    ScriptListState& s = script_list_state();
    const int32_t maximum = std::max(0, pf::GetControl32BitMaximum(control));
    int32_t top = part == pf::kControlIndicatorPart
                      ? pf::GetControl32BitValue(control)
                      : s.top_row + part_step(part, std::max(1, s.visible_rows - 1));
    top = std::clamp(top, 0, maximum);
    pf::SetControl32BitValue(control, top);
    if (top == s.top_row) return;
    s.top_row = top;
    notify_data_source_flag(kScriptListSource, true);
  });
}

void tracker_list_scroll_range(palette_obj* /*bar*/, int32_t* minimum, int32_t* total,
                               int32_t* value, int32_t* visible) {
  CTrackerListBuddy* list = CTrackerListBuddy::live();
  if (list != nullptr) list->Refresh();
  list_scroll_range(list, minimum, total, value, visible);
}

bool track_tracker_list_scroll_bar(palette_obj* bar, const pf::EventRecord& event) {
  return track_list(CTrackerListBuddy::live(), kTrackerChangedDataSource, bar, event);
}

void draw_image_list_preview(palette_obj* object, const QDRect& /*area*/, int16_t /*mode*/,
                             bool* drawn) {
  auto* preview = dynamic_cast<palette_obj_base*>(object);
  legacy_palette* palette = preview != nullptr ? preview->palette() : nullptr;
  if (drawn != nullptr) *drawn = false;
  if (palette == nullptr || palette->window == nullptr) return;
  const QDRect r = preview->bounds();
  const CImageListBuddy* list = CImageListBuddy::live();
  const pf::Handle icon = list != nullptr ? list->GetSelectedIcon() : nullptr;
  if (icon != nullptr) {
    // Inside the frame, so that the frame takes none of the picture.
    const QDRect inside{int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1),
                        int16_t(r.right - 1)};
    palettes::copy_pixel_handle(palette->window, icon, palettes::pixel_handle_bounds(icon), inside);
  } else {
    palettes::fill_window_rect(palette->window, r, palettes::palette_background_color());
  }
  palettes::frame_window_rect(palette->window, r, CListBuddy::kFrameGrey);
  if (drawn != nullptr) *drawn = icon != nullptr;
}

void register_list_scroll_procedures() {
  menus::scroll_click_table().bind("Image List", &track_image_list_scroll_bar);
  menus::scroll_range_table().bind("Image List", &image_list_scroll_range);
  menus::scroll_click_table().bind("Selection List", &track_selection_list_scroll_bar);
  menus::scroll_range_table().bind("Selection List", &selection_list_scroll_range);
  menus::scroll_click_table().bind("Tracker", &track_tracker_list_scroll_bar);
  menus::scroll_range_table().bind("Tracker", &tracker_list_scroll_range);
  menus::scroll_click_table().bind("Script List", &track_script_list_scroll_bar);
  menus::scroll_range_table().bind("Script List", &script_list_scroll_range);
  menus::quickdraw_rect_draw_table().bind("Current Image", &draw_image_list_preview);
  menus::scroll_click_table().bind("Mask List", &track_mask_list_scroll_bar);
  menus::scroll_range_table().bind("Mask List", &mask_list_scroll_range);
  menus::scroll_click_table().bind("Color Set List", &track_color_set_scroll_bar);
  menus::scroll_range_table().bind("Color Set List", &color_set_scroll_range);
}
