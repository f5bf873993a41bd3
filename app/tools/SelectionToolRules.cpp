#include "app/tools/SelectionToolRules.h"

namespace Quarn::Brushwerk::Tools {

namespace {

const canvas*& scratch_document() {
  static const canvas* document = nullptr;
  return document;
}

}  // namespace

void set_scratch_document(const canvas* document) {
  scratch_document() = document;
}

bool is_scratch_document(const canvas* document) {
  return document != nullptr && document == scratch_document();
}

SelectionClick classify_selection_click(int32_t selection_mode, uint32_t modifiers,
                                        bool scratch_document) {
  using namespace bw::platform;
  const SelectionClick fallback = selection_mode == 0   ? SelectionClick::kSubtract
                                  : selection_mode == 1 ? SelectionClick::kAdd
                                                        : SelectionClick::kPlain;
  // The combination must be exact: Command+Control is none of these.
  switch (modifiers & (kModifierCommand | kModifierShift | kModifierOption | kModifierControl)) {
    case kModifierCommand:
    case kModifierCommand | kModifierShift:
    case kModifierCommand | kModifierOption:
      return scratch_document ? fallback : SelectionClick::kTemporaryTool;
    case kModifierOption:
      return SelectionClick::kSubtract;
    case kModifierShift:
      return SelectionClick::kAdd;
    case kModifierShift | kModifierOption:
      return SelectionClick::kSampleColour;
    default:
      return fallback;
  }
}

int32_t active_outline_cursor(int32_t combine_op) {
  if (combine_op == kCombineSubtract) return kCursorLassoSubtract;
  if (combine_op == kCombineAdd) return kCursorLassoAdd;
  return kCursorLassoPlain;
}

int32_t idle_outline_cursor(SelectionClick click) {
  switch (click) {
    case SelectionClick::kSampleColour:
      return kCursorSampleColour;
    case SelectionClick::kAdd:
      return kCursorLassoAdd;
    case SelectionClick::kSubtract:
      return kCursorLassoSubtract;
    default:
      return 0;
  }
}

bool polygon_double_click(uint32_t last_click_time, uint32_t now, uint32_t double_click_ticks,
                          int32_t last_x, int32_t last_y, int32_t x, int32_t y) {
  if (last_click_time == 0 || now - last_click_time >= double_click_ticks) return false;
  const int64_t dx = int64_t(x) - last_x, dy = int64_t(y) - last_y;
  return dx * dx + dy * dy < 16;
}

uint32_t double_click_interval() {
  return kDefaultDoubleClickTicks;
}

}  // namespace Quarn::Brushwerk::Tools
