// The recordable script commands, each declared once by the area
// that plays it and registered from that area's install function; the
// script engine (app/scripts) builds its name, record-type and parameter
// tables from this registry and runs every command through one handler.
//
// A declaration names the command (and its pair name, each with its variant flag),
// its record type and requirement flags, or its parameter index and width,
// and its play options. Its entries say how a line is read, a record printed
// and its fields described; a null parse, print or describe entry is
// derived from the declaration's payload fields (app/scriptcore/ScriptFields.h),
// and a declaration without fields is its name alone and a header-only record;
// a check entry adds a rule across the fields to the line they read.
// Only playing is always the owner's own: a declaration without a play entry is a
// command whose operation is not in this build (its records are passed over
// in play, and its lines refused unless it has parse and print entries of its
// own).
//
// A declaration names its command by its record type or parameter index;
// its place among the others is that command's row of the command table
// (app/scriptcore/ScriptCommandList.h), and a declaration the table does
// not list comes after the table's rows, in the order of registration. A
// command no area registers keeps its row as the table gives it, without
// entries. Registering a declaration of a record type or parameter index
// already registered replaces it, so a repeated install changes nothing.
//
// Main thread only; the registry is empty until the areas are wired.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptTextErrors.h"

namespace bw::scriptcore {

// Requirement flags of a record type, tested by the player before it plays
// a record.
enum : uint16_t {
  kRecordFlag1 = 0x0001,  // given by some commands; no part of the player reads it
  kRecordNeedsDocument = 0x0002,
  kRecordNeedsLayer = 0x0004,
  kRecordNeedsSelectionOrLayer = 0x0008,
  kRecordNeedsFixedSelection = 0x0010,
  kRecordNeedsClipboard = 0x0020,
  kRecordNeedsUndo = 0x0040,
  kRecordNeedsWatercolourLayer = 0x0080,
  kRecordInsideStroke = 0x0100,  // a single playback step does not stop after it
  kRecordFlag200 = 0x0200,
  // Moves the open stroke on and nothing else: the dabs it places may go on
  // painting while the next such record plays.
  kRecordPaintsBehind = 0x0400,
  kRecordReserved = 0x4000,
};
// Play options of a record type.
enum : uint16_t {
  kPlaySwitchesDocument = 0x0001,  // opens, closes or switches documents
  kPlayOption2 = 0x0002,           // read by no part of the player
  kPlayClearsMapping = 0x0008,     // with kPlaySwitchesDocument: mapping off after it
};

// What parsing a line is given: the whole line (the command name first),
// the cursor just after the name, the continuation lines, and where a parse
// error goes.
struct ScriptLineContext {
  std::string line;
  size_t cursor = 0;
  std::function<bool(std::string* line)> next_line;
  int16_t error = 0;
  // What the error is about (a field's name), for its report; may be empty.
  std::string detail;
};

// The next word of the line from the cursor on (empty at its end); words
// are split by blanks, tabs and line ends.
std::string next_line_word(ScriptLineContext* line);
// Sets the line's error and answers false, for a parse's early returns.
bool fail_script_line(ScriptLineContext* line, ScriptTextError error);
// Reads the "hex_data" lines that follow a line, two hexadecimal digits a
// byte with blanks between, until `count` bytes are appended to `out`:
// kScriptEnded when the script ends first, kWrongKeyword for a line of
// another keyword, kBadHexDigit for a digit that is none or a byte past
// the count.
bool read_hex_data_lines(ScriptLineContext* line, size_t count, std::vector<uint8_t>* out);
// The "hex_data" lines of `size` bytes, as read_hex_data_lines reads them:
// `bytes_per_line` bytes a line (64 unless told), two upper-case
// hexadecimal digits a byte.
void write_hex_data_lines(const uint8_t* data, size_t size, std::vector<std::string>* lines,
                          size_t bytes_per_line = 64);

// What the script being played tells a record's player.
struct ScriptPlayback {
  int32_t version = 0;           // the script's version number, 0 without one
  bool map_coordinates = false;  // the playback maps into a scaled destination
  int32_t scale_h = 0x10000;     // its horizontal scale, 16.16 (1 without a playback)
  int16_t next_type = -1;        // the type of the record after this one, -1 at the end
};

// How a command is read, printed, described and played. The record entries
// are given the whole stored record (header and payload); describe also
// the stream position of its header. Each answers false for a line or
// record it cannot take.
struct ScriptCommandEntries {
  // A line to the records it makes (none while a reader gathers lines);
  // on false the line's error says why.
  bool (*parse)(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* records) = nullptr;
  bool (*print)(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) = nullptr;
  bool (*describe)(const uint8_t* bytes, size_t size, int32_t base_position) = nullptr;
  bool (*play)(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) = nullptr;
  // After a declaration's fields have read a line into `record` (header and
  // payload): holds it to a rule that spans fields (a value held to the
  // range another one gives, a rectangle that must fit) or refuses it with
  // the error the line fails with. Null: the fields are the whole rule.
  ScriptTextError (*check)(std::vector<uint8_t>* record) = nullptr;
  // Forgets what the entries carry from record to record, as the engine's
  // tables are built.
  void (*reset)() = nullptr;
};

// The stored form of a payload field and the value its text gives.
enum class ScriptFieldType : uint8_t {
  kInt16,    // 16-bit, a whole number
  kInt32,    // 32-bit, a whole number (decimal, 0x hexadecimal or 0 octal)
  kFixed,    // 32-bit 16.16, a real written "%10.5f"
  kPercent,  // 32-bit 16.16 fraction, a whole percentage and "percent"
  kDegrees,  // 32-bit 16.16 radians, whole degrees and "degrees"
  kFloat,    // 32-bit float, a real written "%f"
  kString,   // a length byte and the bytes, padded to an even size; a quoted string
  kCheck,    // 16-bit 1 or 0, "checked" or "unchecked"
  kColour,   // 32-bit 0x00RRGGBB, "red %d green %d blue %d" (each 0..255)
  kPoint,    // two 16-bit values, "x %d y %d"
  kRect,     // four 16-bit values, "top %d left %d bottom %d right %d"
  // The value forms of a parameter command (its record is type 5 or 6 with
  // the parameter index in the header's flags). Their readers take a sign
  // "+" or "-", call a number beyond its form no number (kNotANumber), a
  // wrong unit word kWrongKeyword, and hold no value to the field's range:
  // the range, in the stored value's units, is the script editor's alone.
  // Each is shown as a 16.16 slider with the field's step and display code.
  kParameterFraction,  // 32-bit 16.16, a whole number 0 or more and "percent";
                       // stored n / 100 x 65536 + 0.5, truncated
  kParameterAngle,     // 32-bit 16.16 radians, a 16-bit whole number and "degrees";
                       // stored (n x 65536) / 3754925 x 65536, truncated
  kParameterReal,      // 32-bit 16.16, a real stored x x 65536 + 0.5, truncated; "%10.5f"
  kParameterWhole,     // 32-bit 16.16 shown whole: a 32-bit number (decimal or 0x
                       // hexadecimal) stored x 65536 (saturated), printed rounded
  kParameterCode,      // 16-bit, a whole number
  // 16-bit, a whole number after its keyword as the keyword-and-number lines
  // of the older commands read it: the line ending before the keyword or the
  // number is kLineEndedEarly, another word kWrongKeyword, a number (decimal,
  // 0x hexadecimal or 0 octal) that does not run to a blank or the line's
  // end kNotANumber. A number beyond 32 bits is held to its limit, or fails
  // the line with kOutOfRange when the field refuses what lies outside its
  // range; then the value is held to (or refused outside) the range, and
  // without one to 16 bits. Printed and described as kInt16.
  kKeyedInt16,
  // Nothing, not even a blank, follows the name or the field before: the
  // line ends right there (anything else is kTextLeft). It stores, prints
  // and describes nothing; declare it shown kHidden.
  kExactEnd,
  // 16-bit, a value the line does not write: it stores 0, prints nothing,
  // and nothing after it on the line is read (so nothing there fails it).
  // Described as kParameterCode is, with the field's range as it stands.
  kUnwrittenInt16,
  // Nothing after it on the line is read (so nothing there fails it); it
  // stores, prints and describes nothing. Declare it shown kHidden.
  kUnreadRest,
  // Seven 16-bit values (year, month, day, hour, minute, second, day of the
  // week 1 Sunday .. 7): "date" and a date in the user's short date form
  // (the current date when it cannot be read), then optionally "time" and a
  // time "%H:%M" (else the current time); the rest of the line is passed
  // over. A missing "date" is kNoKeyword, another word kOtherKeyword.
  // Printed "date <date> time <time>" without seconds; each value described
  // as a 16-bit range.
  kDateTime,
  // 64-bit IEEE real, a real as the double reader takes it (held to the
  // range, or refused outside it), written "%f"; described as an extended
  // real.
  kDouble,
  // The same real stored as the session's 12-byte extended number
  // (platform/os/extended_number.h), as the older commands keep their reals.
  kExtended,
  // Bytes a stored record may carry after the fields before it: exactly
  // `maximum` of them or none (older recorders declared a longer record
  // than they wrote). They are passed over; a line stores, prints and
  // describes nothing for them.
  kIgnoredTail,
  // The line ends here (only blanks are left, else kTextLeft) and the
  // fields after it are read from the script's next line, which begins
  // with the field's name: kScriptEnded when no line follows, kNoWord for a
  // line without a word, kWrongKeyword for another word. It stores and
  // describes nothing (declare it shown kHidden); printed as a line end and
  // the name.
  kContinuation,
  // The fields of `group`, in turn, as many times as the 16-bit field just
  // before it counts (a count below 0 is no record); a group begins with a
  // kContinuation, so that each turn is a line of its own. Declare it shown
  // kHidden: its group's fields are described as they are shown.
  kRepeat,
  // 8-bit, a whole number within 0..255 (and the field's range); printed
  // as kInt16, not described.
  kByte,
  // As many bytes as the 32-bit whole field `count_field` (its index among
  // the declaration's fields, before this one on the line) holds, on lines
  // of their own after the line so far, which must end there (kTextLeft):
  // each begins with the field's name and carries the bytes, blanks and
  // tabs passed over. No line left is kScriptEnded, another first word
  // kWrongKeyword, a control character kControlCharacter, a byte past the
  // count kTextLeft, a count beyond the field's maximum kOutOfRange (a
  // stored one is no record). Printed 64 bytes a line, "  <name>  <bytes>";
  // a record holding a blank or a control character is not printed.
  // Declare it shown kHidden.
  kByteLines,
  // 32-bit, a colour from three channels, "red %d green %d blue %d", each
  // number read as kKeyedInt16 reads it, held to (or refused outside) the
  // field's range within 0..32767 (0..255 without one), and stored
  // red x 65536 + green x 256 + blue: a channel past 255 spills into the
  // byte above, as the older recorders stored it. Printed with red as the
  // value's top 16 bits and green and blue as its low bytes, so that the
  // text reads back to the stored value; a value whose red that way lies
  // outside the range is not printed. The keyword failing is named in the
  // error (a channel's, or the field's). Described as a colour.
  kChannels,
  // 16-bit, a whole number as kInt16 reads it, that a stored record holds
  // only when its header's flag bit 0 is set. Only a pair's name with the
  // variant flag writes it; a line of the other name stores 0 for it. A
  // line always sets the flag (whatever the name), so a record holding the
  // field prints under the name with the variant flag and one without it
  // under the other name. Printed and described as kInt16; declare it in a
  // pair, written in the record's order.
  kFlaggedInt16,
  // 16-bit, the bytes the `group_size` fields after it take, which the line
  // does not write: stored once they are read. A stored record whose fields
  // there do not take exactly so many bytes (or a length below 0) is no
  // record. Not printed; declare it shown kHidden.
  kSpanLength,
  // The rest of the record, at most `maximum` bytes, read as kEscapedStrings
  // reads its values: the byte count after the field's name, held to
  // 0 .. maximum, then the line ends (kTextLeft) and the bytes follow on
  // lines of their own, each the word "hex_data" and two hexadecimal digits
  // a byte, blanks between: no line left is kScriptEnded, a line ending
  // before its word kLineEndedEarly, another word kWrongKeyword, a digit
  // that is none kBadHexDigit, a byte past the count kTextLeft. An odd
  // count is kOutOfRange: the other fields of a record all take an even
  // number of bytes, and a record of odd length is one no stored script
  // can hold (its reader stops there as at a damaged record). Printed as
  // its name and count, then the lines of write_hex_data_lines. Declare it
  // last, shown kHidden.
  kHexLines,
  // A line that is one item of `packing` (a stroke's point): the line holds
  // the packing's fields instead of the declaration's, and makes no record
  // of its own: the item is held with the packing's other items, and when
  // `ScriptPacking::most` are held they are packed into records. An item
  // stays held until its packing ends or another text import begins (the
  // held items of a line that fails are as they were). A stored record is
  // the packing's: its items are printed one line each, under the packing's
  // item name, and a record that does not unpack is no record. Declare it
  // alone, shown kHidden.
  kPackedItem,
  // Begins `packing` anew: the items held are forgotten once the line is
  // read. It stores, prints and describes nothing; declare it shown kHidden.
  kPackingStart,
  // Ends `packing`: once the line is read, the records of the items still
  // held come before its own, and none is held after it. It stores, prints
  // and describes nothing; declare it shown kHidden.
  kPackingEnd,
  // 16-bit, 1 when the line goes on with the field's name, a word standing
  // alone, and 0 when it ends before it (another word is kWrongKeyword).
  // Printed as the name when the value is not 0, else not at all; described
  // as a 16-bit on/off value.
  kBareWord,
};

struct ScriptPacking;

// How a field's keyword is read.
enum class ScriptKeyword : uint8_t {
  // The line ending before it, or a word that is none (a number), is
  // kNoKeyword; another word kOtherKeyword.
  kExpected,
  // As the word-by-word lines of the older commands read it: the line
  // ending before the keyword or its value is kLineEndedEarly, another word
  // kWrongKeyword, and a value that does not run to a blank or the line's
  // end kNotANumber.
  kLineWord,
  // As the layer commands' lines read them: the keyword (when the field has
  // one) and the value are words between blanks and tabs; the line ending
  // before either is kLineEndedEarly, another keyword kWrongKeyword. A
  // number is a word that is wholly a decimal real (one "+" allowed; no
  // hexadecimal, infinity or NaN), else kNotANumber: a whole field
  // truncates it toward zero, refusing one beyond 32 bits with kOutOfRange,
  // and every field holds it to its range (a kFloat reads a word within the
  // range as a float itself, so that its shortest text reads back to it). A
  // string stands between quotes (one inside written twice): the line
  // ending before or inside it is kLineEndedEarly, another first character
  // kWrongKeyword, a control character (a tab too) kControlCharacter, and
  // what passes 255 bytes is cut off. A kContinuation's line with no word
  // is kWrongKeyword.
  // A record prints only when every value reads back: within its field's
  // range, a string without control characters, a kFloat in its form when
  // that reads back exactly, else in its shortest text.
  kBlankWords,
  // As the brush choice lines read them: words between blanks and tabs, a
  // line feed or carriage return ending the line. The line ending before a
  // keyword or value is kLineEndedEarly, another keyword kWrongKeyword. A
  // number is a word the C library's real reader takes wholly (decimal or
  // hexadecimal, finite), else kNotANumber, truncated toward zero and held
  // to the field's range within its type's. A string stands between quotes,
  // a quote inside written twice and a backslash, a line feed and a
  // carriage return written \\, \n and \r (any other backslash stands as it
  // is); the line ending before either quote is kLineEndedEarly, another
  // first character kWrongKeyword, and what passes 255 bytes is cut off.
  // Every string prints (its pad byte passed over), so each name reads back
  // as it was.
  kEscapedStrings,
};

// How the script editor is shown a field.
enum class ScriptFieldShown : uint8_t {
  kRange,     // with the field's range
  kUnranged,  // with every value its type holds
  kChoices,   // as a choice of `choices` (0 .. choices - 1)
  kHidden,    // not at all
  kMenu,      // as an item of menu `display_code` with `choices` items, unlabelled
  // A 32-bit whole number shown as a 16.16 slider over the field's range, in
  // the stored value's units, with the field's step and display code; a
  // line is not held to that range. A kFixed field so shown has its
  // range, in reals, converted to 16.16.
  kSlider,
  // As a check box, a 16-bit 0 or 1.
  kCheckBox,
};

// One payload field, in the order the record stores it and the line writes
// it: the keyword before its value (null: the value alone), its range
// (maximum below minimum: any value the type holds) and the label of string
// table 24 the script editor shows it with (a point or rectangle labels its
// parts with that entry and those after it).
struct ScriptField {
  const char* name = nullptr;
  ScriptFieldType type = ScriptFieldType::kInt16;
  double minimum = 0;
  double maximum = -1;
  bool refuse = false;  // a value beyond the range fails the line instead of being held to it
  // The line may end before it, and then before every field after it (which
  // are optional too): the record is as long as the fields written.
  bool optional = false;
  int16_t label = 0;
  ScriptFieldShown shown = ScriptFieldShown::kRange;
  int16_t choices = 0;
  // A parameter value's slider: its step in 16.16 (passed, not kept) and
  // display code.
  int32_t step = 0;
  int16_t display_code = 0;
  // A real's printf form (kFixed, kFloat, kDouble); null: the type's own.
  // A kContinuation's: the text before its name on a printed line.
  const char* form = nullptr;
  // The real prints in its form when that text reads back to the stored
  // value, else with five decimals (kFixed) or in the shortest text that
  // does (kDouble); a value no line gives back (beyond the field's range, or
  // beyond what the real reader takes) is not printed at all.
  bool exact = false;
  ScriptKeyword keyword = ScriptKeyword::kExpected;
  // kRepeat: the fields repeated (a pointer and a count: the type is not
  // complete here). kSpanLength: `group_size` alone, the fields it measures.
  const ScriptField* group = nullptr;
  size_t group_size = 0;
  // The range the script editor offers where it is not the one a line is
  // held to (maximum below minimum: that one).
  double shown_minimum = 0;
  double shown_maximum = -1;
  // Where the line writes the field: the fields are written in ascending
  // place, those of one place in the record's order (a name written first
  // and stored last is place -1). A declaration whose fields take other
  // places, or that has a kByteLines field, has no optional or kRepeat one.
  int8_t line_place = 0;
  // kByteLines: the index of its count field.
  int8_t count_field = -1;
  // A kString read as kBlankWords: a path, each "/" stored as ":" (the
  // stored form of older paths) and each ":" printed as "/".
  bool colons = false;
  // A kFixed prints in its form while that text reads back at all (a form
  // of few decimals rounds, as the older recorders' lines always have); a
  // value whose text in its form the field would refuse (rounded past the
  // range) prints with five decimals, which read back to it, and a value no
  // text gives back is not printed.
  bool readable = false;
  // kPackedItem, kPackingStart, kPackingEnd: the items they gather.
  const ScriptPacking* packing = nullptr;
};

// How the items of a kPackedItem are held and packed into records (a
// stroke's points, twenty to a record). An item is the bytes its fields read
// from its line, big-endian: the fields up to the last one the line wrote.
struct ScriptPacking {
  const char* item_name = nullptr;  // each unpacked item prints under it
  std::span<const ScriptField> fields = {};
  int16_t most = 1;  // items a record packs at most: the line of the last one packs them
  // The records of 1 .. `most` items, appended to `records`.
  void (*pack)(std::span<const std::vector<uint8_t>> items,
               std::vector<uint8_t>* records) = nullptr;
  // The items of a stored record (header and payload), each with all the
  // fields, appended to `items`; false for a record that is not one.
  bool (*unpack)(const uint8_t* bytes, size_t size,
                 std::vector<std::vector<uint8_t>>* items) = nullptr;
};

struct ScriptCommandDecl {
  const char* name = nullptr;  // null: a record type with no text form
  bool variant = false;        // the name's variant flag
  const char* second_name = nullptr;
  bool second_variant = false;
  int16_t type = -1;  // -1 for a parameter command
  uint16_t flags = 0;
  int16_t parameter = -1;
  bool wide = false;  // a 32-bit parameter value
  uint16_t play_options = 0;
  // A stored record prints only with the header flags its line gives (a
  // pair's 1 or 0, else 0): its text would read back changed. Without it
  // the flags are passed over (recorders keep options there).
  bool exact_flags = false;
  // The record's payload after its header; read, printed and described
  // from here unless the entries give their own.
  std::span<const ScriptField> fields = {};
  ScriptCommandEntries entries = {};
};

// Registers each row with the family's entries; a row's own check stands
// where the family gives none (a rule across fields is the row's own).
void register_script_commands(std::span<const ScriptCommandDecl> rows,
                              const ScriptCommandEntries& entries);
void register_script_command_decl(const ScriptCommandDecl& decl);

// Every command in order: the table's rows, each as its area registered it,
// then the declarations the table does not list.
std::span<const ScriptCommandDecl> script_command_decls();
// The first declaration (in order) that has the name as its name or pair name, the
// record type, or the parameter index; null when none.
const ScriptCommandDecl* script_command_decl_named(const std::string& name);
const ScriptCommandDecl* script_command_decl_of_type(int16_t type);
const ScriptCommandDecl* script_command_decl_of_parameter(int16_t index);

void reset_script_command_specs_for_tests();

}  // namespace bw::scriptcore
