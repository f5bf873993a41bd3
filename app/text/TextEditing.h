// Editing a placed text (the CTextPlacement members in
// app/text/TextPlacement.h): typing, deleting, the clipboard, the caret and
// the selection, mouse tracking and the caret blink.
//
// Every change is recorded twice: in the current picture's undo entry as
// typing change records naming the owner's layer (kinds 9 and 10, undone
// through the document's text kind), and as a script record written through
// the text edit recorder below. Records are written once the change has
// been made, so a recorded session holds no action that did not happen.
//
// Time is counted in ticks of 1/60 s (platform/os/clock.h): the caret blinks
// every 34 ticks; two presses count as a double click within 32 ticks and 3
// picture units of each other.
//
// Main thread only.
#pragma once

#include <cstdint>

class canvas;
class TVXStringUTF8;

// The operation codes of the edits: the script record types, and the
// undo entries' command ids.
inline constexpr int16_t kTextEditTypeRecord = 310;
inline constexpr int16_t kTextEditDeleteRecord = 311;
inline constexpr int16_t kTextEditCutRecord = 316;
inline constexpr int16_t kTextEditPasteRecord = 317;
inline constexpr int16_t kTextEditClearRecord = 318;

inline constexpr uint32_t kCaretBlinkTicks = 34;
inline constexpr uint32_t kDoubleClickTicks = 32;
inline constexpr float kDoubleClickDistance = 3.0f;

inline constexpr int16_t kLeftArrowKey = 28;
inline constexpr int16_t kRightArrowKey = 29;

// The press that starts a click in the text, and where the pointer reports
// of its drag come from. The tracking reports screen points; they are taken
// into the view by the press's own offset, then into the picture through
// the document's view transform.
struct TextClickEvent {
  canvas* document = nullptr;  // null: view points are picture points
  int32_t view_h = 0;          // the press in the view
  int32_t view_v = 0;
  int32_t global_h = 0;  // the press on the screen
  int32_t global_v = 0;
  uint32_t modifiers = 0;  // classic bits: 0x200 shift extends the selection
};

// Where the edits' script records go. The record forms are the text
// commands' (each a 16-bit start and end, then the character or the text);
// the text script commands install the writer, and without one nothing is
// recorded. `start` and `end` are the selection as it stood before the
// edit.
class TextEditRecorder {
 public:
  virtual ~TextEditRecorder() = default;
  virtual void RecordChar(int32_t start, int32_t end, int32_t character) = 0;
  virtual void RecordDelete(int32_t start, int32_t end) = 0;
  virtual void RecordCut(int32_t start, int32_t end) = 0;
  virtual void RecordPaste(int32_t start, int32_t end, const TVXStringUTF8& text) = 0;
  virtual void RecordClear(int32_t start, int32_t end) = 0;
};

// Not owned; null: edits are not recorded (the start).
void set_text_edit_recorder(TextEditRecorder* recorder);
TextEditRecorder* text_edit_recorder();
