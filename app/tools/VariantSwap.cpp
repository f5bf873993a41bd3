#include "app/tools/VariantSwap.h"

#include <cmath>
#include <new>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentVariant.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/TiltMapper.h"
#include "rip/FixedMath.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr int32_t kSourceBrushSize = 80;

std::unique_ptr<variant_swap_state>& SwapStore() {
  static std::unique_ptr<variant_swap_state> swap;
  return swap;
}

bool& FailAllocation() {
  static bool fail = false;
  return fail;
}

// Room for the user's variant; false when there is none to be had.
bool KeepRoomForUserVariant(variant_swap_state& swap) {
  if (swap.saved) return true;
  if (FailAllocation()) return false;
  swap.saved.reset(new (std::nothrow) brush_variant());
  return swap.saved != nullptr;
}

// ln(radius) in 16.16, as the size slider shows it.
int32_t SizeSliderValue(const brush_variant& v) {
  const double fixed = std::floor(double(v.radius) * 65536.0 + 0.5);
  return fixed_log(fixed >= 2147483647.0 ? INT32_MAX : int32_t(fixed));
}

}  // namespace

variant_swap_state& get_variant_swap() {
  std::unique_ptr<variant_swap_state>& swap = SwapStore();
  if (!swap) swap = std::make_unique<variant_swap_state>();
  return *swap;
}

bool variant_swap_allowed(const variant_swap_state&, bool activating) {
  const EditArea* area = current_edit_area();
  if (!activating || area == nullptr || area->document == nullptr) return true;
  return area->document->tool_lock == 0;
}

bool begin_variant_swap(variant_swap_state& swap) {
  brush_variant* current = engine_current_variant();
  if (swap.swapped || swap.substitute == nullptr || current == nullptr) return true;
  if (!variant_swap_allowed(swap, true)) return true;
  if (!KeepRoomForUserVariant(swap)) return false;
  copy_brush_variant(swap.saved.get(), current);
  copy_brush_variant(current, swap.substitute);
  // The user's pen goes aside; a zero radius in the engine's copy of the
  // variant it was built for makes the preparation build the substitute's.
  swap.captured_pen = take_pen_table();
  if (brush_variant* built = engine_state().globals.built_variant) built->radius = 0.0f;
  activate_current_variant(false);
  swap.substitute_pen_built = current_pen_table() != nullptr;
  // A substitute without a pen of its own paints with the user's.
  if (!swap.substitute_pen_built) restore_pen_table(std::move(swap.captured_pen));
  swap.swapped = true;
  follow_tilt_thresholds();
  return true;
}

void end_variant_swap(variant_swap_state& swap) {
  brush_variant* current = engine_current_variant();
  if (!swap.swapped || current == nullptr) return;
  swap.swapped = false;
  // Changes made to the tool's variant while it was current are kept.
  if (swap.substitute != nullptr) copy_brush_variant(swap.substitute, current);
  if (swap.saved) copy_brush_variant(current, swap.saved.get());
  // The substitute's pen goes and the user's comes back.
  if (swap.substitute_pen_built) restore_pen_table(std::move(swap.captured_pen));
  swap.substitute_pen_built = false;
  if (brush_variant* built = engine_state().globals.built_variant)
    copy_brush_variant(built, current);
  activate_current_variant(false);
  // The engine's scratch was sized for the substitute's pen.
  if (current_pen_table() != nullptr) free_brush_engine_buffers();
  follow_tilt_thresholds();
}

void set_swap_substitute(variant_swap_state& swap, brush_variant* variant) {
  brush_ghost_outdated();
  const bool was_swapped = swap.swapped;
  end_variant_swap(swap);
  swap.substitute = variant;
  set_substituted_variant(variant);
  if (variant == nullptr) return;
  // Without room for the user's variant the swap refuses each stroke.
  KeepRoomForUserVariant(swap);
  if (was_swapped) begin_variant_swap(swap);
  notify_data_source(kSourceBrushSize, SizeSliderValue(*variant), true);
}

void clear_swap_substitute(variant_swap_state& swap) {
  end_variant_swap(swap);
  swap.substitute = nullptr;
  set_substituted_variant(nullptr);
  brush_ghost_outdated();
  const brush_variant* current = engine_current_variant();
  if (current == nullptr) return;
  const int32_t size = SizeSliderValue(*current);
  brush_control_state().size = size;
  notify_data_source(kSourceBrushSize, size, true);
}

brush_variant* variant_swap_effective_variant(variant_swap_state& swap) {
  return swap.swapped ? engine_current_variant() : swap.substitute;
}

brush_variant* variant_swap_variant_or_current(variant_swap_state& swap) {
  brush_variant* v = variant_swap_effective_variant(swap);
  return v != nullptr ? v : engine_current_variant();
}

brush_variant* variant_swap_user_variant(variant_swap_state& swap) {
  return swap.swapped && swap.saved ? swap.saved.get() : engine_current_variant();
}

void fail_variant_swap_allocation_for_tests(bool fail) {
  FailAllocation() = fail;
}

void reset_variant_swap_for_tests() {
  SwapStore().reset();
  FailAllocation() = false;
}

}  // namespace Quarn::Brushwerk::Tools
