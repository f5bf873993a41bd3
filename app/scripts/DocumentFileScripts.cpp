#include "app/scripts/DocumentFileScripts.h"

#include <filesystem>
#include <system_error>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxPathBytes = 255;

struct DocumentFileScriptState {
  int16_t paths_answer = 0;
  std::vector<std::string> folders;
};

DocumentFileScriptState& file_state() {
  static DocumentFileScriptState s;
  return s;
}

const DocumentFileScriptServices& file_services() {
  return bw::seams::current<DocumentFileScriptServices>();
}
const DocumentWindowScriptServices& window_services() {
  return bw::seams::current<DocumentWindowScriptServices>();
}

std::string swap_separators(std::string path, char from, char to) {
  for (char& c : path)
    if (c == from) c = to;
  return path;
}

// The padded length-prefixed string.
void append_pstring(const std::string& text, std::vector<uint8_t>* out) {
  out->push_back(static_cast<uint8_t>(text.size()));
  out->insert(out->end(), text.begin(), text.end());
  if ((1 + text.size()) % 2 != 0) out->push_back(0);
}

size_t padded_pstring_size(size_t length) {
  return (1 + length + 1) & ~size_t{1};
}

void put_header(std::vector<uint8_t>* out, int16_t type, uint16_t flags) {
  out->assign(kScriptRecordHeaderBytes, 0);
  StoreBE16(out->data(), static_cast<uint16_t>(type));
  StoreBE16(out->data() + 2, flags);
}

void finish_length(std::vector<uint8_t>* out) {
  StoreBE32(out->data() + 4, static_cast<uint32_t>(out->size()));
}

// A stored record taken apart.
struct FileRecord {
  int16_t type = 0;
  uint16_t flags = 0;
  int16_t answer = 0;
  std::string path;  // as stored
  int16_t format = 0;
  int16_t save_flags = 0;
  int32_t answer_at = -1, path_at = -1, path_size = 0, format_at = -1, flags_at = -1;
};

// Reads the string that fills exactly `size` bytes at `at`.
bool read_pstring(const uint8_t* bytes, size_t at, size_t size, std::string* out) {
  if (size < 2 || size % 2 != 0) return false;
  const size_t length = bytes[at];
  if (padded_pstring_size(length) != size) return false;
  out->assign(reinterpret_cast<const char*>(bytes + at + 1), length);
  return true;
}

bool decode(const uint8_t* bytes, size_t size, FileRecord* r) {
  if (bytes == nullptr || size < kScriptRecordHeaderBytes) return false;
  r->type = static_cast<int16_t>(LoadBE16(bytes));
  r->flags = LoadBE16(bytes + 2);
  if (LoadBE32(bytes + 4) != size) return false;
  switch (r->type) {
    case kRecordRevertDocument:
    case kRecordCloseDocument:
    case kRecordSaveDocument:
      return size == kScriptRecordHeaderBytes;
    case kRecordOpenDocument: {
      size_t at = kScriptRecordHeaderBytes;
      if ((r->flags & 1) != 0) {
        if (size < at + 2) return false;
        r->answer = static_cast<int16_t>(LoadBE16(bytes + at));
        r->answer_at = static_cast<int32_t>(at);
        at += 2;
      }
      r->path_at = static_cast<int32_t>(at);
      r->path_size = static_cast<int32_t>(size - at);
      return read_pstring(bytes, at, size - at, &r->path);
    }
    case kRecordChangeFile:
      r->path_at = static_cast<int32_t>(kScriptRecordHeaderBytes);
      r->path_size = static_cast<int32_t>(size - kScriptRecordHeaderBytes);
      return read_pstring(bytes, kScriptRecordHeaderBytes, size - kScriptRecordHeaderBytes,
                          &r->path);
    case kRecordSaveDocumentAs: {
      if (size < kScriptRecordHeaderBytes + 4 + 2) return false;
      const size_t string_size = size - kScriptRecordHeaderBytes - 4;
      r->path_at = static_cast<int32_t>(kScriptRecordHeaderBytes);
      r->path_size = static_cast<int32_t>(string_size);
      if (!read_pstring(bytes, kScriptRecordHeaderBytes, string_size, &r->path)) return false;
      const size_t at = kScriptRecordHeaderBytes + string_size;
      r->format = static_cast<int16_t>(LoadBE16(bytes + at));
      r->save_flags = static_cast<int16_t>(LoadBE16(bytes + at + 2));
      r->format_at = static_cast<int32_t>(at);
      r->flags_at = static_cast<int32_t>(at + 2);
      return true;
    }
    default:
      return false;
  }
}

void write_to_recordings(const std::vector<uint8_t>& record) {
  WriteScriptField(record.data(), static_cast<int32_t>(record.size()), kSwapRaw);
}

bool below(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

}  // namespace

bool encode_open_record(const std::string& path, int16_t answer, std::vector<uint8_t>* out) {
  if (path.size() > kMaxPathBytes) return false;
  put_header(out, kRecordOpenDocument, 1);
  out->resize(out->size() + 2);
  StoreBE16(out->data() + kScriptRecordHeaderBytes, static_cast<uint16_t>(answer));
  append_pstring(swap_separators(path, '/', ':'), out);
  finish_length(out);
  return true;
}

bool encode_save_as_record(const std::string& path, int16_t format, int16_t flags,
                           std::vector<uint8_t>* out) {
  if (path.size() > kMaxPathBytes) return false;
  put_header(out, kRecordSaveDocumentAs, 0);
  append_pstring(swap_separators(path, '/', ':'), out);
  const size_t at = out->size();
  out->resize(at + 4);
  StoreBE16(out->data() + at, static_cast<uint16_t>(format));
  StoreBE16(out->data() + at + 2, static_cast<uint16_t>(flags));
  finish_length(out);
  return true;
}

bool play_document_file_record(const uint8_t* bytes, size_t size) {
  FileRecord r;
  if (!decode(bytes, size, &r)) return false;
  const DocumentFileScriptServices& files = file_services();
  const DocumentWindowScriptServices& windows = window_services();
  switch (r.type) {
    case kRecordOpenDocument: {
      file_state().paths_answer = (r.flags & 1) != 0 ? r.answer : 0;
      std::string path;
      if (!resolve_script_file_path(r.path, &path)) return false;
      if (windows.play_open == nullptr || !windows.play_open(path, file_state().paths_answer))
        return false;
      // Recorded again, for a script played while recording.
      record_open(path);
      return true;
    }
    case kRecordChangeFile:
      // A name no open document has changes nothing and the script goes on,
      // but it is logged: the steps after it would otherwise paint into
      // whichever document was current without a word. The step is recorded
      // again either way.
      if (files.make_document_current == nullptr) return false;
      if (!files.make_document_current(r.path))
        log_alert_text(
            ("change_file: no open document is named " + quote_script_string(r.path)).c_str());
      record_change_file(r.path);
      return true;
    case kRecordRevertDocument:
      // Recorded again, as the revert operation records itself.
      if (windows.revert_current_document == nullptr || !windows.revert_current_document())
        return false;
      record_revert();
      return true;
    case kRecordCloseDocument:
      return windows.close_current_document != nullptr && windows.close_current_document();
    case kRecordSaveDocument:
      return files.save_current_document != nullptr && files.save_current_document();
    case kRecordSaveDocumentAs: {
      std::string path;
      if (!resolve_script_file_path(r.path, &path)) return false;
      return files.save_current_document_as != nullptr &&
             files.save_current_document_as(path, r.format, r.save_flags);
    }
    default:
      return false;
  }
}

void record_open(const std::string& path) {
  std::vector<uint8_t> record;
  if (encode_open_record(path, file_state().paths_answer, &record)) write_to_recordings(record);
}

void record_revert() {
  record_simple_command(kRecordRevertDocument);
}

void record_close(bool not_current, const std::string& name) {
  if (not_current) record_change_file(name);
  record_simple_command(kRecordCloseDocument);
}

void record_change_file(const std::string& name) {
  // A length-prefixed name (at most 255 bytes), padded to even size.
  std::vector<uint8_t> record;
  put_header(&record, kRecordChangeFile, 0);
  append_pstring(name.substr(0, kMaxPathBytes), &record);
  finish_length(&record);
  write_to_recordings(record);
}

void record_save() {
  record_simple_command(kRecordSaveDocument);
}

void record_save_as(const std::string& path, int16_t format, int16_t flags) {
  std::vector<uint8_t> record;
  if (encode_save_as_record(path, format, flags, &record)) write_to_recordings(record);
}

void set_paths_answer(int16_t answer) {
  file_state().paths_answer = answer;
}

int16_t paths_answer() {
  return file_state().paths_answer;
}

void set_script_file_folders(const std::vector<std::string>& folders) {
  file_state().folders = folders;
}

bool resolve_script_file_path(const std::string& stored, std::string* out) {
  if (stored.empty()) return false;
  std::error_code ec;
  std::string path = swap_separators(stored, ':', '/');
  // ':' is a legal file-name character here: a stored path that names an
  // existing file only as stored is taken as stored.
  if (path != stored && !fs::exists(path, ec) && fs::exists(stored, ec)) path = stored;
  fs::path p(path);
  if (p.is_relative()) p = fs::current_path(ec) / p;
  if (ec) return false;
  p = fs::weakly_canonical(p, ec);
  if (ec) return false;
  const std::vector<std::string>& folders = file_state().folders;
  if (!folders.empty()) {
    bool allowed = false;
    for (const std::string& folder : folders) {
      std::error_code fe;
      const fs::path f = fs::weakly_canonical(fs::path(folder), fe);
      if (!fe && below(p, f)) allowed = true;
    }
    if (!allowed) {
      // Only a run without a user limits the folders: it says why.
      report_failure(Status::from_code(
          kVXErrPermission, p.string() + " is outside the working folder and the home folder"));
      return false;
    }
  }
  *out = p.string();
  return true;
}

void reset_document_file_scripts_for_tests() {
  file_state() = DocumentFileScriptState{};
}
