// The script list: the records of one script of a session data file as
// rows, for reading and editing a recorded script by hand. The palette that
// draws the rows is not here; this is the list's model and its commands.
//
// The list keeps its display state in the records themselves, in the two
// high bits of each header's flags, so that it survives in the file: 0x8000
// the record is expanded (its parameter rows are shown), 0x4000 it is
// selected. A stroke (a "stroke_start" record up to and including the next
// "stroke_end") whose start is collapsed is one row covering all its
// records; expanded, its start is a row and its records follow one level
// deeper. An expanded record is described by its handler (op 4) into value
// rows one level deeper (FieldDescriptions.h).
//
// Cut, Clear and Paste build the script's new bytes in memory and hand them
// to replace_session_entry_data, so a failure leaves the script as it was.
// Flag changes and value edits overwrite their few bytes in place
// (put_script_list_bytes), except a text whose length changes.
//
// Messages are entries of string table 32: 17, 18, 19 no handler, 20 a
// description failed, 25 the selection is not contiguous.
//
// Every change of the script shown, its bytes or its first row in view
// is told to the list's source, "Script List" (286), on which the
// palette's list redraws.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scriptcore/FieldDescriptions.h"

struct SessionDataFile;

inline constexpr uint16_t kRecordExpanded = 0x8000;
inline constexpr uint16_t kRecordSelected = 0x4000;
inline constexpr int16_t kScriptListMessageNotContiguous = 25;
inline constexpr int16_t kScriptListMessageNoHandler = 19;
inline constexpr int16_t kScriptListMessageNoParameter16 = 17;
inline constexpr int16_t kScriptListMessageNoParameter32 = 18;
inline constexpr int16_t kScriptListMessageDescribeFailed = 20;

// One row: a record row (kind 0, or 18 for a parameter record; options bit
// 0 expanded, bit 1 selected; position and size its bytes) or a value row
// of an expanded record (the field's kind, position and size).
struct ScriptListRow {
  bw::scriptcore::FieldDescriptionItem item;
  int16_t type = 0;  // record rows: the record's type
  bool is_record() const {
    return item.kind == bw::scriptcore::kFieldKindRecord ||
           item.kind == bw::scriptcore::kFieldKindParameterRecord;
  }
  bool selected() const { return is_record() && (item.options & 2) != 0; }
};

struct ScriptListState {
  SessionDataFile* file = nullptr;
  int16_t list_script = -1;  // the entry shown, -1 none
  // The rows end at this many bytes of the entry (0: no limit): the
  // automatic session's entry as far as it was recorded when shown.
  int32_t row_limit = 0;
  bool has_selection = false;
  // The row last selected by following playback (-1 none), the first row
  // in view and how many rows the palette shows.
  int32_t selected_row = -1;
  int32_t top_row = 0;
  int32_t visible_rows = 0;
  std::vector<uint8_t> clipboard;
};
ScriptListState& script_list_state();
void reset_script_list_for_tests();

// Shows entry `entry` of `file` (which the list does not own).
void show_script_in_list(SessionDataFile* file, int16_t entry, int32_t row_limit = 0);
void close_script_list();
// Open Script: the script chosen in the library dialog (choose title 468,
// window title 157) shown in the list; the automatic session's entry is
// written out first and shown as far as it has been recorded. False when
// nothing was chosen, the library is no session file, or the script cannot
// be read (the list is closed again).
inline constexpr int16_t kOpenScriptChooseTitle = 468;
inline constexpr int16_t kOpenScriptWindowTitle = 157;
bool open_script_for_editing();

// The rows of the shown script; false when none is shown, its bytes cannot
// be read, or the walk ended at a record no handler serves (its message
// shown; the rows before it are given).
bool script_list_rows(std::vector<ScriptListRow>* rows);

// A row as the palette shows it: the label after the indentation (a
// record's first line as the text export prints it, a field's label), the value after the label
// (value rows: each form begins with its space; booleans are entries 108
// true and 107 false of table 400, string indexes entries of table 24,
// colours format 109 of table 400 filled with red, green and blue), and
// whether a record row takes a disclosure triangle (it holds more than its
// header, or is expanded).
inline constexpr int16_t kScriptListValueTable = 400;
inline constexpr int16_t kScriptListFalseText = 107;
inline constexpr int16_t kScriptListTrueText = 108;
inline constexpr int16_t kScriptListColourFormat = 109;
inline constexpr int16_t kScriptListIndexTable = 24;
struct ScriptListShownRow {
  ScriptListRow row;
  std::string label;
  std::string value;
  bool disclosure = false;
};
// Rows `first` to `first + count - 1` of the shown script (fewer at its
// end); `total`, when given, receives how many rows it has. False as
// script_list_rows is, with the rows before the stop given.
bool script_list_shown_rows(int32_t first, int32_t count, std::vector<ScriptListShownRow>* out,
                            int32_t* total);

// Overwrites `count` bytes of the shown script at `position` in place.
bool put_script_list_bytes(int32_t position, const void* bytes, int32_t count);

// Row commands. Expanding toggles the record row's 0x8000 bit; selecting
// sets 0x4000 on that row (extend: on every record row from the first
// selected one to it; else after clearing every other mark).
bool toggle_script_list_expanded(int32_t row);
bool select_script_list_row(int32_t row, bool extend);

// The palette's commands: false when they did nothing.
bool select_all_script_list_items();
bool deselect_script_list_items();
// The selected records, which must follow one another (else message 25 and
// the clipboard unchanged), without their selection marks.
bool copy_script_list_items();
// Removes every selected record.
bool clear_script_list_items();
bool cut_script_list_items();
// Inserts the clipboard before the one selected record, or at the start of
// an empty script; with no or several rows selected it does nothing.
bool paste_script_list_items();

// When a paused playback plays a session script: shows that script, selects
// the first record row at or after the playback's position (the next record
// to play) and scrolls it into view, centred when it was out of view. False
// when there is no such playback or row.
bool follow_playback();

// Editing a value row from its text: whole numbers (kinds 3, 4, 5, 8, 11),
// fixed point (6, 10 as 16.16, 12 as 2.30), reals (7, 9, 13, 14), booleans
// (1, 2: "0"/"1"), colours (15: "r g b", each 0 to 255), texts (16: at most
// 255 bytes; a new length moves the rest of the record and changes its
// length, and the entry is replaced whole). A value outside the
// row's range (when it has one), or text that is no number of the kind, is
// rejected (the editor beeps and stays open).
enum class ScriptValueEdit { kStored, kRejected, kNotEditable, kFailed };
ScriptValueEdit set_script_list_value(int32_t row, const std::string& text);

// The value of a value row as its editor starts with it: the forms
// set_script_list_value reads. False for a row without an editable value.
bool script_list_value_text(int32_t row, std::string* text);

// The value editors a double click on a value row runs (menus disabled
// while one is open; item 1 accepts, 2 cancels; item 3 holds the value, 4
// the label): the check box dialog 310 (kinds 1, 2), the number dialog 311
// or, with a range, 312 (its item 5 shows the range: the dialog's
// parameters ^0 and ^1 of the older dialogs), the colour dialog 313
// (items 3, 4 and 5 red, green and blue, 0 to 255; the label is item 6
// there) and the text dialog 314 (kind 16, its text selected whole). A value the row
// refuses beeps and the dialog stays. True when a value was stored.
inline constexpr int16_t kCheckBoxValueDialog = 310;
inline constexpr int16_t kNumberValueDialog = 311;
inline constexpr int16_t kRangedNumberValueDialog = 312;
inline constexpr int16_t kColourValueDialog = 313;
inline constexpr int16_t kTextValueDialog = 314;
bool edit_script_list_value(int32_t row);
