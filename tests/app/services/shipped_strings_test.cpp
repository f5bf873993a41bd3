#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberedDialogs.h"
#include "app/services/StringTables.h"
#include "app/services/services_wiring.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The application's own string files, through the calls the document model
// and its commands make.
class ShippedStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
    install_application_services();
  }
  static std::string Numbered(int16_t table, int16_t index) {
    TVXStringUTF8 text;
    if (!localized_string(table, index, &text)) return "<none>";
    return text.UTF8CString();
  }
};

TEST_F(ShippedStrings, NamesHaveTheFormsTheirCallersFillIn) {
  struct Case {
    int16_t table, index;
    const char* want;
  } cases[] = {
      {248, 1, "Group %d"},
      {1, 239, "Layer %d"},
      {1, 631, "Watercolor Layer %d"},
      {1, 624, "Liquid Ink Layer %d"},
      {1, 6, "Untitled"},
      {1, 368, "%s: %d of %ld"},
      {1, 369, "{name} @ {percent}"},
      {400, 22, "Canvas"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Numbered(c.table, c.index), c.want) << c.table << "_" << c.index;
  TVXStringUTF8 text;
  for (const char* key : {"Hide Layer Indicators", "Show Layer Indicators"})
    EXPECT_TRUE(lookup_string("General", key, &text)) << key;
  EXPECT_TRUE(lookup_string("Canvas", "Source Image", &text));
  // The unit words of the number formatters: a missing one showed as
  // "800 ~Pixels~" cut to the field.
  for (const auto& [section, key] :
       {std::pair{"General", "Pixels"}, std::pair{"General", "DPI"},
        std::pair{"General", "Degrees"}, std::pair{"NTS_General", "Percent"}})
    EXPECT_TRUE(lookup_string(section, key, &text)) << section << "|" << key;
  // Joined to a file name's base: "Sketch.png" becomes "Sketch Painting.png".
  EXPECT_EQ(painting_suffix(), " Painting");
}

// A numbered undo group takes the name of the command that opens it, as the
// Edit menu names that command's own undo (its "ScriptExtName" text).
TEST_F(ShippedStrings, EveryUndoTheEditMenuNamesHasItsGroupName) {
  StringTables menu;
  ASSERT_TRUE(menu.ReadFile((bwtest::SourceResources() / "MenuStrings.xml").string(), false, true));
  const StringTables::Section* names = menu.FindSection(L"ScriptExtName");
  ASSERT_NE(names, nullptr);
  ASSERT_GT(names->size(), 200u);
  for (const auto& [key, entry] : *names) {
    const int16_t command = int16_t(std::stoi(key));
    std::wstring group;
    EXPECT_TRUE(LookupIndexedString(group, 17, command)) << command;
    EXPECT_TRUE(group == entry.text) << command;
  }
}

// Every alert and text the code can show, as tools/list_shown_texts.py reads
// them from the source, plus the numbers that reach the message routines
// through tables (start-up failures, script errors).
TEST_F(ShippedStrings, EveryStartUpFailureAndDocumentAlertHasItsText) {
  TVXStringUTF8 file;
  file.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(file, kResPermRead, true), 0);
  const auto has_alert = [](int16_t id) {
    const uint32_t alrt = 0x414C5254, ditl = 0x4449544C;  // 'ALRT', 'DITL'
    bw::platform::Handle alert = GetResource(alrt, id);
    if (alert == nullptr || bw::platform::GetHandleSize(alert) < 12) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(*alert);
    const auto items = int16_t(bytes[8] << 8 | bytes[9]);
    ReleaseResource(alert);
    bw::platform::Handle list = GetResource(ditl, items);
    if (list == nullptr) return false;
    ReleaseResource(list);
    return true;
  };
  const std::string script = (bwtest::SourceDir() / "tools/list_shown_texts.py").string();
  FILE* list =
      popen(("python3 '" + script + "' '" + bwtest::SourceDir().string() + "'").c_str(), "r");
  ASSERT_NE(list, nullptr);
  std::string lines;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, list)) > 0;) lines.append(buffer, n);
  ASSERT_EQ(pclose(list), 0) << lines;
  std::istringstream in(lines);
  int checked = 0;
  for (std::string kind; in >> kind; ++checked) {
    if (kind == "message") {
      int table = 0, index = 0;
      in >> table >> index;
      EXPECT_NE(Numbered(int16_t(table), int16_t(index)), "<none>") << table << "_" << index;
    } else if (kind == "alert" || kind == "either") {
      int id = 0;
      in >> id;
      const bool text = kind == "either" && Numbered(1, int16_t(id)) != "<none>";
      EXPECT_TRUE(text || has_alert(int16_t(id))) << kind << " " << id;
    } else {
      ASSERT_EQ(kind, "key");
      std::string key;
      std::getline(in >> std::ws, key);
      const size_t bar = key.find('|');
      TVXStringUTF8 text;
      EXPECT_TRUE(lookup_string(key.substr(0, bar).c_str(), key.substr(bar + 1).c_str(), &text))
          << key;
    }
  }
  EXPECT_GT(checked, 100);
  for (int16_t code : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12})
    EXPECT_NE(Numbered(9876, code), "<none>") << code;
  for (int16_t message : {11, 18, 63, 64, 241, 242, 249, 335, 359, 540, 551, 552, 568, 570})
    EXPECT_NE(Numbered(1, message), "<none>") << message;
  // Script text errors (table 10) and script file messages (table 32).
  for (int16_t code : {1, 2, 6, 7, 8, 9, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24})
    EXPECT_NE(Numbered(10, code), "<none>") << code;
  for (int16_t message = 2; message <= 25; ++message) {
    if (message != 21) {
      EXPECT_NE(Numbered(32, message), "<none>") << message;
    }
  }
}

TEST_F(ShippedStrings, StartUpFailureIsLoggedWithItsText) {
  const auto log = bwtest::FreshDir("log") / "alert_log.txt";
  set_alert_log_path(log.string());
  set_silent_mode(true);
  EXPECT_EQ(show_table_message(9876, 3, nullptr), 1);
  EXPECT_EQ(bwtest::ReadFileBytes(log), "Alert: " + Numbered(9876, 3) + "\n");
}

bw::platform::Alert g_alert;

TEST_F(ShippedStrings, ShippedAlertsHaveTheirButtons) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  bw::platform::SetAlertRunner([](bw::platform::Alert& alert) -> int16_t {
    g_alert = alert;
    return 1;
  });
  show_alert(11);
  ASSERT_EQ(g_alert.items.size(), 2u);
  EXPECT_EQ(g_alert.items[0].text, "OK");
  EXPECT_EQ(g_alert.items[1].text, Numbered(1, 11));
  // The alerts whose first button replaces something: the second keeps it.
  for (int16_t id : {8, 28, 31, 83, 85, 95, 146, 217, 319, 529, 538}) {
    run_caution_alert(id);
    ASSERT_GE(g_alert.items.size(), 2u) << id;
    EXPECT_EQ(g_alert.items[0].type, bw::platform::kAlertButtonItem) << id;
    EXPECT_EQ(g_alert.items[1].type, bw::platform::kAlertButtonItem) << id;
  }
  EXPECT_EQ(g_alert.items[1].text, "Cancel");
  // Alert 129 (a script that cannot be read) and dialog 129 (a nozzle's
  // name) share a number: each keeps its own items.
  run_stop_alert(129);
  ASSERT_EQ(g_alert.items.size(), 2u);
  EXPECT_EQ(g_alert.items[0].text, "OK");
  EXPECT_EQ(g_alert.items[1].type, bw::platform::kAlertStaticTextItem);
  bw::platform::ModalDialog nozzle_name;
  ASSERT_TRUE(load_numbered_dialog(129, &nozzle_name));
  ASSERT_NE(nozzle_name.Find(3), nullptr);
  EXPECT_EQ(nozzle_name.Find(3)->kind, bw::platform::DialogItemKind::kEditText);
}

// The question before a layer that draws itself becomes pixels says what
// happens and carries the box that stops it.
TEST_F(ShippedStrings, TheLayerConversionQuestionHasItsTextAndBox) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  // Dialog 155, its text item 3 and box 4 (app/document/layers/DynamicLayerConfirm.h).
  bw::platform::ModalDialog question;
  ASSERT_TRUE(load_numbered_dialog(155, &question));
  const bw::platform::DialogItem* text = question.Find(3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->kind, bw::platform::DialogItemKind::kStaticText);
  EXPECT_NE(text->text.find("image layer"), std::string::npos);
  const bw::platform::DialogItem* box = question.Find(4);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, bw::platform::DialogItemKind::kCheckBox);
}

TEST_F(ShippedStrings, ThePresetNameDialogHasItsLayout) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  const uint32_t dlog = 0x444C4F47, ditl = 0x4449544C;  // 'DLOG', 'DITL'
  bw::platform::Handle dialog = GetResource(dlog, 539);
  ASSERT_NE(dialog, nullptr);
  ASSERT_GE(bw::platform::GetHandleSize(dialog), 20);
  const auto* d = reinterpret_cast<const unsigned char*>(*dialog);
  EXPECT_EQ(int16_t(d[18] << 8 | d[19]), 539) << "its item list";
  ReleaseResource(dialog);
  bw::platform::Handle list = GetResource(ditl, 539);
  ASSERT_NE(list, nullptr);
  // The types of the four items: Save, Cancel, the name field, its label.
  const auto* b = reinterpret_cast<const unsigned char*>(*list);
  const int32_t size = bw::platform::GetHandleSize(list);
  std::vector<int> types;
  int32_t at = 2;
  for (int i = 0; i <= (b[0] << 8 | b[1]) && at + 14 <= size; ++i) {
    types.push_back(b[at + 12]);
    at += 14 + b[at + 13] + (b[at + 13] & 1);
  }
  ReleaseResource(list);
  EXPECT_EQ(types, (std::vector<int>{4, 4, 16, 8}));
}

TEST_F(ShippedStrings, ShippedBrushCursorsTakeTheCurrentColour) {
  TVXStringUTF8 path;
  path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  for (int32_t id : {128, 129, 130, 131, 132, 133, 134, 135, 213, 300, 307})
    EXPECT_NE(GetCursorCache()->GetColorCursor(id), nullptr) << id;
  const uint32_t tint = 0x336699;
  SetCursorById(128, true, &tint);
  const auto& argb = bw::platform::CurrentCursorImage().argb;
  ASSERT_EQ(argb.size(), 256u);
  EXPECT_EQ(argb[7 * 16 + 7], 0xFF336699u);   // the paint colour in the middle
  EXPECT_EQ(argb[7 * 16 + 12], 0xFF000000u);  // the outline stays black
  EXPECT_EQ(argb[0], 0u);                     // outside the mask
}

}  // namespace
