// The crop tool's rectangle and its drag: one rectangle per document in
// picture pixels (bottom and right exclusive, all zero = none), dragged out
// from a click or adjusted by its edges and corners, optionally at a fixed
// aspect ratio, and committed as a crop of the canvas through the classic
// effects (ToolClassicEffectServices::commit_crop, which sits above the
// tools).
//
// The rectangle lives while its document does (dropped when the document is
// released) and keeps its place on the image when the view zooms or
// scrolls. The ratio settings last for the run and are not saved. Values go
// to the interface through the numbered data sources 124 to 132 and the
// Info palette's rectangle.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "rip/GeometryTypes.h"

class canvas;

namespace Quarn::Brushwerk::Tools {

struct CropSettings {
  double ratio_width = 1.0;
  double ratio_height = 1.0;
  double aspect = 1.0;  // ratio width / ratio height (1 for a height of 0)
  bool constrain = false;
};
const CropSettings& crop_settings();
// Each stores, recomputes the aspect and tells its data source (124-126).
void set_crop_constrain(bool on);
void set_crop_ratio_width(int32_t fixed_16_16);
void set_crop_ratio_height(int32_t fixed_16_16);
// Ratios 1.0 and 1.0, constrain off.
void reset_crop_settings();

// The document's crop rectangle ({0, 0, 0, 0} without one).
QDRect crop_rect_of(const canvas* document);
void set_crop_rect(const canvas* document, const QDRect& rect);
// Empties it, and the Info palette's rectangle with it.
void clear_crop_rect(const canvas* document);

// Publishes the settings (124-126) and, for a document, its rectangle
// (127-132 and the Info palette): when the tool is chosen or its document
// comes to the front.
void publish_crop_settings(const canvas* document);

// What a press on the rectangle holds still during the drag: the anchor
// (the corner or edge opposite the handle hit, or the click itself) and the
// width or height an edge handle keeps (0 = free).
struct CropDrag {
  QDPoint anchor{0, 0};
  int16_t lock_width = 0;
  int16_t lock_height = 0;
};
// `hit` as hit_test_crop_rectangle answers it (0 outside, 1-8 the handles
// clockwise from the top-left); 9 (inside) is a commit, not a drag.
CropDrag crop_drag_for_hit(const QDRect& crop, int16_t hit, QDPoint click);

// The rectangle of a drag at point `q` (picture pixels, already held to the
// picture): with `square` or the constrain setting the rectangle from the
// anchor toward q at that aspect ratio, else spanned by anchor and q (both
// included, edge locks applied); then `extension` more at the bottom and
// right and clipped to the picture.
QDRect crop_drag_rect(const CropDrag& drag, QDPoint q, bool square, const CropSettings& settings,
                      int32_t extension, int16_t width, int16_t height);
// What the bottom and right edges gain: 1, or when zoomed out (16.16 scale
// below 1) the nearest whole number of picture pixels a screen pixel spans.
int32_t crop_extension(int32_t view_scale);

// The press of the crop tool (without Option or the temporary-tool keys):
// inside the rectangle it commits the crop; elsewhere it drags a new
// rectangle or moves the edges of the handle hit, to the release. False
// when nothing changed.
bool track_crop_rect(const DocEventContext& event);

// Commits the document's crop rectangle (nothing for an empty one) and
// empties it; false when nothing was cropped.
bool commit_crop(canvas* document);
// The context menu's "Clear Crop Rectangle": the rectangle and its outline
// go, nothing is cropped. False without a document or for a movie.
bool clear_crop_rect_command(canvas* document);

void reset_crop_tool_for_tests();

}  // namespace Quarn::Brushwerk::Tools
