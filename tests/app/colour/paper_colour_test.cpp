#include "app/colour/PaperColour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/colour_wiring.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/printing/SeparationTables.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "app/workspace/ContentsManager.h"
#include "platform/os/endian.h"
#include "platform/toolbox/dialogs.h"
#include "support/app_alerts.h"
#include "support/test_env.h"

using namespace bw::scriptcore;

namespace paper_colour_test {

namespace pf = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

// Each write of the recording: its bytes as given.
std::vector<std::vector<uint8_t>>& writes() {
  static std::vector<std::vector<uint8_t>> w;
  return w;
}

// Printable blue: the shipped inks print (0, 0, 254) for it.
constexpr uint32_t kPrintableBlue = 0x000000FEu;

class Counter : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++count; }
  int count = 0;
};

class PaperColourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_host_for_tests();
    reset_colour_for_tests();
    pf::reset_dialogs_for_tests();
    writes().clear();
    model_paper_ = current_paper_colour();
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t) {
                          const auto* b = static_cast<const uint8_t*>(data);
                          writes().emplace_back(b, b + size);
                        });
    install_paper_colour();
  }
  void TearDown() override {
    install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
    set_current_picture(nullptr);
    reset_colour_for_tests();
    set_current_paper_colour(model_paper_);
    pf::reset_dialogs_for_tests();
    reset_engine_host_for_tests();
    reset_separation_tables_for_tests();
    reset_contents_manager_for_tests();
    unsetenv("BRUSHWERK_RESOURCES");
  }
  // The contents with the shipped separations file, or none at all.
  static void InstallTables(bool loadable) {
    if (!loadable) return;
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    reset_string_tables_for_tests();
    ASSERT_EQ(GetContentsManager().SetUpFolders(-1, kResetNone), 0);
  }
  uint32_t model_paper_ = 0;
  static uint32_t Word0() {
    uint32_t main = 0, background = 0;
    current_colours(&main, &background);
    return main;
  }
};

TEST_F(PaperColourTest, ConfirmingTheSameColourTellsNobodyAndANewOneReachesNewDocuments) {
  Counter counter;
  auto* source = dynamic_cast<db::DataSource<uint32_t>*>(
      db::FindOrCreateDataSource(db::GetDataSourceCollection(), db::kSourceCurrentPaperColor));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetValue(), current_paper_colour());
  set_paper_colour_value(0x00FFFFFF);
  EXPECT_EQ(current_paper_colour(), 0x00FFFFFFu) << "one value";
  source->AddListener(&counter, false);

  pf::ScriptColorPickerAnswer(pf::RGBColor16{0xFFFF, 0xFFFF, 0xFFFF});
  EXPECT_TRUE(pick_paper_color());
  EXPECT_EQ(counter.count, 0);

  pf::ScriptColorPickerAnswer(std::nullopt);
  EXPECT_FALSE(pick_paper_color());
  EXPECT_EQ(counter.count, 0);

  pf::ScriptColorPickerAnswer(pf::RGBColor16{0xFFFF, 0, 0});
  EXPECT_TRUE(pick_paper_color());
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(paper_colour_value(), 0x00FF0000u);
  EXPECT_EQ(current_paper_colour(), 0x00FF0000u);
  source->RemoveListener(&counter);
}

TEST_F(PaperColourTest, PrintableModeClipsThePaintWordsOnlyAndOffRestoresThemFromTheSlots) {
  InstallTables(true);
  reset_colors();
  set_current_color(0x000000FF, false);
  const ColourSlot slot = current_colour_slot();
  ASSERT_TRUE(set_printable_colors_only(true));
  EXPECT_TRUE(printable_colors_only());
  EXPECT_EQ(Word0(), kPrintableBlue);
  EXPECT_EQ(current_colour_slot(), slot) << "the slot keeps the chosen colour";
  uint32_t brush = 0x000000FF;
  clip_to_printable_color(&brush);
  EXPECT_EQ(brush, kPrintableBlue);

  // Turning it off with the background slot edited restores word 0 from
  // the current slot.
  make_background_color_edited();
  ASSERT_TRUE(set_printable_colors_only(false));
  EXPECT_EQ(Word0(), 0x000000FFu);
  EXPECT_FALSE(separation_tables_loaded()) << "the mode loaded them, the mode releases them";
  brush = 0x000000FF;
  clip_to_printable_color(&brush);
  EXPECT_EQ(brush, 0x000000FFu);
  ASSERT_FALSE(writes().empty());
}

// A colour chosen while the mode is on paints clipped; the slot, and so the
// colour handed to the settings at quit, keeps the colour as chosen.
TEST_F(PaperColourTest, AColourChosenWhilePrintableIsOnPaintsClippedAndIsSavedAsChosen) {
  InstallTables(true);
  reset_colors();
  ASSERT_TRUE(set_printable_colors_only(true));
  set_current_color(0x000000FF, false);
  EXPECT_EQ(Word0(), kPrintableBlue);
  EXPECT_EQ(current_colour_slot().rgb, 0x000000FFu);
  save_colors_to_settings();
  EXPECT_EQ(general_preferences().i32(gp::kMainColour), 0x000000FF);
}

TEST_F(PaperColourTest, TablesThatCannotBeLoadedLeaveTheModeOffAndRecordNothing) {
  bwtest::AppAlerts alerts;
  InstallTables(false);
  EXPECT_FALSE(set_printable_colors_only(true));
  EXPECT_FALSE(printable_colors_only());
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{11});
  EXPECT_TRUE(writes().empty());
}

TEST_F(PaperColourTest, PlayingPrintableCheckedWhileOnKeepsTheTablesLoaded) {
  InstallTables(true);
  const ScriptCommandDecl* decl = script_command_decl_named("printable_colors_only");
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  uint8_t record[10] = {};
  pf::StoreBE16(record, 6);
  pf::StoreBE16(record + 2, 77);
  pf::StoreBE32(record + 4, 10);
  pf::StoreBE16(record + 8, 1);
  ASSERT_TRUE(decl->entries.play(record, sizeof record, {}));
  ASSERT_TRUE(decl->entries.play(record, sizeof record, {}));
  EXPECT_TRUE(printable_colors_only());
  EXPECT_TRUE(separation_tables_loaded());
}

TEST_F(PaperColourTest, PlayingSetPaperColourChangesTheDocumentNotTheSource) {
  const ScriptCommandDecl* decl = script_command_decl_named("set_paper_color");
  ASSERT_NE(decl, nullptr);
  ASSERT_NE(decl->entries.play, nullptr);
  EXPECT_EQ(decl->type, kRecordSetPaperColour);
  EXPECT_EQ(decl->flags, kRecordNeedsDocument);
  uint8_t record[12] = {};
  pf::StoreBE16(record, uint16_t(kRecordSetPaperColour));
  pf::StoreBE32(record + 4, 12);
  const uint32_t paper = paper_colour_value();
  canvas document;
  document.paper_colour = 0x00808080;
  set_current_picture(&document);
  ASSERT_TRUE(decl->entries.play(record, sizeof record, {}));
  EXPECT_EQ(document.paper_colour, 0u);
  EXPECT_EQ(paper_colour_value(), paper);
  ASSERT_EQ(writes().size(), 2u) << "recorded again: header and colour";
  set_current_picture(nullptr);
  writes().clear();
  EXPECT_TRUE(decl->entries.play(record, sizeof record, {})) << "no document: only recorded";
  EXPECT_EQ(writes().size(), 2u);
  pf::StoreBE32(record + 8, 0x01000000);
  EXPECT_FALSE(decl->entries.play(record, sizeof record, {}));
}

TEST_F(PaperColourTest, ScriptLinesReadPrintAndPlay) {
  const ScriptCommandDecl* paper = script_command_decl_named("set_paper_color");
  ASSERT_NE(paper, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(parse_script_fields(*paper, "set_paper_color red 0 green 0 blue 0", &record),
            ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 12u);
  EXPECT_EQ(pf::LoadBE16(record.data()), uint16_t(kRecordSetPaperColour));
  std::string printed;
  ASSERT_TRUE(print_script_fields(*paper, record.data(), record.size(), &printed));
  EXPECT_EQ(printed, "set_paper_color red 0 green 0 blue 0");
  canvas document;
  document.paper_colour = 0x00FFFFFF;
  set_current_picture(&document);
  const uint32_t paper_before = paper_colour_value();
  ASSERT_TRUE(paper->entries.play(record.data(), record.size(), {}));
  EXPECT_EQ(document.paper_colour, 0u);
  EXPECT_EQ(paper_colour_value(), paper_before);
  set_current_picture(nullptr);
  record.clear();
  EXPECT_NE(parse_script_fields(*paper, "set_paper_color red 256 green 0 blue 0", &record),
            ScriptTextError::kNone);

  const ScriptCommandDecl* printable = script_command_decl_named("printable_colors_only");
  ASSERT_NE(printable, nullptr);
  for (const char* line : {"printable_colors_only checked", "printable_colors_only unchecked"}) {
    record.clear();
    ASSERT_EQ(parse_script_fields(*printable, line, &record), ScriptTextError::kNone) << line;
    ASSERT_EQ(record.size(), 10u);
    EXPECT_EQ(pf::LoadBE16(record.data()), 6);
    EXPECT_EQ(pf::LoadBE16(record.data() + 2) & 0xFF, 77);
    printed.clear();
    ASSERT_TRUE(print_script_fields(*printable, record.data(), record.size(), &printed));
    EXPECT_EQ(printed, line);
  }
}

}  // namespace paper_colour_test
