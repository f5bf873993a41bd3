// The script text form's reading and writing primitives: the character
// classes and scanner, the line reader, the argument readers with the parse
// state they report errors to, and the value writers with their units. Every
// command family reads and prints its lines with them; the script engine's
// import and export drivers (app/scripts/ScriptText.h) run them.
//
// Lines end with CR, LF or CR LF; a line read is kept with one CR at its end
// and a NUL after it. The scanner works on such a line (or on any NUL-ended
// text): a cursor is a `const char*` that each operation advances on success.
//
// Numbers are read and written without regard to the locale; dates and times
// use the user's locale, as the date-time argument says.
//
// Main thread only: the parse state and the output text are global, one
// import and one export at a time.
#pragma once

#include <cstdint>
#include <string>

#include "app/scriptcore/ScriptTextErrors.h"

namespace bw::scriptcore {

// --- Character classes ---

enum ScriptCharClass : uint8_t {
  kCharBlank = 0,   // space and control characters other than CR
  kCharLetter = 1,  // A-Z, a-z, _
  kCharDigit = 2,
  kCharPlus = 3,
  kCharEquals = 4,
  kCharMinus = 5,
  kCharStar = 6,
  kCharSlash = 7,
  kCharOpenParen = 8,
  kCharCloseParen = 9,
  kCharPercent = 11,
  kCharOpenBracket = 12,
  kCharCloseBracket = 13,
  kCharAmpersand = 14,
  kCharBar = 15,
  kCharGreater = 22,
  kCharLess = 26,
  kCharSemicolon = 47,
  kCharComma = 48,
  kCharOther = 49,  // NUL, CR, other printable characters, DEL, bytes 128-255
  kCharDoubleQuote = 50,
  kCharSingleQuote = 51,
};

// The 256 class codes, built on first use.
const uint8_t* script_char_classes();
inline uint8_t script_char_class(char c) {
  return script_char_classes()[static_cast<uint8_t>(c)];
}

// --- Lines ---

inline constexpr int32_t kScriptLineMax = 256;  // characters of one line, its CR included
inline constexpr int32_t kScriptLineBuffer = kScriptLineMax + 1;
inline constexpr int32_t kScriptWordMax = 62;  // characters kept of a word

// Reads lines from text held in memory.
struct ScriptLineReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};
enum class ScriptLineRead : uint8_t {
  kLine,      // a line and its end were read
  kLastLine,  // the text ended before a line end: the line is stored
  kEnd,       // nothing left
  kTooLong,   // no line end after kScriptLineMax - 1 characters
};
// Stores the next line in `line` with CR and NUL at its end. A line longer
// than kScriptLineMax - 1 characters is not split: what fits is stored and
// kTooLong is returned (the reader stays where it stopped).
ScriptLineRead read_script_line(ScriptLineReader* reader, char line[kScriptLineBuffer]);

// --- Scanner ---

// Passes blanks; stops at NUL, CR or any other class.
void skip_blanks(const char** cursor);
// Moves to the CR (or NUL); true unless at NUL.
bool skip_to_line_end(const char** cursor);
// True at CR or NUL.
bool at_line_end(const char* cursor);
// A word: a letter first, then letters and digits. At most kScriptWordMax
// characters are stored (the rest is passed over), then a NUL; `upper`
// stores a to z as upper case. False, cursor unchanged, when no letter
// starts the word.
bool scan_word(const char** cursor, char word[kScriptWordMax + 1], bool upper = false);
// The same for a command's name, which may also begin with a digit
// ("4_pt_tiling").
bool scan_command_word(const char** cursor, char word[kScriptWordMax + 1]);
// A double-quoted string on the line, a quote inside it written twice;
// false at CR or NUL before the closing quote. Older scripts never wrote two
// quotes together inside a string, so they read as before.
bool scan_quoted_string(const char** cursor, std::string* out);
// The text between double quotes as scan_quoted_string reads it back: each
// quote inside written twice.
std::string quote_script_string(const std::string& text);
// Numbers; false (cursor unchanged) when no digit starts one. A 16-bit or
// 32-bit value that does not fit is out of range (kOutOfRange).
enum class ScanResult : uint8_t { kOk, kNoNumber, kOutOfRange };
ScanResult scan_short(const char** cursor, int16_t* out);
// Decimal, "0x"/"0X" hexadecimal, or "0" octal (up to the first digit above 7).
ScanResult scan_int32(const char** cursor, int32_t* out);
// Optional sign, digits, optional fraction, optional exponent; an exponent
// beyond +-36 is out of range.
ScanResult scan_real(const char** cursor, double* out);
// Two hexadecimal digits.
bool scan_hex_byte(const char** cursor, uint8_t* out);

// --- Conversions of the stored forms ---

// A real as 16.16 fixed point, rounded to nearest (halves away from zero);
// false when it does not fit in 32 bits.
bool real_to_fixed(double value, int32_t* out);
// Percent as a 16.16 fraction (50 -> 32768); degrees as 16.16 radians
// (90 -> 102944); a whole number as 16.16. Results beyond 32 bits are held
// at the nearest limit.
int32_t percent_to_fixed(int32_t percent);
int32_t degrees_to_fixed(int32_t degrees);
int32_t whole_to_fixed(int32_t value);
// Their printed values.
int32_t fixed_to_percent(int32_t value);
int32_t fixed_to_degrees(int32_t value);
int32_t fixed_to_whole(int32_t value);

// --- Parse state (one import at a time) ---

struct ScriptParseState {
  bool importing = false;
  int32_t line_number = 0;  // every line read, continuation lines too
  int16_t error = 0;
  bool abort = false;
  std::string parameter2;  // the words an error names
  std::string parameter3;
  ScriptLineReader* input = nullptr;
};
ScriptParseState& script_parse_state();
// Sets the error code and the abort flag (and the words it names).
void set_script_parse_error(ScriptTextError code, const char* parameter2 = nullptr,
                            const char* parameter3 = nullptr);

// --- Argument readers ---
// On failure each sets the parse error and the abort flag and returns
// false, unless said otherwise.

// True (after the keyword and its blanks) when the next word is `keyword`;
// false without error at the line end or at another word (cursor restored);
// kNoKeyword when something other than a word follows.
bool optional_keyword(const char** cursor, const char* keyword);
// kNoKeyword at the line end or without a word; kOtherKeyword for another
// word.
bool expect_keyword(const char** cursor, const char* keyword);
// kTextLeft unless only blanks are left.
bool expect_end_of_line(const char** cursor);
// Each: the keyword first when given; kLineEndedEarly at the line end;
// kNotANumber without a number; kOutOfRange for one the form cannot hold.
// The value is clamped into [minimum, maximum] unless maximum < minimum.
bool read_short_arg(const char** cursor, const char* keyword, int16_t* out, int16_t minimum,
                    int16_t maximum);
bool read_int32_arg(const char** cursor, const char* keyword, int32_t* out, int32_t minimum,
                    int32_t maximum);
// `count` colours written as three keyword-named parts each (0 to 255,
// clamped), red first, as `words[c]` names them; each packed 0xRRGGBB into
// `colours[c]`. False at the first part that does not read.
bool read_rgb_args(const char** cursor, const char* const (*words)[3], int count,
                   uint32_t* colours);
// A real stored as 16.16; the limits are reals converted the same way.
bool read_number_arg(const char** cursor, const char* keyword, int32_t* out, double minimum,
                     double maximum);
bool read_double_arg(const char** cursor, const char* keyword, double* out, double minimum,
                     double maximum);
bool read_float_arg(const char** cursor, const char* keyword, float* out, double minimum,
                    double maximum);
// kNoString at the line end; kBadString when it is not a quoted string.
bool read_string_arg(const char** cursor, std::string* out);

// A date and time: seven 16-bit fields, the day of the week 1 (Sunday) to 7.
struct ScriptDateTime {
  int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, day_of_week = 0;
};
ScriptDateTime current_script_date_time();
// "date" and a date (the current date when it cannot be read), then
// optionally "time" and a time (else the current time); the rest of the
// line is passed over.
bool read_date_time_arg(const char** cursor, ScriptDateTime* out);
// "date <date> time <time>" in the user's short formats, without seconds.
std::string format_script_date_time(const ScriptDateTime& value);

// Reads the next line of the running import into `line` and places the
// cursor after `keyword` and its blanks. kNotImporting outside an import,
// kScriptEnded when no line follows, kNoWord without a word, kWrongKeyword
// for another word.
bool read_continuation_line(const char** cursor, char line[kScriptLineBuffer], const char* keyword);

enum class ScriptValueUnit : int16_t { kPercent = 1, kDegrees = 2, kReal = 3, kWhole = 4 };

// --- Writers (to the current output text) ---

// The text export writes to; null outside an export (the writers then
// write nothing).
void set_script_output(std::string* out);
std::string* script_output();
void write_script_line(const char* text);
void write_unit_value(const char* name, int32_t value, ScriptValueUnit unit);
void write_check_state(const char* name, int16_t value);
void write_short_value(const char* name, int16_t value);

// --- Keyword and value lines of the command families ---
// The families' own lines ("paste left 10 top 20", "create_floater x 1 ...")
// read with the scanner, reporting the families' codes and leaving the
// parse state alone.

// The command name at the start of a line: kLineEndedEarly on an empty
// line, kWrongKeyword when no word starts it.
ScriptTextError read_command_name(const char** cursor, char name[kScriptWordMax + 1]);
// "keyword value": kLineEndedEarly when the line ends before either,
// kWrongKeyword for another word, kNotANumber when no whole number (decimal,
// 0x hexadecimal or 0 octal) ends at a blank or the line end, kOutOfRange
// for one beyond 32 bits (`out` then holds the nearest limit).
ScriptTextError read_keyword_int(const char** cursor, const char* keyword, int32_t* out);
// kTextLeft unless only blanks are left.
ScriptTextError line_end_error(const char** cursor);

void reset_script_text_readers_for_tests();

}  // namespace bw::scriptcore
