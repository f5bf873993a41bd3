// The parse error codes of the script text form: one code per way a script
// line can fail, shared by the script engine's readers and by every command
// family that reads its own lines. The code is what the import reports with
// the line number (its message is the entry of that number in string table
// 10). Some codes carry more than one name: each family names the case it
// meets.
#pragma once

#include <cstdint>

namespace bw::scriptcore {

enum class ScriptTextError : int16_t {
  kNone = 0,
  kNoWord = 1,          // a line or continuation line does not begin with a word
  kUnknownCommand = 2,  // the first word is not a registered command
  kLineEndedEarly = 6,  // the line ends where a value is expected
  kNotANumber = 7,      // a number is expected
  kNoString = 8,        // the line ends where a string is expected
  kBadString = 9,       // the string is not enclosed in double quotes on the line
  kTextLeft = 12,       // text follows the last argument
  kOutOfRange = 13,     // a value outside what the record can hold
  kNegative = 13,       // a percentage is negative
  kBadRecord = 13,      // a stored record whose lengths do not agree
  kNotAChoice = 14,     // neither "checked" nor "unchecked"
  kNoKeyword = 17,      // a keyword is expected
  kOtherKeyword = 18,   // another keyword is expected
  kScriptEnded = 19,    // a continuation line cannot be read
  kWrongKeyword = 20,   // a continuation line begins with another keyword
  kNoFrisketMemory = 21,
  kBadHexDigit = 22,       // a pair of hexadecimal digits is malformed
  kControlCharacter = 22,  // a data line holds a byte no text can carry
  kNotImporting = 23,      // a continuation line asked for outside an import
  kLineTooLong = 24,       // a line longer than a script line can be
  kNoMemory = 25,          // memory for the record a line makes cannot be had
};

inline constexpr int16_t script_text_error_code(ScriptTextError e) {
  return static_cast<int16_t>(e);
}

}  // namespace bw::scriptcore
