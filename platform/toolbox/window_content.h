// The content of a window that keeps no pixels of its own (Window::surface
// null): palettes, flyouts and dialogs of the framework's peers, drawn the
// way a window update draws them. The background is erased with the
// window's theme brush (the dialog grey for kThemeBrushDialogBackgroundActive,
// white otherwise); then the control compositor (platform/cg/
// window_controls.h DrawWindowControls) sends every visible control,
// parents before their children and siblings in creation order,
// kEventControlDraw with a context on the content's own pixels, moved to
// the control's top left (y down) and clipped to its bounds. A control
// whose handlers leave the event is drawn in its kind's standard look:
// buttons (a bevel button with its picture, centred), check boxes, radio
// buttons with their titles, static and edit text, group boxes, sliders,
// pop-up buttons and list views, all text in the theme's font
// (platform/toolbox/controls.h draw_theme_text_line). What a handler draws through
// the window's port (platform/toolbox/port_context.h) lands in the content in its
// place in that order.
//
// The desktop asks for the content at every composition; it is drawn again
// only when the window's size, brush or activation, a control's state or a
// port drawing changed since it was last drawn, so an idle desktop costs no
// drawing. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

inline constexpr uint32_t kDialogBackgroundColour = 0xE8E8E8;
inline constexpr uint32_t kControlFrameColour = 0x8C8C8C;
inline constexpr uint32_t kControlFaceColour = 0xFAFAFA;
inline constexpr uint32_t kControlTextColour = 0x000000;
inline constexpr uint32_t kDisabledTextColour = 0x9A9A9A;
// The face of a small tabs control's pane, which its pages erase to.
inline constexpr uint32_t kTabPaneColour = 0xF0F0F0;
inline constexpr uint32_t kSelectionColour = 0xB4D5FF;

// The window's content as the toolbox draws it, drawn again when it
// changed; null for a window with a surface of its own, an overlay window
// or an empty content. Valid until the next call for the window or its
// disposal.
const Surface* toolbox_window_content(WindowRef window);
// Draws the content into `into` (which must have the content's size; false
// and nothing drawn otherwise), whatever changed.
bool draw_window_content(WindowRef window, Surface* into);
// DisposeWindow lets go of what was kept for the window.
void forget_window_content(WindowRef window);
// How often a window's content was drawn (tests see what was reused).
uint32_t window_content_draw_count();
// Tests: no content kept, the count at 0.
void reset_window_content_for_tests();

}  // namespace bw::platform
