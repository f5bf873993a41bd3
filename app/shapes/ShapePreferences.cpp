#include "app/shapes/ShapePreferences.h"

#include "app/document/layers/LayerControls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/menus/CommandConditions.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/shapes/ShapeDefaults.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "platform/os/memory.h"

namespace {

ShapeSettings& settings_record() {
  static ShapeSettings s;
  return s;
}

ResFileRefNum& settings_file() {
  static ResFileRefNum file = 0;
  return file;
}

// Set once the record was read or given; before that there is nothing of
// the user's to save.
bool& settings_loaded() {
  static bool loaded = false;
  return loaded;
}

class ShapeResFileScope {
 public:
  explicit ShapeResFileScope(ResFileRefNum file) : previous_(CurResFile()) { UseResFile(file); }
  ~ShapeResFileScope() { UseResFile(previous_); }
  ShapeResFileScope(const ShapeResFileScope&) = delete;
  ShapeResFileScope& operator=(const ShapeResFileScope&) = delete;

 private:
  ResFileRefNum previous_;
};

void apply_to_attributes(const ShapeSettings& r) {
  DefaultShapeAttributes& a = mutable_default_shape_attributes();
  a.flags = cleaned_shape_flags(r.i32(4));
  for (size_t i = 0; i < a.values.size(); ++i) a.values[i] = r.i32(24 + 4 * i);
  a.count = r.i16(48);
  a.packed = uint8_t(r.i16(52) * 16 + r.i16(50));
}

// The record in disk form as 'SHPF' 1 of the map, in place of whatever was
// there; without memory the stored record stays as it was.
bool store_record(TVXResourceMap* map, const ShapeSettings& r) {
  uint8_t disk[kShapeSettingsSize];
  std::memcpy(disk, r.bytes(), kShapeSettingsSize);
  RunResourceFlipper(kShapeSettingsType, kShapeSettingsId, disk, uint32_t(kShapeSettingsSize),
                     true);
  // The file's map is written too, so that the record survives a run that
  // never closes the file.
  return put_resource_bytes(map, kShapeSettingsType, kShapeSettingsId, TVXString255(), disk,
                            uint32_t(kShapeSettingsSize)) &&
         map->Update() == kVXNoErr;
}

}  // namespace

void build_default_shape_settings(ShapeSettings& r) {
  r = ShapeSettings();
  r.set_i32(0, 10);
  r.set_i32(4, 2);
  r.set_i32(8, 0x6060FF);
  r.set_i32(12, 0xFF0000);
  r.set_i32(16, 0x6060FF);
  r.set_i32(32, -1);
  r.set_i32(36, -1);
  r.set_i32(40, 7 << 16);
  r.set_i32(44, 3 << 16);
  r.set_i16(48, 1);
  r.set_i32(56, 20 << 16);
}

ShapeSettings& shape_settings() {
  return settings_record();
}

int32_t cleaned_shape_flags(int32_t stored) {
  auto flags = uint32_t(stored);
  // An index past the compositing methods would pick no kernel: both the
  // fill's (bits 20 to 25) and the stroke's (26 to 31) fall back to 0.
  if (((flags >> 20) & 0x3F) >= 26) flags &= ~(0x3Fu << 20);
  if (((flags >> 26) & 0x3F) >= 26) flags &= ~(0x3Fu << 26);
  if ((flags & 6u) == 0) flags |= 2u;
  return int32_t(flags);
}

void load_shape_defaults_from(ResFileRefNum file) {
  ShapeSettings& r = settings_record();
  settings_file() = file;
  settings_loaded() = true;
  if (file <= 0) {
    build_default_shape_settings(r);
    return;
  }
  ShapeResFileScope scope(file);
  TVXResourceMap* map = ResourceMapOf(file);
  bw::platform::Handle h = Get1Resource(kShapeSettingsType, kShapeSettingsId);
  if (h != nullptr && *h != nullptr &&
      bw::platform::GetHandleSize(h) == int32_t(kShapeSettingsSize)) {
    std::memcpy(r.bytes(), *h, kShapeSettingsSize);
    ReleaseResource(h);
    apply_to_attributes(r);
    return;
  }
  if (h != nullptr) ReleaseResource(h);
  build_default_shape_settings(r);
  if (map != nullptr) store_record(map, r);
}

void get_shape_preferences(ShapeSettings& out) {
  out = settings_record();
}

void set_shape_preferences(const ShapeSettings& r) {
  settings_record() = r;
  settings_loaded() = true;
  save_shape_preferences();
  // The tolerance and the marker and outline settings change what the
  // channel list, the layer controls and the menus show.
  rebuild_channel_list();
  update_layer_commands(true);
  Quarn::Brushwerk::Menus::update_menus();
}

bool save_shape_preferences_to(ResFileRefNum file) {
  if (file <= 0) return false;
  ShapeResFileScope scope(file);
  TVXResourceMap* map = ResourceMapOf(file);
  return map != nullptr && store_record(map, settings_record());
}

bool save_shape_preferences() {
  return save_shape_preferences_to(settings_file());
}

bool shape_preferences_loaded() {
  return settings_loaded();
}

int32_t shape_preference_flags() {
  return settings_record().i32(0);
}

uint32_t shape_outline_colour() {
  return uint32_t(settings_record().i32(8));
}

void reset_shape_defaults_for_tests() {
  settings_record() = ShapeSettings{};
  settings_file() = 0;
  settings_loaded() = false;
  mutable_default_shape_attributes() = DefaultShapeAttributes{};
}
