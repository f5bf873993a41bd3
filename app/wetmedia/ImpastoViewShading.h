// The view's impasto shading (mode 13 of the view rows) from the canvas's
// impasto map, set up so that the shaded view matches the exported rows
// (the map's row lighting, Renderer::apply_impasto) as far as the two
// formulas allow:
//   - ambient 0, diffuse 65535 (1.0), shine 0: the rows light a colour by
//     the map's Lambert factor alone, which is 1 on a flat surface, and
//     have neither an ambient nor a highlight term, so the view has none;
//   - depth amount: the map's `amount` (relief x 100), as the rows take it;
//   - depth scale: 2 / 65536. Heights are 8.16, so 1 / 65536 makes the
//     view's slope the rows' slope in pixels; the view rows hand over the
//     unit normal's across and down parts at about half of 4.12 (x 2032),
//     and the map's xrender_shade reads them as slopes in 4.12, so the
//     slope is doubled here to give the rows' slope where it is gentle.
//     Steep slopes are held by xrender_shade's limit (-2047..2047), which
//     the rows do not have.
//   - the shade function is the map's xrender_shade, taken in its two
//     steps (xrender_light, xrender_colour) so that the light of a normal
//     is computed once for a run of pixels that share it; the run shading
//     (a straight view's runs of one normal) lights each channel byte once
//     per normal through xrender_colour and looks the rest up;
//   - the normal's across part is mirrored before xrender_shade: the view
//     rows take it from the left neighbour minus the pixel (the downhill
//     side), the slope form from the pixel minus its left neighbour, as the
//     rows do. The light itself is the map's, as for the rows.
//
// Main thread only (it reads the canvas's map); the shade function it
// fills is a pure function of its inputs and the map's light, so the
// drawing may call it on any thread.
#pragma once

#include <cstdint>

class canvas;
struct ImpastoShading;

inline constexpr float kImpastoViewDepthScale = 2.0f / 65536.0f;

// Fills `out` from the canvas's impasto map; false (out untouched) when the
// canvas has no map or the map's lighting was never computed.
bool impasto_view_shading(const canvas* c, ImpastoShading* out);
