// The text tool's script commands: their records, text forms and playback,
// and the writers the text tool, the layout and the text palette call to
// record an action (nothing when no session records).
//
// Records are stored big-endian: header {type, flags 0, total length}, then
// the payload. Floats are stored as their 32-bit patterns.
//
//   309 "text_create"            fx x, fx y
//   310 "text_char"              i16 start, i16 end, i32 ch
//   311 "text_delete", 316 "text_cut", 318 "text_clear"   i16 start, i16 end
//   178 "type_text_character"    i32 n, n bytes of serialised shapes
//   177 "delete_text_character"  i16 n_shapes (0 or 1)
//   312 "text_to_layers", 313 "text_to_shapes"            nothing
//   314 "text_parameter_change"  the 164 bytes of every attribute
//   315 "text_curve_change"      f32 origin x, y, i32 s, s bytes of baseline
//                                (i32 n, f32 angle, f32 centering, n segments
//                                of six f32 and an i32 kind)
//   317 "text_paste"             i16 start, i16 end, i16 L, L bytes, a zero,
//                                and a second zero for even L
//
// A paste's text is written between quotes with each quote doubled; one
// too long for a script line continues on "  text" lines that its first
// line counts ("continued N"). A text holding a line end has no text form.
//
// Playback of the commands that need a text layer does nothing without one
// and succeeds. An attribute change played back is undoable as the same
// change made in the palette is.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/GeometryTypes.h"

class text_cruiser;

using bw::scriptcore::kRecordDeleteTextCharacter;
using bw::scriptcore::kRecordTextChar;
using bw::scriptcore::kRecordTextClear;
using bw::scriptcore::kRecordTextCreate;
using bw::scriptcore::kRecordTextCurveChange;
using bw::scriptcore::kRecordTextCut;
using bw::scriptcore::kRecordTextDelete;
using bw::scriptcore::kRecordTextParameterChange;
using bw::scriptcore::kRecordTextPaste;
using bw::scriptcore::kRecordTextToLayers;
using bw::scriptcore::kRecordTextToShapes;
using bw::scriptcore::kRecordTypeTextCharacter;
inline constexpr size_t kTextParameterRecordBytes = 172;
// The most text bytes a paste record carries.
inline constexpr size_t kTextPasteMaxBytes = 2047;
// The undo operation of a played-back text creation.
inline constexpr int16_t kUndoTextCreate = 309;

// --- Record writers ---
void record_text_create(LongPoint point);
void record_text_char(int32_t start, int32_t end, int32_t ch);
void record_text_delete(int32_t start, int32_t end);
void record_text_cut(int32_t start, int32_t end);
void record_text_paste(int32_t start, int32_t end, const std::string& utf8);
void record_text_clear(int32_t start, int32_t end);
void record_text_parameters(text_cruiser* layer);
void record_text_curve(text_cruiser* layer);
void record_text_to_layers();
// The older shape-typing commands, re-recorded as they play.
void record_type_text_character(const uint8_t* data, size_t length);
void record_delete_text_character(int16_t n);
void record_text_to_shapes();

// --- The stored records the writers write (header included) ---
std::vector<uint8_t> text_create_record(LongPoint point);
std::vector<uint8_t> text_range_record(int16_t type, int32_t start, int32_t end);
std::vector<uint8_t> text_char_record(int32_t start, int32_t end, int32_t ch);
// Null text beyond kTextPasteMaxBytes is cut there (whole characters).
std::vector<uint8_t> text_paste_record(int32_t start, int32_t end, const std::string& utf8);
std::vector<uint8_t> text_parameters_record(text_cruiser* layer);
// Empty when the layer's curve cannot be had.
std::vector<uint8_t> text_curve_record(text_cruiser* layer);

// The twelve text commands registered with the script engine's registry.
void register_text_script_commands();

// Faults for tests: the room for a "type_text_character" line's block
// cannot be had, as when memory is short.
struct TextScriptFaults {
  bool typed_block_refused = false;
};
TextScriptFaults& text_script_faults();
