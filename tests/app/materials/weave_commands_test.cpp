#include "app/materials/WeaveCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/materials/LibraryFileHelpers.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/Weave.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/materials_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/services/ContentFolders.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/paths.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/script_engine.h"
#include "support/test_env.h"

namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

std::vector<uint8_t> WeaveFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string g_weave_name_typed;
bw::platform::ModalDialogResult TypeWeaveName(bw::platform::ModalDialog& dialog) {
  if (dialog.resource_id != 5) return bw::platform::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = g_weave_name_typed;
  return bw::platform::ModalDialogResult::kConfirmed;
}

// The user's copy of the shipped weave library, opened as start-up opens it.
class WeaveCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    reset_string_tables_for_tests();
    reset_materials_for_tests();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
    const TVXStringUTF8 name = ContentFolders::GetContentPath(kContentWeaveLibrary, 0);
    TVXStringUTF8 folder;
    if (GetContentsManager().GetWeaveLibrary().GetUserFolderPath(folder))
      std::filesystem::remove(std::string(folder.UTF8CString()) + name.UTF8CString());
    bwtest::InstallScriptEngine();
    register_weave_script_commands();
    InitScriptEngine();
    open_startup_weave_library();
    ASSERT_GT(weave_library_file(), 0);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_record_streams_for_tests();
    shutdown_weave_library();
    reset_materials_for_tests();
    reset_contents_manager_for_tests();
    reset_string_tables_for_tests();
    clear_user_cancelled();
  }
  static std::vector<uint8_t> Import(const std::string& text, bool* ok) {
    record_stream* s = create_record_stream(StreamMedium::kMemory);
    *ok = import_text_script_bytes(s, std::vector<uint8_t>(text.begin(), text.end()));
    finish_record_stream(s);
    std::vector<uint8_t> bytes = record_stream_bytes(s);
    delete s;
    return bytes;
  }
  static std::string Export(const std::vector<uint8_t>& records) {
    record_stream* s = open_memory_record_stream(records);
    std::string text;
    export_script_as_text(s, &text, false);
    close_record_stream(s);
    delete s;
    return text;
  }
  static bool Play(const std::vector<uint8_t>& record) {
    const int16_t type = int16_t(LoadBE16(record.data()));
    const bw::scriptcore::ScriptCommandDecl* decl =
        type == 5 || type == 6
            ? bw::scriptcore::script_command_decl_of_parameter(int16_t(LoadBE16(&record[2]) & 0xFF))
            : bw::scriptcore::script_command_decl_of_type(type);
    if (decl == nullptr || decl->entries.play == nullptr) return false;
    return decl->entries.play(record.data(), record.size(), bw::scriptcore::ScriptPlayback{});
  }
};

TEST_F(WeaveCommandsTest, SavingUnderATakenNameAndCancellingLeavesTheLibraryAsItWas) {
  bwtest::AppAlerts alerts({190});
  bw::platform::SetModalDialogRunner(&TypeWeaveName);
  const std::string path = get_weave_library_path();
  const std::vector<uint8_t> before = WeaveFileBytes(path);
  alerts.answer = 2;
  g_weave_name_typed = weave_names().back();
  EXPECT_TRUE(save_weave_to_library().cancelled());
  EXPECT_EQ(alerts.run_ids(), (std::vector<int16_t>{190}));
  EXPECT_EQ(WeaveFileBytes(path), before);
  // A new name stores the weave with its thumbnail and chooses it.
  g_weave_name_typed = "My Twill";
  ASSERT_TRUE(save_weave_to_library().ok());
  EXPECT_EQ(current_weave_name(), "My Twill");
  TVXResourceMap* map = ResourceMapOf(weave_library_file());
  EXPECT_EQ(map->CountOf(kWeaveIconType), map->CountOf(kWeaveItemType));
}

TEST_F(WeaveCommandsTest, ADraftReplaysTheWholeTieUpThroughItsText) {
  WeaveDraft draft{"1-B -> 48", "1-0 -> 40", "K -> 48", "W -> 40", {}};
  draft.tie_up[0][0] = 1;
  draft.tie_up[9][11] = 1;  // past the first eight treadles and shafts
  draft.tie_up[3][5] = 1;
  WeaveRecord* weave = current_weave();
  weave->treadle_count = 10;
  const std::vector<uint8_t> record = weaving_draft_record(draft);
  EXPECT_EQ(LoadBE32(&record[4]), record.size());
  EXPECT_EQ(record.size(), 1040u + 10 + 10 + 8 + 8);
  const std::string text = Export(record);
  EXPECT_NE(text.find("  tieup 10: 0 0 0 0 0 0 0 0 0 0 0 1"), std::string::npos) << text;
  bool ok = false;
  EXPECT_EQ(Import(text, &ok), record);
  ASSERT_TRUE(ok);
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(current_weave()->tie_up[9][11], 1);
  EXPECT_EQ(current_weave()->warp.repeat, 48);
  EXPECT_EQ(current_weave()->weft.threading_text, "1-0 -> 40");
  // A draft that does not expand leaves the weave as it was.
  WeaveDraft broken = draft;
  broken.warp_threading = "((";
  EXPECT_FALSE(Play(weaving_draft_record(broken)));
  EXPECT_EQ(current_weave()->warp.threading_text, "1-B -> 48");
  Import("weaving_draft\nwarp_pattern \"1-8\"\n", &ok);
  EXPECT_FALSE(ok);
}

TEST_F(WeaveCommandsTest, ColourTextsAreCheckedWithTheColourKeys) {
  const WeaveRecord& weave = *current_weave();  // keys ".KWROYLGCBPM"
  struct Case {
    const char* colours;
    const char* length;  // "!": refused
  } cases[] = {
      {"K -> 10", "10"},
      {"K-W", "2"},  // K to W along the keys, not the 13 letters of the codes
      {"K-W -> 5", "5"},
      {"(K", "!"},
  };
  for (const Case& c : cases) {
    const WeaveDraft texts{"1-8 -> 40", "1-8 -> 40", c.colours, "W -> 40", {}};
    EXPECT_EQ(weave_texts_evaluate(weave, texts, false), std::string(c.length) != "!") << c.colours;
    EXPECT_EQ(weave_text_length(weave, c.colours, true), c.length) << c.colours;
  }
  EXPECT_EQ(weave_text_length(weave, "1-8 -> 40", false), "40");
}

TEST_F(WeaveCommandsTest, DraggingFromASetCellClearsEveryCellPassed) {
  WeaveDraft draft;
  draft.tie_up[2][2] = draft.tie_up[2][3] = draft.tie_up[2][5] = 1;
  TieUpDrag drag;
  tie_up_press(draft, drag, 2, 2);
  for (int shaft : {3, 4, 5}) tie_up_enter(draft, drag, 2, shaft);
  for (int shaft = 2; shaft <= 5; ++shaft) EXPECT_EQ(draft.tie_up[2][size_t(shaft)], 0) << shaft;
  // From a clear cell the drag sets.
  tie_up_press(draft, drag, 0, 0);
  tie_up_enter(draft, drag, 1, 0);
  EXPECT_EQ(draft.tie_up[1][0], 1);
}

TEST_F(WeaveCommandsTest, ScalesAndThicknessGiveTheThreadSizes) {
  set_weave_thickness_h(0x8000);
  set_weave_scale_h(5 << 16);
  EXPECT_EQ(current_weave()->warp_width, 3);  // 2.5 rounds up
  EXPECT_EQ(current_weave()->warp_gap, 2);
  set_weave_thickness_v(0);
  EXPECT_EQ(current_weave()->weft_height, 1);  // at least a pixel
  // Played, the slider record sets the same.
  bool ok = false;
  const std::vector<uint8_t> record = Import("v_scale_slider 8\n", &ok);
  ASSERT_TRUE(ok);
  set_weave_thickness_v(0x10000);
  ASSERT_TRUE(Play(record));
  EXPECT_EQ(current_weave()->weft_height, 8);
  EXPECT_EQ(current_weave()->weft_gap, 0);
  set_fiber_type(1);
  EXPECT_EQ(current_weave()->style, kWeaveShaded);
}

// A weave whose name is a text of the weaves' substitution table is the
// item stored under its reference too: a missing one is added under the
// reference, which a search by the text then finds.
TEST_F(WeaveCommandsTest, AWeaveNamedByATableTextIsStoredUnderItsReference) {
  std::string reference;
  ASSERT_TRUE(weave_name_reference("Tartan", &reference));
  EXPECT_EQ(reference, "<str t=17504 i=004>");
  std::string none = "kept?";
  EXPECT_FALSE(weave_name_reference("Brought", &none));
  EXPECT_TRUE(none.empty());

  TVXResourceMap* map = ResourceMapOf(weave_library_file());
  TVXString255 title;
  title = std::string("Tartan");
  TVXResource* tartan = nullptr;
  ASSERT_EQ(map->GetByName(kWeaveItemType, title, &tartan, false), kVXNoErr);
  const std::vector<uint8_t> data(static_cast<const uint8_t*>(tartan->Data()),
                                  static_cast<const uint8_t*>(tartan->Data()) + tartan->Size());
  map->Remove(tartan);
  tartan->Release();
  EXPECT_FALSE(ensure_weave_in_library(true, "Brushwerk Weaves", "Tartan", nullptr).value());
  Result<bool> added = ensure_weave_in_library(false, "Brushwerk Weaves", "Tartan", &data);
  ASSERT_TRUE(added.ok() && added.value());
  title = reference;
  TVXResource* stored = nullptr;
  ASSERT_EQ(ResourceMapOf(weave_library_file())->GetByName(kWeaveItemType, title, &stored, false),
            kVXNoErr);
  EXPECT_GE(stored->Id(), 1024);
  stored->Release();
  EXPECT_TRUE(ensure_weave_in_library(true, "Brushwerk Weaves", "Tartan", nullptr).value());
}

TEST_F(WeaveCommandsTest, ChoicesRecordCanonicallyAndOnlyPlainNamesArePlayed) {
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamWriting | kStreamRecording;
  const std::string last = weave_names().back();
  ASSERT_TRUE(select_weave_by_name(last).ok());
  const std::vector<uint8_t> recorded(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  ASSERT_GE(recorded.size(), 8u);
  EXPECT_EQ(LoadBE16(&recorded[0]), bw::scriptcore::kRecordWeaving);
  EXPECT_NE(Export(recorded).find("weaving \"Brushwerk Weaves\" \"" + last + "\""),
            std::string::npos);
  ASSERT_TRUE(select_weave_by_name(weave_names().front()).ok());
  ASSERT_TRUE(Play(recorded));
  EXPECT_EQ(current_weave_name(), last);

  const std::vector<uint8_t> data = weave_to_resource(*current_weave());
  Result<bool> added = ensure_weave_in_library(false, "Brushwerk Weaves", "Brought", &data);
  ASSERT_TRUE(added.ok() && added.value());
  TVXString255 title;
  title = std::string("Brought");
  TVXResource* r = nullptr;
  ASSERT_EQ(ResourceMapOf(weave_library_file())->GetByName(kWeaveItemType, title, &r, false),
            kVXNoErr);
  EXPECT_GE(r->Id(), 1024);
  r->Release();
  // With bodies the weave travels first and makes itself where it is missing.
  set_recording_item_bodies(true);
  s = create_record_stream(StreamMedium::kMemory);
  s->flags |= kStreamWriting | kStreamRecording;
  ASSERT_TRUE(select_weave_by_name("Brought").ok());
  set_recording_item_bodies(false);
  const std::vector<uint8_t> with_body(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  ASSERT_EQ(LoadBE16(&with_body[0]), bw::scriptcore::kRecordWeaveBody);
  const size_t body_size = LoadBE32(&with_body[4]);
  EXPECT_NE(Export(with_body).find("weave_body \"Brushwerk Weaves\" \"Brought\" size 6420"),
            std::string::npos);
  TVXResource* gone = nullptr;
  ASSERT_EQ(ResourceMapOf(weave_library_file())->GetByName(kWeaveItemType, title, &gone, false),
            kVXNoErr);
  ResourceMapOf(weave_library_file())->Remove(gone);
  gone->Release();
  ASSERT_TRUE(Play(std::vector<uint8_t>(with_body.begin(), with_body.begin() + long(body_size))));
  ASSERT_TRUE(Play(std::vector<uint8_t>(with_body.begin() + long(body_size), with_body.end())));
  EXPECT_EQ(current_weave_name(), "Brought");
  for (const char* evil : {"../Weaves", "/etc/Weaves", ".."})
    EXPECT_FALSE(ensure_weave_in_library(false, evil, "Brought", &data).ok()) << evil;
}

}  // namespace
