// The variant swap: while a substituted brush tool (eraser, rubber stamp,
// burn, dodge) paints, its own variant takes the current variant's place
// for the stroke, and the user's variant comes back when the stroke ends.
// Edits made to the current variant meanwhile go back into the tool's
// variant. The user's pen goes aside with the user's variant, so that it
// comes back without being built again.
//
// One swap object for the process, made on first use. Main thread only.
#pragma once

#include <memory>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"

namespace Quarn::Brushwerk::Tools {

struct variant_swap_state {
  // The substituted tool's variant (inside that tool); null when no
  // substituted tool is active.
  brush_variant* substitute = nullptr;
  // The user's variant while the substitute is swapped in; made when a
  // substitute is first set (or by the first swap without one).
  std::unique_ptr<brush_variant> saved;
  bool swapped = false;
  // The engine's pen (table, counts and bounds) as it was when the
  // substitute went in; null when the user had none or it is back already.
  std::unique_ptr<PenTable> captured_pen;
  // The engine built a pen for the substitute, which goes at the swap out.
  bool substitute_pen_built = false;
};

variant_swap_state& get_variant_swap();

// Whether the substitute may go in: always when not `activating` or with no
// current edit area, else only while the shown document's tool lock is
// clear.
bool variant_swap_allowed(const variant_swap_state& swap, bool activating);

// Swaps the substitute in (nothing without one, when already swapped or
// when the swap is not allowed): the current variant is kept in `saved`
// and the engine prepared for the substitute. False only when a substitute
// is set and the user's variant could not be kept (no memory): nothing
// changed, and a stroke must not paint with the user's variant in the
// tool's place.
bool begin_variant_swap(variant_swap_state& swap);
// Swaps the user's variant back (nothing when not swapped).
void end_variant_swap(variant_swap_state& swap);

// Makes `variant` (the active substituted tool's own record, or null) the
// substitute: hides the brush ghost, ends a swap in progress and, for a
// record, keeps room for the user's variant, swaps in again when a swap was
// in progress and publishes the record's size to "Brush Size". The brush
// controls act on the record from now on.
void set_swap_substitute(variant_swap_state& swap, brush_variant* variant);
// Ends a swap in progress, forgets the substitute, hides the brush ghost
// and publishes the current variant's size (which the size slider keeps).
void clear_swap_substitute(variant_swap_state& swap);

// The substituted tool's variant where it lives now: the current variant
// while swapped, else the substitute (null when none).
brush_variant* variant_swap_effective_variant(variant_swap_state& swap);
// The same, with the current variant instead of null.
brush_variant* variant_swap_variant_or_current(variant_swap_state& swap);
// The user's own variant: `saved` while swapped, else the current one.
brush_variant* variant_swap_user_variant(variant_swap_state& swap);

// The next attempts to keep room for the user's variant fail (tests).
void fail_variant_swap_allocation_for_tests(bool fail);
void reset_variant_swap_for_tests();

}  // namespace Quarn::Brushwerk::Tools
