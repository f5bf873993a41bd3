#include "app/shell/GeneralPreferences.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/view/GridRecord.h"
#include "app/menus/CommandConditions.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXVolume.h"
#include "rip/Tiles.h"

namespace {

// The condition that reports byte 654.
constexpr int16_t kConditionAutoBuildBrush = 71;

GeneralPreferences& record() {
  return general_preferences();
}

// A library name field from the name of a content kind,
// in its file-system form, zero-terminated within 64 bytes.
void put_library_name(GeneralPreferences& r, size_t at, int kind) {
  char* field = reinterpret_cast<char*>(r.bytes() + at);
  std::memset(field, 0, gp::kLibraryNameSize);
  const TVXStringUTF8 name = ContentFolders::GetContentPath(kind, 0);
  if (name.Length() > 0 && !CopyFileSystemRepresentation(name, field, gp::kLibraryNameSize))
    std::memset(field, 0, gp::kLibraryNameSize);  // too long: no name rather than a cut one
}

// Restores the current resource file when it goes.
class CurrentResFile {
 public:
  explicit CurrentResFile(ResFileRefNum file) : previous_(CurResFile()) { UseResFile(file); }
  ~CurrentResFile() { UseResFile(previous_); }
  CurrentResFile(const CurrentResFile&) = delete;
  CurrentResFile& operator=(const CurrentResFile&) = delete;

 private:
  ResFileRefNum previous_;
};

// Reads the stored record into `out`: true when one of 714 bytes exists
// (`present` tells whether any exists).
bool read_stored(ResFileRefNum file, GeneralPreferences& out, bool* present) {
  CurrentResFile scope(file);
  bw::platform::Handle h = Get1Resource(kGeneralPreferencesType, kGeneralPreferencesId);
  *present = h != nullptr;
  if (h == nullptr) return false;
  const bool whole =
      bw::platform::GetHandleSize(h) == int32_t(kGeneralPreferencesSize) && *h != nullptr;
  if (whole) std::memcpy(out.bytes(), *h, kGeneralPreferencesSize);
  ReleaseResource(h);
  return whole;
}

void remove_stored(ResFileRefNum file) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return;
  TVXResource* old = nullptr;
  if (map->Get(kGeneralPreferencesType, kGeneralPreferencesId, &old, false) != kVXNoErr ||
      old == nullptr)
    return;
  map->Remove(old);
  old->Release();
}

}  // namespace

void build_default_general_preferences(GeneralPreferences& r) {
  r = GeneralPreferences();
  r.set_u8(gp::kVersion, kGeneralPreferencesVersion);
  r.set_u8(gp::kOptions, 13);  // bits 0, 2 and 3
  put_library_name(r, gp::kPaperLibraryName, 7);
  const size_t volume = std::min(std::strlen(kVXRootVolumeName), size_t(255));
  r.set_u8(gp::kVolumeName, uint8_t(volume));
  std::memcpy(r.bytes() + gp::kVolumeName + 1, kVXRootVolumeName, volume);
  put_library_name(r, gp::kDefaultLibraryName, 16);
  put_library_name(r, gp::kSelectionLibraryName, 3);
  put_library_name(r, gp::kPatternLibraryName, 9);
  put_library_name(r, gp::kColourSetName, 14);
  r.set_i32(644, 81920);
  r.set_i16(gp::kUnit, 1);
  r.set_i16(gp::kScriptDays, 1);
  r.set_u8(gp::kTooltips, 1);
  r.set_u8(gp::kAutoBuildBrush, 1);
  r.set_f32(656, 1.0f);
  r.set_u8(gp::kShowBrushGhost, 1);
  r.set_u8(gp::kEnhancedBrushGhost, IsFeatureEnabled("DisableBrushGhost") ? 0 : 1);
  r.set_u8(676, 7);
  r.set_i32(gp::kMainColour, 0x2A2A2A);
  r.set_i32(gp::kBackgroundColour, 0xFFFFFF);
  r.set_i32(gp::kTileMemoryPercent, 80);
  r.set_i16(690, 1);
  r.set_u8(gp::kShowWelcomeAtStart, 1);
  r.set_u8(gp::kFirstGlory, 1);
  r.set_i16(gp::kArtistsPage, 5);
  r.set_f32(700, 0.5f);
  r.set_u8(705, 1);
  r.set_u8(708, 1);
  r.set_i16(gp::kColourWheel, 1);
  r.set_u8(712, 1);
}

void load_general_preferences_from(ResFileRefNum file) {
  GeneralPreferences& r = record();
  GeneralPreferences stored;
  bool present = false;
  const bool whole = file > 0 && read_stored(file, stored, &present);
  if (whole && stored.u8(gp::kVersion) >= kGeneralPreferencesVersion) {
    r = stored;
    if (r.i16(gp::kScriptDays) == 0) r.set_i16(gp::kScriptDays, 1);
    r.set_u8(gp::kAutoBuildBrush, 1);
  } else {
    if (present) remove_stored(file);
    build_default_general_preferences(r);
    if (file > 0) save_general_preferences_to(file, kGeneralPreferencesType, r);
  }
  apply_general_preferences();
}

void load_general_preferences() {
  load_general_preferences_from(GetContentsManager().GetPrimaryResourceFile().GetRefNum());
}

bool save_general_preferences_to(ResFileRefNum file, uint32_t type, const GeneralPreferences& r) {
  TVXResourceMap* map = ResourceMapOf(file);
  if (map == nullptr) return false;
  // The disk form: the resource layer's flipper turns the record big-endian.
  uint8_t disk[kGeneralPreferencesSize];
  std::memcpy(disk, r.bytes(), sizeof disk);
  RunResourceFlipper(type, kGeneralPreferencesId, disk, sizeof disk, true);

  const bool put = put_resource_bytes(map, type, kGeneralPreferencesId, TVXString255(), disk,
                                      uint32_t(sizeof disk));
  const VXStatus updated = map->Update();
  return put && updated == kVXNoErr;
}

bool save_general_preferences(uint32_t type, const GeneralPreferences& r) {
  const ResFileRefNum file = GetContentsManager().GetPrimaryResourceFile().GetRefNum();
  return file > 0 && save_general_preferences_to(file, type, r);
}

bool save_general_preferences_and_grid() {
  const bool saved = save_general_preferences(kGeneralPreferencesType, record());
  return save_current_grid() && saved;
}

void toggle_auto_build_brush() {
  GeneralPreferences& r = record();
  const uint8_t on = r.u8(gp::kAutoBuildBrush) != 0 ? 0 : 1;
  r.set_u8(gp::kAutoBuildBrush, on);
  Quarn::Brushwerk::Menus::UpdateCommandControls(kConditionAutoBuildBrush, on);
  save_general_preferences_and_grid();
}

void apply_general_preferences() {
  const GeneralPreferences& r = record();
  namespace db = Quarn::Brushwerk::DataBinding;
  SetScratchVolume(db::GetStringPreference("specific_temp_file_volume").UTF8CString());
  SetTileMemoryPercent(r.i32(gp::kTileMemoryPercent));
  TVXStringUTF8 name;
  if (LoadIndexedStringWide(name, 3, 16)) {
    std::u16string wide;
    for (uint32_t i = 0; i < name.Length() && wide.size() < 255; ++i) wide += name.CharAt(i);
    SetTileFileName(wide);
  }
  engine_host_store().sample_below_pref = r.u8(gp::kLayerPainting);
  engine_host_store().keep_mask_byte = r.u8(gp::kKeepMaskByte);
}

void reset_general_preferences_for_tests() {
  reset_general_preferences_record_for_tests();
}
