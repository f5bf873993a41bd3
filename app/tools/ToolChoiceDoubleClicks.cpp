#include "app/tools/ToolChoiceDoubleClicks.h"

#include <array>

#include "app/document/model/Picture.h"
#include "app/tools/PaintBucketOptions.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolChoiceSeams.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// The compact toolbox's buttons 0-6 stand for these tool numbers.
constexpr std::array<int16_t, 7> kCompactDoubleClickNumbers = {0, 3, 4, 5, 6, 30, 31};

}  // namespace

// Deselecting, or selecting the whole picture, waits for the selection
// commands.
void onSelectionDoubleClick() {}

void onMagnifyDoubleClick() {
  const ToolDoubleClickViewServices& v = tool_double_click_view_services();
  if (v.view_scale == nullptr) return;  // no front view
  if (v.view_scale() != 65536 && v.set_view_scale != nullptr) v.set_view_scale(65536);
  if (v.center_picture != nullptr) v.center_picture();
}

void onPanDoubleClick() {
  const ToolDoubleClickViewServices& v = tool_double_click_view_services();
  if (v.zoom_to_fit == nullptr) return;
  v.zoom_to_fit();
  if (v.center_picture != nullptr) v.center_picture();
}

void onRotateDoubleClick() {
  const ToolDoubleClickViewServices& v = tool_double_click_view_services();
  if (v.view_rotation == nullptr || v.reset_view_rotation == nullptr) return;
  if (v.view_rotation() != 0) v.reset_view_rotation();
}

void onBucketDoubleClick() {
  run_fill_options_dialog();
}

void onBrushDoubleClick() {
  const ToolDoubleClickViewServices& v = tool_double_click_view_services();
  if (v.view_scale == nullptr) return;  // no front view
  const bool compact = v.compact_toolbox != nullptr && v.compact_toolbox();
  if (compact && v.has_own_brush_panel != nullptr && v.has_own_brush_panel()) return;
  if (auto show = tool_double_click_palette_services().show_brush_selector) show();
}

void tool_double_click(int16_t number) {
  const ToolDoubleClickViewServices& v = tool_double_click_view_services();
  if (v.compact_toolbox != nullptr && v.compact_toolbox()) {
    if (number < 0 || number >= int16_t(kCompactDoubleClickNumbers.size())) return;
    number = kCompactDoubleClickNumbers[size_t(number)];
  }
  switch (number) {
    case 0:
      onBrushDoubleClick();
      break;
    case 3:
    case 4:
      onSelectionDoubleClick();
      break;
    case 29:
      onBucketDoubleClick();
      break;
    case 30:
      onMagnifyDoubleClick();
      break;
    case 31:
      onPanDoubleClick();
      break;
    case 32:
      onRotateDoubleClick();
      break;
    default:
      break;
  }
}

void tool_double_click_by_name(const std::string& name) {
  const int16_t index = tool_index_for_name(name);
  if (index >= 0) tool_double_click(index);
}

}  // namespace Quarn::Brushwerk::Tools
