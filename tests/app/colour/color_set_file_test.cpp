// The colour-set text file: the round trip, the line grammar, the failures
// that must leave the user's set alone, appending, and the default file the
// automatic save writes.
#include "app/colour/ColorSetFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/colour/ColorSetCommands.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/services/services_wiring.h"
#include "color_set_support.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/file_dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"
#include "support/content_folders.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace color_set_file_test {

using namespace color_set_support;

class ColorSetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_record_log(&records_);
    dir_ = bwtest::FreshDir("color_set_file");
    fresh_set();
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    bwtest::WriteFileBytes(path, text);
    return path;
  }
  // A set of two colours that opening a file may not lose.
  void UsersSet() {
    add_colours({0x0A0B0C, 0x0D0E0F});
    set_color_set_modified(false);
  }
  void ExpectUsersSet() {
    ASSERT_EQ(color_set_count(), 2);
    EXPECT_EQ(color_set_entry(0)->colour, 0x0A0B0Cu);
    EXPECT_EQ(color_set_layout().columns, 2);
  }
  // What the menu command does with the reader's answer: tells it.
  static bool told(const Status& status) {
    report_unless_cancelled(status);
    return status.ok();
  }
  std::vector<std::vector<uint8_t>> records_;
  std::filesystem::path dir_;
};

TEST_F(ColorSetFileTest, WrittenSetOpensWithItsColoursNamesLayoutAndOrder) {
  add_colours({0xFF0000, 0x00FF80, 0x0000FF});
  SetColorSetEntryName(0, "Red");
  SetColorSetEntryName(2, std::string(300, 'n'));  // kept to 255 bytes
  ASSERT_TRUE(
      AddColorSetEntry("Varied", 0x102030, kNoAlternateColour, true, true, 16384, 7864, 65536));
  ColorSetLayout l = color_set_layout();
  l.rows = 2;
  l.columns = 3;
  l.text_height = 12;
  l.spacing = 0;
  set_color_set_layout(l);
  const std::string path = (dir_ / "set.txt").string();
  ASSERT_TRUE(write_color_set_file(path));
  const std::string text = bwtest::ReadFileBytes(path);
  EXPECT_EQ(text.substr(0, text.find("R:")),
            "ROWS 2\nCOLS 3\nWIDTH 32\nHEIGHT 32\nTEXTHEIGHT 12\nMODIFIED 1\nSPACING 0\n");
  EXPECT_NE(text.find("R: 255, G:000, B:000 HV:0.00, SV:0.00, VV:0.00 Red\n"), std::string::npos);
  EXPECT_NE(text.find("HV:0.25, SV:0.12, VV:1.00 Varied\n"), std::string::npos);

  fresh_set();
  set_color_set_modified(false);
  ASSERT_TRUE(told(OpenColorSetFile(path)));
  ASSERT_EQ(color_set_count(), 4);
  EXPECT_EQ(color_set_entry(1)->colour, 0x00FF80u);
  EXPECT_EQ(color_set_entry_name(0), "Red");
  EXPECT_EQ(color_set_entry_name(2), std::string(255, 'n'));
  EXPECT_EQ(color_set_entry(3)->hue_variability, 16384);
  EXPECT_EQ(color_set_entry(3)->saturation_variability, 7864);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(color_set_entry(i)->saved_index, i);
  // Opened without alternates: each entry's alternate is its own colour.
  EXPECT_EQ(color_set_entry(1)->alternate, 0x00FF80u);
  EXPECT_EQ(color_set_layout().rows, 2);
  EXPECT_EQ(color_set_layout().columns, 3);
  EXPECT_EQ(color_set_layout().text_height, 12);
  EXPECT_TRUE(color_set_modified());
  EXPECT_TRUE(color_set_shows_names());
  EXPECT_FALSE(color_set_shows_grid());
  EXPECT_EQ(color_set_sort_type(), 0);
}

TEST_F(ColorSetFileTest, ColourLineGrammar) {
  struct Case {
    const char* line;
    bool ok;
    uint32_t colour;
    int32_t hue;
    bool alternate;
    const char* name;
  } cases[] = {
      {"R: 001, G:002, B:003 HV:0.25, SV:0.00, VV:0.00 Name", true, 0x010203, 16384, false, "Name"},
      {"r : 1 , g : 2 , b : 3", true, 0x010203, 0, false, ""},
      {"R:1,G:2,B:3 hv : 0.12 , sv : 0 , vv : 0 x", true, 0x010203, 7864, false, "x"},
      {"R: 1, G: 2, B: 3 AR: 4, AG: 5, AB: 6 HV:0, SV:0, VV:0 Swap", true, 0x010203, 0, true,
       "Swap"},
      {"R: 1, G: 2, B: 3 Art", true, 0x010203, 0, false, "Art"},
      {"R: 1, G: 2, B: 3 AR blue", false, 0, 0, false, ""},
      {"R: 1, G: 2, B: 3 HV: x", false, 0, 0, false, ""},
      {"R: 1, G: 2", false, 0, 0, false, ""},
      {"G: 1, R: 2, B: 3", false, 0, 0, false, ""},
      {"1234", false, 0, 0, false, ""},
  };
  for (const Case& c : cases) {
    ColorSetLineCursor cursor{c.line};
    ColorSetLine parsed;
    ASSERT_EQ(ParseColorSetLine(&cursor, &parsed), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(parsed.colour, c.colour) << c.line;
    EXPECT_EQ(parsed.hue, c.hue) << c.line;
    EXPECT_EQ(parsed.has_alternate, c.alternate) << c.line;
    while (*cursor.at == ' ') ++cursor.at;
    EXPECT_STREQ(cursor.at, c.name) << c.line;
  }
}

TEST_F(ColorSetFileTest, HeaderKeywordsInAnyCaseAndLineEndsOfEveryKind) {
  const std::string path = File(
      "mixed.txt", "rows 1\r\n\r\nCols 2\rwidth 8\nR: 9, G: 9, B: 9\nHeight 16\n\n\nmodified 0\n");
  set_color_set_modified(false);
  ASSERT_TRUE(told(OpenColorSetFile(path)));
  EXPECT_EQ(color_set_count(), 1);
  EXPECT_EQ(color_set_layout().rows, 1);
  EXPECT_EQ(color_set_layout().columns, 2);
  EXPECT_EQ(color_set_layout().square_width, 8);
  EXPECT_EQ(color_set_layout().square_height, 16);
  EXPECT_FALSE(color_set_modified());
}

TEST_F(ColorSetFileTest, FailedOpensLeaveTheUsersSetAsItWas) {
  bwtest::AppAlerts alerts;
  UsersSet();
  struct Case {
    const char* text;
    int16_t alert;
    const char* param;
    int index;
  } cases[] = {
      // The bad line's number counts only the non-empty lines.
      {"ROWS 1\n\nR: 1, G: 2, B: 3\n1234\n", kColorSetBadLineAlert, "3", 1},
      {"ROWS\n", kColorSetBadLineAlert, "1", 1},
      {"ROWS 1\nCOLS 16001\nR: 1, G: 1, B: 1\n", kColorSetCannotOpenAlert, "big.txt", 3},
      // No column at all would leave nothing to lay the colours out in.
      {"ROWS 3\nCOLS 0\n", kColorSetCannotOpenAlert, "big.txt", 3},
  };
  for (const Case& c : cases) {
    alerts.messages.clear();
    alerts.message_texts.clear();
    EXPECT_FALSE(told(OpenColorSetFile(File("big.txt", c.text)))) << c.text;
    ASSERT_EQ(alerts.messages, std::vector<int16_t>{c.alert}) << c.text;
    EXPECT_EQ(alerts.message_texts[0][size_t(c.index)], c.param) << c.text;
    ExpectUsersSet();
    EXPECT_FALSE(color_set_modified());
  }
  for (const std::filesystem::path& unreadable : {dir_ / "missing.txt", dir_}) {
    alerts.messages.clear();
    EXPECT_FALSE(told(OpenColorSetFile(unreadable.string())));
    EXPECT_EQ(alerts.messages, std::vector<int16_t>{kColorSetCannotOpenAlert});
    ExpectUsersSet();
  }
  // 100 x 160 is the largest layout accepted.
  EXPECT_TRUE(told(OpenColorSetFile(File("large.txt", "ROWS 100\nCOLS 160\n"))));
  EXPECT_EQ(color_set_count(), 0);
  EXPECT_EQ(color_set_layout().columns, 160);
}

TEST_F(ColorSetFileTest, AppendingKeepsTheLayoutAndRecordsAColourPerLine) {
  fresh_set();
  for (uint32_t c = 1; c <= 16; ++c) AddColorToColorSet(c);
  ColorSetLayout l = color_set_layout();
  l.rows = 4;
  l.columns = 4;
  set_color_set_layout(l);
  records_.clear();
  const std::string path =
      File("more.txt",
           "COLS 12\n1234\nR: 1, G: 2, B: 3 First\nR: 4, G: 5, B: 6 AR: 7, AG: 8, "
           "AB: 9 Second\nr:0,g:0,b:0\n");
  ASSERT_TRUE(told(ReadColorSetFile(path)));
  EXPECT_EQ(color_set_count(), 19);
  EXPECT_EQ(color_set_layout().columns, 4);
  EXPECT_EQ(color_set_layout().rows, 5);
  EXPECT_EQ(color_set_entry_name(16), "First");
  // Appended lines without an alternate get 0.
  EXPECT_EQ(color_set_entry(16)->alternate, 0u);
  EXPECT_EQ(color_set_entry(17)->alternate, 0x070809u);
  EXPECT_EQ(count_of_type(records_, kRecordAddColor), 3);

  // A malformed line stops the append there with its number.
  bwtest::AppAlerts alerts;
  EXPECT_FALSE(told(ReadColorSetFile(File("bad.txt", "R: 1, G: 1, B: 9\nR: 1 G\n"))));
  EXPECT_EQ(color_set_count(), 20);
  ASSERT_EQ(alerts.messages, std::vector<int16_t>{kColorSetBadLineAlert});
  EXPECT_EQ(alerts.message_texts[0][1], "2");

  // A locked set refuses the append without a word.
  ToggleColorSetLock();
  alerts.messages.clear();
  EXPECT_FALSE(told(ReadColorSetFile(path)));
  EXPECT_TRUE(alerts.messages.empty());
}

class DefaultColorSetFileTest : public ColorSetFileTest {
 protected:
  DefaultColorSetFileTest()
      : folders_(bwtest::FreshDir("color_set_resources"),
                 {{3, 29, "Current Colors.txt"}, {3, 28, "Current Colors.txt"}}) {}
  std::filesystem::path DefaultFile() const {
    return folders_.user_folder() / "Current Colors.txt";
  }
  bwtest::ContentFoldersForTest folders_;
};

TEST_F(DefaultColorSetFileTest, AutomaticSaveMakesTheMissingFileAndKeepsTheModifiedFlag) {
  add_colours({0x336699});
  ASSERT_FALSE(std::filesystem::exists(DefaultFile()));
  ASSERT_TRUE(SaveColorSetIfModified());
  EXPECT_TRUE(std::filesystem::exists(DefaultFile()));
  EXPECT_TRUE(color_set_modified());
  EXPECT_NE(bwtest::ReadFileBytes(DefaultFile().string()).find("MODIFIED 1\n"), std::string::npos);
  // A set exported to another file still reaches its own at the next
  // automatic save.
  std::filesystem::remove(DefaultFile());
  const std::filesystem::path exported = folders_.user_folder() / "Exported.txt";
  bw::platform::FileDialogReply reply;
  reply.paths = {exported.string()};
  bw::platform::ScriptFileDialogAnswer(reply);
  ASSERT_TRUE(WriteColorSetText(false));
  EXPECT_TRUE(std::filesystem::exists(exported));
  EXPECT_TRUE(SaveColorSetIfModified());
  EXPECT_TRUE(std::filesystem::exists(DefaultFile()));
  // An unmodified set is not written.
  set_color_set_modified(false);
  std::filesystem::remove(DefaultFile());
  EXPECT_TRUE(SaveColorSetIfModified());
  EXPECT_FALSE(std::filesystem::exists(DefaultFile()));
  // A new set replaces this one without asking.
  bwtest::AppAlerts alerts;
  EXPECT_TRUE(NewEmptyColorSet());
  EXPECT_TRUE(alerts.runs.empty());
  EXPECT_TRUE(SaveColorSetIfModified());
  EXPECT_NE(bwtest::ReadFileBytes(DefaultFile().string()).find("ROWS 1\n"), std::string::npos);
}

// Answering Append to the question before an open appends the chosen
// file instead; an append that fails is the open's failure, told once (it
// used to count as an open that was done).
TEST_F(DefaultColorSetFileTest, AnAppendChosenInsteadOfTheOpenFailsTheOpenWhenItFails) {
  add_colours({0x336699});
  ASSERT_TRUE(color_set_modified());
  bw::platform::FileDialogReply reply;
  reply.paths = {File("bad.txt", "R: 1 G\n")};
  bw::platform::ScriptFileDialogAnswer(reply);
  bwtest::AppAlerts alerts({kColorSetReplaceAlert});
  alerts.answers = {3};
  EXPECT_FALSE(told(OpenColorSetFile(File("other.txt", "ROWS 1\nCOLS 2\n"))));
  ASSERT_FALSE(alerts.runs.empty());
  EXPECT_EQ(alerts.runs[0].id, kColorSetReplaceAlert);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{kColorSetBadLineAlert});
  EXPECT_EQ(color_set_count(), 1);
}

TEST_F(DefaultColorSetFileTest, PlayedOpenNamesOnlyFilesOfTheColourSetFolder) {
  std::string path;
  ASSERT_TRUE(color_set_record_path("Current Colors.txt", &path));
  EXPECT_EQ(path, DefaultFile().string());
  for (const char* name : {"", "..", "../x.txt", "/etc/passwd", "sub/x.txt"})
    EXPECT_FALSE(color_set_record_path(name, &path)) << name;
}

}  // namespace color_set_file_test

namespace color_set_file_test {

TEST_F(DefaultColorSetFileTest, WorkspaceLoadOpensTheNamedFileOrStartsEmpty) {
  reset_color_set_for_tests();
  bwtest::AppAlerts alerts;
  ASSERT_TRUE(OpenCurrentColorSetFile());  // first run: no file yet
  EXPECT_TRUE(color_set_exists());
  EXPECT_EQ(color_set_count(), 0);
  EXPECT_TRUE(alerts.messages.empty());
  bwtest::WriteFileBytes(DefaultFile(), "ROWS 1\nCOLS 2\nR: 1, G: 2, B: 3 One\n");
  set_color_set_modified(false);
  ASSERT_TRUE(OpenCurrentColorSetFile());
  EXPECT_EQ(color_set_entry_name(0), "One");
  // The set of the workspace left (changed, and saved there already) is
  // replaced without a question, and never written over this one's file.
  add_colours({0x0A0B0C});
  set_color_set_modified(true);
  const std::string kept = "ROWS 1\nCOLS 2\nR: 4, G: 5, B: 6 Two\n";
  bwtest::WriteFileBytes(DefaultFile(), kept);
  ASSERT_TRUE(OpenCurrentColorSetFile());
  EXPECT_EQ(color_set_entry_name(0), "Two");
  EXPECT_EQ(color_set_count(), 1);
  EXPECT_EQ(bwtest::ReadFileBytes(DefaultFile()), kept);
  EXPECT_TRUE(alerts.messages.empty());
}

}  // namespace color_set_file_test

namespace color_set_file_test {

bw::platform::Alert g_shown;

// The shipped resources hold the set's messages and its two cautions, with
// the buttons the code answers by number.
TEST(ColorSetShippedResources, MessagesAndCautionsExist) {
  const char* was = std::getenv("BRUSHWERK_RESOURCES");
  const std::string saved = was != nullptr ? was : "";
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  install_application_services();
  for (int16_t index : {226, 227, 272, 287, 294, 457, 605}) {
    TVXStringUTF8 text;
    EXPECT_TRUE(localized_string(1, index, &text)) << index;
  }
  const int16_t file = bwtest::OpenShippedResourceFile();
  ASSERT_GT(file, 0);
  bw::platform::SetAlertRunner([](bw::platform::Alert& alert) -> int16_t {
    g_shown = alert;
    return 1;
  });
  struct Case {
    int16_t id;
    std::vector<std::string> buttons;
  } cases[] = {{kColorSetDeleteAlert, {"Delete", "Cancel"}},
               {kColorSetReplaceAlert, {"Replace", "Cancel", "Add..."}}};
  for (const Case& c : cases) {
    g_shown = {};
    EXPECT_EQ(run_caution_alert(c.id), 1);
    ASSERT_GE(g_shown.items.size(), c.buttons.size()) << c.id;
    for (size_t i = 0; i < c.buttons.size(); ++i)
      EXPECT_EQ(g_shown.items[i].text, c.buttons[i]) << c.id;
  }
  bw::platform::SetAlertRunner(nullptr);
  CloseResFile(file);
  if (was != nullptr)
    setenv("BRUSHWERK_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
}

}  // namespace color_set_file_test
