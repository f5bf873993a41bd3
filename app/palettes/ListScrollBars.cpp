#include "app/palettes/ListScrollBars.h"

#include <algorithm>

#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetPalette.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/palettes/ScrollBarObject.h"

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

void register_list_scroll_procedures() {
  menus::scroll_click_table().bind("Mask List", &track_mask_list_scroll_bar);
  menus::scroll_range_table().bind("Mask List", &mask_list_scroll_range);
  menus::scroll_click_table().bind("Color Set List", &track_color_set_scroll_bar);
  menus::scroll_range_table().bind("Color Set List", &color_set_scroll_range);
}
