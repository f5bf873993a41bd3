#include "app/scripts/SessionMover.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "app/scriptcore/SessionDataFile.h"

namespace {

constexpr int32_t kSessionMoverChunk = 256;

// The length-prefixed name of an entry (at most 31 bytes); false for a name
// no entry can have.
bool SessionMoverName(const std::string& name, uint8_t out[32]) {
  if (name.empty() || name.size() > 31) return false;
  out[0] = uint8_t(name.size());
  std::memcpy(out + 1, name.data(), name.size());
  return true;
}

int16_t SessionMoverFind(const SessionDataFile* file, const std::string& name) {
  uint8_t text[32];
  if (file == nullptr || !SessionMoverName(name, text)) return -1;
  return find_session_entry(file, text);
}

}  // namespace

std::vector<std::string> session_item_names(const SessionDataFile* file) {
  std::vector<std::string> names;
  if (file == nullptr) return names;
  const int16_t n = session_entry_count(file);
  for (int16_t k = 0; k < n; ++k) {
    const int16_t index = session_entry_by_number(file, k);
    uint8_t name[32] = {};
    if (index < 0 || !get_session_entry_name(file, index, name)) continue;
    names.emplace_back(reinterpret_cast<const char*>(name + 1), std::min<size_t>(name[0], 31));
  }
  return names;
}

bool copy_session_item(SessionDataFile* from, SessionDataFile* to, const std::string& name) {
  uint8_t text[32];
  if (from == nullptr || to == nullptr || from == to || !SessionMoverName(name, text)) return false;
  const int16_t source = find_session_entry(from, text);
  if (source < 0) return false;
  SessionEntryStream in;
  if (!open_session_entry_stream(from, &in, source)) return false;
  SessionEntryStream out;
  if (!create_session_entry_stream(to, &out)) {
    close_session_entry_stream(&in);
    return false;
  }
  const int16_t made = out.entry;
  uint8_t chunk[kSessionMoverChunk];
  bool whole = true;
  for (int32_t left = get_session_entry_length(from, source); whole && left > 0;) {
    const int32_t n = std::min(left, kSessionMoverChunk);
    whole = session_read_bytes(&in, chunk, n) && session_write(&out, chunk, n);
    left -= n;
  }
  whole = whole && flush_session_stream(&out);
  close_session_entry_stream(&in);
  close_session_entry_stream(&out);
  if (!whole) {
    delete_session_entry(to, made);
    flush_session_head(to);
    return false;
  }
  clear_session_entry_flags(to, made, kSessionEntryRecording);
  // The copy is whole: now an entry of that name may go.
  const int16_t old = find_session_entry(to, text);
  if (old >= 0 && old != made) delete_session_entry(to, old);
  rename_session_entry(to, made, text);
  SessionPreview preview;
  if (session_entry_has_preview(from, source) && read_session_preview(from, source, &preview))
    write_session_preview(to, made, preview);
  return flush_session_head(to);
}

bool rename_session_item(SessionDataFile* file, const std::string& old_name,
                         const std::string& new_name) {
  const int16_t index = SessionMoverFind(file, old_name);
  uint8_t text[32];
  if (index < 0 || !SessionMoverName(new_name.substr(0, 31), text)) return false;
  return rename_session_entry(file, index, text) && flush_session_head(file);
}

bool remove_session_item(SessionDataFile* file, const std::string& name) {
  const int16_t index = SessionMoverFind(file, name);
  if (index < 0) return false;
  return delete_session_entry(file, index) && flush_session_head(file);
}
