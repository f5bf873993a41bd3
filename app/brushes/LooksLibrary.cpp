#include "app/brushes/LooksLibrary.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/brushes/BrushAlerts.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/formats/pict/PictFiles.h"
#include "app/services/ContentFolders.h"
#include "app/services/Status.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFolders.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/finderinfo.h"
#include "rip/FixedMath.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

constexpr const char* kLookFilePreference = "UserLibraries/look_file";

struct LooksState {
  int16_t looks_file = -1;
  std::string path;
  std::string current_look;
};

LooksState& Looks() {
  static LooksState s;
  return s;
}

TVXString255 LooksResName(const std::string& name) {
  TVXString255 s;
  s.Assign(name.data(), uint32_t(std::min(name.size(), size_t(255))));
  return s;
}

std::string LooksNameOf(const TVXResource* r) {
  const TVXString255& n = r->Name();
  return std::string(n.Buffer(), n.ByteLength());
}

// The resource of that type and name, with a reference the caller releases;
// null when none.
TVXResource* LooksNamed(TVXResourceMap* map, uint32_t type, const std::string& name, bool load) {
  TVXResource* r = nullptr;
  if (map->GetByName(type, LooksResName(name), &r, load) != kVXNoErr) return nullptr;
  return r;
}

bool LooksRemoveNamed(TVXResourceMap* map, uint32_t type, const std::string& name) {
  TVXResource* r = LooksNamed(map, type, name, false);
  if (r == nullptr) return false;
  map->Remove(r);
  r->Release();
  return true;
}

bool LooksRemoveId(TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* r = nullptr;
  if (map->Get(type, id, &r, false) != kVXNoErr || r == nullptr) return false;
  map->Remove(r);
  r->Release();
  return true;
}

// A new resource holding a copy of the bytes, added to the map.
bool LooksAddBytes(TVXResourceMap* map, uint32_t type, int16_t id, const std::string& name,
                   const uint8_t* bytes, size_t size) {
  void* data = VXMemMgr::NewPtr(uint32_t(size));
  if (data == nullptr && size > 0) return false;
  if (size > 0) std::memcpy(data, bytes, size);
  auto* r = new TVXResource(data, uint32_t(size), id, type, LooksResName(name));
  const bool ok = map->Add(r) == kVXNoErr;
  r->Release();
  return ok;
}

struct LooksPictRows {
  const uint32_t* pixels;
};
bool LooksPictRow(void* context, int32_t y, uint32_t* out) {
  const auto* rows = static_cast<const LooksPictRows*>(context);
  std::memcpy(out, rows->pixels + size_t(y) * kLookPictureWidth, 4 * size_t(kLookPictureWidth));
  return true;
}

// A 'PICT' drawn at the look picture's size on white; empty when it cannot
// be drawn.
std::vector<uint32_t> LooksDrawPicture(const uint8_t* data, size_t size) {
  std::vector<uint32_t> pixels(size_t(kLookPixelCount), 0x00FFFFFFu);
  if (!draw_pict_band(data, size, 0, kLookPictureHeight, pixels.data(), kLookPictureWidth))
    return {};
  return pixels;
}

}  // namespace

// --- The picture ------------------------------------------------------------

std::vector<uint8_t> encode_look_pixels(const uint32_t* pixels) {
  std::vector<uint8_t> out(kLookPixelsBytes, 0);
  bw::platform::StoreBE16(out.data() + 4, uint16_t(kLookPictureHeight));
  bw::platform::StoreBE16(out.data() + 6, uint16_t(kLookPictureWidth));
  for (int i = 0; i < kLookPixelCount; ++i)
    bw::platform::StoreBE32(out.data() + 8 + 4 * size_t(i), pixels[i]);
  return out;
}

bool decode_look_pixels(const uint8_t* data, size_t size, uint32_t* pixels) {
  if (data == nullptr || size != kLookPixelsBytes) return false;
  if (bw::platform::LoadBE16(data) != 0 || bw::platform::LoadBE16(data + 2) != 0 ||
      bw::platform::LoadBE16(data + 4) != kLookPictureHeight ||
      bw::platform::LoadBE16(data + 6) != kLookPictureWidth)
    return false;
  for (int i = 0; i < kLookPixelCount; ++i)
    pixels[i] = bw::platform::LoadBE32(data + 8 + 4 * size_t(i));
  return true;
}

LookSampleGrid look_sample_grid(const QDRect& target) {
  LookSampleGrid g{};
  const int32_t step_x = fix_ratio(int16_t(target.right - target.left), kLookPictureWidth);
  const int32_t step_y = fix_ratio(int16_t(target.bottom - target.top), kLookPictureHeight);
  for (int j = 0; j < kLookPictureWidth; ++j)
    g.columns[j] = int16_t(((int64_t(target.left) << 16) + int64_t(j) * step_x + 0x8000) >> 16);
  for (int i = 0; i < kLookPictureHeight; ++i)
    g.rows[i] = int16_t(((int64_t(target.top) << 16) + int64_t(i) * step_y + 0x8000) >> 16);
  g.radius = step_y / 3;
  return g;
}

bool make_look_pixels(picture* p, const QDRect& target, look_sampler_t sampler, uint32_t* pixels) {
  if (p == nullptr || sampler == nullptr || pixels == nullptr) return false;
  const LookSampleGrid g = look_sample_grid(target);
  for (int i = 0; i < kLookPictureHeight; ++i)
    for (int j = 0; j < kLookPictureWidth; ++j)
      pixels[i * kLookPictureWidth + j] = sampler(p, g.columns[j], g.rows[i], g.radius);
  return true;
}

// --- The library file -------------------------------------------------------

std::vector<LookItem> list_looks(TVXResourceMap* map) {
  std::vector<LookItem> items;
  if (map == nullptr) return items;
  const bool pixels = map->CountOf(kLookPixelsType) >= 1;
  const uint32_t type = pixels ? kLookPixelsType : kLookPictureType;
  const int32_t n = map->CountOf(type);
  for (int32_t k = 1; k <= n; ++k) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(type, k, &r, true) != kVXNoErr || r == nullptr) continue;
    LookItem item;
    item.name = LooksNameOf(r);
    item.picture_id = r->Id();
    const auto* data = static_cast<const uint8_t*>(r->Data());
    if (pixels) {
      item.pixels.resize(size_t(kLookPixelCount));
      if (!decode_look_pixels(data, r->Size(), item.pixels.data())) item.pixels.clear();
    } else {
      item.pixels = LooksDrawPicture(data, r->Size());
    }
    r->Release();
    items.push_back(std::move(item));
  }
  return items;
}

int16_t store_look_pixels(TVXResourceMap* map, const std::string& name, const uint32_t* pixels) {
  if (map == nullptr || pixels == nullptr || name.empty() || name.size() > kLookNameLimit) return 0;
  while (LooksRemoveNamed(map, kLookPixelsType, name)) {
  }
  while (LooksRemoveNamed(map, kLookPictureType, name)) {
  }
  const int16_t id = free_resource_id(map, {kLookPixelsType, kLookPictureType});
  if (id == 0) return 0;
  // The picture is for older readers of the file: a look whose picture
  // cannot be made is stored and listed from its pixels alone.
  {
    std::vector<uint8_t> pict;
    LooksPictRows rows{pixels};
    if (encode_pict_rows(kLookPictureHeight, kLookPictureWidth, &LooksPictRow, &rows, &pict))
      LooksAddBytes(map, kLookPictureType, id, name, pict.data(), pict.size());
  }
  const std::vector<uint8_t> pikt = encode_look_pixels(pixels);
  if (!LooksAddBytes(map, kLookPixelsType, id, name, pikt.data(), pikt.size())) return 0;
  return id;
}

int16_t free_resource_id(TVXResourceMap* map, std::initializer_list<uint32_t> types) {
  if (map == nullptr) return 0;
  for (int32_t id = 128; id <= INT16_MAX; ++id) {
    bool used = false;
    for (uint32_t type : types) {
      TVXResource* r = nullptr;
      if (map->Get(type, int16_t(id), &r, false) == kVXNoErr && r != nullptr) {
        used = true;
        r->Release();
      }
    }
    if (!used) return int16_t(id);
  }
  return 0;
}

bool look_script_id(TVXResourceMap* map, const std::string& name, int16_t* id) {
  if (map == nullptr) return false;
  TVXResource* r = LooksNamed(map, kLookScriptType, name, false);
  if (r == nullptr) return false;
  if (id != nullptr) *id = r->Id();
  r->Release();
  return true;
}

bool remove_look(TVXResourceMap* map, const std::string& name) {
  if (map == nullptr) return false;
  bool any = false;
  int16_t b = 0;
  if (look_script_id(map, name, &b)) {
    LooksRemoveId(map, kLookScriptType, b);
    for (int32_t id = int32_t(b) + 1;
         id <= INT16_MAX && LooksRemoveId(map, kLookChainType, int16_t(id)); ++id) {
    }
    any = true;
  }
  while (LooksRemoveNamed(map, kLookPixelsType, name)) any = true;
  while (LooksRemoveNamed(map, kLookPictureType, name)) any = true;
  return any;
}

bool look_name_for_picture(TVXResourceMap* map, int16_t picture_id, std::string* name) {
  if (map == nullptr) return false;
  for (uint32_t type : {kLookPixelsType, kLookPictureType}) {
    TVXResource* r = nullptr;
    if (map->Get(type, picture_id, &r, false) == kVXNoErr && r != nullptr) {
      if (name != nullptr) *name = LooksNameOf(r);
      r->Release();
      return true;
    }
  }
  return false;
}

// --- The open looks library ---------------------------------------------------

int16_t looks_file_refnum() {
  return Looks().looks_file;
}

const std::string& current_look_library_path() {
  return Looks().path;
}

const std::string& current_look_name() {
  return Looks().current_look;
}

bool open_look_resource_file(const std::string& path, int16_t keep_open) {
  const ResFileRefNum saved = CurResFile();
  const TVXStringUTF8 p(path.c_str());
  ResFileRefNum file = OpenResFileAtPath(p, kResPermReadWrite, true);
  if (file == -1) file = OpenResFileAtPath(p, kResPermRead, true);
  UseResFile(saved);
  if (file == -1) {
    // The library in use stays.
    report_failure(Status::alert_with(kAlertLibraryFileNotOpened, path));
    return false;
  }
  LooksState& s = Looks();
  if (s.looks_file != -1 && s.looks_file != keep_open && s.looks_file != file)
    CloseResFile(s.looks_file);
  s.looks_file = file;
  s.path = path;
  return true;
}

bool open_user_looks_library(const std::string& path) {
  if (!open_look_resource_file(path)) return false;  // the preference keeps its value
  TVXStringUTF8 text;
  text.SetUTF8(path.c_str());
  db::SetStringPreference(kLookFilePreference, text);
  return true;
}

bool restore_default_looks_library(const std::string& default_path) {
  const auto confirm = bw::seams::current<LooksScriptServices>().confirm_restore_default_looks;
  if (confirm == nullptr || !confirm()) return false;
  return switch_to_default_looks_library(default_path);
}

bool switch_to_default_looks_library(const std::string& default_path) {
  if (!open_look_resource_file(default_path)) return false;
  Looks().path.clear();
  db::SetStringPreference(kLookFilePreference, TVXStringUTF8());
  return true;
}

namespace {

std::string LooksPreference() {
  return db::GetStringPreference(kLookFilePreference).UTF8String();
}

// An empty looks library at `path`: a new resource file marked 'QZBL'.
bool LooksCreateEmpty(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return false;
  FSRef folder;
  bw::platform::HFSUniStr255 name{};
  if (PathToFSRef(TVXStringUTF8(path.substr(0, slash + 1).c_str()), &folder) != 0 ||
      TVXStringUTF8(path.substr(slash + 1).c_str()).ToHFSUniStr255(&name) != kVXNoErr)
    return false;
  FSRef created;
  if (FSCreateResourceFile(folder, name, true, &created) != 0) return false;
  bw::platform::FinderInfo info;
  info.type = kLooksFileType;
  info.creator = bw::platform::FourCC("QZPC");
  bw::platform::WriteFinderInfo(path, info);
  return true;
}

}  // namespace

bool default_looks_library_path(std::string* out) {
  std::string folder, name;
  if (!user_content_folder_path(&folder) || !content_name(kContentLooksLibrary, 0, &name))
    return false;
  if (folder.back() != '/') folder += '/';
  *out = folder + name;
  return true;
}

bool open_looks_library_at_startup(const std::string& default_path) {
  const std::string chosen = LooksPreference();
  // A chosen library that is gone or damaged says so once; the default one
  // stands in and the choice is kept for the next start.
  if (!chosen.empty() && open_look_resource_file(chosen)) return true;
  if (default_path.empty()) return false;
  std::error_code ignored;
  if (!std::filesystem::exists(default_path, ignored) && !LooksCreateEmpty(default_path))
    return false;
  if (!open_look_resource_file(default_path)) return false;
  Looks().path.clear();
  return true;
}

void close_looks_library() {
  LooksState& s = Looks();
  if (s.looks_file != -1) CloseResFile(s.looks_file);
  s.looks_file = -1;
  s.path.clear();
}

bool apply_look(int16_t picture_id) {
  LooksState& s = Looks();
  const LooksScriptServices& scripts = bw::seams::current<LooksScriptServices>();
  bool played = false;
  std::string name;
  if (look_name_for_picture(ResourceMapOf(s.looks_file), picture_id, &name)) {
    s.current_look = name;
    int16_t script = 0;
    if (look_script_id(ResourceMapOf(s.looks_file), name, &script) &&
        scripts.play_look_script != nullptr)
      played = scripts.play_look_script(s.looks_file, script);
  }
  if (scripts.record_initial_state != nullptr) scripts.record_initial_state();
  return played;
}

void reset_looks_library_for_tests() {
  Looks() = LooksState{};
}
