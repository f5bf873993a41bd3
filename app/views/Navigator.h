// The navigator pop-up of a document window: the whole picture reduced to
// about 300,000 pixels in a small window at the document window's
// bottom-left corner, the visible part of the view framed in red. A click
// in it centres the view there, a drag moves the frame and scrolls the view
// with it; a click elsewhere or the application going to the background
// closes it.
//
// The reduction (make_downsampled_pixmap) is nearest-neighbour over the
// composited picture, one source row read per output row. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"
#include "rip/GeometryTypes.h"

class BwrkEditArea;
class canvas;
struct PixMap;

namespace bw::views {

inline constexpr double kNavigatorPixelBudget = 300000.0;
// The pixel maps hold rows of at most 0x3FFF bytes.
inline constexpr int32_t kMaxThumbnailSide = 0x3FFF / 4;
inline constexpr int16_t kNavigatorFailedAlert = 11;
// The frame's colour, 0x00RRGGBB.
inline constexpr uint32_t kNavigatorFrameColour = 0xFF0000;

// The reduced size of a width x height picture for a pixel budget: both
// sides times r = sqrt(budget / (width x height)), to the nearest pixel (r
// = 1 for a budget below 1; r made smaller where a side would pass
// kMaxThumbnailSide); `step` = 1 / r picture pixels per thumbnail pixel.
// False for an empty picture.
struct PixelBudgetFit {
  int32_t height = 0;
  int32_t width = 0;
  double step = 1.0;
};
bool fit_size_to_pixel_budget(int32_t width, int32_t height, double budget, PixelBudgetFit* out);

// The composited picture reduced to the budget, as a 32-bit pixel map with
// its own buffer (dispose_argb_pixmap frees both); null for a null or empty
// document or when the memory cannot be had.
PixMap* make_downsampled_pixmap(canvas* document, double budget, int16_t* out_height,
                                int16_t* out_width, double* out_step);

// The frame of the visible view in thumbnail pixels: the document window's
// size divided by the zoom and the step, centred on the view centre divided
// by the step.
QDRect navigator_frame(const canvas& document, int32_t window_width, int32_t window_height,
                       double step);

// A pop-up rectangle (global) moved so that it lies wholly on the display
// that holds most of it, below its menu bar.
bw::platform::RegionRect place_popup_on_screens(const bw::platform::RegionRect& popup);

// The thumbnail copied into the window's surface and the frame drawn in red
// just outside `frame` (two one-pixel rings).
void draw_navigator(bw::platform::WindowRef window, const PixMap& thumbnail, const QDRect& frame);

// After the view centre moved: the view laid out again, the scroll bars,
// the surround and the whole picture queued for drawing.
void apply_view_centre(BwrkEditArea& area);

// Runs the pop-up for the current document; returns once it closed.
void show_navigator();
// The application's events while the pop-up is up: the application going
// to the background or a press in another window closes it. Never
// consumes the event.
bw::platform::OSStatus navigator_event_handler(bw::platform::EventHandlerCallRef call,
                                               bw::platform::EventRef event, void* user);
// Whether the pop-up was open; closes it (the press that reaches a document
// window then is not the tool's).
bool end_navigator();
bool navigator_open();
// The pop-up window while it is up (tests).
bw::platform::WindowRef navigator_window();

// Tests: closed, nothing kept.
void reset_navigator_for_tests();

}  // namespace bw::views
