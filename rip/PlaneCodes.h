// The plane codes: which plane of a picture a plane selector names, in the
// samplers here, the layer pixel reads of the document and the engine's
// host callbacks (get_plane_row, put_plane_row, get_plane_pixel,
// sample_plane_pixel, prepare_plane_rect_for_undo, get_layer_pixel) and
// the saved planes of a stroke's undo entry. Codes from 6 up name nothing.
#pragma once

#include <cstdint>

enum PlaneCode : int16_t {
  kPlaneColour = 0,    // colour_plane
  kPlaneWetLayer = 1,  // wet_plane: the watercolour layer's wet pigment
  kPlaneColourRead =
      2,               // colour_plane in get_plane_row; the pixel calls and put_plane_row refuse it
  kPlaneWetPaint = 3,  // wet_paint_plane: a 0 word reads as 0xFFFFFFFF in layer pixel reads
  kPlaneDepth = 4,     // depth_plane
  kPlaneCanvasUnder = 5,  // the canvas colour under a layer (0xFF000000 outside the canvas)
};
