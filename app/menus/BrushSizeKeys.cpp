#include "app/menus/BrushSizeKeys.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/VariantSwap.h"

namespace Quarn::Brushwerk::Menus {
namespace brush_size_keys_detail {

// The script parameter of the variant's linear size (16.16).
constexpr int16_t kParameterVariantSize = 105;
constexpr int32_t kSourceLayerOpacity = 195;

void fired(void*) {
  BrushSizeTimer& t = brush_size_timer();
  t.timer = 0;
  if (t.finish != nullptr) t.finish();
}

// The keys have rested: building is allowed again and the final size is
// built once.
void sizes_settled() {
  set_brush_building_allowed(true);
  apply_brush_size_change(0.0f);
}

int32_t fixed_of(double v) {
  return int32_t(std::floor(v * 65536.0 + 0.5));
}

bool tool_paints_with_variant() {
  Tools::CTool* tool = Tools::get_current_tool_object();
  return tool != nullptr && (tool->IsBrushTool() || tool->IsSubstitutedBrushTool());
}

bool swap_active() {
  return Tools::variant_swap_effective_variant(Tools::get_variant_swap()) != nullptr;
}

}  // namespace brush_size_keys_detail

BrushSizeTimer& brush_size_timer() {
  static BrushSizeTimer t;
  return t;
}

void restart_brush_size_timer(void (*finish)()) {
  BrushSizeTimer& t = brush_size_timer();
  bw::platform::RemoveEventLoopTimer(t.timer);
  t.finish = finish;
  t.timer = bw::platform::InstallEventLoopTimer(t.delay, &brush_size_keys_detail::fired, nullptr);
}

void change_brush_size_by(float delta) {
  using namespace brush_size_keys_detail;
  BrushSizeTimer& t = brush_size_timer();
  bw::platform::RemoveEventLoopTimer(t.timer);
  t.timer = 0;
  set_brush_building_allowed(true);
  restart_brush_size_timer(&sizes_settled);
  set_brush_building_allowed(false);
  apply_brush_size_change(delta);
}

void apply_brush_size_change(float delta) {
  const brush_variant* v = Tools::variant_swap_variant_or_current(Tools::get_variant_swap());
  const float size = v != nullptr ? v->radius : current_brush_variant().radius;
  set_brush_size_pixels(size + delta);
}

void set_brush_size_pixels(float pixels) {
  using namespace brush_size_keys_detail;
  // A defaults file without the largest radius answers 0: then only the
  // smallest size holds.
  const float largest = GetMaxBrushRadius();
  float v = std::isfinite(pixels) ? std::max(pixels, 1.0f) : 1.0f;
  if (largest >= 1.0f) v = std::min(v, largest);
  set_variant_size(fixed_of(v), swap_active());
  record_parameter_int32(kParameterVariantSize, fixed_of(current_brush_variant().radius));
  build_brush_if_needed(false);
  publish_current_variant();
}

void set_brush_opacity_from_key(float percent) {
  using namespace brush_size_keys_detail;
  if (tool_paints_with_variant()) {
    const double p = std::clamp(double(percent), 0.0, 100.0);
    // The percentage in 16.16, then a hundredth of it.
    const int32_t value = int32_t(double(fixed_of(p)) * 0.01);
    set_brush_opacity_or_grain_from_menu(false, value);
  } else if (Tools::get_current_tool_object() != nullptr &&
             Tools::get_current_tool_object()->tool_id == Tools::kFloaterAdjusterTool) {
    const int64_t whole = int64_t(std::trunc(double(percent)));
    set_opacity_control(int32_t(std::clamp<int64_t>(whole * 65536 / 100, 0, 65536)));
    if (opacity_control() == 0) set_opacity_control(0x10000);
    notify_data_source(kSourceLayerOpacity, opacity_control(), true);
    apply_opacity_to_selected();
  }
  publish_current_variant();
}

void step_brush_opacity_from_key(bool up) {
  const double o = brush_opacity_or_grain(false) / 65536.0;
  const double step = up ? (o < 0.095 ? 0.01 : 0.1) : (o <= 0.105 ? 0.01 : 0.1);
  set_brush_opacity_from_key(float((up ? o + step : o - step) * 100.0));
}

void change_brush_grain_by(float delta) {
  using namespace brush_size_keys_detail;
  if (!tool_paints_with_variant()) return;
  const double g = brush_opacity_or_grain(true) / 65536.0;
  const double x = std::clamp(g + delta, 0.0, 1.0);
  set_brush_opacity_or_grain_from_menu(true, fixed_of(x));
}

void register_brush_size_commands() {
  using namespace brush_size_keys_detail;
  struct SizeKey {
    const char* key;
    float steps;
  };
  for (const SizeKey& k : {SizeKey{"MenuOther|Increase_Brush_Size", 1.0f},
                           SizeKey{"MenuOther|Decrease_Brush_Size", -1.0f},
                           SizeKey{"MenuOther|Increase_Brush_Size_By10", 10.0f},
                           SizeKey{"MenuOther|Decrease_Brush_Size_By10", -10.0f}})
    register_command(k.key, kNoCommandId, [steps = k.steps](const CommandCall&) {
      change_brush_size_by(steps * brush_size_timer().size_step);
    });
  for (int percent = 10; percent <= 100; percent += 10)
    register_command("MenuOther|Set_Opacity_to_" + std::to_string(percent) + "%", kNoCommandId,
                     [percent](const CommandCall&) { set_brush_opacity_from_key(float(percent)); });
  register_command("MenuOther|Increase_Brush_Opacity", kNoCommandId,
                   [](const CommandCall&) { step_brush_opacity_from_key(true); });
  register_command("MenuOther|Decrease_Brush_Opacity", kNoCommandId,
                   [](const CommandCall&) { step_brush_opacity_from_key(false); });
  register_command("MenuOther|Increase_Brush_Grain", kNoCommandId,
                   [](const CommandCall&) { change_brush_grain_by(0.05f); });
  register_command("MenuOther|Decrease_Brush_Grain", kNoCommandId,
                   [](const CommandCall&) { change_brush_grain_by(-0.05f); });
}

void reset_brush_size_keys_for_tests() {
  bw::platform::RemoveEventLoopTimer(brush_size_timer().timer);
  set_brush_building_allowed(true);
  brush_size_timer() = BrushSizeTimer{};
}

}  // namespace Quarn::Brushwerk::Menus
