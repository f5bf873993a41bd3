// The script commands of the selection library: "path_library_change"
// (record 238), "place_path" (233) and "path_body" (236), whose data lines
// carry an entry's block so that a script plays where the library lacks it.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/databinding/StringPreferences.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace library_scripts {
namespace {

constexpr uint32_t kHeader = 8;
constexpr size_t kPiece = 32000;
// A path body's fixed part: the header and the length of its two names.
constexpr size_t kBodyFixedBytes = kHeader + 2;
// The missing-item message of the selection library.
constexpr int16_t kMissingItemDialog = 152;

std::vector<uint8_t> padded_pstring(const std::string& s) {
  const size_t n = std::min<size_t>(s.size(), 255);
  // The length byte, the text and a pad byte to an even size.
  std::vector<uint8_t> out((n + 2) & ~size_t(1), 0);
  out[0] = uint8_t(n);
  std::copy_n(s.begin(), n, out.begin() + 1);
  return out;
}

// A padded length-prefixed string at `at`; false past the end.
bool read_pstring(const uint8_t* bytes, size_t size, size_t* at, std::string* out) {
  if (*at >= size) return false;
  const size_t n = bytes[*at];
  const size_t padded = (n + 2) & ~size_t(1);
  if (*at + padded > size) return false;
  out->assign(reinterpret_cast<const char*>(bytes + *at + 1), n);
  *at += padded;
  return true;
}

void put_header(std::vector<uint8_t>* out, int16_t type, size_t length) {
  uint8_t h[kHeader];
  StoreBE16(h, uint16_t(type));
  StoreBE16(h + 2, 0);
  StoreBE32(h + 4, uint32_t(length));
  out->insert(out->end(), h, h + kHeader);
}

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// The quoted string at the cursor.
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

bool read_keyed_real(ScriptLineContext* line, const char* key, double* out) {
  const std::string word = next_line_word(line);
  if (word.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (word != key) return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  const char* c = number.c_str();
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (scan_real(&c, out) != ScanResult::kOk || *c != '\0')
    return fail_script_line(line, ScriptTextError::kNotANumber);
  return true;
}

bool line_done(ScriptLineContext* line) {
  return next_line_word(line).empty() || fail_script_line(line, ScriptTextError::kTextLeft);
}

bool plain_library_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// --- path_library_change

bool parse_library_change(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  std::string name;
  if (!read_quoted(line, &name) || !line_done(line)) return false;
  const std::vector<uint8_t> s = padded_pstring(name);
  put_header(records, kRecordPathLibraryChange, kHeader + s.size());
  records->insert(records->end(), s.begin(), s.end());
  return true;
}

bool print_library_change(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  size_t at = kHeader;
  std::string name;
  if (!read_pstring(bytes, size, &at, &name)) return false;
  lines->push_back("path_library_change " + quoted(name));
  return true;
}

bool play_library_change(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  size_t at = kHeader;
  std::string recorded;
  if (!read_pstring(bytes, size, &at, &recorded)) return false;
  const std::string name = from_portable_library_name(recorded);
  const std::string& current = get_selection_library_path();
  const size_t slash = current.rfind('/');
  const std::string open_name = slash == std::string::npos ? current : current.substr(slash + 1);
  if (!current.empty() && name.size() == open_name.size() &&
      from_portable_library_name(to_portable_library_name(open_name)) == name)
    return true;
  // A recorded name is a file beside the current library, never a path.
  if (!plain_library_name(name)) return false;
  // Without an open library the file is looked for beside the one opened
  // last; with neither there is no folder to look in (never the working
  // directory), and the script plays on.
  std::string base = current;
  if (base.empty()) {
    namespace db = Quarn::Brushwerk::DataBinding;
    if (db::StringPreference* last = db::FindStringPreference("UserLibraries/sel_port_file"))
      base = db::GetStringPreference(*last).UTF8String();
  }
  const size_t base_slash = base.rfind('/');
  if (base_slash == std::string::npos) return true;
  // A library that cannot be opened is reported (unless one is open) and
  // only matters to a later placement, which asks for the missing entry:
  // the playback goes on.
  if (!open_selection_library(base.substr(0, base_slash + 1) + name)) return true;
  record_selection_library_change(name);
  refresh_selection_list();
  return true;
}

// --- place_path

bool parse_place_path(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  std::string name;
  double x = 0, y = 0;
  if (!read_quoted(line, &name) || !read_keyed_real(line, "x", &x) ||
      !read_keyed_real(line, "y", &y) || !line_done(line))
    return false;
  int32_t fx = 0, fy = 0;
  if (!real_to_fixed(x, &fx) || !real_to_fixed(y, &fy))
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  const std::vector<uint8_t> s = padded_pstring(name);
  put_header(records, kRecordPlacePath, kHeader + 8 + s.size());
  uint8_t xy[8];
  StoreBE32(xy, uint32_t(fx));
  StoreBE32(xy + 4, uint32_t(fy));
  records->insert(records->end(), xy, xy + 8);
  records->insert(records->end(), s.begin(), s.end());
  return true;
}

bool print_place_path(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  size_t at = kHeader + 8;
  std::string name;
  if (size < at || !read_pstring(bytes, size, &at, &name)) return false;
  char xy[64];
  std::snprintf(xy, sizeof xy, " x %8.3f y %8.3f", int32_t(LoadBE32(bytes + 8)) / 65536.0,
                int32_t(LoadBE32(bytes + 12)) / 65536.0);
  lines->push_back("place_path " + quoted(name) + xy);
  return true;
}

bool play_place_path(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  size_t at = kHeader + 8;
  std::string name;
  if (size < at || !read_pstring(bytes, size, &at, &name)) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr || view->document == nullptr) return false;
  const LongPoint offset{int32_t(LoadBE32(bytes + 8)), int32_t(LoadBE32(bytes + 12))};
  int16_t id = 0;
  std::string placed = name;
  if (!add_library_entry(true, get_selection_library_path(), name, {}, &placed) ||
      !library_entry_by_name(placed, nullptr, &id)) {
    bw::platform::ModalDialog missing;
    missing.resource_id = kMissingItemDialog;
    missing.items.push_back({2, bw::platform::DialogItemKind::kStaticText, name, false, false});
    if (bw::platform::RunModalDialog(missing) != bw::platform::ModalDialogResult::kConfirmed ||
        chosen_library_entry_id() == 0)
      return false;
    id = chosen_library_entry_id();
    placed = chosen_library_entry_name();
  }
  if (!place_library_selection(view, offset, id)) return false;
  activate_placed_selection(view);
  update_selection_info(false);
  record_place_path(offset, placed);
  return true;
}

// --- path_body

bool parse_path_body(ScriptLineContext* line, int16_t, std::vector<uint8_t>* records) {
  std::string library, entry;
  if (!read_quoted(line, &library) || !read_quoted(line, &entry)) return false;
  const std::string key = next_line_word(line);
  if (key.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (key != "size") return fail_script_line(line, ScriptTextError::kOtherKeyword);
  const std::string number = next_line_word(line);
  const char* c = number.c_str();
  int32_t size = 0;
  if (number.empty()) return fail_script_line(line, ScriptTextError::kLineEndedEarly);
  if (scan_int32(&c, &size) != ScanResult::kOk || *c != '\0')
    return fail_script_line(line, ScriptTextError::kNotANumber);
  const std::vector<uint8_t> a = padded_pstring(library), b = padded_pstring(entry);
  const size_t strings = a.size() + b.size();
  // Up to what a record can hold, so that any recorded body reads back.
  if (size < 0 || size_t(size) > size_t(kScriptRecordMaxLength) - 1 - kBodyFixedBytes - strings)
    return fail_script_line(line, ScriptTextError::kOutOfRange);
  if (!line_done(line)) return false;
  std::vector<uint8_t> data;
  try {
    data.reserve(size_t(size));
  } catch (const std::bad_alloc&) {
    return fail_script_line(line, ScriptTextError::kNoMemory);
  }
  if (!read_hex_data_lines(line, size_t(size), &data)) return false;
  put_header(records, kRecordPathBody, kBodyFixedBytes + strings + data.size());
  uint8_t l[2];
  StoreBE16(l, uint16_t(strings));
  records->insert(records->end(), l, l + 2);
  records->insert(records->end(), a.begin(), a.end());
  records->insert(records->end(), b.begin(), b.end());
  records->insert(records->end(), data.begin(), data.end());
  return true;
}

struct PathBody {
  std::string library, entry;
  std::vector<uint8_t> data;
};

bool read_path_body(const uint8_t* bytes, size_t size, PathBody* out) {
  if (size < 10) return false;
  const size_t strings = LoadBE16(bytes + 8);
  size_t at = 10;
  if (10 + strings > size || !read_pstring(bytes, size, &at, &out->library) ||
      !read_pstring(bytes, size, &at, &out->entry) || at != 10 + strings)
    return false;
  out->data.assign(bytes + at, bytes + size);
  return true;
}

bool print_path_body(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  PathBody body;
  if (!read_path_body(bytes, size, &body)) return false;
  lines->push_back("path_body " + quoted(body.library) + " " + quoted(body.entry) + " size " +
                   std::to_string(body.data.size()));
  write_hex_data_lines(body.data.data(), body.data.size(), lines);
  return true;
}

bool play_path_body(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  PathBody body;
  if (!read_path_body(bytes, size, &body)) return false;
  const std::string& current = get_selection_library_path();
  if (current.empty()) return false;
  const size_t slash = current.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
  // A recorded name is a file beside the current library, never a path.
  if (!plain_library_name(body.library)) return false;
  return add_library_entry(false, folder + body.library, body.entry, body.data);
}

void describe(int16_t kind, int16_t label, int32_t position, int32_t size) {
  {
    const auto d = &describe_document_field;
    ScriptFieldDescription f;
    f.kind = kind;
    f.label = label;
    f.position = position;
    f.size = size;
    d(f);
  }
}

// Describes the padded string at `at` with the label; false past the end.
bool describe_pstring(const uint8_t* bytes, size_t size, size_t* at, int16_t label,
                      int32_t base_position) {
  const size_t from = *at;
  std::string s;
  if (!read_pstring(bytes, size, at, &s)) return false;
  describe(kFieldString, label, base_position + int32_t(from), int32_t(*at - from));
  return true;
}

bool describe_library_change(const uint8_t* bytes, size_t size, int32_t base) {
  size_t at = kHeader;
  return describe_pstring(bytes, size, &at, 233, base);
}

bool describe_place_path(const uint8_t*, size_t size, int32_t base) {
  if (size < kHeader + 8) return false;
  describe(kFieldFixed, 234, base + 8, 4);
  describe(kFieldFixed, 235, base + 12, 4);
  return true;
}

bool describe_path_body(const uint8_t* bytes, size_t size, int32_t base) {
  size_t at = 10;
  return size >= 10 && describe_pstring(bytes, size, &at, 225, base) &&
         describe_pstring(bytes, size, &at, 375, base);
}

void write_pstring(decltype(DocumentScriptServices::write_script_field) write,
                   const std::string& s) {
  const std::vector<uint8_t> p = padded_pstring(s);
  write(p.data(), int32_t(p.size()), kSwapRaw);
}

std::string library_file_name() {
  const std::string& path = get_selection_library_path();
  const size_t slash = path.rfind('/');
  return to_portable_library_name(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace
}  // namespace library_scripts

using namespace library_scripts;

void record_selection_library_change(const std::string& file_name) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  const std::string portable = to_portable_library_name(file_name);
  write_script_record_header(kRecordPathLibraryChange, 0,
                             int32_t(kHeader + padded_pstring(portable).size()));
  write_pstring(write, portable);
}

std::vector<uint8_t> open_library_change_record() {
  if (get_selection_library_path().empty()) return {};
  const std::vector<uint8_t> name = padded_pstring(library_file_name());
  std::vector<uint8_t> out(kHeader, 0);
  StoreBE16(out.data(), uint16_t(kRecordPathLibraryChange));
  StoreBE32(out.data() + 4, uint32_t(kHeader + name.size()));
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

bool record_path_body(const std::string& entry_name) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return true;
  std::vector<uint8_t> data;
  if (!library_entry_by_name(entry_name, &data, nullptr)) {
    report_failure(Status::alert(kAlertLibraryNoMemory));
    return false;
  }
  const std::string library = library_file_name();
  const int16_t strings =
      int16_t(padded_pstring(library).size() + padded_pstring(entry_name).size());
  write_script_record_header(kRecordPathBody, 0, int32_t(10 + strings + data.size()));
  write(&strings, 2, kSwapInt16);
  write_pstring(write, library);
  write_pstring(write, entry_name);
  for (size_t at = 0; at < data.size(); at += kPiece)
    write(data.data() + at, int32_t(std::min(kPiece, data.size() - at)), kSwapRaw);
  return true;
}

void record_place_path(LongPoint offset, const std::string& entry_name) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordPlacePath, 0,
                             int32_t(kHeader + 8 + padded_pstring(entry_name).size()));
  const int32_t xy[2] = {offset.x, offset.y};
  write(xy, 8, kSwapInt32);
  write_pstring(write, entry_name);
}

void register_selection_library_commands() {
  ScriptCommandDecl change = script_command(kRecordPathLibraryChange);
  change.entries = {.parse = &parse_library_change,
                    .print = &print_library_change,
                    .describe = &describe_library_change,
                    .play = &play_library_change};
  register_script_command_decl(change);
  ScriptCommandDecl place = script_command(kRecordPlacePath);
  place.entries = {.parse = &parse_place_path,
                   .print = &print_place_path,
                   .describe = &describe_place_path,
                   .play = &play_place_path};
  register_script_command_decl(place);
  ScriptCommandDecl body = script_command(kRecordPathBody);
  body.entries = {.parse = &parse_path_body,
                  .print = &print_path_body,
                  .describe = &describe_path_body,
                  .play = &play_path_body};
  register_script_command_decl(body);
}
