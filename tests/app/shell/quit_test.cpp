#include "app/shell/Quit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/brushes/CurrentBrush.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/DocumentWindows.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapePropertyBar.h"
#include "app/shell/EventLoop.h"
#include "app/shell/GeneralPreferences.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXBundle.h"
#include "foundation/VXFlippers.h"
#include "platform/os/endian.h"
#include "platform/os/seams.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

class Quit : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallResourceFlippers();
    folder_ = fs::canonical(bwtest::FreshDir("quit"));
    FSRef ref;
    ASSERT_EQ(PathToFSRef(TVXStringUTF8(folder_.c_str()), &ref), 0);
    ASSERT_EQ(CreateResourceFileInFolder(ref, TVXStringUTF8("Settings"), 0, 0, true), 0);
    Open();
    undo_levels_ = undo_levels();
    loop_globals() = LoopGlobals{};
    loop_globals().loop_waiting = true;
  }
  void TearDown() override {
    if (file_ > 0) CloseResFile(file_);
    reset_general_preferences_for_tests();
    reset_current_brush_for_tests();
    set_undo_levels(undo_levels_);
    bw::platform::SetAlertRunner(nullptr);
    bw::views::reset_document_windows_for_tests();
    loop_globals() = LoopGlobals{};
  }
  void Open() {
    file_ =
        OpenResourceFileForPath(TVXStringUTF8((folder_ / "Settings").c_str()), true, true, false);
    ASSERT_GT(file_, 0);
  }
  // The stored resource's bytes and name; empty when there is none.
  std::vector<uint8_t> Stored(uint32_t type, int16_t id, std::string* name = nullptr) {
    TVXResource* r = nullptr;
    if (ResourceMapOf(file_)->Get(type, id, &r, true) != kVXNoErr || r == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(r->Data());
    std::vector<uint8_t> out(data, data + r->Size());
    if (name != nullptr) *name = std::string(r->Name().Buffer(), r->Name().ByteLength());
    r->Release();
    return out;
  }
  fs::path folder_;
  ResFileRefNum file_ = -1;
  int16_t undo_levels_ = 0;
};

TEST_F(Quit, TheSettingsAreWrittenAndReadableAfterReopening) {
  set_undo_levels(12);
  set_current_brush_category("Pencils", "Pencils");
  build_default_general_preferences(general_preferences());
  general_preferences().set_i32(gp::kTileMemoryPercent, 61);
  ASSERT_TRUE(save_shell_settings_to(file_));
  // A second save replaces, it does not add.
  set_undo_levels(5);
  set_current_brush_category("Oils", "Oils");
  ASSERT_TRUE(save_shell_settings_to(file_));
  CloseResFile(file_);
  Open();

  std::string name;
  EXPECT_EQ(Stored(kUndoLevelsResourceType, 0, &name), std::vector<uint8_t>{5});
  EXPECT_EQ(name, "Undo Max Level");
  const std::vector<uint8_t> prefs = Stored(kGeneralPreferencesType, 2);
  ASSERT_EQ(prefs.size(), kGeneralPreferencesSize);
  EXPECT_EQ(prefs[gp::kTileMemoryPercent + 3], 61);  // big-endian on disk
  const std::vector<uint8_t> category = Stored(kBrushCategoryResourceType, 1, &name);
  EXPECT_EQ(std::string(category.begin(), category.end()), std::string("\x04Oils"));
  EXPECT_EQ(name, "MRUB");
  EXPECT_EQ(saved_brush_category(file_), "Oils");
  EXPECT_FALSE(save_shell_settings_to(-1));
}

// The settings take the colours as the user chose them, not the paint
// words (which printable colours may have clipped).
TEST_F(Quit, TheChosenColoursAreHandedToTheSettings) {
  reset_colors();
  set_current_and_background_colors(0x00FF0000, 0x000000FF);
  set_current_colours(0x00EE0000, 0x000000EE);  // as a clip would leave them
  ASSERT_TRUE(save_state_for_quit());
  EXPECT_EQ(general_preferences().i32(gp::kMainColour), 0x00FF0000);
  EXPECT_EQ(general_preferences().i32(gp::kBackgroundColour), 0x000000FF);
  reset_current_colours_for_tests();
  reset_engine_host_for_tests();
}

TEST_F(Quit, TheShapeSettingsAreSavedOnceTheyWereRead) {
  reset_shape_defaults_for_tests();
  ASSERT_TRUE(save_shell_settings_to(file_));
  EXPECT_TRUE(Stored(kShapeSettingsType, kShapeSettingsId).empty()) << "nothing read, nothing kept";
  load_shape_defaults_from(file_);
  set_default_fill_colour(0x123456);
  ASSERT_TRUE(save_shell_settings_to(file_));
  CloseResFile(file_);
  Open();
  const std::vector<uint8_t> stored = Stored(kShapeSettingsType, kShapeSettingsId);
  ASSERT_EQ(stored.size(), kShapeSettingsSize);
  EXPECT_EQ(bw::platform::LoadBE32(stored.data() + 24), 0x123456u);
  reset_shape_defaults_for_tests();
}

TEST_F(Quit, ACancelledSaveKeepsTheApplicationRunning) {
  // Each closing asks about the changed document's changes.
  static int closes;
  static int16_t answer;
  closes = 0;
  canvas* changed = bw::views::create_document(NewDocumentSettings{}, 0xFFFFFF, 0, "Changed");
  ASSERT_NE(changed, nullptr);
  changed->change_marker.changed = 1;
  bw::platform::SetAlertRunner([](bw::platform::Alert&) {
    ++closes;
    return answer;
  });
  answer = 3;  // the user cancelled at the save prompt
  EXPECT_FALSE(request_quit());
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(loop_globals().quit_flag);
  EXPECT_FALSE(loop_globals().quit_in_progress);

  answer = 2;  // not saved: the document closes
  EXPECT_TRUE(request_quit());
  EXPECT_EQ(closes, 2);
  EXPECT_TRUE(loop_globals().quit_flag && loop_globals().quit_in_progress);
  // Decided once: a second request does not close anything again.
  EXPECT_TRUE(request_quit());
  EXPECT_EQ(closes, 2);
}

}  // namespace
