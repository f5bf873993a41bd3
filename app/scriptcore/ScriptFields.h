// A command's line, record and script-editor view derived from its declaration's
// payload fields (ScriptField in app/scriptcore/ScriptCommands.h): the
// script engine runs these for every declaration that has fields and no entries of
// its own, and a family reads and prints its lines with them.
//
// A line is the command's name (or pair name) and one value per field, each
// after its keyword and blanks, then only blanks: a whole number reads as
// the 16-bit or 32-bit form of the script text, a real as the real form, a
// percentage or angle as a 16-bit number and its unit word. A missing
// keyword is kNoKeyword, another word kOtherKeyword, the line's end before a
// value kLineEndedEarly, no number kNotANumber, text after the last value
// kTextLeft. A value beyond its field's range is held to it, or fails the
// line with kOutOfRange when the field refuses it; a number too big for its
// form is held to the form's limits first. The keyword-and-number fields of
// the older lines (kKeyedInt16), an exact line end (kExactEnd) and a date
// and time (kDateTime) read as ScriptFieldType says, and the fields of the
// layer commands' lines as ScriptKeyword::kBlankWords says. A line may write
// its fields in another order than the record stores them
// (ScriptField::line_place). A declaration's check entry then holds or
// refuses the record by a rule across its fields.
//
// The record is the header {type, flags, length} and the fields big-endian;
// a pair's flags are 1 for its name with the variant flag and 0 otherwise.
// A parameter command's record is type 5 (wide) or 6 with its parameter
// index in the flags (a stored record's low byte of them); its line lacking
// any value is kLineEndedEarly, and its value forms read as the parameter
// readers do (ScriptFieldType).
// The line of an item of a packing (kPackedItem) makes no record of its own
// but joins the items held, which its packing stores in records of several
// items; such a record prints as one line per item.
// It prints as "name keyword value ...", without a line end, in the forms
// that read back to the same bytes; a record whose fields continue on
// further lines prints them after line ends ("\n").
//
// Main thread only (describing reports to the script editor's describer,
// FieldDescriptions.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptTextErrors.h"

namespace bw::scriptcore {

// The line (its command name first) to the record, appended to `record`;
// on an error nothing is appended, and `field` (when given) receives the
// keyword of the field that could not be read. kUnknownCommand when the line
// does not start with the declaration's name or pair name.
ScriptTextError parse_script_fields(const ScriptCommandDecl& decl, const std::string& line,
                                    std::vector<uint8_t>* record, std::string* field = nullptr);
// The same, the continuation lines (kContinuation) given by `next_line`
// (the script ends where it answers false).
using ScriptNextLine = std::function<bool(std::string* line)>;
ScriptTextError parse_script_fields(const ScriptCommandDecl& decl, const std::string& line,
                                    const ScriptNextLine& next_line, std::vector<uint8_t>* record,
                                    std::string* field = nullptr);
// The stored record (header and payload) as its line; false for another
// record type, lengths that do not agree with the fields, or a value no line
// can give back (a string holding a quote or a line end).
bool print_script_fields(const ScriptCommandDecl& decl, const uint8_t* bytes, size_t size,
                         std::string* line);
// Describes each field that is shown, at its stream position from
// `base_position` (the record's header); false for a record print refuses.
bool describe_script_fields(const ScriptCommandDecl& decl, const uint8_t* bytes, size_t size,
                            int32_t base_position);

// Forgets the items every packing holds (points read but not yet stored,
// ScriptFieldType::kPackedItem), as a text import begins.
void forget_held_script_items();

// The first declaration of a family's table with that name or pair name; null when
// none.
const ScriptCommandDecl* script_decl_in(std::span<const ScriptCommandDecl> decls,
                                        const std::string& name);
const ScriptCommandDecl* script_decl_of_type_in(std::span<const ScriptCommandDecl> decls,
                                                int16_t type);

}  // namespace bw::scriptcore
