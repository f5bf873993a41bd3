// Drawing the rulers and guides into an edit area's window surface.
//
// The rulers lie over the top and the left 15 pixels of the canvas's view
// rectangle (canvas::view_bounds): the horizontal ruler {top, left + 15,
// top + 15, right}, the vertical ruler {top + 15, left, bottom, left + 15}
// and the corner box {top, left, top + 15, left + 15} where they meet. Each
// ruler is white with a black line along its inner edge, a major tick
// across it every major step (Rulers.h: major_tick_step) from the ruler
// origin both ways, labelled with the distance from the origin in units,
// and the unit's subdivisions pointing outwards from the inner edge.
//
// Guides are one-pixel lines in their colour over the picture (never over
// the rulers), with a filled triangle marker in the ruler they cross. While
// a guide or the ruler origin is dragged it is drawn by inverting the
// window's pixels, so drawing it twice leaves the window as it was.
//
// Everything draws straight into EditArea::surface and clips itself; an
// area without a surface or a canvas draws nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/document/model/Annotations.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"

// How a guide is drawn: in its colour, or by inverting (the drag feedback).
enum class GuidePen { kColour, kInvert };

// Both rulers and the corner box, when the canvas's rulers are shown.
void draw_ruler_origin(EditArea* area);
// One ruler strip: erased, its inner-edge line, then its ticks.
void draw_ruler(EditArea* area, const QDRect& rect, bool horizontal);
// The major ticks with their subdivisions and labels, then, when guides are
// shown, the markers of the guides crossing the ruler.
void draw_ruler_ticks(EditArea* area, bool horizontal, const QDRect& rect);
// The subdivision ticks of one major interval starting at the view
// coordinate `major` along the ruler: towards increasing coordinates for a
// positive `interval` (view pixels), towards decreasing ones for a negative.
// The inch ruler also shows its one-half label there.
void draw_tick_subdivisions(EditArea* area, bool horizontal, const QDRect& rect, double major,
                            double interval);
// A label in the interface font: on one line at `position` (the baseline's
// start) in the horizontal ruler; one character under the other from
// `position` down in the vertical ruler.
void draw_ruler_number(EditArea* area, const std::string& text, QDPoint position, bool horizontal,
                       const QDRect& rect);
// The "1/2" of an inch interval, drawn when the interval has room for it
// beside its half tick (see the source for the rule).
void draw_half_label(EditArea* area, bool horizontal, const QDRect& rect, double major,
                     double interval);

// Every guide, when the canvas has guides and shows them.
void draw_guides(EditArea* area);
// One guide's line across the whole picture, clipped to the view rectangle
// less the rulers when they are shown.
void draw_guide(EditArea* area, const Guide* guide, bool vertical,
                GuidePen pen = GuidePen::kColour);
// The guide's triangle marker in its ruler strip `ruler`.
void draw_guide_marker(EditArea* area, const Guide* guide, bool vertical, const QDRect& ruler,
                       GuidePen pen = GuidePen::kColour);

// --- Annotations (Annotations.h), drawn over the view like the guides ---

struct PictureAnnotation;
class picture;
// The label's width: its text in the interface font.
int32_t annotation_text_width(const PictureAnnotation& a);
// Both points in view pixels (host coordinates plus a layer's origin, then
// the document's picture-to-view mapping).
void annotation_view_points(const canvas* c, const picture* host, const PictureAnnotation& a,
                            QDPoint* source, QDPoint* destination);
QDRect annotation_label_view_rect(const canvas* c, const picture* host, const PictureAnnotation& a);
// The label's rectangle united with the line's, grown by one pixel.
QDRect annotation_redraw_rect(const canvas* c, const picture* host, const PictureAnnotation& a);
// Draws that rectangle of the view again.
void invalidate_annotation(canvas* c, const picture* host, const PictureAnnotation& a);
// The first annotation (the canvas's, then its image layers' depth first)
// whose label holds the view point; {null, null} when none.
SelectedAnnotation hit_test_annotation_labels(canvas* c, QDPoint view_point);
// Every annotation of the canvas and its image layers: a black line from
// the source to the destination and the text at the label, the selected
// annotation's label inverted. Nothing unless annotations are shown.
void draw_annotations(EditArea* area);

// The drag feedback of the ruler mouse: each call inverts the guide's line
// (and its marker while the rulers are shown), or the crosshair through the
// ruler origin across the whole picture, in the canvas's edit area.
void xor_guide(canvas* c, const Guide* guide, bool vertical);
void xor_origin_crosshair(canvas* c, LongPoint origin);

// The rulers' strips of the canvas's view rectangle.
QDRect horizontal_ruler_rect(const canvas* c);
QDRect vertical_ruler_rect(const canvas* c);
QDRect ruler_corner_rect(const canvas* c);

// Forgets the cached interface font face.
void reset_ruler_drawing_for_tests();
