#include "app/effects/dialogs/LightingLibrary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/services/Alerts.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/toolbox/cg/picture_codecs.h"

namespace bw::effectsdialogs {
namespace light_library_detail {

namespace bp = bw::platform;

struct Library {
  std::string path;
  int16_t refnum = -1;  // the file opened by path; -1: the settings file serves
};
Library g_library;

CReverseLookup& name_lookup() {
  static CReverseLookup lookup;
  return lookup;
}

TVXResourceMap* library_map() {
  const int16_t ref = get_light_library_refnum();
  return ref > 0 ? ResourceMapOf(ref) : nullptr;
}

std::string shown_name_of(const std::string& stored) {
  std::string shown;
  CStringSubstitution* subst = GetStringSubstitution();
  if (subst != nullptr && subst->ResolveAndRemember(stored, shown, name_lookup())) return shown;
  return stored;
}

}  // namespace light_library_detail

namespace lld = light_library_detail;
namespace bp = bw::platform;

std::vector<uint8_t> encode_light_preset(const LightingState& state) {
  const size_t n = std::min(state.lights.size(), size_t(kLightingMostLights));
  std::vector<uint8_t> out(kLightPresetHeadBytes + kLightPresetEntryBytes * n, 0);
  uint8_t* p = out.data();
  bp::StoreLE16(p, 0);
  bp::StoreLE16(p + 2, uint16_t(n));
  bp::StoreLEFloat(p + 4, state.exposure);
  for (size_t i = 0; i < 3; ++i) bp::StoreLEFloat(p + 8 + 4 * i, state.ambient[i]);
  for (size_t k = 0; k < n; ++k) {
    const LightSource& l = state.lights[k];
    uint8_t* e = p + kLightPresetHeadBytes + kLightPresetEntryBytes * k;
    const float f[8] = {l.x, l.y, l.dist, l.vx, l.vy, l.vz, l.spread, l.brightness};
    for (size_t i = 0; i < 8; ++i) bp::StoreLEFloat(e + 4 + 4 * i, f[i]);
    bp::StoreLE32(e + 36, l.color & 0x00FFFFFFu);
  }
  return out;
}

bool decode_light_preset(const uint8_t* bytes, size_t size, LightingState* out) {
  if (bytes == nullptr || size < kLightPresetHeadBytes) return false;
  const auto n = int16_t(bp::LoadLE16(bytes + 2));
  if (n < 0 || size < kLightPresetHeadBytes + kLightPresetEntryBytes * size_t(n)) return false;
  LightingState s;
  s.exposure = bp::LoadLEFloat(bytes + 4);
  for (size_t i = 0; i < 3; ++i) s.ambient[i] = bp::LoadLEFloat(bytes + 8 + 4 * i);
  s.lights.resize(size_t(n));
  for (size_t k = 0; k < size_t(n); ++k) {
    const uint8_t* e = bytes + kLightPresetHeadBytes + kLightPresetEntryBytes * k;
    LightSource& l = s.lights[k];
    float* f[8] = {&l.x, &l.y, &l.dist, &l.vx, &l.vy, &l.vz, &l.spread, &l.brightness};
    for (size_t i = 0; i < 8; ++i) *f[i] = bp::LoadLEFloat(e + 4 + 4 * i);
    l.color = bp::LoadLE32(e + 36) & 0x00FFFFFFu;
  }
  *out = std::move(s);
  return true;
}

void apply_light_preset(const LightingState& preset, LightingState* state) {
  state->exposure = preset.exposure;
  std::copy(std::begin(preset.ambient), std::end(preset.ambient), std::begin(state->ambient));
  state->lights.clear();
  for (const LightSource& stored : preset.lights) {
    LightSource l = stored;
    const float length = std::sqrt(l.vx * l.vx + l.vy * l.vy + l.vz * l.vz);
    if (length > 0 && std::isfinite(length)) {
      l.vx /= length;
      l.vy /= length;
      l.vz /= length;
    }
    state->lights.insert(state->lights.begin(), l);
  }
}

bool open_light_library(const std::string& path) {
  TVXStringUTF8 p;
  p.SetUTF8(path.c_str());
  int16_t ref = open_resource_file_at(p, kResourceReadWrite, true, true);
  if (ref <= 0) ref = open_resource_file_at(p, kResourceReadOnly, true, true);
  if (ref <= 0) {
    run_stop_alert(kAlertLightLibraryNotOpened);
    return false;
  }
  const int16_t previous = lld::g_library.refnum;
  if (previous > 0 && previous != ref && previous != stroke_settings_file()) CloseResFile(previous);
  lld::g_library.refnum = ref;
  lld::g_library.path = path;
  return true;
}

bool load_lighting_library() {
  const int16_t settings = stroke_settings_file();
  if (lld::g_library.refnum > 0 && lld::g_library.refnum != settings)
    CloseResFile(lld::g_library.refnum);
  lld::g_library = lld::Library{};
  return settings > 0;
}

const std::string& get_light_library_path() {
  return lld::g_library.path;
}

int16_t get_light_library_refnum() {
  if (lld::g_library.refnum > 0) return lld::g_library.refnum;
  const int16_t settings = stroke_settings_file();
  return settings > 0 ? settings : int16_t(-1);
}

std::vector<LightPresetCell> light_preset_cells() {
  std::vector<LightPresetCell> cells;
  TVXResourceMap* map = lld::library_map();
  if (map == nullptr) return cells;
  const int32_t n = map->CountOf(kLightThumbnailType);
  for (int32_t i = 1; i <= n; ++i) {
    TVXResource* r = nullptr;
    if (map->GetByIndex(kLightThumbnailType, i, &r, true) != kVXNoErr || r == nullptr) continue;
    LightPresetCell cell;
    cell.id = r->Id();
    cell.stored_name = std::string(r->Name().Buffer(), r->Name().ByteLength());
    cell.shown_name = lld::shown_name_of(cell.stored_name);
    const auto* bytes = static_cast<const uint8_t*>(r->Data());
    if (bytes != nullptr) cell.thumbnail.assign(bytes, bytes + r->Size());
    r->Release();
    cells.push_back(std::move(cell));
  }
  std::stable_sort(cells.begin(), cells.end(),
                   [](const LightPresetCell& a, const LightPresetCell& b) { return a.id < b.id; });
  return cells;
}

std::string light_preset_stored_name(const std::string& shown) {
  return lld::name_lookup().Lookup(shown);
}

bool read_light_preset(const std::string& stored_name, LightingState* out) {
  TVXResource* r =
      find_stored_named_resource(lld::library_map(), kLightPresetType, stored_name, true);
  if (r == nullptr) return false;
  const bool read = decode_light_preset(static_cast<const uint8_t*>(r->Data()), r->Size(), out);
  r->Release();
  return read;
}

bool light_preset_exists(const std::string& stored_name) {
  TVXResource* r =
      find_stored_named_resource(lld::library_map(), kLightPresetType, stored_name, false);
  if (r != nullptr) r->Release();
  return r != nullptr;
}

bool store_light_preset(const std::string& stored_name, const LightingState& state,
                        bool* thumbnail_made) {
  if (thumbnail_made != nullptr) *thumbnail_made = false;
  TVXResourceMap* map = lld::library_map();
  if (map == nullptr || stored_name.empty()) return false;
  if (!put_stored_named_resource(map, kLightPresetType, stored_name, encode_light_preset(state)))
    return false;
  const std::vector<uint8_t> png = light_thumbnail_png(state);
  if (png.empty()) return true;
  const bool made = put_stored_named_resource(map, kLightThumbnailType, stored_name, png);
  if (thumbnail_made != nullptr) *thumbnail_made = made;
  return true;
}

std::vector<uint32_t> light_sample_pixels(int32_t* width, int32_t* height) {
  bp::cg::ArgbImage image;
  if (bp::Handle h = GetResource(kLightSampleType, kLightSampleId)) {
    if (*h != nullptr)
      image = bp::cg::DecodePngBytes(reinterpret_cast<const uint8_t*>(*h),
                                     size_t(bp::GetHandleSize(h)));
    ReleaseResource(h);
  }
  if (image.IsEmpty()) {
    *width = 64;
    *height = 64;
    return std::vector<uint32_t>(size_t(64) * 64, 0x808080);
  }
  *width = image.width;
  *height = image.height;
  // Over white, as the picture is drawn into a white offscreen.
  return bp::cg::PixelsOverWhite(image);
}

std::vector<uint8_t> light_thumbnail_png(const LightingState& state) {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> pixels = light_sample_pixels(&w, &h);
  for (int32_t y = 0; y < h; ++y)
    light_pixel_row(state, 0, 0, w, h, y, 0, pixels.data() + size_t(y) * size_t(w), w);
  bp::cg::ArgbImage image = bp::cg::MakeArgbImage(w, h);
  for (size_t i = 0; i < pixels.size() && i < image.pixels.size(); ++i)
    image.pixels[i] = 0xFF000000u | (pixels[i] & 0x00FFFFFFu);
  std::vector<uint8_t> png;
  if (!bp::cg::EncodePngBytes(image, &png)) png.clear();
  return png;
}

void reset_light_library_for_tests() {
  if (lld::g_library.refnum > 0 && lld::g_library.refnum != stroke_settings_file())
    CloseResFile(lld::g_library.refnum);
  lld::g_library = lld::Library{};
  lld::name_lookup().Clear();
}

}  // namespace bw::effectsdialogs
