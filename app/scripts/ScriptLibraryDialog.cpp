#include "app/scripts/ScriptLibraryDialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptLibrary.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/ScriptRecord.h"
#include "app/scripts/ScriptText.h"
#include "app/scripts/SessionCommands.h"
#include "app/scripts/SessionDataFile.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/endian.h"
#include "platform/finderinfo.h"

namespace {

constexpr uint32_t kLibraryChainFirst = 0x52454353;   // 'RECS'
constexpr uint32_t kLibraryChainNext = 0x52454343;    // 'RECC'
constexpr uint32_t kLibraryPreviewType = 0x53455350;  // 'SESP'
constexpr int kInfoRecordsRead = 6;

bool library_is_session_file() {
  return player_state().current_library_kind == ScriptLibraryKind::kSessionFile;
}

bool signed_less(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<int8_t>(a[i]);
    const auto y = static_cast<int8_t>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The chain's bytes: its first resource and the continuations that follow
// it without a gap in the ids, as playback reads them.
int32_t resource_chain_size(TVXResourceMap* map, TVXResource* first) {
  int64_t bytes = first->Size();
  for (int32_t id = int32_t(first->Id()) + 1; id <= INT16_MAX; ++id) {
    TVXResource* r = nullptr;
    if (map->Get(kLibraryChainNext, int16_t(id), &r, true) != kVXNoErr || r == nullptr) break;
    bytes += r->Size();
    r->Release();
  }
  return int32_t(std::min<int64_t>(bytes, INT32_MAX));
}

}  // namespace

void store_blank_resource_preview(int16_t file, int16_t id, const std::string& name) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return;
  void* block = VXMemMgr::NewPtr(uint32_t(kPreviewBytes));
  if (block == nullptr) return;
  auto* bytes = static_cast<uint8_t*>(block);
  std::memset(bytes, 0, 8);
  bw::platform::StoreBE16(bytes + 4, uint16_t(kPreviewSide));
  bw::platform::StoreBE16(bytes + 6, uint16_t(kPreviewSide));
  std::memset(bytes + 8, 0xFF, kPreviewBytes - 8);
  TVXString255 title;
  title = name;
  auto* preview = new (std::nothrow)
      TVXResource(block, uint32_t(kPreviewBytes), id, kLibraryPreviewType, title);
  if (preview == nullptr) {
    VXMemMgr::DisposePtr(block);
    return;
  }
  if (map->Add(preview) == kVXNoErr && map->WriteResource(preview) == kVXNoErr)
    map->Detach(preview);
  preview->Release();
}

std::vector<LibraryScript> library_scripts() {
  std::vector<LibraryScript> out;
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr) return out;
    for (int16_t n = 0; n < session_entry_count(file); ++n) {
      LibraryScript s;
      s.id = session_entry_by_number(file, n);
      uint8_t name[32] = {};
      get_session_entry_name(file, s.id, name);
      s.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
      s.size = get_session_entry_length(file, s.id);
      s.being_recorded = (get_session_entry_flags(file, s.id) & kSessionEntryRecording) != 0;
      out.push_back(s);
    }
  } else if (TVXResourceMap* map = ResourceMapOf(script_library_resource_file())) {
    for (int32_t i = 1; i <= map->CountOf(kLibraryChainFirst); ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(kLibraryChainFirst, i, &r, true) != kVXNoErr || r == nullptr) continue;
      LibraryScript s;
      s.id = r->Id();
      s.name.assign(r->Name().Buffer(), r->Name().ByteLength());
      s.size = resource_chain_size(map, r);
      r->Release();
      out.push_back(s);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const LibraryScript& a, const LibraryScript& b) {
    return signed_less(a.name, b.name);
  });
  return out;
}

int16_t find_library_script(const std::string& name) {
  for (const LibraryScript& s : library_scripts())
    if (s.name == name) return s.id;
  return -1;
}

bool read_script_info(int16_t id, ScriptInfo* info) {
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  bool have_artist = false, have_start = false;
  if (stream != nullptr) {
    for (int i = 0; i < kInfoRecordsRead; ++i) {
      ScriptRecordHeader header;
      if (session_get_bytes(stream, &header, kScriptRecordHeaderBytes, kSwapHeader) != 0) break;
      std::vector<uint8_t> payload;
      if (read_record_payload(stream, header, &payload) != 0) break;
      if (header.type == kRecordArtistName && !payload.empty() &&
          1u + payload[0] <= payload.size()) {
        info->artist.assign(reinterpret_cast<const char*>(payload.data() + 1), payload[0]);
        have_artist = true;
      } else if (header.type == kRecordStartTime && payload.size() >= 14) {
        int16_t* fields[] = {&info->started.year,       &info->started.month,
                             &info->started.day,        &info->started.hour,
                             &info->started.minute,     &info->started.second,
                             &info->started.day_of_week};
        for (int f = 0; f < 7; ++f)
          *fields[f] = static_cast<int16_t>(bw::platform::LoadBE16(payload.data() + 2 * f));
        have_start = true;
      }
    }
    close_record_stream(stream);
    delete stream;
  }
  if (!have_artist || !have_start) {
    Beep(1);
    return false;
  }
  return true;
}

bool delete_library_script(int16_t id) {
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    if (file == nullptr || !delete_session_entry(file, id)) return false;
    flush_session_head(file);
    return true;
  }
  return delete_resource_script(script_library_resource_file(), id);
}

int16_t import_script_into_library(const std::string& path, const std::string& name, bool replace) {
  if (name.empty() || name.size() > 31) return -1;
  const int16_t existing = find_library_script(name);
  if (existing >= 0 && !replace) return -1;
  uint8_t pname[256];
  pname[0] = static_cast<uint8_t>(name.size());
  std::memcpy(pname + 1, name.data(), name.size());
  if (library_is_session_file()) {
    SessionDataFile* file = script_library_session_file();
    record_stream* stream = file != nullptr ? create_session_record_stream(file, false) : nullptr;
    if (stream == nullptr) return -1;
    const int16_t entry = stream->session->entry;
    const bool ok = import_text_script(stream, path);
    finish_record_stream(stream);
    delete stream;
    if (!ok) {
      delete_session_entry(file, entry);
      flush_session_head(file);
      return -1;
    }
    if (existing >= 0) delete_session_entry(file, existing);
    rename_session_entry(file, entry, pname);
    auto blank = std::make_unique<SessionPreview>();
    make_document_preview(nullptr, blank.get());
    write_session_preview(file, entry, *blank);
    flush_session_head(file);
    return entry;
  }
  const int16_t library = script_library_resource_file();
  record_stream* stream =
      library > 0 ? create_chain_record_stream(ChainKind::kScriptFromText, library) : nullptr;
  if (stream == nullptr) return -1;
  const bool ok = import_text_script(stream, path);
  finish_record_stream(stream);
  const int16_t id = stream->first_id;
  if (!ok) {
    discard_record_stream(stream);
    delete stream;
    return -1;
  }
  delete stream;
  if (existing >= 0) delete_resource_script(library, existing);
  TVXResourceMap* map = ResourceMapOf(library);
  TVXResource* first = nullptr;
  if (map != nullptr && map->Get(kLibraryChainFirst, id, &first, false) == kVXNoErr &&
      first != nullptr) {
    TVXString255 title;
    title = name;
    first->SetInfo(id, &title);
    first->Release();
  }
  store_blank_resource_preview(library, id, name);
  if (map != nullptr) map->Update();
  return id;
}

bool export_library_script(int16_t id, const std::string& path) {
  record_stream* stream =
      open_record_stream(player_state().current_library_kind, id, PlaybackKind::kLibraryScript);
  if (stream == nullptr) return false;
  const bool ok = export_script_to_file(stream, path, true);
  close_record_stream(stream);
  delete stream;
  if (ok) {
    bw::platform::FinderInfo info;
    info.type = 0x54455854;     // 'TEXT'
    info.creator = 0x74747874;  // 'ttxt'
    bw::platform::WriteFinderInfo(path, info);
  }
  return ok;
}
