// The framework's one streaming XML reader: a file fed to an Expat parser in
// chunks of 1024 bytes, so memory stays one parser buffer whatever the file's
// size, with the caller's element and character handlers. Names and texts
// reach the handlers as UTF-8.
//
// A parser made here decodes the file in the encoding it declares (UTF-8
// when it declares none). Forcing one encoding on every file, as an older
// reader did, double-encoded non-ASCII text that the element tree's writer
// had stored as UTF-8, a little more on every load and save.
//
// Handlers must not throw: Expat's frames are C. A handler that meets an
// error records it in its user data and calls XML_StopParser; the parse then
// returns false and the caller raises or reports it.
#pragma once

#include <expat.h>

#include <map>
#include <string>

namespace Quarn::Brushwerk::Framework {

// Parses the file at `path` with `parser` (left alive for the caller) or, when
// null, with a parser made and freed here. True when the whole file was
// parsed; false for a file that cannot be opened or read, an empty file and
// malformed XML (the handlers have then seen everything before the fault).
bool ParseXmlFileWithExpat(XML_Parser parser, const std::string& path,
                           XML_StartElementHandler start, XML_EndElementHandler end,
                           XML_CharacterDataHandler characters, void* user);

// Copies Expat's null-terminated name/value array into `out` (null only
// counts); a name already in the map keeps its first value. The number of
// pairs.
int ReadExpatAttributes(const XML_Char** attributes, std::map<std::string, std::string>* out);
int ReadExpatAttributesWide(const XML_Char** attributes, std::map<std::wstring, std::wstring>* out);

}  // namespace Quarn::Brushwerk::Framework
