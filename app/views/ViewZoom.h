// The zoom and rotation of a document's view: the scale along the zoom
// ladder (published as the ladder step the palettes show), fitting the
// picture to its window, the rotation (published normalised to [0, 2 pi)),
// and what the mouse wheel and the magnify, scroll and rotate gestures do to
// the view. The view state itself is the canvas's view fields, which the
// edit area reads (app/views/BwrkEditArea.h).
//
// Scales are 16.16 (0x10000 = 100 %), angles radians. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/ViewCoordinates.h"

class BwrkEditArea;

namespace bw::views {

// Data sources these operations publish on.
inline constexpr int32_t kSourceViewChanged = 23;
inline constexpr int32_t kSourceViewRotation = 96;
inline constexpr int32_t kSourceZoomStep = 348;

// The ladder's step for index -7 .. 9 (1/20 .. 16); 1.0 outside it.
int32_t zoom_step_scale(int32_t index);

// Sets the view's scale (with `centre`, a picture point in whole pixels,
// as the new view centre), snaps 0x8001 .. 0x800F to 50 %, lays the view
// out again and centres the picture when none of it would be in view, then
// publishes the zoom step and sets the window title. `flag` is kept with the
// view. Null view or a scale of 0 or less: nothing.
void set_view_scale(int32_t scale, BwrkEditArea* view, bool notify_slider, const QDPoint* centre,
                    bool flag);
// The ladder step the current view's scale is on (within 0.0005), as
// index + 7 on data source 348; between two steps nothing changes. Without a
// current view the index becomes 0.
void publish_zoom_step();
// The last matched step, 0 .. 16 (the legacy zoom pop-up shows it + 1).
int16_t zoom_step_index();
void set_zoom_step_index(int16_t index);
// The zoom pop-up's value (step index + 1), and its choice applied to the
// current view (1 .. 17).
int16_t zoom_popup_value();
void apply_zoom_popup(int16_t value);

// Fits the rotated picture into the window's content less the scroll bars;
// without `allow_enlarge` never above 100 %.
void fit_view_to_window(BwrkEditArea* view, bool allow_enlarge, bool flag);
void zoom_current_view_to_fit(bool allow_enlarge, bool flag);

// The rotation: the angle and its matrix set on the view, the view laid out
// again and drawn, the rotation published.
void apply_view_rotation(BwrkEditArea* view, double angle);
// The same on the current view, without drawing.
void set_view_rotation(double angle);
// The current view's rotation normalised to [0, 2 pi) on data source 96
// (16.16); 0 without a current view.
void publish_view_rotation(bool notify);

// The rectangle the window's zoom box zooms out to: the work area of the
// display the window lies on, 2 pixels in (below the title bar, and clear
// of the property bar along its top and the toolbox along its left), cut to
// the picture at the view's scale with the scroll bars (and the Brush
// Creator's panels) when the picture is smaller.
void set_window_standard_state(BwrkEditArea* view);

// Carbon modifier bits as the wheel reads them.
inline constexpr uint32_t kCommandKey = 0x100;
inline constexpr uint32_t kOptionKey = 0x800;

// The wheel over a document: Command alone scrolls vertically, Option alone
// horizontally, Command and Option rotate one degree per step, anything else
// zooms by 10/9 (9/10) per step within 1 % .. 1600 %. Nothing while the
// current tool tracks a stroke or drag.
void document_wheel(QDPoint point, uint32_t modifiers, int32_t delta);

// Gestures: a begin call, then updates with the accumulated amount, the
// pointer (global) or the change of angle since the begin.
void begin_magnify_gesture();
void magnify_gesture(int32_t amount, BwrkEditArea* view);
void begin_scroll_gesture(QDPoint global_point);
void scroll_gesture(QDPoint global_point, BwrkEditArea* view);
void begin_rotate_gesture(BwrkEditArea* view);
void rotate_gesture(double delta_angle, BwrkEditArea* view);

// Forgets the step index and the gesture state (tests only).
void reset_view_zoom_for_tests();

}  // namespace bw::views
