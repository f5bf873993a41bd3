#include "app/palettes/ColourSelectors.h"

#include <algorithm>
#include <cstring>

#include "app/colour/ColorSet.h"
#include "app/colour/CurrentColours.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextToolSettings.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/GridMenuCommands.h"
#include "app/views/WindowRegistry.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace colour_selectors_detail {

constexpr int16_t kSwatchSize = 17;
constexpr int16_t kSwatchRows = 8;
constexpr int16_t kSwatchColumns = 10;
constexpr int16_t kNamedWidth = 170;
constexpr int16_t kNamedHeight = 21;
constexpr int16_t kNamedRows = 6;

constexpr int32_t kTextColorSource = 380;
constexpr int32_t kGridVerticalSource = 384;
constexpr int32_t kGridHorizontalSource = 385;

uint32_t native32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The square at the left of a cell or the closed control: as high as the
// rectangle.
QDRect left_square(const QDRect& r) {
  return {r.top, r.left, r.bottom, static_cast<int16_t>(r.left + (r.bottom - r.top))};
}

// The main colour takes the choice and the picker follows it.
void make_main_colour(uint32_t rgb) {
  set_current_and_background_colors(rgb, background_colour_slot().rgb);
  select_color_slot(0);
}

}  // namespace colour_selectors_detail

namespace csd = colour_selectors_detail;

std::optional<ColourSwatchRecord> colour_swatch_record(const std::vector<uint8_t>& block,
                                                       int32_t index) {
  if (index < 0) return std::nullopt;
  const size_t end = (static_cast<size_t>(index) + 1) * kColorSetEntryBytes;
  if (end > block.size()) return std::nullopt;
  const uint8_t* record = block.data() + end - kColorSetEntryBytes;
  const uint32_t offset = csd::native32(record + 12);
  if (size_t(offset) + 1 > block.size()) return std::nullopt;
  ColourSwatchRecord r;
  r.colour = csd::native32(record + 4) & 0x00FFFFFFu;
  // A name without its zero stops at the block's end.
  const auto* first = block.data() + offset;
  const auto* last = std::find(first, block.data() + block.size(), uint8_t{0});
  r.name.assign(reinterpret_cast<const char*>(first), size_t(last - first));
  return r;
}

CBaseColorSelector::CBaseColorSelector(uint32_t* target) : target_(target) {
  set_state_resource(kStateResource);
  set_options_menu_id(palettes::kColourSelectorOptionsMenu);
  SetDefaultMetrics();
  ResetLayout();
  set_item_count(0);
  open_ = false;
}

void CBaseColorSelector::SetDefaultMetrics() {
  view_mode_ = kPictureView;
  picture_cell_width_ = picture_cell_height_ = csd::kSwatchSize;
  picture_rows_ = csd::kSwatchRows;
  picture_columns_ = csd::kSwatchColumns;
  list_cell_width_ = csd::kNamedWidth;
  list_cell_height_ = csd::kNamedHeight;
  list_rows_ = csd::kNamedRows;
  list_columns_ = 1;
}

void CBaseColorSelector::ResetLayout() {
  view_mode_ = kPictureView;
  cell_size_ = QDPoint{picture_cell_height_, picture_cell_width_};
  data_bounds_ = QDRect{0, 0, picture_rows_, picture_columns_};
  LayoutFrom(picture_rows_, picture_columns_, picture_cell_width_, picture_cell_height_, false);
  window_ = nullptr;
  list_ = nullptr;
  item_count_ = 0;
  selection_ = 0;
  first_mode_item_ = 0;
  LoadSavedState();
}

void CBaseColorSelector::LoadItems() {
  set_item_count(uint32_t(std::max<int16_t>(color_set_count(), 0)));
}

void CBaseColorSelector::OnItemChosen() {
  if (std::optional<ColourSwatchRecord> r =
          colour_swatch_record(color_set_block(), int32_t(selection_)))
    SetColor(r->colour);
  OnColorChosen(TargetColor());
}

void CBaseColorSelector::OpenFromPanel(bp::WindowRef* window, const QDRect& bounds,
                                       LongPoint /*where*/, uint32_t /*when*/,
                                       uint16_t /*modifiers*/) {
  int32_t left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
  if (window != nullptr && *window != nullptr) {
    bp::LocalToGlobal(*window, &left, &top);
    bp::LocalToGlobal(*window, &right, &bottom);
  }
  open_ = true;
  LoadItems();
  OpenDropDown(QDRect{bp::clamp_to_int16(top), bp::clamp_to_int16(left), bp::clamp_to_int16(bottom),
                      bp::clamp_to_int16(right)});
}

void CBaseColorSelector::DrawIn(const bp::WindowRef* palette, const QDRect& rect) {
  RefreshShownColor();
  CDropDownListControl::DrawIn(palette, rect);
}

void CBaseColorSelector::DrawClosed() {
  CDropDownListControl::DrawClosed();
  const QDRect square = csd::left_square(bounds_);
  palettes::fill_window_rect(host_window_, square, TargetColor());
  palettes::frame_window_rect(host_window_, square, kSwatchFrame);
}

void CBaseColorSelector::DrawCell(bool selected, const QDRect& rect, QDPoint cell) {
  bp::WindowRef window = window_;
  const int32_t columns = std::max<int16_t>(data_bounds_.right, 1);
  const int64_t index = int64_t(cell.v) * columns + cell.h;
  if (index < 0 || index >= int64_t(item_count_)) {
    palettes::fill_window_rect(window, rect, 0xFFFFFF);
    return;
  }
  const std::optional<ColourSwatchRecord> r =
      colour_swatch_record(color_set_block(), int32_t(index));
  if (!r) return;
  palettes::fill_window_rect(window, rect, 0xFFFFFF);
  const QDRect cell_rect{rect.top, rect.left, int16_t(rect.bottom + 1), int16_t(rect.right + 1)};
  if (selected)
    palettes::fill_highlight_rect(window, cell_rect, palettes::theme_highlight_color(), true);
  else
    palettes::fill_window_rect(window, cell_rect, 0xFFFFFF);
  palettes::frame_window_rect(window, cell_rect, kSwatchFrame);
  const QDRect square = csd::left_square(cell_rect);
  palettes::fill_window_rect(window,
                             QDRect{int16_t(square.top + 2), int16_t(square.left + 2),
                                    int16_t(square.bottom - 2), int16_t(square.right - 2)},
                             r->colour);
  if (view_mode_ == kListView) {
    unsigned char name[256] = {0};
    const size_t length = std::min<size_t>(r->name.size(), 255);
    name[0] = uint8_t(length);
    std::memcpy(name + 1, r->name.data(), length);
    palettes::draw_theme_text_centered(
        window, name,
        QDRect{cell_rect.top, int16_t(square.right + 3), cell_rect.bottom, cell_rect.right},
        palettes::kThemeLabelFont, palettes::kJustifyLeft, uint32_t{0});
  }
}

int32_t CBaseColorSelector::Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                                  uint16_t modifiers) {
  auto host = static_cast<bp::WindowRef>(window);
  OpenFromPanel(&host, rect, where, when, modifiers);
  return 1;
}

void CBaseColorSelector::Draw(void* window, const QDRect& rect) {
  const auto host = static_cast<bp::WindowRef>(window);
  DrawIn(&host, rect);
}

// ---- the selectors -------------------------------------------------------

CMainColorSelector& main_color_selector() {
  // Never destroyed: the shared drop-down window it may own outlives no
  // static order.
  static auto* selector = new CMainColorSelector();
  return *selector;
}

uint32_t CMainColorSelector::RefreshedColor() {
  return current_colour_slot().rgb & 0x00FFFFFFu;
}
void CMainColorSelector::OnColorChosen(uint32_t rgb) {
  csd::make_main_colour(rgb);
}

// The text tool edits the text's own colours (mode 0: the main colour is
// the text colour) or its shadow's (mode 1): the selector shows and sets
// the colour of the set being edited.
uint32_t CTextColorSelector::RefreshedColor() {
  text_cruiser* layer = nullptr;
  const bool has_layer =
      get_current_text_layer(nullptr, &layer) && layer->text_attributes != nullptr;
  if (get_text_settings_for() == 0)
    return has_layer ? layer->text_attributes->textColor & 0x00FFFFFFu
                     : current_colour_slot().rgb & 0x00FFFFFFu;
  return has_layer ? layer->text_attributes->shadowColor & 0x00FFFFFFu : 0u;
}
void CTextColorSelector::OnColorChosen(uint32_t rgb) {
  if (get_text_settings_for() == 0)
    csd::make_main_colour(rgb);
  else
    apply_colour_to_text_shadow(rgb);
  notify_data_source_flag(csd::kTextColorSource, false);
}

uint32_t CGridVerticalColorSelector::RefreshedColor() {
  return get_grid_vertical_color();
}
void CGridVerticalColorSelector::OnColorChosen(uint32_t rgb) {
  set_grid_vertical_color(rgb);
  notify_data_source_flag(csd::kGridVerticalSource, false);
}

uint32_t CGridHorizontalColorSelector::RefreshedColor() {
  return get_grid_horizontal_color();
}
void CGridHorizontalColorSelector::OnColorChosen(uint32_t rgb) {
  set_grid_horizontal_color(rgb);
  notify_data_source_flag(csd::kGridHorizontalSource, false);
}

void CGridColorSelector::OnColorChosen(uint32_t /*rgb*/) {
  notify_data_source_flag(data_source_, false);
  if (BwrkEditArea* area = AsBwrkEditArea(GetCurrentEditArea())) area->Invalidate();
}

uint32_t CShapeFillColorSelector::RefreshedColor() {
  SetColor(pending_fill_colour());
  return color();
}
void CShapeFillColorSelector::OnColorChosen(uint32_t rgb) {
  set_selected_shapes_fill_colour(rgb);
  notify_data_source_flag(kSourcePBShapeFillColour, false);
}

uint32_t CShapeStrokeColorSelector::RefreshedColor() {
  SetColor(pending_stroke_colour());
  return color();
}
void CShapeStrokeColorSelector::OnColorChosen(uint32_t rgb) {
  set_selected_shapes_stroke_colour(rgb);
  notify_data_source_flag(kSourcePBShapeStrokeColour, false);
}

uint32_t CShapeDefaultFillColorSelector::RefreshedColor() {
  SetColor(default_fill_colour());
  return color();
}
void CShapeDefaultFillColorSelector::OnColorChosen(uint32_t rgb) {
  set_default_fill_colour(rgb);
  notify_data_source_flag(kSourcePBDefaultShapeFillColour, false);
}

uint32_t CShapeDefaultStrokeColorSelector::RefreshedColor() {
  SetColor(default_stroke_colour());
  return color();
}
void CShapeDefaultStrokeColorSelector::OnColorChosen(uint32_t rgb) {
  set_default_stroke_colour(rgb);
  notify_data_source_flag(kSourcePBDefaultShapeStrokeColour, false);
}
