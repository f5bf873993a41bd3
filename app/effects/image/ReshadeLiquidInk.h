// Re-shading of liquid-ink layers: a liquid-ink layer keeps its lit colour
// plane until it is next painted, so a change of the document's lighting
// would leave every such layer shaded by the old light. The image effects
// listen for impasto_lighting_changed and shade every liquid-ink layer of
// the document again over its whole area.
//
// The walk enters groups depth first, in list order; liquid-ink layers are
// shaded through their kind's own shading, every other kind is left alone.
// Nothing is invalidated here: the lighting dialog redraws the canvas.
//
// Main thread only.
#pragma once

class canvas;

namespace fximage {

// The current document's liquid-ink layers; nothing without a document.
void reshade_liquid_ink_layers();
// The same for a given document (null: nothing).
void reshade_liquid_ink_layers_of(canvas* document);

}  // namespace fximage
