#include "app/scripts/SessionCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BrushEngine/BrushEngineStartup.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/SelectionQueries.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/ScriptTextErrors.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "rip/Random.h"
#include "rip/RandomData.h"

using namespace bw::scriptcore;

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

constexpr int16_t kAlertTooManyPlaybacks = 557;
constexpr uint32_t kScriptChainStart = 0x52454353;  // 'RECS'

// Every session command is its fields: the times (in the user's date and
// time formats), the artist, a called script, the reference rectangle, the
// view's angle (a 16.16 step), a note, the random state (its second value
// optional), the marker of the older scripts and the version.
constexpr ScriptField kTimeFields[] = {{.type = ScriptFieldType::kDateTime}};
constexpr ScriptField kReferenceFields[] = {{.type = ScriptFieldType::kRect,
                                             .minimum = -32767,
                                             .maximum = 32767,
                                             .label = 82,
                                             .shown = ScriptFieldShown::kUnranged}};
// The raw 16.16 value, what the line is read back as.
constexpr ScriptField kViewAngleFields[] = {{.type = ScriptFieldType::kInt32,
                                             .minimum = 0,
                                             .maximum = 411776,
                                             .label = 248,
                                             .shown = ScriptFieldShown::kSlider,
                                             .step = 1143}};
constexpr ScriptField kRandomFields[] = {
    {.type = ScriptFieldType::kInt32, .label = 246},
    {.type = ScriptFieldType::kInt32, .optional = true, .label = 246},
};
constexpr ScriptField kArtistFields[] = {{.type = ScriptFieldType::kString, .label = 244}};
constexpr ScriptField kCalledScriptFields[] = {{.type = ScriptFieldType::kString, .label = 245}};
constexpr ScriptField kNoteFields[] = {{.type = ScriptFieldType::kString, .label = 247}};
constexpr ScriptField kVersionFields[] = {
    {.name = "version", .minimum = 1, .maximum = kCurrentScriptFormatVersion, .label = 446},
};
constexpr ScriptCommandDecl kSessionFieldCommands[] = {
    script_command(kRecordStartTime, kTimeFields),
    script_command(kRecordEndTime, kTimeFields),
    script_command(kRecordReferenceRectangle, kReferenceFields),
    script_command(kRecordViewRotation, kViewAngleFields),
    script_command(kRecordStartRandom, kRandomFields),
    script_command(kRecordArtistName, kArtistFields),
    script_command(kRecordPlaybackSession, kCalledScriptFields),
    script_command(kRecordIsBrushwerk3),
    script_command(kRecordInstructionString, kNoteFields),
    script_command(kRecordScriptVersion, kVersionFields),
};

void session_cmd_header(std::vector<uint8_t>* out, int16_t type) {
  out->assign(kScriptRecordHeaderBytes, 0);
  StoreBE16(out->data(), static_cast<uint16_t>(type));
}

void session_cmd_finish(std::vector<uint8_t>* out) {
  StoreBE32(out->data() + 4, static_cast<uint32_t>(out->size()));
}

void session_cmd_put16(std::vector<uint8_t>* out, int16_t v) {
  const size_t at = out->size();
  out->resize(at + 2);
  StoreBE16(out->data() + at, static_cast<uint16_t>(v));
}

void session_cmd_put32(std::vector<uint8_t>* out, int32_t v) {
  const size_t at = out->size();
  out->resize(at + 4);
  StoreBE32(out->data() + at, static_cast<uint32_t>(v));
}

bool session_cmd_fail(int16_t* error, ScriptTextError code) {
  if (error != nullptr) *error = script_text_error_code(code);
  return false;
}

// A stored record taken apart, every read within its length.
struct SessionRecord {
  int16_t type = 0;
  const uint8_t* payload = nullptr;
  size_t payload_size = 0;
};

bool session_cmd_decode(const uint8_t* bytes, size_t size, SessionRecord* r) {
  if (bytes == nullptr || size < size_t(kScriptRecordHeaderBytes)) return false;
  const uint32_t length = LoadBE32(bytes + 4);
  if (length < uint32_t(kScriptRecordHeaderBytes) || length > size) return false;
  r->type = static_cast<int16_t>(LoadBE16(bytes));
  r->payload = bytes + kScriptRecordHeaderBytes;
  r->payload_size = length - kScriptRecordHeaderBytes;
  return true;
}

int16_t session_cmd_get16(const SessionRecord& r, size_t at) {
  return static_cast<int16_t>(LoadBE16(r.payload + at));
}

int32_t session_cmd_get32(const SessionRecord& r, size_t at) {
  return static_cast<int32_t>(LoadBE32(r.payload + at));
}

// The padded length-prefixed string of a payload; false when it runs past
// the record.
bool session_cmd_string(const SessionRecord& r, std::string* text) {
  if (r.payload_size < 1) return false;
  const size_t n = r.payload[0];
  if (1 + n > r.payload_size) return false;
  text->assign(reinterpret_cast<const char*>(r.payload + 1), n);
  return true;
}

bool session_cmd_date_time(const SessionRecord& r, ScriptDateTime* when) {
  if (r.payload_size < 14) return false;
  when->year = session_cmd_get16(r, 0);
  when->month = session_cmd_get16(r, 2);
  when->day = session_cmd_get16(r, 4);
  when->hour = session_cmd_get16(r, 6);
  when->minute = session_cmd_get16(r, 8);
  when->second = session_cmd_get16(r, 10);
  when->day_of_week = session_cmd_get16(r, 12);
  return true;
}

void session_cmd_record_everywhere(const std::vector<uint8_t>& record) {
  WriteScriptField(record.data(), static_cast<int32_t>(record.size()), kSwapRaw);
}

// A stored script called by name, played inside the current playback.
bool session_cmd_play_called_script(const std::string& name) {
  if (player_state().depth >= kMaxPlaybackDepth) {
    show_document_alert(kAlertTooManyPlaybacks);
    return false;
  }
  if (player_state().current_library_kind == ScriptLibraryKind::kSessionFile) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr) return true;
    uint8_t pname[256];
    pname[0] = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    std::memcpy(pname + 1, name.data(), pname[0]);
    const int16_t index = find_session_entry(file, pname);
    if (index < 0) return true;  // a name that is not found is passed over
    return begin_playback(index, PlaybackKind::kLibraryScript);
  }
  TVXResourceMap* map = ResourceMapOf(script_library_resource_file());
  if (map == nullptr) return true;
  TVXString255 title;
  title = name;
  TVXResource* first = nullptr;
  if (map->GetByName(kScriptChainStart, title, &first, false) != kVXNoErr || first == nullptr)
    return true;
  const int16_t id = first->Id();
  first->Release();
  return begin_playback(id, PlaybackKind::kLibraryScript);
}

}  // namespace

bool is_session_command(const char* name) {
  return name != nullptr && script_decl_in(kSessionFieldCommands, name) != nullptr;
}

void encode_date_time_record(int16_t type, const ScriptDateTime& when, std::vector<uint8_t>* out) {
  session_cmd_header(out, type);
  for (int16_t v :
       {when.year, when.month, when.day, when.hour, when.minute, when.second, when.day_of_week})
    session_cmd_put16(out, v);
  session_cmd_finish(out);
}

void encode_string_record(int16_t type, const std::string& text, std::vector<uint8_t>* out) {
  session_cmd_header(out, type);
  const size_t n = std::min<size_t>(text.size(), 255);
  out->push_back(static_cast<uint8_t>(n));
  out->insert(out->end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
  if ((1 + n) % 2 != 0) out->push_back(0);
  session_cmd_finish(out);
}

void encode_reference_rectangle(int16_t top, int16_t left, int16_t bottom, int16_t right,
                                std::vector<uint8_t>* out) {
  session_cmd_header(out, kRecordReferenceRectangle);
  for (int16_t v : {top, left, bottom, right}) session_cmd_put16(out, v);
  session_cmd_finish(out);
}

void encode_start_random(int32_t seed, bool with_state, int32_t state, std::vector<uint8_t>* out) {
  session_cmd_header(out, kRecordStartRandom);
  session_cmd_put32(out, seed);
  if (with_state) session_cmd_put32(out, state);
  session_cmd_finish(out);
}

std::span<const ScriptCommandDecl> session_field_commands() {
  return kSessionFieldCommands;
}

void start_random_sequences(int32_t seed) {
  // The painting threads' rounding values follow the seed too: filled at
  // start-up from the tick count, they would make each playback paint
  // different bytes. The table is drawn from generator A, which is then put
  // back at the seed.
  if (RIP::RRandomData* data = GetRandomData()) data->Reseed(seed);
  random_state_a.state = seed;
  random_state_a.seeded = 1;
  // The watercolour diffusion draws from its own buffer of generator B,
  // filled from the clock at start-up; without this a replayed diffusion
  // would wet different pixels on every run.
  watercolor_random_reseter().reseed(seed);
}

void encode_script_version(int16_t version, std::vector<uint8_t>* out) {
  session_cmd_header(out, kRecordScriptVersion);
  session_cmd_put16(out, version);
  session_cmd_finish(out);
}

bool parse_session_command_line(const std::string& line, std::vector<uint8_t>* record,
                                int16_t* error) {
  if (error != nullptr) *error = 0;
  const char* cursor = line.c_str();
  char name[kScriptWordMax + 1] = {};
  skip_blanks(&cursor);
  if (!scan_word(&cursor, name)) return session_cmd_fail(error, ScriptTextError::kNoWord);
  const ScriptCommandDecl* decl = script_decl_in(kSessionFieldCommands, name);
  if (decl == nullptr) return session_cmd_fail(error, ScriptTextError::kUnknownCommand);
  std::vector<uint8_t> out;
  const ScriptTextError e = parse_script_fields(*decl, line, &out);
  if (e != ScriptTextError::kNone) return session_cmd_fail(error, e);
  *record = out;
  return true;
}

bool print_session_command_record(const uint8_t* bytes, size_t size, std::string* text) {
  SessionRecord r;
  if (!session_cmd_decode(bytes, size, &r)) return false;
  const ScriptCommandDecl* decl = script_decl_of_type_in(kSessionFieldCommands, r.type);
  return decl != nullptr && print_script_fields(*decl, bytes, size, text);
}

bool play_session_command_record(const uint8_t* bytes, size_t size) {
  SessionRecord r;
  if (!session_cmd_decode(bytes, size, &r)) return false;
  std::vector<uint8_t> again(bytes, bytes + kScriptRecordHeaderBytes + r.payload_size);
  switch (r.type) {
    case kRecordReferenceRectangle: {
      if (r.payload_size < 8) return false;
      // The recorded area maps onto the selection of the current document;
      // without a selection the mapping is off.
      const QDRect recorded{session_cmd_get16(r, 0), session_cmd_get16(r, 2),
                            session_cmd_get16(r, 4), session_cmd_get16(r, 6)};
      QDRect selection{0, 0, 0, 0};
      canvas* document = get_current_picture();
      bool floating = false;
      if (document != nullptr && document_has_active_selection(document, &floating) && !floating)
        selection = document_selection_bounds(document);
      set_playback_mapping(recorded, selection);
      session_cmd_record_everywhere(again);
      return true;
    }
    case kRecordPlaybackSession: {
      std::string name;
      if (!session_cmd_string(r, &name)) return false;
      return session_cmd_play_called_script(name);
    }
    case kRecordStartRandom: {
      if (r.payload_size < 4) return false;
      start_random_sequences(session_cmd_get32(r, 0));
      // The brushes' generator goes back to the state it had when the
      // record was made, so the strokes that follow draw the numbers they
      // drew then.
      if (r.payload_size >= 8) set_engine_random_seed(session_cmd_get32(r, 4));
      std::vector<uint8_t> record;
      const engine_context* context = current_engine_context();
      const bool with_state = context != nullptr && context->random != nullptr;
      encode_start_random(random_state_a.state, with_state,
                          with_state ? get_engine_random_seed() : 0, &record);
      session_cmd_record_everywhere(record);
      return true;
    }
    case kRecordIsBrushwerk3:
      session_cmd_record_everywhere(again);
      return true;
    case kRecordScriptVersion: {
      if (r.payload_size < 2) return false;
      const int16_t version = session_cmd_get16(r, 0);
      set_current_script_version(version);
      session_cmd_record_everywhere(again);
      return true;
    }
    case kRecordArtistName:
    case kRecordInstructionString: {
      std::string text;
      return session_cmd_string(r, &text);
    }
    case kRecordStartTime:
    case kRecordEndTime: {
      ScriptDateTime when;
      return session_cmd_date_time(r, &when);
    }
    case kRecordViewRotation:
      return r.payload_size >= 4;
    default:
      return true;
  }
}
