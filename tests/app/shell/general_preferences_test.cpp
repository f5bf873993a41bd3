#include "app/shell/GeneralPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/shell/shell_wiring.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXMemMgr.h"
#include "rip/Tiles.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// A private resource file holding whatever 'PTRP' 2 a test stores, in the
// disk form (big-endian) as another run would have left it.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallResourceFlippers();
    const fs::path folder = fs::canonical(bwtest::FreshDir("prefs"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    file = OpenResourceFileForPath(TVXStringUTF8((folder / "Settings").c_str()), true, true, false);
    ASSERT_GT(file, 0);
  }
  void TearDown() override {
    if (file > 0) CloseResFile(file);
    reset_general_preferences_for_tests();
  }

  // Stores `bytes` raw as 'PTRP' 2.
  void store_raw(const std::vector<uint8_t>& bytes) {
    bwtest::StoreRawResource(file, kGeneralPreferencesType, 2, bytes);
  }
  // The stored 'PTRP' 2 as it is on disk; empty when there is none.
  std::vector<uint8_t> stored_raw() {
    return bwtest::StoredRawResource(file, kGeneralPreferencesType, 2);
  }
  // A record of version `version` in disk form.
  static std::vector<uint8_t> disk_record(uint8_t version) {
    GeneralPreferences r;
    build_default_general_preferences(r);
    r.set_u8(0, version);
    r.set_i16(gp::kScriptDays, 0);
    r.set_u8(gp::kAutoBuildBrush, 0);
    r.set_i32(gp::kTileMemoryPercent, 55);
    std::vector<uint8_t> out(r.bytes(), r.bytes() + kGeneralPreferencesSize);
    RunResourceFlipper(kGeneralPreferencesType, 2, out.data(), uint32_t(out.size()), true);
    return out;
  }
  ResFileRefNum file = -1;
};

TEST_F(Preferences, AStoredRecordOfAnotherSizeIsReplacedByTheDefaults) {
  store_raw(std::vector<uint8_t>(700, 0x11));
  load_general_preferences_from(file);
  const std::vector<uint8_t> disk = stored_raw();
  ASSERT_EQ(disk.size(), kGeneralPreferencesSize);
  EXPECT_EQ(disk[0], 9);
  EXPECT_EQ(disk[1], 13);
  EXPECT_EQ((std::vector<uint8_t>(disk.begin() + 686, disk.begin() + 690)),
            (std::vector<uint8_t>{0, 0, 0, 0x50}));
  EXPECT_EQ(disk[648], 0);  // 16-bit unit 1, big-endian
  EXPECT_EQ(disk[649], 1);
  // 710 is left in host order by the flipper, on purpose.
  int16_t wheel;
  std::memcpy(&wheel, disk.data() + 710, 2);
  EXPECT_EQ(wheel, 1);
  // In memory the record is in host order.
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 80);
  EXPECT_EQ(general_preferences().i32(gp::kMainColour), 0x2A2A2A);
  EXPECT_FLOAT_EQ(general_preferences().f32(700), 0.5f);
}

TEST_F(Preferences, OlderVersionsAreReplacedAndVersionNineIsKept) {
  store_raw(disk_record(8));
  load_general_preferences_from(file);
  EXPECT_EQ(general_preferences().i32(gp::kTileMemoryPercent), 80) << "version 8 replaced";
  EXPECT_EQ(stored_raw()[689], 0x50);

  reset_general_preferences_for_tests();
  TVXResourceMap* map = ResourceMapOf(file);
  TVXResource* old = nullptr;
  ASSERT_EQ(map->Get(kGeneralPreferencesType, 2, &old, false), kVXNoErr);
  map->Remove(old);
  old->Release();
  store_raw(disk_record(9));
  load_general_preferences_from(file);
  const GeneralPreferences& r = general_preferences();
  EXPECT_EQ(r.i32(gp::kTileMemoryPercent), 55) << "version 9 kept";
  EXPECT_EQ(r.u8(gp::kAutoBuildBrush), 1);
  EXPECT_EQ(r.i16(gp::kScriptDays), 1);
  EXPECT_EQ(r.i16(gp::kColourWheel), 1);
}

TEST_F(Preferences, TheBrushGhostDefaultFollowsItsFeature) {
  // "DisableBrushGhost" is one of the features compiled in.
  ASSERT_TRUE(IsFeatureEnabled("DisableBrushGhost"));
  GeneralPreferences r;
  build_default_general_preferences(r);
  EXPECT_EQ(r.u8(gp::kEnhancedBrushGhost), 0);
  EXPECT_EQ(r.u8(gp::kOptions), 13);
  EXPECT_EQ(r.u8(gp::kTooltips), 1);
}

TEST_F(Preferences, AutoBuildBrushTogglesItsByteAndBack) {
  load_general_preferences_from(file);
  ASSERT_EQ(general_preferences().u8(gp::kAutoBuildBrush), 1);  // set on every read
  toggle_auto_build_brush();
  EXPECT_EQ(general_preferences().u8(gp::kAutoBuildBrush), 0);
  toggle_auto_build_brush();
  EXPECT_EQ(general_preferences().u8(gp::kAutoBuildBrush), 1);
}

TEST_F(Preferences, SavingRewritesTheRecordAndAppliesNothingElse) {
  load_general_preferences_from(file);  // nothing stored: defaults written
  GeneralPreferences& r = general_preferences();
  r.set_u8(gp::kKeepMaskByte, 1);
  r.set_u8(gp::kLayerPainting, 1);
  ASSERT_TRUE(save_general_preferences_to(file, kGeneralPreferencesType, r));
  EXPECT_EQ(stored_raw()[gp::kKeepMaskByte], 1);
  EXPECT_TRUE(keep_mask_byte_flag());
  // Read again: the engine receives the two bytes it reads during strokes.
  reset_general_preferences_for_tests();
  load_general_preferences_from(file);
  EXPECT_EQ(engine_host_store().keep_mask_byte, 1);
  EXPECT_EQ(engine_host_store().sample_below_pref, 1);
  engine_host_store().keep_mask_byte = 0;
  engine_host_store().sample_below_pref = 0;
  // No resource file: nothing written, the defaults still used.
  EXPECT_FALSE(save_general_preferences_to(-1, kGeneralPreferencesType, r));
}

// The document model's unit of measure is the record's field 648: pixels
// until the record is read.
TEST_F(Preferences, TheUnitPreferenceComesFromTheRecord) {
  EXPECT_EQ(general_unit_preference(), 1);
  load_general_preferences_from(file);
  general_preferences().set_i16(gp::kUnit, 3);
  EXPECT_EQ(general_unit_preference(), 3);
}

}  // namespace
