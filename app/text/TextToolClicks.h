// The text tool's side of editing: its mouse-down (edit the current text
// layer, or make a new one where it clicks), the keys that reach the
// current text layer, the caret blink at idle time, and shift-arrow
// selection growing from an anchor.
//
// Main thread only.
#pragma once

#include <cstdint>

class canvas;
struct DocEventContext;

inline constexpr int16_t kTextCreateOperation = 309;
// Event modifier that hands a text tool click to the shape selection.
inline constexpr uint32_t kTextClickEditsShape = 0x100;

// Non-zero when the click was taken: by the current text layer, by the
// shape selection, or by a new text layer.
int32_t text_tool_click(const DocEventContext& event);

// Each does nothing (false) unless the current picture's current layer is a
// selected text layer; true when it acted.
bool text_key_return();
bool text_key_delete_backward();
bool text_key_arrow(uint16_t code);
bool text_key_shift_arrow(uint16_t code);
bool text_key_character(uint16_t code);

// Idle work: the caret of a selected current text layer blinks while the
// text tool is chosen.
void blink_text_caret(canvas* picture);

int32_t text_selection_anchor();

// Binds the keyboard's text entry points.
void register_text_tool_keys();
void reset_text_tool_clicks_for_tests();
