#include "app/tools/FillSelector.h"

#include <map>

#include "app/tools/PaintBucket.h"

namespace Quarn::Brushwerk::Tools {

namespace fill_selector {

std::map<int16_t, FillSelectorSource>& sources() {
  static std::map<int16_t, FillSelectorSource> by_fill_source;
  return by_fill_source;
}

// Only the colour, the gradient and the weave are shown in the cell.
const FillSelectorSource* current_source() {
  const int16_t source = get_fill_source();
  if (source != kFillWithColour && source != kFillWithGradient && source != kFillWithWeave)
    return nullptr;
  const auto it = sources().find(source);
  return it != sources().end() ? &it->second : nullptr;
}

}  // namespace fill_selector

FillSelectorState& fill_selector_state() {
  static FillSelectorState state;
  return state;
}

void register_fill_selector_source(int16_t fill_source, FillSelectorSource source) {
  fill_selector::sources()[fill_source] = source;
}

int16_t fill_selector_cell_draw(const FillSelectorCell* cell, const FillSelectorItem* item) {
  if (cell == nullptr || item == nullptr) return 0;
  const FillSelectorSource* source = fill_selector::current_source();
  return source != nullptr && source->draw != nullptr ? source->draw(*cell, item->data, item->flags)
                                                      : int16_t(0);
}

int16_t fill_selector_cell_click(const FillSelectorCell* cell, const FillSelectorItem* item) {
  if (cell == nullptr || item == nullptr) return 0;
  const FillSelectorSource* source = fill_selector::current_source();
  return source != nullptr && source->click != nullptr ? source->click(*cell) : int16_t(0);
}

void reset_fill_selector_for_tests() {
  fill_selector_state() = FillSelectorState{};
}

void reset_fill_selector_sources_for_tests() {
  fill_selector::sources().clear();
}

}  // namespace Quarn::Brushwerk::Tools
