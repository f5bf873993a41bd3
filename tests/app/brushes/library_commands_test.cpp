#include "app/brushes/VariantLibraryCommands.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryFolders.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/services/StringTables.h"
#include "brush_tree.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/app_alerts.h"

namespace {

using brushtest::BrushTree;
using brushtest::record;
namespace fs = std::filesystem;

struct Script {
  std::deque<std::string> names;  // typed into the save dialog, one per showing
  int shown = 0;
  std::deque<int16_t> answers;                            // caution alerts
  std::vector<std::pair<int16_t, std::string>> cautions;  // alert, ^3
};
Script& script() {
  static Script s;
  return s;
}

bw::platform::ModalDialogResult run_dialog(bw::platform::ModalDialog& dialog) {
  ++script().shown;
  if (script().names.empty()) return bw::platform::ModalDialogResult::kCancelled;
  dialog.Find(3)->text = script().names.front();
  script().names.pop_front();
  return bw::platform::ModalDialogResult::kConfirmed;
}

class LibraryCommands : public BrushTree {
 protected:
  bwtest::AppAlerts alerts_{kAlertConfirmDeleteVariant, kAlertConfirmSetDefault,
                            kAlertReplaceCopiedVariant};
  void SetUp() override {
    BrushTree::SetUp();
    script() = Script{};
    reset_current_brush_for_tests();
    reset_variant_lists_for_tests();
    reset_brush_library_listing_for_tests();
    set_current_library_folder_name("Lib");
    record().switches.insert("UserContent");
    bw::platform::SetModalDialogRunner(&run_dialog);
    alerts_.answer_with = [](const bwtest::AppAlerts::Run& run) -> int16_t {
      script().cautions.push_back({run.id, run.texts[3]});
      if (script().answers.empty()) return 2;
      const int16_t a = script().answers.front();
      script().answers.pop_front();
      return a;
    };
    // The texts the commands put into their alerts, each named for its entry.
    std::string entries;
    for (auto [table, index] : {std::pair{1, 129}, {400, 225}, {400, 226}, {400, 227}})
      entries += "<string key=\"" + std::to_string(table) + "_" + std::to_string(index) +
                 "\" value=\"text " + std::to_string(table) + "/" + std::to_string(index) + "\"/>";
    ASSERT_TRUE(GetStringTables().ReadText(
        "<s><category key=\"Str#\">" + entries + "</category></s>", false, false));
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_current_brush_for_tests();
    reset_variant_lists_for_tests();
    reset_brush_library_listing_for_tests();
    reset_brush_library_folders_for_tests();
    BrushTree::TearDown();
  }
  void current(const std::string& category, const std::string& variant) {
    set_current_brush_category(category, category);
    set_current_variant(variant, variant);
  }
};

TEST_F(LibraryCommands, SaveDialogNamesAndLengths) {
  const struct {
    std::vector<std::string> typed;
    bool ok;
    std::string saved;
    int shown;
    std::vector<int16_t> alerts;
  } cases[] = {
      {{"a/b"}, true, "a-b", 1, {}},
      {{std::string(23, 'x')}, true, std::string(23, 'x'), 1, {}},
      {{std::string(24, 'x'), "short"}, true, "short", 2, {kAlertVariantNameTooLong}},
      {{std::string(24, 'x')}, false, "", 2, {kAlertVariantNameTooLong}},
      {{"..", "ok"}, true, "ok", 2, {}},
  };
  for (const auto& c : cases) {
    script() = Script{};
    script().names.assign(c.typed.begin(), c.typed.end());
    record().alerts.clear();
    std::string name = "Round";
    bool colours = true;
    EXPECT_EQ(run_save_variant_dialog(&name, &colours), c.ok) << c.typed[0];
    if (c.ok) {
      EXPECT_EQ(name, c.saved);
    }
    EXPECT_EQ(script().shown, c.shown) << c.typed[0];
    EXPECT_EQ(alert_numbers(), c.alerts) << c.typed[0];
  }
}

TEST_F(LibraryCommands, SavingIntoAFullCategoryIsRefused) {
  for (int i = 0; i < 101; ++i) touch(app / "Lib" / "Pens" / ("v" + std::to_string(i) + ".xml"));
  current("Pens", "v1");
  save_variant_command();
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertTooManyVariants});
  EXPECT_EQ(script().shown, 0);
}

TEST_F(LibraryCommands, DeletingTheOnlyVariantIsRefused) {
  write_variant(user / "Lib" / "Pens" / "Round.xml");
  current("Pens", "Round");
  EXPECT_FALSE(delete_variant_unavailable());
  delete_variant_command();
  EXPECT_EQ(alert_numbers(), std::vector<int16_t>{kAlertOnlyVariant});
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
}

TEST_F(LibraryCommands, DeletingAUserCopyListsTheApplicationVariantAgain) {
  write_variant(app / "Lib" / "Pens" / "Round.xml");
  write_variant(app / "Lib" / "Pens" / "Flat.xml");
  write_variant(user / "Lib" / "Pens" / "Round.xml", 9.0f);
  touch(user / "Lib" / "Pens" / "c_Round.xml");
  current("Pens", "Round");
  script().answers = {2};
  delete_variant_command();  // cancelled: nothing goes
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
  script().answers = {1};
  delete_variant_command();
  ASSERT_EQ(script().cautions.size(), 2u);
  EXPECT_EQ(script().cautions[1].first, kAlertConfirmDeleteVariant);
  EXPECT_EQ(script().cautions[1].second, "text 400/225");
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "c_Round.xml"));
  EXPECT_TRUE(fs::exists(app / "Lib" / "Pens" / "Round.xml"));
  VariantList list;
  collect_category_variants("Lib", "Pens", &list);
  EXPECT_EQ(list.count("Round"), 1u);
  EXPECT_TRUE(delete_variant_unavailable());
}

TEST_F(LibraryCommands, CopyingOntoAnExistingNameAsksAndCancelKeepsBoth) {
  write_variant(user / "Lib" / "Pens" / "Round.xml", 4.0f);
  write_variant(user / "Lib" / "Oils" / "Round.xml", 7.0f);
  const std::string before = bwtest::ReadFileBytes(user / "Lib" / "Oils" / "Round.xml");
  current("Pens", "Round");
  script().answers = {2};
  EXPECT_FALSE(copy_variant_to_category("Oils"));
  EXPECT_EQ(script().cautions.at(0).first, kAlertReplaceCopiedVariant);
  EXPECT_EQ(bwtest::ReadFileBytes(user / "Lib" / "Oils" / "Round.xml"), before);
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
  script().answers = {1};
  touch(user / "Lib" / "Oils" / "c_Round.xml", "stale");
  EXPECT_TRUE(copy_variant_to_category("Oils"));
  EXPECT_EQ(bwtest::ReadFileBytes(user / "Lib" / "Oils" / "Round.xml"),
            bwtest::ReadFileBytes(user / "Lib" / "Pens" / "Round.xml"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Oils" / "c_Round.xml"));
  EXPECT_FALSE(copy_variant_to_category(".."));
}

TEST_F(LibraryCommands, SetDefaultWritesTheCurrentStateAndDropsTheChangedCopy) {
  write_variant(app / "Lib" / "Pens" / "Round.xml", 4.0f);
  current("Pens", "Round");
  current_brush_variant().radius = 12.0f;
  script().answers = {2};
  EXPECT_FALSE(set_default_variant_command());
  EXPECT_EQ(script().cautions.at(0).second, "");
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
  script().answers = {1};
  EXPECT_TRUE(set_default_variant_command());
  EXPECT_TRUE(fs::exists(user / "Lib" / "Pens" / "Round.xml"));
  EXPECT_FALSE(fs::exists(user / "Lib" / "Pens" / "c_Round.xml"));
  brush_variant back;
  ASSERT_TRUE(ReadVariantXml("Round", &back));
  EXPECT_NEAR(back.radius, 12.0f, 0.001f);
}

// A runner for the choice dialogs: records what was offered and picks a row.
struct ChoiceScript {
  int16_t dialog = 0;
  std::vector<std::string> offered;
  std::vector<bool> enabled;
  int32_t initial = -2;
  int32_t pick = -1;  // -1 cancels
};
ChoiceScript& choice_script() {
  static ChoiceScript s;
  return s;
}
bw::platform::ModalDialogResult run_choice_dialog(bw::platform::ModalDialog& dialog) {
  ChoiceScript& c = choice_script();
  c.dialog = dialog.resource_id;
  for (bw::platform::DialogChoice& choice : dialog.choices) {
    c.offered = choice.texts;
    c.enabled = choice.enabled;
    c.initial = choice.chosen;
    if (c.pick < 0) return bw::platform::ModalDialogResult::kCancelled;
    choice.chosen = c.pick;
  }
  return bw::platform::ModalDialogResult::kConfirmed;
}

TEST_F(LibraryCommands, CopyVariantOffersTheOtherCategoriesByLabel) {
  write_variant(user / "Lib" / "Pens" / "Round.xml", 4.0f);
  fs::create_directories(user / "Lib" / "Oils");
  store_category_list("Lib",
                      {CategoryEntry{"Pens", "Pens", {}}, CategoryEntry{"Oils", "Oil Paint", {}}});
  current("Pens", "Round");
  bw::platform::SetModalDialogRunner(&run_choice_dialog);
  choice_script() = ChoiceScript{};
  EXPECT_FALSE(copy_variant_command());  // cancelled
  EXPECT_EQ(choice_script().dialog, kCopyVariantDialog);
  EXPECT_EQ(choice_script().offered, (std::vector<std::string>{"Pens", "Oil Paint"}));
  EXPECT_EQ(choice_script().enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(choice_script().initial, 1);  // the first category is the current one
  EXPECT_FALSE(fs::exists(user / "Lib" / "Oils" / "Round.xml"));
  choice_script().pick = 1;
  EXPECT_TRUE(copy_variant_command());
  EXPECT_TRUE(fs::exists(user / "Lib" / "Oils" / "Round.xml"));
  // The current category is not a destination, even when chosen.
  choice_script().pick = 0;
  EXPECT_FALSE(copy_variant_command());
  // One category: nothing to ask.
  store_category_list("Lib", {CategoryEntry{"Pens", "Pens", {}}});
  choice_script().dialog = 0;
  EXPECT_FALSE(copy_variant_command());
  EXPECT_EQ(choice_script().dialog, 0);
}

TEST_F(LibraryCommands, LibraryDialogStartsOnTheCurrentLibraryAndOpensTheChosenOne) {
  write_variant(app / "Lib" / "Pens" / "Round.xml");
  write_variant(user / "Mine" / "Inks" / "Dip.xml");
  bw::platform::SetModalDialogRunner(&run_choice_dialog);
  choice_script() = ChoiceScript{};
  std::string chosen;
  EXPECT_FALSE(choose_brush_library_dialog(&chosen));
  EXPECT_EQ(choice_script().dialog, kBrushLibraryDialog);
  EXPECT_EQ(choice_script().offered, (std::vector<std::string>{"Lib", "Mine"}));
  EXPECT_EQ(choice_script().initial, 0);
  choice_script().pick = 1;
  ASSERT_TRUE(choose_brush_library_dialog(&chosen));
  EXPECT_EQ(chosen, "Mine");
  EXPECT_TRUE(open_library_command());
  EXPECT_EQ(current_library_folder_name(), "Mine");
  // No dialog can be shown: alert 217.
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_FALSE(open_library_command());
  ASSERT_FALSE(alert_numbers().empty());
  EXPECT_EQ(alert_numbers().back(), kAlertDialogNotShown);
}

}  // namespace
