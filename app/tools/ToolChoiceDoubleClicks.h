// The toolbox's double-click actions: a double click on a tool's button
// runs that tool's action (drop the selection, or select what the view
// shows of the canvas, undoably; zoom to 1:1, fit the
// picture, straighten the view, the paint bucket's options, the brush
// selector). The toolbox names a button by its tool number (tool id - 1) or
// by the simplified interface's tool name. The view actions work on the view
// fields of the current edit area's canvas and announce the change
// (canvas_view_changed); without a current edit area they do nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/seams.h"
#include "platform/os/signals.h"

class canvas;

namespace Quarn::Brushwerk::Tools {

// The brush tool's double click asks for the brush selector (legacy palette
// 2): its palette shows itself.
inline bw::signals::Signal<> brush_selector_wanted{"brush_selector_wanted"};

// The six actions, by their event names.
void onSelectionDoubleClick();
void onMagnifyDoubleClick();
void onPanDoubleClick();
void onRotateDoubleClick();
void onBucketDoubleClick();
void onBrushDoubleClick();

// The toolbox's dispatch: tool number n (tool id - 1); in the compact
// toolbox n is 0-6 and stands for the compact table's tools. Numbers
// without an action do nothing.
void tool_double_click(int16_t number);
// The same by the tool-name table; a name it does not hold does nothing.
void tool_double_click_by_name(const std::string& name);

}  // namespace Quarn::Brushwerk::Tools
