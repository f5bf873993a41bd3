#include "app/tools/VariantSwap.h"

#include "BrushEngine/host/EngineState.h"
#include "app/brushes/CurrentVariant.h"

namespace Quarn::Brushwerk::Tools {

namespace {

std::unique_ptr<variant_swap_state>& SwapStore() {
  static std::unique_ptr<variant_swap_state> swap;
  return swap;
}

}  // namespace

variant_swap_state& get_variant_swap() {
  std::unique_ptr<variant_swap_state>& swap = SwapStore();
  if (!swap) swap = std::make_unique<variant_swap_state>();
  return *swap;
}

void begin_variant_swap(variant_swap_state& swap) {
  brush_variant* current = engine_current_variant();
  if (swap.swapped || swap.substitute == nullptr || current == nullptr) return;
  if (!swap.saved) swap.saved = std::make_unique<brush_variant>();
  copy_brush_variant(swap.saved.get(), current);
  copy_brush_variant(current, swap.substitute);
  swap.swapped = true;
  activate_current_variant(false);
}

void end_variant_swap(variant_swap_state& swap) {
  brush_variant* current = engine_current_variant();
  if (!swap.swapped || current == nullptr) return;
  swap.swapped = false;
  // Changes made to the tool's variant while it was current are kept.
  if (swap.substitute != nullptr) copy_brush_variant(swap.substitute, current);
  if (swap.saved) copy_brush_variant(current, swap.saved.get());
  activate_current_variant(false);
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

void reset_variant_swap_for_tests() {
  SwapStore().reset();
}

}  // namespace Quarn::Brushwerk::Tools
