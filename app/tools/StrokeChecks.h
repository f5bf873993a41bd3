// The checks before a stroke starts from a script or a replay: the dab is
// built, a cloning variant has its source, wet-media variants get a layer
// of their own kind (and other variants stay off such layers), channel and
// layer kinds that cannot take paint are refused with their alerts, an
// image hose has a nozzle, and the engine's dab method is installed.
//
// Main thread only.
#pragma once

#include <cstdint>

struct brush_variant;

namespace Quarn::Brushwerk::Tools {

enum class StrokeStart : uint8_t {
  kStart,  // the stroke paints
  kSkip,   // the stroke's points paint nothing, the script goes on
  kStop,   // the script stops
};

// The checks in order; each failure shows its alert.
StrokeStart run_stroke_start_checks();

// A watercolour variant on a channel entry: stop alert 218; else it gets a
// watercolour layer unless the current layer is one. A liquid-ink variant
// (not the eraser) on a channel entry: alert 625; else a liquid-ink layer
// unless current. With `refuse_other_kinds`, other variants on those
// layers are refused too (130, 627). False when refused.
bool prepare_wet_media_layer(const brush_variant* v, bool refuse_other_kinds = false);

// An image-hose variant without a nozzle: caution alert 136; only the
// answer 1 goes on, through the load-nozzle command. False when there is
// still no nozzle.
bool ensure_nozzle_loaded();

}  // namespace Quarn::Brushwerk::Tools
