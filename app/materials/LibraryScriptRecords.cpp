#include "app/materials/LibraryScriptRecords.h"

#include <algorithm>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"

using namespace bw::scriptcore;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace material_scripts {

namespace {

constexpr int16_t kLibraryNamesTable = 3;

void put_header(std::vector<uint8_t>* out, int16_t type, size_t length) {
  uint8_t h[kScriptRecordHeaderBytes];
  StoreBE16(h, uint16_t(type));
  StoreBE16(h + 2, 0);
  StoreBE32(h + 4, uint32_t(length));
  out->insert(out->end(), h, h + kScriptRecordHeaderBytes);
}

bool header_agrees(const uint8_t* bytes, size_t size) {
  return bytes != nullptr && size >= kScriptRecordHeaderBytes && LoadBE32(bytes + 4) == size;
}

bool read_quoted(ScriptLineContext* line, std::string* out) {
  const char* start = line->line.c_str();
  const char* c = start + line->cursor;
  skip_blanks(&c);
  if (*c == '\0' || *c == '\r' || *c == '\n')
    return fail_script_line(line, ScriptTextError::kNoString);
  if (!scan_quoted_string(&c, out)) return fail_script_line(line, ScriptTextError::kBadString);
  line->cursor = size_t(c - start);
  return true;
}

bool line_done(ScriptLineContext* line) {
  return next_line_word(line).empty() || fail_script_line(line, ScriptTextError::kTextLeft);
}

// A name no text line can carry back (a quote or a line end in it).
bool printable(const std::string& s) {
  return s.find_first_of("\"\r\n") == std::string::npos;
}

std::string table_string(int16_t index) {
  TVXStringUTF8 text;
  if (!localized_string(kLibraryNamesTable, index, &text)) return {};
  return text.UTF8CString();
}

bool to_unicode(const std::string& s, bw::platform::PlatformString* out) {
  return bw::platform::UTF8ToUnicode(s.data(), s.size(), *out) ||
         bw::platform::SystemToUnicode(s.data(), s.size(), *out);
}

// The largest body a record of these two names can carry.
size_t largest_body(size_t strings) {
  const size_t fixed = kBodyRecordFixedBytes + strings;
  return size_t(kScriptRecordMaxLength) - 1 - fixed;
}

}  // namespace

std::vector<uint8_t> string_field(const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  std::vector<uint8_t> out((n + 2) & ~size_t(1), 0);
  out[0] = uint8_t(n);
  std::copy_n(text.begin(), n, out.begin() + 1);
  return out;
}

bool read_string_field(const uint8_t* bytes, size_t size, size_t* at, std::string* out) {
  if (*at >= size) return false;
  const size_t n = bytes[*at];
  const size_t padded = (n + 2) & ~size_t(1);
  if (padded > size - *at) return false;
  out->assign(reinterpret_cast<const char*>(bytes + *at + 1), n);
  *at += padded;
  return true;
}

bool is_plain_file_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::vector<size_t> body_pieces(size_t size) {
  std::vector<size_t> pieces(size / kBodyPieceBytes, kBodyPieceBytes);
  if (size % kBodyPieceBytes != 0) pieces.push_back(size % kBodyPieceBytes);
  return pieces;
}

std::vector<uint8_t> choice_record(int16_t type, const std::string& library,
                                   const std::string& item) {
  const std::vector<uint8_t> a = string_field(library), b = string_field(item);
  std::vector<uint8_t> out;
  put_header(&out, type, kScriptRecordHeaderBytes + a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

bool read_choice_record(const uint8_t* bytes, size_t size, LibraryChoice* out) {
  if (!header_agrees(bytes, size)) return false;
  size_t at = kScriptRecordHeaderBytes;
  return read_string_field(bytes, size, &at, &out->library) &&
         read_string_field(bytes, size, &at, &out->item) && at == size;
}

std::vector<uint8_t> body_record(int16_t type, const std::string& library, const std::string& item,
                                 const std::vector<uint8_t>& body) {
  const std::vector<uint8_t> a = string_field(library), b = string_field(item);
  const size_t strings = a.size() + b.size();
  if (body.size() > largest_body(strings)) return {};
  std::vector<uint8_t> out;
  out.reserve(kBodyRecordFixedBytes + strings + body.size());
  put_header(&out, type, kBodyRecordFixedBytes + strings + body.size());
  out.push_back(uint8_t(strings >> 8));
  out.push_back(uint8_t(strings));
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool read_body_record(const uint8_t* bytes, size_t size, LibraryBody* out) {
  if (!header_agrees(bytes, size) || size < kBodyRecordFixedBytes) return false;
  const size_t strings = LoadBE16(bytes + kScriptRecordHeaderBytes);
  if (strings > size - kBodyRecordFixedBytes) return false;
  size_t at = kBodyRecordFixedBytes;
  if (!read_string_field(bytes, size, &at, &out->library) ||
      !read_string_field(bytes, size, &at, &out->item) || at != kBodyRecordFixedBytes + strings)
    return false;
  out->body.assign(bytes + at, bytes + size);
  return true;
}

void write_choice_record(record_stream* stream, int16_t type, const std::string& library,
                         const std::string& item) {
  const std::vector<uint8_t> record = choice_record(type, library, item);
  if (stream != nullptr)
    write_session_record(stream, record.data(), int32_t(record.size()), kSwapRaw);
  else
    WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

bool write_body_record(int16_t type, const std::string& library, const std::string& item,
                       const std::vector<uint8_t>& body) {
  const std::vector<uint8_t> a = string_field(library), b = string_field(item);
  const size_t strings = a.size() + b.size();
  if (body.size() > largest_body(strings)) return false;
  const ScriptRecordHeader h{type, 0, int32_t(kBodyRecordFixedBytes + strings + body.size())};
  const auto n = int16_t(strings);
  WriteScriptField(&h, sizeof h, kSwapHeader);
  WriteScriptField(&n, 2, kSwapInt16);
  WriteScriptField(a.data(), int32_t(a.size()), kSwapRaw);
  WriteScriptField(b.data(), int32_t(b.size()), kSwapRaw);
  size_t at = 0;
  for (size_t piece : body_pieces(body.size())) {
    WriteScriptField(body.data() + at, int32_t(piece), kSwapRaw);
    at += piece;
  }
  return true;
}

bool parse_choice_line(ScriptLineContext* line, int16_t type, NameMap canonical,
                       std::vector<uint8_t>* records) {
  std::string library, item;
  if (!read_quoted(line, &library) || !read_quoted(line, &item) || !line_done(line)) return false;
  if (canonical != nullptr) library = canonical(library);
  const std::vector<uint8_t> record = choice_record(type, library, item);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool print_choice_line(const char* command, const uint8_t* bytes, size_t size,
                       std::vector<std::string>* lines) {
  LibraryChoice choice;
  if (!read_choice_record(bytes, size, &choice) || !printable(choice.library) ||
      !printable(choice.item))
    return false;
  lines->push_back(std::string(command) + " \"" + choice.library + "\" \"" + choice.item + "\"");
  return true;
}

bool parse_body_line(ScriptLineContext* line, int16_t type, NameMap canonical,
                     std::vector<uint8_t>* records) {
  std::string library, item;
  if (!read_quoted(line, &library) || !read_quoted(line, &item)) return false;
  const std::string key = next_line_word(line);
  if (key.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (key != "size") return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  const char* c = number.c_str();
  int32_t size = 0;
  if (scan_int32(&c, &size) != ScanResult::kOk || *c != '\0')
    return fail_script_line(line, ScriptTextError::kNotANumber);
  if (canonical != nullptr) library = canonical(library);
  const size_t strings = string_field(library).size() + string_field(item).size();
  // Up to what a record can hold, so that any recorded body reads back.
  // The names take an even number of bytes, so an odd body would make a
  // record of odd length, which a stored script refuses as damaged and stops
  // at; no library item's body is odd.
  if (size < 0 || size_t(size) > largest_body(strings) || size % 2 != 0)
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  if (!line_done(line)) return false;
  std::vector<uint8_t> body;
  try {
    body.reserve(size_t(size));
  } catch (const std::bad_alloc&) {
    return fail_script_line(line, ScriptTextError::kNoMemory);
  }
  if (!read_hex_data_lines(line, size_t(size), &body)) return false;
  const std::vector<uint8_t> record = body_record(type, library, item, body);
  records->insert(records->end(), record.begin(), record.end());
  return true;
}

bool print_body_lines(const char* command, const uint8_t* bytes, size_t size,
                      std::vector<std::string>* lines) {
  LibraryBody body;
  if (!read_body_record(bytes, size, &body) || !printable(body.library) || !printable(body.item))
    return false;
  lines->push_back(std::string(command) + " \"" + body.library + "\" \"" + body.item + "\" size " +
                   std::to_string(body.body.size()));
  write_hex_data_lines(body.body.data(), body.body.size(), lines);
  return true;
}

bool names_equal(const std::string& a, const std::string& b, bool ignore_case) {
  bw::platform::PlatformString ua, ub;
  if (!to_unicode(a, &ua) || !to_unicode(b, &ub)) return a == b;
  return ignore_case ? bw::platform::CanonicallyEqualIgnoringCase(ua, ub)
                     : bw::platform::CanonicallyEqual(ua, ub);
}

std::string canonical_name(const LibraryNamePair& pair, const std::string& name) {
  const std::string local = table_string(pair.local);
  if (!local.empty() && names_equal(name, local, pair.ignore_case)) {
    std::string canonical = table_string(pair.canonical);
    if (!canonical.empty()) return canonical;
  }
  return name;
}

std::string local_name(const LibraryNamePair& pair, const std::string& name) {
  const std::string canonical = table_string(pair.canonical);
  if (!canonical.empty() && names_equal(name, canonical, pair.ignore_case)) {
    std::string local = table_string(pair.local);
    if (!local.empty()) return local;
  }
  return name;
}

}  // namespace material_scripts
