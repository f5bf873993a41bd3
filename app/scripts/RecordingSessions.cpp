#include "app/scripts/RecordingSessions.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantScripts.h"
#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/ColourRecords.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/SelectionLibrary.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptLibraryDialog.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/SessionCommands.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFolders.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/Random.h"

using namespace bw::scriptcore;

int64_t seconds_since_1904_now() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) + kVXSecondsFrom1904To1970;
}

std::string automatic_session_name(uint32_t created_since_1904) {
  const time_t t = static_cast<time_t>(int64_t{created_since_1904} - kVXSecondsFrom1904To1970);
  struct tm local {};
  localtime_r(&t, &local);
  ScriptDateTime d;
  d.year = static_cast<int16_t>(local.tm_year + 1900);
  d.month = static_cast<int16_t>(local.tm_mon + 1);
  d.day = static_cast<int16_t>(local.tm_mday);
  d.hour = static_cast<int16_t>(local.tm_hour);
  d.minute = static_cast<int16_t>(local.tm_min);
  d.day_of_week = static_cast<int16_t>(local.tm_wday + 1);
  // "date <date> time <time>" without its two keywords.
  std::string text = format_script_date_time(d);
  const size_t time_at = text.find(" time ");
  std::string name = text.substr(5, time_at - 5) + " " + text.substr(time_at + 6);
  if (name.size() > 31) name.resize(31);
  return name;
}

int32_t purge_old_sessions(SessionDataFile* file, int32_t days, int64_t now_since_1904) {
  if (file == nullptr) return 0;
  const int64_t limit = now_since_1904 - int64_t{std::max(days, 0)} * 86400;
  int32_t deleted = 0;
  for (int16_t n = static_cast<int16_t>(session_entry_count(file) - 1); n >= 0; --n) {
    const int16_t index = session_entry_by_number(file, n);
    if ((get_session_entry_flags(file, index) & kSessionEntryAutomatic) == 0) continue;
    if (int64_t{get_session_entry_created(file, index)} >= limit) continue;
    if (delete_session_entry(file, index)) ++deleted;
  }
  flush_session_head(file);
  return deleted;
}

// --- Recording streams ------------------------------------------------------

namespace {

constexpr uint32_t kRecordingChainStart = 0x52454353;  // 'RECS'
constexpr uint16_t kRecordingFlag = 0x0040;

void recording_write(record_stream* stream, const std::vector<uint8_t>& record) {
  if (stream != nullptr && !record.empty())
    write_session_record(stream, record.data(), static_cast<int32_t>(record.size()), kSwapRaw);
}

// The name as a length-prefixed string (at most 31 bytes kept by the file).
void recording_pstring(const std::string& name, uint8_t out[256]) {
  out[0] = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
  std::memcpy(out + 1, name.data(), out[0]);
}

record_stream* create_recording_stream(bool automatic) {
  if (player_state().current_library_kind == ScriptLibraryKind::kSessionFile) {
    SessionDataFile* file = script_library_session_file();
    return file != nullptr ? create_session_record_stream(file, automatic) : nullptr;
  }
  const int16_t library = script_library_resource_file();
  return library > 0 ? create_chain_record_stream(ChainKind::kScript, library) : nullptr;
}

int16_t recording_entry(const record_stream* stream) {
  return stream != nullptr && stream->session != nullptr ? stream->session->entry : int16_t(-1);
}

// Removes what the finished stream stored.
void discard_recording(record_stream* stream) {
  if (stream->medium == StreamMedium::kSessionEntry) {
    SessionDataFile* file = script_library_session_file();
    const int16_t entry = recording_entry(stream);
    if (file != nullptr && entry >= 0) {
      delete_session_entry(file, entry);
      flush_session_head(file);
    }
  } else {
    discard_record_stream(stream);
  }
}

// The bounds of the current document's selection when it has one that is
// not floating.
bool recording_selection_bounds(QDRect* out) {
  canvas* document = get_current_picture();
  bool floating = false;
  if (document == nullptr || !document_has_active_selection(document, &floating) || floating)
    return false;
  *out = document_selection_bounds(document);
  return true;
}

// A 10-byte record of one 16-bit value: a parameter record names its
// parameter in the header's flags.
void snapshot_int16_record(std::vector<uint8_t>* out, int16_t type, int16_t flags, int16_t value) {
  uint8_t r[10];
  bw::platform::StoreBE16(r, static_cast<uint16_t>(type));
  bw::platform::StoreBE16(r + 2, static_cast<uint16_t>(flags));
  bw::platform::StoreBE32(r + 4, 10);
  bw::platform::StoreBE16(r + 8, static_cast<uint16_t>(value));
  out->insert(out->end(), r, r + 10);
}

bool confirm_replacing_script() {
  return run_caution_alert(kAlertReplaceScript) == 1;
}

// Gives the finished stream its name; false when the user gave up (the
// caller then discards it).
bool name_recording(record_stream* stream, bool ask, std::string* chosen = nullptr) {
  for (;;) {
    std::string name;
    if (!ask_script_name(&name, ask)) return false;
    if (chosen != nullptr) *chosen = name;
    uint8_t pname[256];
    recording_pstring(name, pname);
    if (stream->medium == StreamMedium::kSessionEntry) {
      SessionDataFile* file = script_library_session_file();
      const int16_t entry = recording_entry(stream);
      if (file == nullptr || entry < 0) return false;
      const int16_t other = find_session_entry(file, pname);
      if (other >= 0 && other != entry) {
        if (!confirm_replacing_script()) {
          if (!ask) return false;
          continue;
        }
        delete_session_entry(file, other);
      }
      rename_session_entry(file, entry, pname);
      flush_session_head(file);
      return true;
    }
    TVXResourceMap* map = ResourceMapOf(stream->resource_file);
    if (map == nullptr) return false;
    TVXString255 title;
    title = name;
    TVXResource* other = nullptr;
    if (map->GetByName(kRecordingChainStart, title, &other, false) == kVXNoErr &&
        other != nullptr) {
      const int16_t other_id = other->Id();
      other->Release();
      if (other_id != stream->first_id) {
        if (!confirm_replacing_script()) {
          if (!ask) return false;
          continue;
        }
        delete_resource_script(stream->resource_file, other_id);
      }
    }
    TVXResource* first = nullptr;
    if (map->Get(kRecordingChainStart, stream->first_id, &first, false) != kVXNoErr ||
        first == nullptr)
      return false;
    first->SetInfo(stream->first_id, &title);
    first->Release();
    map->Update();
    return true;
  }
}

}  // namespace

ScriptRecordingState& recording_state() {
  static ScriptRecordingState state;
  return state;
}

namespace {

record_stream* begin_recording(bool with_state, bool automatic);

}  // namespace

record_stream* begin_recording_stream(bool with_state) {
  return begin_recording(with_state, false);
}

namespace {

record_stream* begin_recording(bool with_state, bool automatic) {
  record_stream* stream = create_recording_stream(automatic);
  if (stream == nullptr) return nullptr;
  stream->flags |= kRecordingFlag;
  std::vector<uint8_t> record;
  encode_script_version(1, &record);
  recording_write(stream, record);
  encode_string_record(kRecordArtistName, recording_state().artist_name, &record);
  recording_write(stream, record);
  encode_date_time_record(kRecordStartTime, current_script_date_time(), &record);
  recording_write(stream, record);
  // The area the recording refers to: the selection, when there is one.
  QDRect area{0, 0, 0, 0};
  if (recording_selection_bounds(&area)) {
    encode_reference_rectangle(area.top, area.left, area.bottom, area.right, &record);
    recording_write(stream, record);
  }
  if (with_state) {
    const int32_t seed = random_seed();
    // What is painted from here on draws from the sequences the recorded
    // seed gives, as each playback will.
    start_random_sequences(seed);
    engine_context* context = current_engine_context();
    const bool with_generator = context != nullptr && context->random != nullptr;
    encode_start_random(seed, with_generator, with_generator ? get_engine_random_seed() : 0,
                        &record);
    recording_write(stream, record);
    record_state_snapshot(stream);
    // The colours the brushes paint with open the playback too, so that
    // it paints in the colours the recording began with.
    uint32_t current = 0, background = 0;
    current_colours(&current, &background);
    recording_write(stream, encode_colour_record(true, current));
    recording_write(stream, encode_colour_record(false, background));
  }
  return stream;
}

}  // namespace

namespace {

constexpr size_t kOpeningStatePlaces = 3;

std::array<std::vector<OpeningStateWriter>, kOpeningStatePlaces>& opening_state_writers() {
  static std::array<std::vector<OpeningStateWriter>, kOpeningStatePlaces> writers;
  return writers;
}

void write_opening_state_at(OpeningStatePlace place, record_stream* stream) {
  for (const OpeningStateWriter write : opening_state_writers()[static_cast<size_t>(place)])
    write(stream);
}

// The opening state after the brush variant, into `stream`: the art
// materials, the open selection library, the nozzle, the tool, the
// materials' options, the layer switches (pick-up only when on) and the
// wind direction.
void snapshot_after_variant(record_stream* stream) {
  write_opening_state_at(OpeningStatePlace::kBeforeSelectionLibrary, stream);
  recording_write(stream, open_library_change_record());
  write_opening_state_at(OpeningStatePlace::kBeforeTool, stream);
  std::vector<uint8_t> records;
  if (const int16_t tool = get_current_tool_id(); tool > 0)
    snapshot_int16_record(&records, Quarn::Brushwerk::Tools::kRecordNewTool, 0, tool);
  recording_write(stream, records);
  write_opening_state_at(OpeningStatePlace::kAfterTool, stream);
  records.clear();
  const LayerSwitches& switches = layer_switches();
  snapshot_int16_record(&records, kRecordParameter, kRecordPreserveTransparency,
                        switches.preserve_transparency);
  if (switches.pick_up_underlying_color != 0)
    snapshot_int16_record(&records, kRecordParameter, kRecordPickUpUnderlyingColor,
                          switches.pick_up_underlying_color);
  write_wind_direction_record(&records);
  recording_write(stream, records);
}

}  // namespace

void register_opening_state_writer(OpeningStatePlace place, OpeningStateWriter writer) {
  if (writer == nullptr) return;
  std::vector<OpeningStateWriter>& writers = opening_state_writers()[static_cast<size_t>(place)];
  // Installing an area again (tests do) must not write its records twice.
  if (std::find(writers.begin(), writers.end(), writer) == writers.end()) writers.push_back(writer);
}

void reset_opening_state_writers_for_tests() {
  for (std::vector<OpeningStateWriter>& writers : opening_state_writers()) writers.clear();
}

void record_state_snapshot(record_stream* stream) {
  if (stream == nullptr) return;
  std::vector<uint8_t> records;
  // Without a current variant (no brush library loaded) there is no brush
  // to name: a nameless "variant" record could not be played.
  if (!current_variant_name().empty()) write_current_brush_to_stream(&records);
  recording_write(stream, records);
  snapshot_after_variant(stream);
}

void record_state_snapshot_all() {
  // The variant read again from its file, each changed setting recorded by
  // its own writer; then the rest into every recording stream, the same
  // records a new recording opens with.
  if (!current_variant_name().empty()) record_current_brush();
  for_each_recording_stream(&snapshot_after_variant);
}

bool start_session_recording() {
  record_stream* stream = begin_recording(true, true);
  recording_state().session_stream = stream;
  if (stream == nullptr) {
    show_document_alert(kAlertNoRecordingStream);
    return false;
  }
  stream->flags |= kStreamAutomaticSession;
  if (SessionDataFile* file = script_library_session_file()) {
    const int16_t entry = recording_entry(stream);
    if (entry >= 0) {
      uint8_t pname[256];
      recording_pstring(automatic_session_name(get_session_entry_created(file, entry)), pname);
      rename_session_entry(file, entry, pname);
      set_session_entry_flags(file, entry, kSessionEntryAutomatic);
    }
  }
  return true;
}

bool end_recording_stream(record_stream* stream, bool ask) {
  if (stream == nullptr) return false;
  const bool users = (stream->flags & kStreamAutomaticSession) == 0;
  std::vector<uint8_t> record;
  encode_date_time_record(kRecordEndTime, current_script_date_time(), &record);
  recording_write(stream, record);
  finish_record_stream(stream);
  bool kept = true;
  if (users) {
    if (!name_recording(stream, ask)) {
      discard_recording(stream);
      kept = false;
    }
  } else if (stream->medium == StreamMedium::kSessionEntry) {
    // The stream's own file: the library may have become another since.
    if (stream->session != nullptr && stream->session->file != nullptr)
      flush_session_head(stream->session->file);
  } else if (TVXResourceMap* map = ResourceMapOf(stream->resource_file)) {
    map->Update();
  }
  ScriptRecordingState& s = recording_state();
  if (s.session_stream == stream) s.session_stream = nullptr;
  if (s.script_stream == stream) s.script_stream = nullptr;
  delete stream;
  return kept;
}

bool new_script() {
  record_stream* stream = create_recording_stream(false);
  if (stream == nullptr) {
    show_document_alert(kAlertNoRecordingStream);
    return false;
  }
  finish_record_stream(stream);
  std::string name;
  if (!name_recording(stream, true, &name)) {
    discard_recording(stream);
    delete stream;
    return false;
  }
  if (stream->medium == StreamMedium::kSessionEntry) {
    SessionDataFile* file = script_library_session_file();
    const int16_t entry = recording_entry(stream);
    store_blank_session_preview(file, entry);
    show_script_in_list(file, entry);
  } else {
    store_blank_resource_preview(stream->resource_file, stream->first_id, name);
  }
  delete stream;
  return true;
}

bool ask_script_name(std::string* name, bool ask, const std::string* proposal) {
  std::string proposed =
      proposal != nullptr
          ? *proposal
          : localized_string_or(kScriptNameStringTable, kDefaultScriptNameIndex, "Untitled")
                .ToStdString();
  if (!ask) {
    *name = proposed;
    return true;
  }
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kScriptNameDialog;
  bw::platform::DialogItem item;
  item.number = 3;
  item.kind = bw::platform::DialogItemKind::kEditText;
  item.text = proposed;
  item.select_text = true;
  dialog.items.push_back(item);
  menus_enabled_changed(false);
  bool confirmed = false;
  for (;;) {
    if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed) break;
    const std::string typed = dialog.Find(3)->text;
    if (typed.empty()) continue;  // OK is not available without a name
    TVXStringUTF8 text;
    text.AssignUTF8(typed.c_str());
    if (text.Length() > 31) {
      show_document_alert(kAlertScriptNameTooLong);
      continue;
    }
    *name = typed;
    confirmed = true;
    break;
  }
  menus_enabled_changed(true);
  return confirmed;
}

namespace {

// The session recording ends; the library's session file, and every other
// one still open, are closed.
void end_session_recording() {
  end_recording_stream(recording_state().session_stream, true);
  close_script_library();
  const std::vector<SessionDataFile*> open = session_file_pool();
  for (SessionDataFile* file : open) close_session_data_file(file);
}

}  // namespace

void stop_script() {
  ScriptRecordingState& s = recording_state();
  if (s.recording_script) {
    end_recording_stream(s.script_stream, true);
    s.recording_script = false;
  } else if (script_is_playing()) {
    end_playback(true);
  }
  end_session_recording();
}

bool recording_running() {
  const ScriptRecordingState& s = recording_state();
  return s.session_stream != nullptr || s.recording_script;
}

bool begin_automatic_sessions(int32_t retention_days) {
  SessionDataFile* file = script_library_session_file();
  if (player_state().current_library_kind != ScriptLibraryKind::kSessionFile || file == nullptr)
    return false;
  purge_old_sessions(file, std::max(retention_days, 1), seconds_since_1904_now());
  return start_session_recording();
}

void reset_recording_state_for_tests() {
  recording_state() = ScriptRecordingState{};
}
