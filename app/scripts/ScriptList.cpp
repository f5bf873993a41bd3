#include "app/scripts/ScriptList.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandTable.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "platform/os/endian.h"
#include "platform/toolbox/menus.h"

using namespace bw::scriptcore;

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;

// A parameter record of a 32-bit value; kRecordParameter carries a 16-bit one.
using bw::scriptcore::kRecordParameter32;

void list_message(int16_t message) {
  show_script_message(message);
}

// The palette's list redraws on its source ("Script List") whenever the
// script shown, its rows or its marks change.
constexpr int16_t kScriptListSource = 286;
void list_changed() {
  notify_data_source_flag(kScriptListSource, true);
}

ScriptRecordHeader header_at(const std::vector<uint8_t>& bytes, size_t at) {
  ScriptRecordHeader h;
  h.type = int16_t(LoadBE16(&bytes[at]));
  h.flags = LoadBE16(&bytes[at + 2]);
  h.length = int32_t(LoadBE32(&bytes[at + 4]));
  return h;
}

// `whole`: past the row limit too, for an edit that rewrites the entry.
bool read_shown_script(std::vector<uint8_t>* bytes, bool whole = false) {
  ScriptListState& s = script_list_state();
  if (s.file == nullptr || s.list_script < 0) return false;
  int32_t length = get_session_entry_length(s.file, s.list_script);
  if (length < 0) return false;
  if (s.row_limit > 0 && !whole) length = std::min(length, s.row_limit);
  SessionEntryStream stream;
  if (!open_session_entry_stream(s.file, &stream, s.list_script)) return false;
  bytes->assign(size_t(length), 0);
  const bool ok = length == 0 || session_read_bytes(&stream, bytes->data(), length);
  close_session_entry_stream(&stream);
  return ok;
}

// The records of a script are one flat sequence: each header is followed
// by the next. `visit` gets each header's position; the walk stops at a
// header that cannot be a record or runs past the end.
template <class Visit>
void for_each_record(const std::vector<uint8_t>& bytes, Visit visit) {
  size_t at = 0;
  while (at + kScriptRecordHeaderBytes <= bytes.size()) {
    const ScriptRecordHeader h = header_at(bytes, at);
    if (!script_header_valid(h) || size_t(h.length) > bytes.size() - at) return;
    visit(at, h);
    at += size_t(h.length);
  }
}

void clear_marks(std::vector<uint8_t>* bytes) {
  for_each_record(*bytes, [bytes](size_t at, const ScriptRecordHeader& h) {
    StoreBE16(&(*bytes)[at + 2], uint16_t(h.flags & ~kRecordSelected));
  });
}

// Describes the expanded record at `at` through its handler into rows at
// `depth`; false (after the message) when there is no handler or it fails.
bool describe_into(const std::vector<uint8_t>& bytes, size_t at, const ScriptRecordHeader& h,
                   int16_t depth, std::vector<ScriptListRow>* rows) {
  ScriptHandler handler = handler_for_record(h);
  if (handler == nullptr) {
    int16_t message = kScriptListMessageNoHandler;
    if (h.type == kRecordParameter) message = kScriptListMessageNoParameter16;
    if (h.type == kRecordParameter32) message = kScriptListMessageNoParameter32;
    list_message(message);
    return false;
  }
  record_stream* stream = open_memory_record_stream(bytes);
  ScriptRecordHeader read{};
  bool ok = stream != nullptr && seek_record_stream(stream, int32_t(at)) &&
            session_get_bytes(stream, &read, sizeof read, kSwapHeader) == 0;
  if (ok) {
    set_field_describer([rows, depth](const FieldDescriptionItem& item, int16_t) {
      ScriptListRow row;
      row.item = item;
      row.item.depth = depth;
      rows->push_back(row);
    });
    set_describe_depth(depth);
    set_describe_depth_wanted(depth, true);
    ok = handler(kScriptDescribe, stream, &read, nullptr, 0);
    set_describe_depth_wanted(depth, false);
    set_field_describer(nullptr);
    if (!ok) list_message(kScriptListMessageDescribeFailed);
  }
  if (stream != nullptr) {
    close_record_stream(stream);
    delete stream;
  }
  return ok;
}

// The walk proper over the bytes already read.
bool walk_rows(const std::vector<uint8_t>& bytes, std::vector<ScriptListRow>* rows) {
  rows->clear();
  int16_t depth = 0;
  enum class Stroke { kNone, kCollapsed, kExpanded } stroke = Stroke::kNone;
  size_t at = 0;
  while (at + kScriptRecordHeaderBytes <= bytes.size()) {
    const ScriptRecordHeader h = header_at(bytes, at);
    if (!script_header_valid(h) || size_t(h.length) > bytes.size() - at) break;
    if (h.type == kRecordParameter32 || h.type == kRecordParameter) {
      // A parameter record of the wrong width ends the script.
      const ParameterEntry* p = parameter_entry(int16_t(h.flags & 0xFF));
      const bool wide = p != nullptr && (p->word & kParameter32) != 0;
      if (p != nullptr && p->handler != nullptr && wide != (h.type == kRecordParameter32)) break;
    }
    if (stroke == Stroke::kCollapsed) {
      rows->back().item.size += h.length;
      if (h.type == kRecordStrokeEnd) stroke = Stroke::kNone;
      at += size_t(h.length);
      continue;
    }
    ScriptListRow row;
    row.type = h.type;
    row.item.kind = (h.type == kRecordParameter32 || h.type == kRecordParameter)
                        ? kFieldKindParameterRecord
                        : kFieldKindRecord;
    row.item.position = int32_t(at);
    row.item.size = h.length;
    row.item.depth = depth;
    const bool expanded = (h.flags & kRecordExpanded) != 0;
    row.item.options = int16_t((expanded ? 1 : 0) | ((h.flags & kRecordSelected) != 0 ? 2 : 0));
    rows->push_back(row);
    if (h.type == kRecordStrokeStart && stroke == Stroke::kNone) {
      stroke = expanded ? Stroke::kExpanded : Stroke::kCollapsed;
      if (expanded) ++depth;
    } else if (h.type == kRecordStrokeEnd && stroke == Stroke::kExpanded) {
      stroke = Stroke::kNone;
      --depth;
    } else if (expanded && !describe_into(bytes, at, h, int16_t(depth + 1), rows)) {
      return false;
    }
    at += size_t(h.length);
  }
  return true;
}

bool rewrite_shown_script(const std::vector<uint8_t>& bytes) {
  ScriptListState& s = script_list_state();
  if (!replace_session_entry_data(s.file, s.list_script, bytes.data(), int32_t(bytes.size())))
    return false;
  s.has_selection = false;
  for_each_record(bytes, [&s](size_t, const ScriptRecordHeader& h) {
    if ((h.flags & kRecordSelected) != 0) s.has_selection = true;
  });
  list_changed();
  return true;
}

bool set_flags_at(size_t at, uint16_t flags) {
  uint8_t stored[2];
  StoreBE16(stored, flags);
  return put_script_list_bytes(int32_t(at + 2), stored, 2);
}

// Sets or clears the selection mark of every record; true when any changed.
bool mark_all(bool selected) {
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  bool changed = false, any = false, ok = true;
  for_each_record(bytes, [&](size_t at, const ScriptRecordHeader& h) {
    any = true;
    const uint16_t flags =
        selected ? uint16_t(h.flags | kRecordSelected) : uint16_t(h.flags & ~kRecordSelected);
    if (flags == h.flags) return;
    changed = true;
    ok = ok && set_flags_at(at, flags);
  });
  script_list_state().has_selection = selected && any;
  return changed && ok;
}

}  // namespace

ScriptListState& script_list_state() {
  static ScriptListState state;
  return state;
}

void reset_script_list_for_tests() {
  script_list_state() = ScriptListState{};
}

void show_script_in_list(SessionDataFile* file, int16_t entry, int32_t row_limit) {
  ScriptListState& s = script_list_state();
  s.file = file;
  s.list_script = entry;
  s.row_limit = row_limit;
  std::vector<ScriptListRow> rows;
  s.has_selection = false;
  if (script_list_rows(&rows))
    s.has_selection =
        std::any_of(rows.begin(), rows.end(), [](const ScriptListRow& r) { return r.selected(); });
  list_changed();
}

void close_script_list() {
  ScriptListState& s = script_list_state();
  s.file = nullptr;
  s.list_script = -1;
  s.row_limit = 0;
  s.has_selection = false;
  list_changed();
}

bool open_script_for_editing() {
  const int16_t entry = run_script_library_dialog(kOpenScriptChooseTitle, kOpenScriptWindowTitle);
  SessionDataFile* file = script_library_session_file();
  if (entry < 0 || file == nullptr ||
      player_state().current_library_kind != ScriptLibraryKind::kSessionFile)
    return false;
  int32_t limit = 0;
  const record_stream* session = recording_state().session_stream;
  if (session != nullptr && session->session != nullptr && session->session->entry == entry) {
    // The automatic session goes on recording: the list shows what it
    // holds now, written out first.
    flush_session_stream(session->session.get());
    limit = get_session_entry_length(file, entry);
  }
  show_script_in_list(file, entry, limit);
  std::vector<ScriptListRow> rows;
  if (!script_list_rows(&rows)) {
    close_script_list();
    return false;
  }
  return true;
}

bool script_list_rows(std::vector<ScriptListRow>* rows) {
  rows->clear();
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  return walk_rows(bytes, rows);
}

bool put_script_list_bytes(int32_t position, const void* bytes, int32_t count) {
  ScriptListState& s = script_list_state();
  if (s.file == nullptr || s.list_script < 0 || position < 0 || count < 0 ||
      position + int64_t(count) > get_session_entry_length(s.file, s.list_script))
    return false;
  SessionEntryStream stream;
  if (!open_session_entry_stream(s.file, &stream, s.list_script)) return false;
  const bool ok = seek_session_stream(&stream, position) && session_write(&stream, bytes, count) &&
                  flush_session_stream(&stream);
  close_session_entry_stream(&stream);
  if (ok) list_changed();
  return ok;
}

bool toggle_script_list_expanded(int32_t row) {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  if (row < 0 || size_t(row) >= rows.size() || !rows[size_t(row)].is_record()) return false;
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  const size_t at = size_t(rows[size_t(row)].item.position);
  const ScriptRecordHeader h = header_at(bytes, at);
  return set_flags_at(at, uint16_t(h.flags ^ kRecordExpanded));
}

bool select_script_list_row(int32_t row, bool extend) {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  if (row < 0 || size_t(row) >= rows.size()) {
    if (script_list_state().has_selection) deselect_script_list_items();
    return false;
  }
  if (!rows[size_t(row)].is_record()) return false;
  int32_t from = row;
  if (extend) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].selected()) {
        from = std::min(from, int32_t(i));
        break;
      }
  } else {
    mark_all(false);
  }
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  bool ok = true;
  for (int32_t i = std::min(from, row); i <= std::max(from, row); ++i) {
    if (!rows[size_t(i)].is_record()) continue;
    const size_t at = size_t(rows[size_t(i)].item.position);
    ok = ok && set_flags_at(at, uint16_t(header_at(bytes, at).flags | kRecordSelected));
  }
  script_list_state().has_selection = true;
  return ok;
}

bool select_all_script_list_items() {
  return mark_all(true);
}

bool deselect_script_list_items() {
  return mark_all(false);
}

bool copy_script_list_items() {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  std::vector<uint8_t> copied;
  int32_t next = -1;
  for (const ScriptListRow& r : rows) {
    if (!r.selected()) continue;
    if (next >= 0 && r.item.position != next) {
      list_message(kScriptListMessageNotContiguous);
      return false;
    }
    copied.insert(copied.end(), bytes.begin() + r.item.position,
                  bytes.begin() + r.item.position + r.item.size);
    next = r.item.position + r.item.size;
  }
  if (copied.empty()) return false;
  clear_marks(&copied);
  script_list_state().clipboard = std::move(copied);
  return true;
}

bool clear_script_list_items() {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  // The whole entry: the rows may end at the row limit, the script does not.
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes, true)) return false;
  std::vector<uint8_t> kept;
  kept.reserve(bytes.size());
  size_t from = 0;
  bool any = false;
  for (const ScriptListRow& r : rows) {
    if (!r.selected() || size_t(r.item.position) < from) continue;
    kept.insert(kept.end(), bytes.begin() + long(from), bytes.begin() + r.item.position);
    from = size_t(r.item.position) + size_t(r.item.size);
    any = true;
  }
  if (!any) return false;
  kept.insert(kept.end(), bytes.begin() + long(from), bytes.end());
  if (!rewrite_shown_script(kept)) return false;
  ScriptListState& s = script_list_state();
  if (s.row_limit > 0) s.row_limit -= int32_t(bytes.size() - kept.size());
  return true;
}

bool cut_script_list_items() {
  return copy_script_list_items() && clear_script_list_items();
}

bool paste_script_list_items() {
  ScriptListState& s = script_list_state();
  if (s.clipboard.empty()) return false;
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes, true)) return false;
  size_t at = 0;
  if (!bytes.empty()) {
    std::vector<ScriptListRow> rows;
    script_list_rows(&rows);
    int selected = 0;
    for (const ScriptListRow& r : rows)
      if (r.selected()) {
        ++selected;
        at = size_t(r.item.position);
      }
    if (selected != 1) return false;
  }
  clear_marks(&bytes);
  bytes.insert(bytes.begin() + long(at), s.clipboard.begin(), s.clipboard.end());
  if (!rewrite_shown_script(bytes)) return false;
  if (s.row_limit > 0) s.row_limit += int32_t(s.clipboard.size());
  return true;
}

bool follow_playback() {
  const PlaybackState* playback = player_state().current_playback;
  if (playback == nullptr || playback->stream == nullptr || playback->stream->session == nullptr)
    return false;
  const SessionEntryStream* entry = playback->stream->session.get();
  ScriptListState& s = script_list_state();
  if (s.file != entry->file || s.list_script != entry->entry)
    show_script_in_list(entry->file, entry->entry);
  const int32_t at = record_stream_tell(playback->stream);
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].is_record() || rows[i].item.position < at) continue;
    if (!select_script_list_row(int32_t(i), false)) return false;
    s.selected_row = int32_t(i);
    if (s.selected_row < s.top_row || s.selected_row >= s.top_row + s.visible_rows) {
      s.top_row = std::max(0, s.selected_row - s.visible_rows / 2);
      list_changed();
    }
    return true;
  }
  return false;
}

namespace {

bool parse_long(const std::string& text, long* out) {
  errno = 0;
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  return errno == 0 && end != text.c_str() && end != nullptr && *end == '\0';
}

bool parse_double(const std::string& text, double* out) {
  errno = 0;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  while (end != nullptr && *end == ' ') ++end;
  return errno == 0 && end != text.c_str() && end != nullptr && *end == '\0' && std::isfinite(*out);
}

}  // namespace

namespace {

// A text value is stored as a length byte and its characters padded with a
// zero to an even size; a new length moves the rest of its record and
// changes the record's length, so the entry is rebuilt in memory and
// replaced whole (a failure leaves the script as it was).
ScriptValueEdit set_script_list_text(const std::vector<ScriptListRow>& rows, int32_t row,
                                     const std::string& text) {
  if (text.size() > 255) return ScriptValueEdit::kRejected;
  const FieldDescriptionItem& item = rows[size_t(row)].item;
  const ScriptListRow* record = nullptr;
  for (int32_t r = row - 1; r >= 0 && record == nullptr; --r)
    if (rows[size_t(r)].is_record()) record = &rows[size_t(r)];
  std::vector<uint8_t> bytes;
  if (record == nullptr || !read_shown_script(&bytes, true)) return ScriptValueEdit::kFailed;
  const size_t at = size_t(item.position), start = size_t(record->item.position);
  if (at < start + kScriptRecordHeaderBytes || at >= bytes.size()) return ScriptValueEdit::kFailed;
  const ScriptRecordHeader h = header_at(bytes, start);
  const size_t old_size = (size_t(bytes[at]) + 2) & ~size_t(1);
  if (!script_header_valid(h) || start + size_t(h.length) > bytes.size() ||
      at + old_size > start + size_t(h.length))
    return ScriptValueEdit::kFailed;
  std::vector<uint8_t> value((text.size() + 2) & ~size_t(1), 0);
  value[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), value.begin() + 1);
  const int64_t length = int64_t(h.length) + int64_t(value.size()) - int64_t(old_size);
  if (length > INT32_MAX) return ScriptValueEdit::kFailed;
  std::vector<uint8_t> edited(bytes.begin(), bytes.begin() + long(at));
  edited.insert(edited.end(), value.begin(), value.end());
  edited.insert(edited.end(), bytes.begin() + long(at + old_size), bytes.end());
  bw::platform::StoreBE32(&edited[start + 4], uint32_t(length));
  if (!rewrite_shown_script(edited)) return ScriptValueEdit::kFailed;
  // The rows still end where the same records end.
  ScriptListState& s = script_list_state();
  if (s.row_limit > 0 && int64_t(at) < s.row_limit)
    s.row_limit = int32_t(int64_t(s.row_limit) + int64_t(value.size()) - int64_t(old_size));
  return ScriptValueEdit::kStored;
}

}  // namespace

ScriptValueEdit set_script_list_value(int32_t row, const std::string& text) {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  if (row < 0 || size_t(row) >= rows.size()) return ScriptValueEdit::kNotEditable;
  const FieldDescriptionItem& item = rows[size_t(row)].item;
  if (item.kind == kFieldKindPString) return set_script_list_text(rows, row, text);
  const bool ranged = item.minimum < item.maximum;
  const bool real_ranged = item.real_minimum < item.real_maximum;
  uint8_t stored[16] = {};
  int32_t count = 0;
  switch (item.kind) {
    case kFieldKindBoolean8:
    case kFieldKindBoolean16: {
      long v = 0;
      if (!parse_long(text, &v) || (v != 0 && v != 1)) return ScriptValueEdit::kRejected;
      if (item.kind == kFieldKindBoolean8) {
        stored[0] = uint8_t(v);
        count = 1;
      } else {
        StoreBE16(stored, uint16_t(v));
        count = 2;
      }
      break;
    }
    case kFieldKindStringIndex:
    case kFieldKindMenuItem:
    case kFieldKindInteger16:
    case kFieldKindInteger16Scaled: {
      long v = 0;
      if (!parse_long(text, &v) || v < INT16_MIN || v > INT16_MAX)
        return ScriptValueEdit::kRejected;
      if (ranged && (v < item.minimum || v > item.maximum)) return ScriptValueEdit::kRejected;
      StoreBE16(stored, uint16_t(int16_t(v)));
      count = 2;
      break;
    }
    case kFieldKindInteger32: {
      long v = 0;
      if (!parse_long(text, &v) || v < INT32_MIN || v > INT32_MAX)
        return ScriptValueEdit::kRejected;
      if (ranged && (v < item.minimum || v > item.maximum)) return ScriptValueEdit::kRejected;
      bw::platform::StoreBE32(stored, uint32_t(int32_t(v)));
      count = 4;
      break;
    }
    case kFieldKindFixedStep:
    case kFieldKindFixed:
    case kFieldKindFraction30: {
      double v = 0;
      if (!parse_double(text, &v)) return ScriptValueEdit::kRejected;
      const double scale = fixed_field_scale(item.kind);
      const double scaled = std::floor(v * scale + 0.5);
      if (scaled < INT32_MIN || scaled > INT32_MAX) return ScriptValueEdit::kRejected;
      const int32_t fixed = int32_t(scaled);
      if (ranged && (fixed < item.minimum || fixed > item.maximum))
        return ScriptValueEdit::kRejected;
      bw::platform::StoreBE32(stored, uint32_t(fixed));
      count = 4;
      break;
    }
    case kFieldKindFloatFixedLimits:
    case kFieldKindFloat: {
      double v = 0;
      if (!parse_double(text, &v)) return ScriptValueEdit::kRejected;
      if (real_ranged && (v < item.real_minimum || v > item.real_maximum))
        return ScriptValueEdit::kRejected;
      bw::platform::StoreBEFloat(stored, float(v));
      count = 4;
      break;
    }
    case kFieldKindExtendedFixedLimits:
    case kFieldKindExtended: {
      double v = 0;
      if (!parse_double(text, &v)) return ScriptValueEdit::kRejected;
      if (real_ranged && (v < item.real_minimum || v > item.real_maximum))
        return ScriptValueEdit::kRejected;
      if (!store_piece(&v, sizeof v, kSwapExtended, stored)) return ScriptValueEdit::kFailed;
      count = kExtendedBytes;
      break;
    }
    case kFieldKindColour: {
      std::istringstream in(text);
      long c[3] = {-1, -1, -1};
      in >> c[0] >> c[1] >> c[2];
      for (long v : c)
        if (in.fail() || v < 0 || v > 255) return ScriptValueEdit::kRejected;
      bw::platform::StoreBE32(stored, uint32_t((c[0] << 16) | (c[1] << 8) | c[2]));
      count = 4;
      break;
    }
    default:
      return ScriptValueEdit::kNotEditable;
  }
  return put_script_list_bytes(item.position, stored, count) ? ScriptValueEdit::kStored
                                                             : ScriptValueEdit::kFailed;
}

namespace {

// The value of a field as its editor starts with it, read from the
// script's bytes; false for a field without a value or one cut short.
bool editor_text_of(const FieldDescriptionItem& item, const std::vector<uint8_t>& bytes,
                    std::string* text) {
  if (item.position < 0) return false;
  const size_t at = size_t(item.position);
  auto has = [&bytes, at](size_t n) { return at + n <= bytes.size(); };
  char out[64] = {};
  switch (item.kind) {
    case kFieldKindBoolean8:
      if (!has(1)) return false;
      *text = bytes[at] != 0 ? "1" : "0";
      return true;
    case kFieldKindBoolean16:
      if (!has(2)) return false;
      *text = LoadBE16(&bytes[at]) != 0 ? "1" : "0";
      return true;
    case kFieldKindStringIndex:
    case kFieldKindMenuItem:
    case kFieldKindInteger16:
    case kFieldKindInteger16Scaled:
      if (!has(2)) return false;
      std::snprintf(out, sizeof out, "%d", int(int16_t(LoadBE16(&bytes[at]))));
      break;
    case kFieldKindInteger32:
      if (!has(4)) return false;
      std::snprintf(out, sizeof out, "%ld", long(int32_t(bw::platform::LoadBE32(&bytes[at]))));
      break;
    case kFieldKindFixedStep:
    case kFieldKindFixed:
    case kFieldKindFraction30: {
      if (!has(4)) return false;
      const double scale = fixed_field_scale(item.kind);
      std::snprintf(out, sizeof out, "%f",
                    double(int32_t(bw::platform::LoadBE32(&bytes[at]))) / scale);
      break;
    }
    case kFieldKindFloatFixedLimits:
    case kFieldKindFloat: {
      if (!has(4)) return false;
      std::snprintf(out, sizeof out, "%f", double(bw::platform::LoadBEFloat(&bytes[at])));
      break;
    }
    case kFieldKindExtendedFixedLimits:
    case kFieldKindExtended: {
      double v = 0;
      if (!has(kExtendedBytes) || !load_piece(&bytes[at], sizeof v, kSwapExtended, &v))
        return false;
      std::snprintf(out, sizeof out, "%f", v);
      break;
    }
    case kFieldKindColour: {
      if (!has(4)) return false;
      const uint32_t c = bw::platform::LoadBE32(&bytes[at]);
      std::snprintf(out, sizeof out, "%u %u %u", unsigned(c >> 16 & 0xFF), unsigned(c >> 8 & 0xFF),
                    unsigned(c & 0xFF));
      break;
    }
    case kFieldKindPString:
      if (!has(1) || !has(1 + size_t(bytes[at]))) return false;
      text->assign(reinterpret_cast<const char*>(&bytes[at + 1]), bytes[at]);
      return true;
    default:
      return false;
  }
  *text = out;
  return true;
}

// A record as the text export writes it: its first line (a stroke's
// start stands for the whole stroke while it is collapsed). A record no
// declaration prints is named by its type.
std::string record_label(const std::vector<uint8_t>& bytes, size_t at,
                         const ScriptRecordHeader& h) {
  std::vector<std::string> lines;
  if (print_script_record(&bytes[at], size_t(h.length), &lines) && !lines.empty()) {
    std::string line = lines.front();
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.resize(end);
    return line;
  }
  char text[32] = {};
  std::snprintf(text, sizeof text, "record %d", int(h.type));
  return text;
}

// In the system encoding, as the fields' labels are.
std::string string_entry(int16_t table, int32_t index) {
  if (index < 1 || index > 0x7FFF) return {};
  return localized_system_string(table, int16_t(index));
}

// The value as the row shows it after its label (each form begins with
// its own space), in the system encoding; empty for a row without a value.
std::string shown_value_of(const FieldDescriptionItem& item, const std::vector<uint8_t>& bytes) {
  std::string value;
  if (!editor_text_of(item, bytes, &value)) return {};
  switch (item.kind) {
    case kFieldKindBoolean8:
    case kFieldKindBoolean16: {
      const std::string shown = string_entry(
          kScriptListValueTable, value == "1" ? kScriptListTrueText : kScriptListFalseText);
      return shown.empty() ? (value == "1" ? " true" : " false") : shown;
    }
    case kFieldKindStringIndex: {
      const std::string shown =
          string_entry(kScriptListIndexTable, std::atol(value.c_str()) + item.index_offset);
      return shown.empty() ? " " + value : " " + shown;
    }
    case kFieldKindMenuItem: {
      const long n = std::atol(value.c_str()) + item.index_offset;
      const bw::platform::MenuRef menu = bw::platform::FindMenu(item.resource_id);
      const std::string shown = menu != nullptr && n >= 1 && n <= 0xFFFF
                                    ? bw::platform::GetMenuItemText(menu, uint16_t(n))
                                    : std::string();
      return shown.empty() ? " " + value : " " + shown;
    }
    case kFieldKindColour: {
      unsigned parts[3] = {0, 0, 0};
      std::sscanf(value.c_str(), "%u %u %u", &parts[0], &parts[1], &parts[2]);
      // The shipped format's first three "%d" take red, green and blue in
      // turn; it is never handed to printf, so a table edited by hand
      // cannot make it read what is not there.
      const std::string format = string_entry(kScriptListValueTable, kScriptListColourFormat);
      std::string shown;
      size_t used = 0;
      for (size_t k = 0; k < format.size(); ++k) {
        if (format[k] == '%' && k + 1 < format.size() && format[k + 1] == 'd' && used < 3) {
          shown += std::to_string(parts[used++]);
          ++k;
        } else {
          shown += format[k];
        }
      }
      if (used == 3) return shown;
      return " " + std::to_string(parts[0]) + " " + std::to_string(parts[1]) + " " +
             std::to_string(parts[2]);
    }
    case kFieldKindPString:
      return " \"" + value + "\"";
    default:
      return " " + value;
  }
}

}  // namespace

bool script_list_value_text(int32_t row, std::string* text) {
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  if (row < 0 || size_t(row) >= rows.size()) return false;
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes, true)) return false;
  return editor_text_of(rows[size_t(row)].item, bytes, text);
}

bool script_list_shown_rows(int32_t first, int32_t count, std::vector<ScriptListShownRow>* out,
                            int32_t* total) {
  out->clear();
  if (total != nullptr) *total = 0;
  std::vector<uint8_t> bytes;
  if (!read_shown_script(&bytes)) return false;
  std::vector<ScriptListRow> rows;
  const bool whole = walk_rows(bytes, &rows);
  if (total != nullptr) *total = int32_t(rows.size());
  const int32_t from = std::max(first, 0);
  const int32_t to =
      int32_t(std::min<int64_t>(int64_t(rows.size()), int64_t(from) + std::max(count, 0)));
  for (int32_t i = from; i < to; ++i) {
    ScriptListShownRow shown;
    shown.row = rows[size_t(i)];
    const FieldDescriptionItem& item = shown.row.item;
    if (shown.row.is_record()) {
      const ScriptRecordHeader h = header_at(bytes, size_t(item.position));
      shown.label = record_label(bytes, size_t(item.position), h);
      // A record with more than its header has fields to show.
      shown.disclosure = h.length > int32_t(kScriptRecordHeaderBytes) || (item.options & 1) != 0;
    } else {
      shown.label.assign(reinterpret_cast<const char*>(item.label + 1), item.label[0]);
      shown.value = shown_value_of(item, bytes);
    }
    out->push_back(std::move(shown));
  }
  return whole;
}
