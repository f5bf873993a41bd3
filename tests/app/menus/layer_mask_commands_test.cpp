// The Layers menu's mask, thumbnail-size and wet-layer records: the mask
// items by layer kind, the Enable item's text, the thumbnail check marks
// and who hears of a size change, and the wet-layer rules.
#include "app/menus/LayerMaskCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/selection/LayerMasks.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/menus_wiring.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"
#include "support/data_source_log.h"
#include "test_menus.h"

namespace layer_mask_commands_test {

using namespace Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

constexpr int16_t kMenu = 41;

const char* const kMaskKeys[] = {"MenuLayers|Create_Layer_Mask", "MenuLayers|Create_LM_From_Transp",
                                 "MenuLayers|Enable_Layer_Mask", "MenuLayers|Apply_Layer_Mask",
                                 "MenuLayers|Delete_Layer_Mask"};

class LayerMaskCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    reset_thumbnail_sizes_for_tests();
    thumbnail_list_settings() = ThumbListSettings{};
    register_shared_enablers();
    register_layer_mask_commands();
    menu_ = menutest::inserted_menu(kMenu, {"a", "b", "c", "d", "e", "f", "g", "h"});
    set_current_picture(&document_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    menu_flags().menus_disabled = false;
    reset_thumbnail_sizes_for_tests();
    reset_menus_for_tests();
    pm::reset_menu_manager_for_tests();
  }
  // Runs the key's enabler on item `item`; whether the item ends enabled.
  bool enabled(const char* key, int16_t item = 1) {
    CommandEnableRecord r{true, kMenu, item, key};
    EXPECT_TRUE(run_command_enabler(r)) << key;
    return pm::IsMenuItemEnabled(menu_, uint16_t(item));
  }
  void make_current(int16_t kind, bool with_mask, bool mask_on = true) {
    layer_ = std::make_unique<cruiser>();
    layer_->kind = kind;
    if (with_mask) {
      layer_->mask_entry = new LayerMask();
      layer_->mask_entry->enabled = mask_on ? 1 : 0;
    }
    document_.current_floater = layer_.get();
  }
  static std::string general(const wchar_t* key) {
    unsigned char p[256];
    wide_to_pascal_string(p, general_label(key));
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }

  canvas document_;
  std::unique_ptr<cruiser> layer_;
  pm::MenuRef menu_ = nullptr;
};

TEST_F(LayerMaskCommandsTest, TheMaskItemsFollowTheLayerKindAndItsMask) {
  struct Case {
    int16_t kind;  // -1: no current layer
    bool mask;
    bool create, from_transparency;
  };
  const Case cases[] = {
      {kFloaterPixel, false, true, true},        {kFloaterShape, false, true, false},
      {kFloaterWaterColour, false, true, false}, {kFloaterLiquidInk, false, true, false},
      {kFloaterText, false, true, false},        {kFloaterGroup, false, false, false},
      {kFloaterPlugin, false, false, false},     {kFloaterPixel, true, false, false},
      {kFloaterShape, true, false, false},       {-1, false, false, false},
  };
  for (const Case& c : cases) {
    if (c.kind < 0) {
      layer_.reset();
      document_.current_floater = nullptr;
    } else {
      make_current(c.kind, c.mask);
    }
    const std::string what = "kind " + std::to_string(c.kind) + (c.mask ? " masked" : "");
    EXPECT_EQ(enabled(kMaskKeys[0]), c.create) << what;
    EXPECT_EQ(enabled(kMaskKeys[1]), c.from_transparency) << what;
    for (const char* key : {kMaskKeys[2], kMaskKeys[3], kMaskKeys[4]})
      EXPECT_EQ(enabled(key), c.mask) << what << " " << key;
  }
  // Without a document every mask item is off.
  set_current_picture(nullptr);
  for (const char* key : kMaskKeys) EXPECT_FALSE(enabled(key)) << key;
}

TEST_F(LayerMaskCommandsTest, TheEnableItemSaysWhatChoosingItDoes) {
  struct Case {
    bool mask, on;
    const wchar_t* text;
    bool enabled;
  };
  const Case cases[] = {{true, true, L"Disable Layer Mask", true},
                        {true, false, L"Enable Layer Mask", true},
                        {false, false, L"Disable Layer Mask", false}};
  for (const Case& c : cases) {
    make_current(kFloaterPixel, c.mask, c.on);
    pm::SetMenuItemText(menu_, 1, "x");
    EXPECT_EQ(enabled(kMaskKeys[2]), c.enabled);
    EXPECT_EQ(pm::GetMenuItemText(menu_, 1), general(c.text)) << c.mask << c.on;
  }
  // Without a current layer the text stays.
  document_.current_floater = nullptr;
  pm::SetMenuItemText(menu_, 1, "x");
  EXPECT_FALSE(enabled(kMaskKeys[2]));
  EXPECT_EQ(pm::GetMenuItemText(menu_, 1), "x");
  // Under the modal lock nothing changes but the default enabler's off.
  make_current(kFloaterPixel, true, false);
  menu_flags().menus_disabled = true;
  EXPECT_FALSE(enabled(kMaskKeys[2]));
  EXPECT_EQ(pm::GetMenuItemText(menu_, 1), "x");
}

// The four items of each list, on items 1-4 (layers) and 5-8 (masks).
const char* const kThumbnailKeys[] = {
    "MenuLayers|No_Thumbnail_Layer",     "MenuLayers|Small_Thumbnail_Layer",
    "MenuLayers|Medium_Thumbnail_Layer", "MenuLayers|Large_Thumbnail_Layer",
    "MenuLayers|No_Thumbnail_Mask",      "MenuLayers|Small_Thumbnail_Mask",
    "MenuLayers|Medium_Thumbnail_Mask",  "MenuLayers|Large_Thumbnail_Mask"};

std::array<bool, 8> thumbnail_checks(pm::MenuRef menu) {
  std::array<bool, 8> checks{};
  for (int16_t i = 0; i < 8; ++i) {
    CommandEnableRecord r{true, kMenu, int16_t(i + 1), kThumbnailKeys[i]};
    run_command_enabler(r);
    checks[size_t(i)] = pm::IsMenuItemChecked(menu, uint16_t(i + 1));
  }
  return checks;
}

TEST_F(LayerMaskCommandsTest, EachThumbnailListHasOneCheckAndOnlyAChangeIsAnnounced) {
  bwtest::DataSourceLog log;
  // Both lists start small.
  EXPECT_EQ(thumbnail_checks(menu_), (std::array<bool, 8>{0, 1, 0, 0, 0, 1, 0, 0}));
  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Small_Thumbnail_Layer"));
  EXPECT_TRUE(log.calls.empty());

  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|Large_Thumbnail_Mask"));
  EXPECT_EQ(log.refreshed, std::vector<int32_t>{kSourceMaskThumbnails});
  EXPECT_EQ(thumbnail_checks(menu_), (std::array<bool, 8>{0, 1, 0, 0, 0, 0, 0, 1}));

  ASSERT_TRUE(ExecuteCommandByKey("MenuLayers|No_Thumbnail_Layer"));
  EXPECT_EQ(log.refreshed, (std::vector<int32_t>{kSourceMaskThumbnails, kSourceLayerThumbnails}));
  EXPECT_EQ(thumbnail_list_settings().layer_size, 0);

  // The marks are refreshed under the modal lock too.
  thumbnail_list_settings().layer_size = 2;
  menu_flags().menus_disabled = true;
  EXPECT_EQ(thumbnail_checks(menu_), (std::array<bool, 8>{0, 0, 1, 0, 0, 0, 0, 1}));
  menu_flags().menus_disabled = false;

  // A size beyond large is refused.
  log.calls.clear();
  set_layer_thumbnail_size(&thumbnail_list_settings(), 4);
  set_mask_thumbnail_size(nullptr, 1);
  EXPECT_EQ(thumbnail_list_settings().layer_size, 2);
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(LayerMaskCommandsTest, TheWetLayerRulesAndADiffusionWithoutWetPaint) {
  std::array<int16_t, 185> answers{};
  static std::array<int16_t, 185>* grid = nullptr;
  grid = &answers;
  const ConditionAnswer answer = [](int16_t c) { return (*grid)[size_t(c)]; };
  const EnableRule* dry = layer_mask_menu_rule("MenuLayers|Dry_Watercolor_Layer");
  ASSERT_NE(dry, nullptr);
  struct Case {
    int16_t picture, editable, watercolour, several;
    bool enabled;
  };
  const Case cases[] = {{1, 1, 1, 0, true},  {1, 2, 1, 0, true},  {0, 1, 1, 0, false},
                        {1, 0, 1, 0, false}, {1, 1, 0, 0, false}, {1, 1, 1, 1, false},
                        {1, 1, 1, 2, false}};
  for (const char* key : {"MenuLayers|Dry_Watercolor_Layer", "MenuLayers|Wet_Entire_WC_Layer"}) {
    for (const Case& c : cases) {
      answers.fill(0);
      answers[2] = c.picture;
      answers[3] = c.editable;
      answers[80] = c.watercolour;
      answers[17] = c.several;
      EXPECT_EQ(rule_allows(*layer_mask_menu_rule(key), answer), c.enabled)
          << key << " " << c.picture << c.editable << c.watercolour << c.several;
    }
  }
  for (const char* key : {"MenuLayers|Dry_Digital_Watercolor", "MenuLayers|Diffuse_Digital_WC"}) {
    answers.fill(1);
    EXPECT_TRUE(rule_allows(*layer_mask_menu_rule(key), answer)) << key;
    answers[81] = 0;
    EXPECT_FALSE(rule_allows(*layer_mask_menu_rule(key), answer)) << key;
  }

  // No wet-paint record on the canvas: the items are off, and the
  // diffusion (run anyway) leaves the canvas as it was.
  document_.current_floater = nullptr;
  EXPECT_FALSE(enabled("MenuLayers|Dry_Digital_Watercolor"));
  document_.wet_paint_state = reinterpret_cast<WetPaintRecord*>(0x10);  // only tested for null
  EXPECT_TRUE(enabled("MenuLayers|Diffuse_Digital_WC"));
  document_.wet_paint_state = nullptr;
  const CommandHandler* diffuse = get_do_handler_for_key("MenuLayers|Diffuse_Digital_WC");
  ASSERT_NE(diffuse, nullptr);
  (*diffuse)(CommandCall{"MenuLayers|Diffuse_Digital_WC", 719, nullptr, 0, 0, 1});
  EXPECT_EQ(document_.wet_paint_state, nullptr);
  EXPECT_TRUE(document_.undo_list.next == nullptr ||
              document_.undo_list.next == &document_.undo_list);
  for (const char* key :
       {"MenuLayers|Dry_Watercolor_Layer", "MenuLayers|Wet_Entire_WC_Layer",
        "MenuLayers|Lift_Canvas_To_WC_Layer", "MenuLayers|Dry_Digital_Watercolor"})
    EXPECT_TRUE(find_command_record(key)->available) << key;
}

}  // namespace layer_mask_commands_test
