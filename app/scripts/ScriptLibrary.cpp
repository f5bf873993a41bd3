#include "app/scripts/ScriptLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptRecord.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptPaletteCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

namespace {

struct ScriptLibrary {
  int16_t resource_file = 0;
  SessionDataFile* session_file = nullptr;
  bool owns_resource_file = false;
  bool owns_session_file = false;
  std::string resource_path;
};

// The current script's name, length-prefixed; it outlives the library.
unsigned char g_current_script_name[256] = {0};

ScriptLibrary& library() {
  static ScriptLibrary l;
  return l;
}

constexpr int64_t kSmallestSessionFile = 1000;

// A chain is read with 8-byte headers unless its first 8-byte header is
// not a valid one (then, when its first byte is not zero, with compact
// headers): every chain this program records begins with a valid header,
// whatever its first byte.
bool first_header_valid(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kScriptRecordHeaderBytes) return bytes.empty();
  const int16_t type = static_cast<int16_t>(LoadBE16(bytes.data()));
  const uint32_t length = LoadBE32(bytes.data() + 4);
  return type >= 0 && type < kScriptRecordTypeCount && length >= kScriptRecordHeaderBytes &&
         (length & 0xFF000001u) == 0;
}

void release_library() {
  ScriptLibrary& l = library();
  if (l.owns_resource_file && l.resource_file > 0) CloseResFile(l.resource_file);
  // A file a stream still reads or records (the automatic session while
  // another library is opened) stays open for it; the end of the session
  // recording closes it.
  if (l.owns_session_file && l.session_file != nullptr && l.session_file->use_count <= 0)
    close_session_data_file(l.session_file);
  l = ScriptLibrary{};
}

}  // namespace

int16_t script_library_resource_file() {
  return library().resource_file;
}

void set_script_library_resource_file(int16_t reference) {
  library().resource_file = reference;
  player_state().current_library_kind = ScriptLibraryKind::kResourceFile;
}

void set_script_library_session_file(SessionDataFile* file) {
  library().session_file = file;
  player_state().current_library_kind = ScriptLibraryKind::kSessionFile;
}

SessionDataFile* script_library_session_file() {
  return library().session_file;
}

record_stream* open_record_stream(ScriptLibraryKind kind_of_library, int16_t id,
                                  PlaybackKind kind) {
  if (kind_of_library == ScriptLibraryKind::kSessionFile) {
    if (library().session_file == nullptr) return nullptr;
    if (id == -1 && kind == PlaybackKind::kLiveSession)
      return open_live_record_stream(recording_state().session_stream);
    return open_session_record_stream(library().session_file, id);
  }
  if (library().resource_file == 0) return nullptr;
  const ChainKind chain = kind == PlaybackKind::kLook ? ChainKind::kLook : ChainKind::kScript;
  record_stream* s = open_chain_record_stream(chain, library().resource_file, id);
  if (s != nullptr && !first_header_valid(s->block) && !s->block.empty() && s->block[0] != 0)
    s->flags |= kStreamCompactHeaders;
  return s;
}

bool open_script_library(const std::string& path, bool is_session_file) {
  if (is_session_file) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && st.st_size < kSmallestSessionFile &&
        !create_session_data_file(path))
      return false;
    SessionDataFile* file = open_session_data_file(path, SessionAccess::kReadWrite);
    if (file == nullptr) return false;
    // The pool hands out the file already open: it stays the library.
    if (library().session_file != file) release_library();
    set_script_library_session_file(file);
    library().owns_session_file = true;
    return true;
  }
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  const int16_t file = OpenResFileAtPath(p, kResPermReadWrite, true);
  if (file <= 0) return false;
  if (library().resource_file != file) release_library();
  set_script_library_resource_file(file);
  library().owns_resource_file = true;
  library().resource_path = path;
  return true;
}

std::string script_library_path() {
  const ScriptLibrary& l = library();
  if (player_state().current_library_kind == ScriptLibraryKind::kSessionFile)
    return l.session_file != nullptr ? l.session_file->path : std::string();
  return l.resource_file != 0 ? l.resource_path : std::string();
}

void set_current_script_name(const unsigned char* name) {
  if (script_is_playing()) stop_playback();
  if (script_recording_in_progress()) toggle_script_recording();
  g_current_script_name[0] = 0;
  if (name != nullptr) std::memcpy(g_current_script_name, name, size_t(name[0]) + 1);
  unsigned char shown[256] = {0};
  CStringSubstitution* strings = GetStringSubstitution();
  if (strings == nullptr || !strings->ResolvePString(g_current_script_name, shown))
    std::memcpy(shown, g_current_script_name, size_t(g_current_script_name[0]) + 1);
  set_data_source_text(kCurrentScriptSource, shown);
}

const unsigned char* current_script_name() {
  return g_current_script_name;
}

bool delete_resource_script(int16_t resource_file, int16_t id) {
  TVXResourceMap* map = ResourceMapOf(resource_file);
  if (map == nullptr) return false;
  auto remove = [map](uint32_t type, int32_t chunk_id) {
    TVXResource* r = nullptr;
    if (chunk_id > INT16_MAX ||
        map->Get(type, static_cast<int16_t>(chunk_id), &r, false) != kVXNoErr || r == nullptr)
      return false;
    map->Remove(r);
    r->Release();
    return true;
  };
  remove(FourCC("SESP"), id);
  if (!remove(FourCC("RECS"), id)) return false;
  for (int32_t next = id + 1; remove(FourCC("RECC"), next); ++next) {
  }
  return map->Update() == kVXNoErr;
}

bool read_stored_preview(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels) {
  constexpr size_t kPixels = kPreviewSide * kPreviewSide;
  if (data == nullptr || size < 8) return false;
  const int16_t top = static_cast<int16_t>(LoadBE16(data));
  const int16_t left = static_cast<int16_t>(LoadBE16(data + 2));
  const int16_t bottom = static_cast<int16_t>(LoadBE16(data + 4));
  const int16_t right = static_cast<int16_t>(LoadBE16(data + 6));
  if (top != 0 || left != 0 || bottom != kPreviewSide || right != kPreviewSide) return false;
  pixels->assign(kPixels, 0);
  if (size == kPreviewBytes) {
    for (size_t i = 0; i < kPixels; ++i) (*pixels)[i] = LoadBE32(data + 8 + 4 * i);
    return true;
  }
  if (size != 8 + 2 * kPixels) return false;
  auto widen = [](uint32_t v) { return (v * 33) / 4; };
  for (size_t i = 0; i < kPixels; ++i) {
    const uint32_t w = LoadBE16(data + 8 + 2 * i);
    (*pixels)[i] = (widen((w >> 10) & 31) << 16) | (widen((w >> 5) & 31) << 8) | widen(w & 31);
  }
  return true;
}

void close_script_library() {
  release_library();
}

void reset_script_library_for_tests() {
  release_library();
  g_current_script_name[0] = 0;
}

void make_document_preview(canvas* document, SessionPreview* preview) {
  preview->frame[0] = 0;
  preview->frame[1] = 0;
  preview->frame[2] = kPreviewSide;
  preview->frame[3] = kPreviewSide;
  preview->pixels.fill(0xFFFFFFFFu);
  if (document == nullptr || document->width <= 0 || document->height <= 0) return;
  const int32_t longer = std::max<int32_t>(document->width, document->height);
  const int32_t w = std::max<int32_t>(1, kPreviewSide * document->width / longer);
  const int32_t h = std::max<int32_t>(1, kPreviewSide * document->height / longer);
  for (int32_t y = 0; y < h; ++y) {
    const auto sy = static_cast<int16_t>(int64_t{y} * document->height / h);
    for (int32_t x = 0; x < w; ++x) {
      const auto sx = static_cast<int16_t>(int64_t{x} * document->width / w);
      preview->pixels[size_t(y * kPreviewSide + x)] =
          get_composite_pixel(document, sx, sy) & 0x00FFFFFFu;
    }
  }
}

bool preview_is_blank(const SessionPreview& preview) {
  for (uint32_t p : preview.pixels)
    if (p != 0xFFFFFFFFu) return false;
  return true;
}

bool store_missing_session_preview(SessionDataFile* file, int16_t entry, canvas* document) {
  if (file == nullptr || entry < 0 || document == nullptr) return false;
  if (session_entry_has_preview(file, entry)) {
    auto stored = std::make_unique<SessionPreview>();
    if (!read_session_preview(file, entry, stored.get())) return false;
    if (!preview_is_blank(*stored)) return false;
  }
  auto preview = std::make_unique<SessionPreview>();
  make_document_preview(document, preview.get());
  if (!write_session_preview(file, entry, *preview)) return false;
  flush_session_head(file);
  return true;
}
