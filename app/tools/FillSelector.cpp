#include "app/tools/FillSelector.h"

#include "BrushEngine/host/EngineHost.h"
#include "app/tools/FillSwatchSeams.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/ToolMaterialSeams.h"

namespace Quarn::Brushwerk::Tools {

FillSelectorState& fill_selector_state() {
  static FillSelectorState state;
  return state;
}

int16_t fill_selector_cell_draw(const FillSelectorCell* cell, const FillSelectorItem* item) {
  if (cell == nullptr || item == nullptr) return 0;
  const ToolMaterialServices& materials = tool_material_services();
  switch (get_fill_source()) {
    case kFillWithColour:
      if (auto draw = fill_swatch_services().draw_colour_swatch) {
        uint32_t main = 0, background = 0;
        current_colours(&main, &background);
        return draw(cell->rect, main, item->data, item->flags);
      }
      return 0;
    case kFillWithGradient:
      return materials.draw_gradient_cell != nullptr
                 ? materials.draw_gradient_cell(cell->rect, item->data, item->flags)
                 : int16_t(0);
    case kFillWithWeave:
      return materials.draw_weave_cell != nullptr
                 ? materials.draw_weave_cell(cell->rect, item->data, item->flags)
                 : int16_t(0);
    default:
      return 0;
  }
}

int16_t fill_selector_cell_click(const FillSelectorCell* cell, const FillSelectorItem* item) {
  if (cell == nullptr || item == nullptr) return 0;
  const ToolMaterialServices& materials = tool_material_services();
  switch (get_fill_source()) {
    case kFillWithColour:
      if (auto click = fill_swatch_services().click_colour_swatch) {
        click(fill_selector_state().swatch_title, cell->rect);
        return 1;
      }
      return 0;
    case kFillWithGradient:
      return materials.click_gradient_cell != nullptr ? materials.click_gradient_cell(cell->rect)
                                                      : int16_t(0);
    case kFillWithWeave:
      return materials.click_weave_cell != nullptr ? materials.click_weave_cell(cell->rect)
                                                   : int16_t(0);
    default:
      return 0;
  }
}

void reset_fill_selector_for_tests() {
  fill_selector_state() = FillSelectorState{};
}

}  // namespace Quarn::Brushwerk::Tools
