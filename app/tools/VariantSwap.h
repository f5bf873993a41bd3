// The variant swap: while a substituted brush tool (eraser, rubber stamp,
// burn, dodge) paints, its own variant takes the current variant's place
// for the stroke, and the user's variant comes back when the stroke ends.
// Edits made to the current variant meanwhile go back into the tool's
// variant.
//
// One swap object for the process, made on first use. Main thread only.
#pragma once

#include <memory>

#include "BrushEngine/host/BrushVariant.h"

namespace Quarn::Brushwerk::Tools {

struct variant_swap_state {
  // The substituted tool's variant (inside that tool); null when no
  // substituted tool is active.
  brush_variant* substitute = nullptr;
  // The user's variant while the substitute is swapped in.
  std::unique_ptr<brush_variant> saved;
  bool swapped = false;
};

variant_swap_state& get_variant_swap();

// Swaps the substitute in (nothing without one, or when already swapped):
// the current variant is kept in `saved` and the engine prepared for the
// substitute.
void begin_variant_swap(variant_swap_state& swap);
// Swaps the user's variant back (nothing when not swapped).
void end_variant_swap(variant_swap_state& swap);

// The substituted tool's variant where it lives now: the current variant
// while swapped, else the substitute (null when none).
brush_variant* variant_swap_effective_variant(variant_swap_state& swap);
// The same, with the current variant instead of null.
brush_variant* variant_swap_variant_or_current(variant_swap_state& swap);
// The user's own variant: `saved` while swapped, else the current one.
brush_variant* variant_swap_user_variant(variant_swap_state& swap);

void reset_variant_swap_for_tests();

}  // namespace Quarn::Brushwerk::Tools
