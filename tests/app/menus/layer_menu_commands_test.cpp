// The Layers menu's records: their rules over condition answers, and Lock.
#include "app/menus/LayerMenuCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/document/layers/LayerSwitches.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/tree_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/menus_wiring.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"
#include "rip/PicDB.h"
#include "support/data_source_log.h"
#include "support/menu_data_records.h"
#include "support/recorded_field_bytes.h"

namespace {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

std::array<int16_t, 185> g_layer_answers{};
int16_t layer_answer(int16_t c) {
  return g_layer_answers[size_t(c)];
}

// Every condition holds but the ones that must not (29, 182).
void all_clear() {
  g_layer_answers.fill(1);
  g_layer_answers[29] = 0;
  g_layer_answers[182] = 0;
}

TEST(LayerMenuRules, OpenGroupsLocksAndTheTransformToolDisable) {
  const char* guarded[] = {"MenuLayers|Delete_Layer", "MenuLayers|Group", "MenuLayers|Ungroup",
                           "MenuLayers|Drop", "MenuLayers|Drop_and_Select"};
  for (const char* key : guarded) {
    const EnableRule* rule = layer_menu_rule(key);
    ASSERT_NE(rule, nullptr) << key;
    all_clear();
    EXPECT_TRUE(rule_allows(*rule, &layer_answer)) << key;
    for (int16_t c : {120, 4}) {
      all_clear();
      g_layer_answers[size_t(c)] = 0;
      EXPECT_FALSE(rule_allows(*rule, &layer_answer)) << key << " with " << c << " = 0";
    }
  }
  const char* not_transform[] = {"MenuLayers|Group",           "MenuLayers|Drop",
                                 "MenuLayers|Drop_and_Select", "MenuLayers|Drop_All",
                                 "MenuLayers|Duplicate_Layer", "MenuLayers|Deselect"};
  for (const char* key : not_transform) {
    all_clear();
    g_layer_answers[182] = 1;
    EXPECT_FALSE(rule_allows(*layer_menu_rule(key), &layer_answer)) << key;
  }
  // Stacking only needs a current layer and no lock.
  all_clear();
  g_layer_answers[120] = 0;
  g_layer_answers[182] = 1;
  EXPECT_TRUE(rule_allows(*layer_menu_rule("MenuLayers|Move_to_Top"), &layer_answer));
  EXPECT_EQ(layer_menu_rule("MenuLayers|Lock"), nullptr);

  // Text to shapes: an active text effect blocks, no answer does not.
  const EnableRule* to_shapes = layer_menu_rule("MenuLayers|Convert_Text_to_Shapes");
  ASSERT_NE(to_shapes, nullptr);
  for (const auto& [effect, enabled] : {std::pair{0, true}, {2, true}, {1, false}}) {
    all_clear();
    g_layer_answers[17] = 0;
    g_layer_answers[108] = int16_t(effect);
    EXPECT_EQ(rule_allows(*to_shapes, &layer_answer), enabled) << "108 = " << effect;
  }
}

class LayerLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::give_table_keys_menu_data();
    register_layer_menu_commands();
    menu_ = pm::NewMenu(40, "Layers");
    pm::AppendMenuItemText(menu_, "Lock");
    pm::InsertMenu(menu_, 0);
    group_ = new cruiser_group();
    group_->kind = kFloaterGroup;
    inner_ = new cruiser_group();
    inner_->kind = kFloaterGroup;
    for (cruiser*& l : layers_) l = new cruiser();
    append_child(inner_, layers_[0]);
    append_child(group_, inner_);
    append_child(group_, layers_[1]);
    append_child(&document_, group_);
    append_child(&document_, layers_[2]);  // outside the group
    document_.current_floater = group_;
    set_current_picture(&document_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  std::string item_text() {
    CommandEnableRecord r{true, 40, 1, "MenuLayers|Lock"};
    run_command_enabler(r);
    return pm::GetMenuItemText(menu_, 1);
  }
  static std::string general(const wchar_t* key) {
    unsigned char p[256];
    wide_to_pascal_string(p, general_label(key));
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
  // The group and everything inside it.
  std::vector<const cruiser*> members() const { return {group_, inner_, layers_[0], layers_[1]}; }
  static bool locked(const cruiser* f) { return (f->flags & kFloaterLocked) != 0; }

  canvas document_;
  cruiser_group* group_ = nullptr;
  cruiser_group* inner_ = nullptr;
  cruiser* layers_[3] = {};
  pm::MenuRef menu_ = nullptr;
};

TEST_F(LayerLockTest, LockOnAGroupReachesEveryMemberAndUnlocksThemAllAgain) {
  bwtest::DataSourceLog log;
  layers_[1]->flags |= kFloaterLocked;  // locked before the group
  EXPECT_EQ(item_text(), general(L"Lock"));

  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Lock"));
  for (const cruiser* f : members()) EXPECT_TRUE(locked(f));
  EXPECT_FALSE(locked(layers_[2]));
  EXPECT_TRUE(log.states[kSourceFloaterLockState]);
  EXPECT_EQ(item_text(), general(L"Unlock"));

  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Lock"));
  for (const cruiser* f : members()) EXPECT_FALSE(locked(f));
  EXPECT_FALSE(log.states[kSourceFloaterLockState]);
  EXPECT_EQ(item_text(), general(L"Lock"));
}

TEST_F(LayerLockTest, WithoutADocumentLockDoesNothingAndStaysDisabled) {
  set_current_picture(nullptr);
  EXPECT_FALSE(ExecuteCommandByKey("MenuLayers|Lock"));
  EXPECT_FALSE(locked(group_));
  pm::EnableMenuItem(menu_, 1);
  const std::string before = pm::GetMenuItemText(menu_, 1);
  EXPECT_EQ(item_text(), before);
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu_, 1));
}

TEST_F(LayerLockTest, TheIndicatorsItemActsOnlyOnARealChoiceAndSaysWhatItWillDo) {
  reset_layer_switches_for_tests();
  const CommandHandler* toggle = get_do_handler_for_key("MenuLayers|ShowHide_Layer_Indicators");
  ASSERT_NE(toggle, nullptr);
  (*toggle)(CommandCall{"MenuLayers|ShowHide_Layer_Indicators", 539, nullptr, 0, 0, 0});
  EXPECT_EQ(layer_switches().show_layer_indicators, 0);
  (*toggle)(CommandCall{"MenuLayers|ShowHide_Layer_Indicators", 539, nullptr, 0, 0, 1});
  EXPECT_EQ(layer_switches().show_layer_indicators, 1);
  CommandEnableRecord r{true, 40, 1, "MenuLayers|ShowHide_Layer_Indicators"};
  run_command_enabler(r);
  EXPECT_EQ(pm::GetMenuItemText(menu_, 1), general(L"Hide Layer Indicators"));
  EXPECT_TRUE(pm::IsMenuItemEnabled(menu_, 1));
  reset_layer_switches_for_tests();
}

TEST_F(LayerLockTest, TheDocumentsOwnCommandsRunFromTheirRecords) {
  // Collapse acts only on a real choice: the group stays as it is.
  const CommandHandler* collapse = get_do_handler_for_key("MenuLayers|Collapse");
  ASSERT_NE(collapse, nullptr);
  (*collapse)(CommandCall{"MenuLayers|Collapse", 66, nullptr, 0, 0, 0});
  EXPECT_EQ(first_child(group_), inner_);
  EXPECT_EQ(document_.current_floater, group_);

  for (const char* key : {"MenuLayers|New_Layer", "MenuLayers|New_Watercolor_Layer",
                          "MenuLayers|New_Liquid_Ink_Layer", "MenuLayers|Collapse",
                          "MenuLayers|Deselect", "MenuLayers|Convert_To_Default_Layer"})
    EXPECT_TRUE(find_command_record(key)->available) << key;
  (*get_do_handler_for_key("MenuLayers|Deselect"))(
      CommandCall{"MenuLayers|Deselect", 104, nullptr, 0, 0, 1});
  EXPECT_EQ(document_.current_floater, nullptr);
}

// Drop, Duplicate Layer and Lock on a real document: an 8 x 6 white canvas
// (all selected)
// and a 4 x 2 red layer over (2, 1), current and selected.
class LayerRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    register_layer_menu_commands();
    c = d.doc;
    c->width = 8;
    c->height = 6;
    c->bounds = QDRect{0, 0, 6, 8};
    ASSERT_TRUE(c->colour_plane.Create(c, 8, 6, int32_t(0x00FFFFFFu), kPixelARGB, 0, 0.0, 0.0));
    l = new_layer_for_rect(c, QDRect{1, 2, 3, 6}, 0x00FF0000u);  // opaque
    ASSERT_NE(l, nullptr);
    l->bounds = QDRect{1, 2, 3, 6};
    append_child(c, l);
    l->selected = 1;
    c->current_floater = l;
    static std::vector<uint8_t>* target = nullptr;
    target = &recorded;
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void* data, int32_t size, int16_t kind) {
                          bwtest::AppendRecordedFieldBytes(target, data, size, kind);
                        });
  }
  void TearDown() override {
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  uint32_t canvas_at(int x, int y) const {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }

  doctest::Document d;
  canvas* c = nullptr;
  layer* l = nullptr;
  std::vector<uint8_t> recorded;
};

TEST_F(LayerRecordsTest, LockMakesNoUndoEntryAndNoScriptRecord) {
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Lock"));
  EXPECT_NE(l->flags & kFloaterLocked, 0u);
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Lock"));
  EXPECT_TRUE(recorded.empty());
  EXPECT_TRUE(doctest::undo_entries(c).empty());
}

TEST_F(LayerRecordsTest, DropMergesTheSelectedLayersAndDuplicateCopiesThem) {
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Duplicate_Layer"));
  const std::vector<cruiser*> layers = doctest::children(c);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0], l);
  EXPECT_EQ(doctest::undo_entries(c).size(), 1u);
  EXPECT_EQ(recorded, (std::vector<uint8_t>{0, 96, 0, 0, 0, 0, 0, 8}));

  // The copy is selected now; Drop merges it and writes record 89.
  recorded.clear();
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Drop"));
  EXPECT_EQ(doctest::children(c), (std::vector<cruiser*>{l}));
  EXPECT_EQ(canvas_at(3, 2), 0xFF0000u);
  EXPECT_EQ(canvas_at(0, 0), 0xFFFFFFu);
  EXPECT_EQ(recorded, (std::vector<uint8_t>{0, 89, 0, 0, 0, 0, 0, 8}));

  // Without a current layer Drop does nothing.
  c->current_floater = nullptr;
  recorded.clear();
  (*get_do_handler_for_key("MenuLayers|Drop"))(
      CommandCall{"MenuLayers|Drop", 113, nullptr, 0, 0, 1});
  EXPECT_TRUE(recorded.empty());
  EXPECT_EQ(doctest::children(c), (std::vector<cruiser*>{l}));
}

// A floating piece that cannot be dropped (no undo entry): Drop tells it
// once, merges nothing in its place and records nothing.
TEST_F(LayerRecordsTest, ADropThatFailsShowsOneAlertAndChangesNothing) {
  static std::vector<int16_t> shown;
  shown.clear();
  set_shown_message_watcher([](int16_t n) { shown.push_back(n); });
  layer* piece = new_layer_for_rect(c, QDRect{1, 2, 2, 3}, 0x000000FFu);
  ASSERT_NE(piece, nullptr);
  piece->bounds = QDRect{1, 2, 2, 3};
  piece->selected = 1;
  append_child(l, piece);
  c->current_floater = piece;
  undo_stack_faults().pushes_before_failure = 0;
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Drop"));
  undo_stack_faults() = UndoStackFaults{};
  set_shown_message_watcher(nullptr);
  EXPECT_EQ(shown, std::vector<int16_t>{kAlertUndoFailed});
  EXPECT_EQ(doctest::children(c), (std::vector<cruiser*>{l}));
  EXPECT_EQ(floater_of(l->children.next), piece);
  EXPECT_EQ(canvas_at(3, 2), 0xFFFFFFu);
  EXPECT_TRUE(recorded.empty());
}

// Drop and Select drops with the masks kept: the option is switched on and
// off around the drop, each change recorded as "drop_with_mask" (parameter
// 66), and stays off whatever it was.
TEST_F(LayerRecordsTest, DropAndSelectRecordsTheMaskOptionTwiceAndLeavesItOff) {
  reset_layer_switches_for_tests();
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Drop_and_Select"));
  EXPECT_TRUE(doctest::children(c).empty());
  EXPECT_EQ(layer_switches().drop_with_mask, 0);
  const std::vector<uint8_t> on = {0, 6, 0, 66, 0, 0, 0, 10, 0, 1};
  const std::vector<uint8_t> drop = {0, 89, 0, 0, 0, 0, 0, 8};
  const std::vector<uint8_t> off = {0, 6, 0, 66, 0, 0, 0, 10, 0, 0};
  // The drop itself may record the selection it makes between them.
  ASSERT_GE(recorded.size(), on.size() + drop.size() + off.size());
  EXPECT_TRUE(std::equal(on.begin(), on.end(), recorded.begin()));
  EXPECT_TRUE(std::equal(off.rbegin(), off.rend(), recorded.rbegin()));
  EXPECT_NE(std::search(recorded.begin(), recorded.end(), drop.begin(), drop.end()),
            recorded.end());
  int option_records = 0;
  for (auto at = recorded.begin();
       (at = std::search(at, recorded.end(), on.begin(), on.end() - 2)) != recorded.end(); ++at)
    ++option_records;
  EXPECT_EQ(option_records, 2);
  reset_layer_switches_for_tests();
}

}  // namespace
