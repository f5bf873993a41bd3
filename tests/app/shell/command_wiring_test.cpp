// The menus reached through the start-up wiring: commands chosen by name,
// id or key run the handlers of the areas that own them, menu items follow
// their enablers, and the hooks of the lower areas land in the real menu
// manager.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/fileio/DocumentWindows.h"
#include "app/materials/GradientLibrary.h"
#include "app/materials/GradientRamp.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/EsotericaCommands.h"
#include "app/menus/MenuBuilder.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/PaletteCommands.h"
#include "app/menus/menus_wiring.h"
#include "app/services/InterfaceState.h"
#include "app/services/MessageBoxes.h"
#include "app/services/ServiceSeams.h"
#include "app/tools/GridControls.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "platform/os/seams.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/menus.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/wired_process.h"

namespace command_wiring_listing {

// The declared entry points no area has bound yet, each followed by a space.
std::string unbound_named_entry_point_list() {
  std::string unbound;
  for (const std::string& name : Quarn::Brushwerk::Menus::unbound_named_entry_points())
    unbound += name + " ";
  return unbound;
}

}  // namespace command_wiring_listing

namespace {

namespace pm = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

struct CommandWiringTest : ::testing::Test {
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::WireProcess();
    thumbnail_list_settings() = ThumbListSettings{};
    tools::stroke_mode_state() = tools::StrokeModeState{};
  }
  void TearDown() override {
    pm::reset_menu_manager_for_tests();
    thumbnail_list_settings() = ThumbListSettings{};
    tools::stroke_mode_state() = tools::StrokeModeState{};
  }
  // A menu in the bar whose items show the commands of `keys`.
  static pm::MenuRef tagged_menu(int16_t id, const std::vector<std::string>& keys) {
    pm::MenuRef menu = pm::NewMenu(id, "Test");
    for (const std::string& key : keys) {
      pm::AppendMenuItemText(menu, "item");
      EXPECT_TRUE(menus::tag_menu_item_with_command(menu, pm::CountMenuItems(menu), key)) << key;
    }
    pm::InsertMenu(menu, 0);
    return menu;
  }
};

TEST_F(CommandWiringTest, ACommandChosenByNameIdOrKeyReachesItsHandler) {
  struct Case {
    const char* name;
    bool mask;
    uint8_t size;
  };
  // By command name (the id's name) and by menu key.
  const Case cases[] = {
      {"Thumbnail Mode Floaters Large", false, 3},
      {"Thumbnail Mode Floaters No", false, 0},
      {"MenuLayers|Medium_Thumbnail_Mask", true, 2},
      {"Thumbnail Mode Masks No", true, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(menus::execute_command_by_name(c.name, nullptr, 0, 0)) << c.name;
    const ThumbListSettings& s = thumbnail_list_settings();
    EXPECT_EQ(c.mask ? s.mask_size : s.layer_size, c.size) << c.name;
  }
  // The stroke modes' commands are the tools area's own.
  EXPECT_FALSE(tools::playback_mode_on());
  ASSERT_TRUE(menus::execute_command_by_name("Toggle Playback Stroke", nullptr, 0, 0));
  EXPECT_TRUE(tools::playback_mode_on());
  // Chosen by its key, Record Stroke needs a document to paint into.
  EXPECT_FALSE(menus::execute_command_by_name("MenuBrushPalette|Record_Stroke", nullptr, 0, 0));
  canvas document;
  set_current_picture(&document);
  ASSERT_TRUE(menus::execute_command_by_name("MenuBrushPalette|Record_Stroke", nullptr, 0, 0));
  set_current_picture(nullptr);
  EXPECT_TRUE(tools::record_next_stroke_on());
  EXPECT_FALSE(tools::playback_mode_on());
  // Every command of the stroke modes' table has its record.
  for (const tools::StrokeModeMenuCommand& c : tools::stroke_mode_menu_commands()) {
    const menus::CommandRecord* r = menus::find_command_record(c.key);
    ASSERT_NE(r, nullptr) << c.key;
    EXPECT_EQ(r->command, c.id);
    EXPECT_EQ(menus::command_key_for_id(c.id), c.key);
  }
  EXPECT_FALSE(menus::execute_command_by_name("MenuNowhere|Nothing", nullptr, 0, 0));
}

TEST_F(CommandWiringTest, GridCommandsTakeTheirValueFromTheCallingControl) {
  struct Slider : Quarn::Brushwerk::DataBinding::PaletteValueObject {
    int32_t GetFixedValue() override { return 2 * 65536; }
  } slider;
  // No document: the application's record.
  const double size = tools::current_golden_grid().size;
  ASSERT_TRUE(menus::execute_command_by_name("Set Golden Size", &slider, 0, 0));
  EXPECT_EQ(size, 100.0);
  EXPECT_EQ(double(tools::current_golden_grid().size), 200.0);
  // The toggles are the composition menu's items.
  ASSERT_TRUE(menus::execute_command_by_name("Toggle Layout Grid", nullptr, 0, 0));
  EXPECT_TRUE(bool(tools::current_layout_grid().visible));
  EXPECT_EQ(menus::command_key_for_id(743), "MenuCompositionLayouts|SHLayout_Grid");
  for (const tools::GridMenuCommand& c : tools::grid_menu_commands()) {
    const menus::CommandRecord* r = menus::find_command_record_by_id(c.id);
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_TRUE(r->available) << c.name;
  }
}

TEST_F(CommandWiringTest, ThumbnailItemsCarryTheCheckMarkOfTheChosenSize) {
  pm::MenuRef menu =
      tagged_menu(41, {"MenuLayers|No_Thumbnail_Layer", "MenuLayers|Small_Thumbnail_Layer",
                       "MenuLayers|Medium_Thumbnail_Layer", "MenuLayers|Large_Thumbnail_Layer"});
  const char* keys[] = {"MenuLayers|No_Thumbnail_Layer", "MenuLayers|Small_Thumbnail_Layer",
                        "MenuLayers|Medium_Thumbnail_Layer", "MenuLayers|Large_Thumbnail_Layer"};
  for (uint8_t chosen = 0; chosen < 4; ++chosen) {
    ASSERT_TRUE(menus::execute_command_by_name(keys[chosen], nullptr, 0, 0));
    for (int16_t item = 1; item <= 4; ++item) {
      menus::CommandEnableRecord r;
      r.key = keys[item - 1];
      r.menu_id = 41;
      r.item = item;
      ASSERT_TRUE(menus::run_command_enabler(r));
      EXPECT_TRUE(pm::IsMenuItemEnabled(menu, uint16_t(item)));
      EXPECT_EQ(pm::IsMenuItemChecked(menu, uint16_t(item)), item - 1 == chosen)
          << "size " << int(chosen) << " item " << item;
    }
  }
}

TEST_F(CommandWiringTest, AnItemIsEnabledAsItsConditionsAnswer) {
  // Without a document the conditions the watercolour and impasto commands
  // need fail; the support page has no condition. The brush-category
  // capture takes the shared capture enabler, which needs a document.
  ASSERT_EQ(menus::IsCommandAvailable(2), menus::kConditionFails);
  pm::MenuRef menu =
      tagged_menu(42, {"MenuLayers|Dry_Digital_Watercolor", "MenuCanvas|Clear_Impasto",
                       "MenuHelp|TechSupport", "MenuFile|Capture_Brush_Category"});
  const char* keys[] = {"MenuLayers|Dry_Digital_Watercolor", "MenuCanvas|Clear_Impasto",
                        "MenuHelp|TechSupport", "MenuFile|Capture_Brush_Category"};
  for (int16_t item = 1; item <= 4; ++item) {
    menus::CommandEnableRecord r;
    r.key = keys[item - 1];
    r.menu_id = 42;
    r.item = item;
    ASSERT_TRUE(menus::run_command_enabler(r));
  }
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 1));
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 2));
  EXPECT_TRUE(pm::IsMenuItemEnabled(menu, 3));
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 4));
  // The data-source bridge asks the same enablers by length-prefixed key.
  auto enabled = bw::seams::current<ServicesMenuServices>().is_command_key_enabled;
  ASSERT_NE(enabled, nullptr);
  auto pascal = [](std::string text) {
    text.insert(text.begin(), char(text.size()));
    return text;
  };
  auto ask = [&](const char* key) {
    const std::string p = pascal(key);
    return enabled(reinterpret_cast<const unsigned char*>(p.data()));
  };
  EXPECT_FALSE(ask("MenuLayers|Dry_Digital_Watercolor"));
  EXPECT_TRUE(ask("MenuHelp|TechSupport"));
  EXPECT_FALSE(ask("MenuFile|Capture_Brush_Category"));
  EXPECT_TRUE(ask("Menu|")) << "no rule holds back a key the table lacks";
}

TEST_F(CommandWiringTest, TheBrushMenuHooksKeepMenusInTheMenuManager) {
  const BrushMenuServices& brush = bw::seams::current<BrushMenuServices>();
  ASSERT_TRUE(brush.insert_hierarchical_menu && brush.remove_hierarchical_menu &&
              brush.insert_variant_menu);
  // No menu of that id and no resource for it: nothing is inserted.
  EXPECT_FALSE(brush.insert_hierarchical_menu(31999));
  EXPECT_EQ(pm::GetMenuHandle(31999), nullptr);
  // A menu made earlier is the one shown again after it was taken out.
  pm::MenuRef sub = pm::NewMenu(2151, "Sub");
  ASSERT_TRUE(brush.insert_hierarchical_menu(2151));
  EXPECT_EQ(pm::GetMenuHandle(2151), sub);
  brush.remove_hierarchical_menu(2151);
  EXPECT_EQ(pm::GetMenuHandle(2151), nullptr);
  ASSERT_TRUE(brush.insert_hierarchical_menu(2151));
  EXPECT_EQ(pm::GetMenuHandle(2151), sub);

  // The variants: items after `first` replaced, texts as they are.
  pm::MenuRef variants = pm::NewMenu(30, "Variants");
  pm::AppendMenuItemText(variants, "Kept");
  pm::AppendMenuItemText(variants, "Old");
  brush.insert_variant_menu(30, 1, {{"(Dry) Brush", true}, {"Off;/X", false}});
  ASSERT_EQ(pm::GetMenuHandle(30), variants);
  ASSERT_EQ(pm::CountMenuItems(variants), 3);
  EXPECT_EQ(pm::GetMenuItemText(variants, 1), "Kept");
  EXPECT_EQ(pm::GetMenuItemText(variants, 2), "(Dry) Brush");
  EXPECT_EQ(pm::GetMenuItemText(variants, 3), "Off;/X");
  EXPECT_TRUE(pm::IsMenuItemEnabled(variants, 2));
  EXPECT_FALSE(pm::IsMenuItemEnabled(variants, 3));

  // The impasto drawing-target menu is found and its items switched.
  EXPECT_FALSE(menu_exists(172));
  pm::MenuRef draw_to = pm::NewMenu(172, "Draw To");
  for (int i = 0; i < 3; ++i) pm::AppendMenuItemText(draw_to, "x");
  pm::InsertMenu(draw_to, pm::kInsertHierarchicalMenu);
  EXPECT_TRUE(menu_exists(172));
  enable_menu_item(172, 2, false);
  EXPECT_FALSE(pm::IsMenuItemEnabled(draw_to, 2));
  enable_menu_item(172, 2, true);
  EXPECT_TRUE(pm::IsMenuItemEnabled(draw_to, 2));
}

TEST_F(CommandWiringTest, TheStrokesMenuIsTheSubmenuOfItsKey) {
  const StrokeMenuServices& strokes = bw::seams::current<StrokeMenuServices>();
  ASSERT_TRUE(strokes.set_items && strokes.check_item);
  // Without the item nothing happens.
  strokes.set_items({"a"});
  strokes.check_item(1);

  pm::MenuRef list = pm::NewMenu(300, "Strokes");
  pm::InsertMenu(list, pm::kInsertHierarchicalMenu);
  menus::set_menu_for_key("MenuBrushPalette|Strokes", {list, 300});
  strokes.set_items({"Zig", "Zag", "Loop"});
  ASSERT_EQ(pm::CountMenuItems(list), 3);
  EXPECT_EQ(pm::GetMenuItemText(list, 2), "Zag");
  strokes.check_item(2);
  EXPECT_FALSE(pm::IsMenuItemChecked(list, 1));
  EXPECT_TRUE(pm::IsMenuItemChecked(list, 2));
  strokes.check_item(0);
  EXPECT_FALSE(pm::IsMenuItemChecked(list, 2));
  strokes.set_items({"Only"});
  EXPECT_EQ(pm::CountMenuItems(list), 1);
}

TEST_F(CommandWiringTest, TheStrokeLibraryChecksItsCommandThroughTheConditions) {
  // The use-stroke-data switch announces its state; the conditions listen.
  EXPECT_TRUE(command_switch_changed.connected(&menus::UpdateCommandControls));
}

struct KeyedAlertShown {
  std::vector<std::string> captions;
  std::string text;
  int16_t press = 0;  // the button item hit
};
KeyedAlertShown& keyed_alert_shown() {
  static KeyedAlertShown s;
  return s;
}

TEST_F(CommandWiringTest, TheKeyedAlertAnswersByCaptionAsTheStartUpExpects) {
  auto show = &ShowAlertByKey;
  set_silent_mode(false);
  pm::SetAlertRunner(nullptr);
  // Nobody to answer: the answer of no valid button, which no start-up
  // question acts on.
  EXPECT_EQ(show("Reset Workspace", kMessageBoxThreeChoices), 3);

  pm::SetAlertRunner([](pm::Alert& alert) -> int16_t {
    keyed_alert_shown().captions.clear();
    for (const pm::AlertItem& item : alert.items)
      if (item.type == pm::kAlertButtonItem)
        keyed_alert_shown().captions.push_back(item.text);
      else
        keyed_alert_shown().text = item.text;
    return keyed_alert_shown().press;
  });
  struct Case {
    uint8_t kind;
    int16_t press;  // 1 default, 2 alternate, 3 other button
    int16_t answer;
    std::vector<std::string> captions;  // default, alternate, other
  };
  const Case cases[] = {
      {kMessageBoxThreeChoices, 1, 1, {"Yes", "No", "Cancel"}},
      {kMessageBoxThreeChoices, 2, 2, {"Yes", "No", "Cancel"}},
      {kMessageBoxThreeChoices, 3, 3, {"Yes", "No", "Cancel"}},
      {kMessageBoxYesNoCancel, 2, 2, {"Yes", "No", "Cancel"}},
      // Two buttons: the second caption answers 3; a box after a
      // three-button one keeps nothing of it.
      {kMessageBoxNoYes, 3, 3, {"No", "Yes"}},
      {kMessageBoxNoYes, 1, 1, {"No", "Yes"}},
      {kMessageBoxYesNo, 3, 3, {"Yes", "No"}},
      {kMessageBoxOkCancel, 1, 1, {"OK", "Cancel"}},
      {kMessageBoxInfo, 3, 3, {"OK", "Cancel"}},
      {kMessageBoxInfo, 2, 3, {"OK", "Cancel"}},  // no alternate button
      {kMessageBoxThreeChoices, 0, 3, {"Yes", "No", "Cancel"}},
  };
  for (const Case& c : cases) {
    keyed_alert_shown().press = c.press;
    EXPECT_EQ(show("Reset Workspace", c.kind), c.answer) << int(c.kind) << " " << c.press;
    EXPECT_EQ(keyed_alert_shown().captions, c.captions);
  }
  // A key without a section is one of the message boxes.
  EXPECT_FALSE(keyed_alert_shown().text.empty());
  pm::SetAlertRunner(nullptr);
}

TEST_F(CommandWiringTest, TheImpastoDrawingTargetItemsFollowTheDabType) {
  pm::MenuRef draw_to = pm::NewMenu(kBrushMenuImpastoDrawTo, "Draw To");
  for (int i = 0; i < 3; ++i) pm::AppendMenuItemText(draw_to, "x");
  pm::InsertMenu(draw_to, pm::kInsertHierarchicalMenu);
  brush_variant& v = current_brush_variant();
  const brush_variant saved = v;
  struct Case {
    int16_t dab_type;
    bool available;
  };
  // Plain dabs take depth; watercolour (19..23) and liquid ink (14..18) do not.
  for (const Case c : {Case{0, true}, Case{19, false}, Case{16, false}, Case{0, true}}) {
    v.dab_type = c.dab_type;
    v.wet = 0;
    update_impasto_draw_to_availability();
    EXPECT_EQ(pm::IsMenuItemEnabled(draw_to, 2), c.available) << c.dab_type;
    EXPECT_EQ(pm::IsMenuItemEnabled(draw_to, 3), c.available) << c.dab_type;
  }
  v = saved;
}

TEST_F(CommandWiringTest, TheEffectRecordsAreWiredAndTheUnboundEntryPointsListed) {
  for (const menus::EffectCommand& e : menus::effect_commands()) {
    const menus::CommandRecord* r = menus::find_command_record(e.key);
    ASSERT_NE(r, nullptr) << e.key;
    EXPECT_TRUE(r->available) << e.key;
  }
  for (const char* key : {"MenuEffects|Last_Effect", "MenuEffects|2nd_Last_Effect"})
    EXPECT_TRUE(menus::find_command_record(key)->available) << key;
  // The effects no area has bound yet, for the record of the run.
  std::string unbound;
  for (const std::string& name : menus::unbound_effect_entry_points()) unbound += name + " ";
  RecordProperty("unbound_effect_entry_points", unbound);
  std::cout << "effect entry points not bound: " << (unbound.empty() ? "none" : unbound) << "\n";
}

TEST_F(CommandWiringTest, TheBrushAndLibraryRecordsAreWiredAndTheUnboundEntryPointsListed) {
  for (const char* key : {"MenuFile|Save_Variant",
                          "MenuFile|Copy_Variant",
                          "MenuFile|Delete_Variant",
                          "MenuFile|Set_Default_Variant",
                          "MenuFile|Restore_Default_Variant",
                          "MenuFile|Restore_All_Variants",
                          "MenuFile|Capture_Dab",
                          "MenuFile|Capture_Brush_Category",
                          "MenuFile|Import_Brush_Library",
                          "MenuUnkown|BuildBrush",
                          "MenuUnknown|ToggleAutoBuildBrush",
                          "MenuWindow|ShowHide_Brush_Creator",
                          "MenuFile|Hide_Brush_Creator",
                          "MenuFile|None",
                          "MenuFile|Color",
                          "MenuFile|Checkerboard",
                          "MenuFile|Pattern",
                          "MenuFile|Select_Color",
                          "BrushLab|SetBackgroundImage",
                          "MenuOther|Save_Look",
                          "MenuOther|Import_Look",
                          "MenuOther|Export_Look",
                          "MenuOther|Edit_Look",
                          "MenuOther|Look_Mover",
                          "MenuUnknown|OpenBrushLooksLibrary",
                          "MenuUnknown|OpenDefaultLooksLibrary",
                          "MenuOther|Load_Nozzle",
                          "MenuOther|Make_Nozzle_From_Group",
                          "MenuOther|Make_Nozzle_From_Movie",
                          "MenuOther|Add_Nozzle_To_Library",
                          "MenuOther|Check_Out_Nozzle",
                          "MenuOther|Nozzle_Mover",
                          "MenuOther|Set_Nozzle_Scale",
                          "MenuUnknown|OpenNozzleLibrary",
                          "MenuUnknown|OpenDefaultNozzleLibrary",
                          "MenuUnknown|OpenDefaultPatternLib",
                          "MenuUnknown|OpenDefaultGradLibrary",
                          "MenuUnknown|OpenDefaultPaperLibrary",
                          "MenuUnknown|OpenDefaultWeavingLib",
                          "MenuUnknown|LaunchGradPal",
                          "MenuUnknown|LaunchPaperPal",
                          "MenuUnknown|LaunchPatternPal",
                          "MenuUnknown|LaunchWeavePal",
                          "MenuOther|Lighting_Mover"}) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(r->available) << key;
  }
  // The brush's state answers whether the dab is built and whether it
  // builds itself.
  for (int16_t condition : {70, 71})
    EXPECT_NE(menus::IsCommandAvailable(condition), menus::kConditionLeave) << condition;
  // A custom palette's look buttons reach the looks library.
  EXPECT_NE(Quarn::Brushwerk::Commands::library_item_services(
                Quarn::Brushwerk::Commands::LibraryKind::kLook),
            nullptr);
  EXPECT_TRUE(menus::named_entry_point_bound("toggle_auto_build_brush"))
      << "the shell's general preferences hold the switch";
  // The library entry points nobody bound are in the one listing of the
  // named entry points (TheHiddenMoviePrefsSketchPadAndColourRecordsAreWired).
}

TEST_F(CommandWiringTest, TheMaskOrientationPaletteAndViewItemsAreWiredAndTheUnboundListed) {
  for (const char* key : {"MenuLayers|Create_Layer_Mask",
                          "MenuLayers|Create_LM_From_Transp",
                          "MenuLayers|Enable_Layer_Mask",
                          "MenuLayers|Apply_Layer_Mask",
                          "MenuLayers|Delete_Layer_Mask",
                          "MenuLayers|Dry_Watercolor_Layer",
                          "MenuLayers|Wet_Entire_WC_Layer",
                          "MenuLayers|Lift_Canvas_To_WC_Layer",
                          "MenuOrientation|Rotate",
                          "MenuOrientation|Free_Transform",
                          "MenuOrientation|Commit",
                          "MenuOrientation|ResetRef",
                          "MenuOther|CancelTransformation",
                          "MenuObjects|Align",
                          "MenuWindow|ShowHide_Colors",
                          "MenuWindow|ShowHide_HardMedia",
                          "MenuWindow|Hide_Palettes",
                          "MenuWindow|ToggleCustomPalette",
                          "MenuWindow|Zoom_In",
                          "MenuWindow|Screen_Mode_Toggle",
                          "MenuWindow|SetCurrentImage"}) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(r->available) << key;
  }
  for (const menus::EsotericaCommand& e : menus::esoterica_commands())
    EXPECT_TRUE(menus::find_command_record(e.key)->available) << e.key;
  // The custom palettes' Window items are the palettes' own: Add Command and
  // the Organizer open their dialogs.
  static int dialogs = 0;
  dialogs = 0;
  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog&) {
    ++dialogs;
    return bw::platform::ModalDialogResult::kCancelled;
  });
  for (const char* key : {"MenuWindow|Add_Command", "MenuWindow|Organizer"})
    (*menus::get_do_handler_for_key(key))(menus::CommandCall{key, 0, nullptr, 0, 0, 1});
  bw::platform::SetModalDialogRunner(nullptr);
  EXPECT_EQ(dialogs, 2);
  // What no area has bound yet, for the record of the run; the palette and
  // screen-mode entry points are in the one listing of the named entry
  // points.
  std::string unbound;
  for (const std::string& name : menus::unbound_esoterica_entry_points()) unbound += name + " ";
  RecordProperty("unbound_menu_entry_points", unbound);
  std::cout << "menu entry points not bound: " << (unbound.empty() ? "none" : unbound) << "\n";
}

TEST_F(CommandWiringTest, TheSelectCanvasOtherAndBrushKeyRecordsAreWired) {
  std::vector<std::string> keys = {"MenuSelect|All",
                                   "MenuSelect|Float",
                                   "MenuSelect|Load_Selection",
                                   "MenuSelect|Auto_Select",
                                   "MenuSelect|Select_Group_Content",
                                   "MenuSelect|Stroke_Selection",
                                   "MenuModify|Border",
                                   "MenuCanvas|Resize",
                                   "MenuCanvas|Rotate_90_Left",
                                   "MenuCanvas|Flip_Vertical",
                                   "MenuCanvas|Tracing_Paper",
                                   "MenuCanvas|CM_ColorProofingToggle",
                                   "MenuOther|Next_Document",
                                   "MenuOther|Nudge_Selection_Down",
                                   "MenuOther|Float_Copy",
                                   "MenuOther|Insert_Script_Delay",
                                   "MenuOther|Increase_Brush_Size_By10",
                                   "MenuOther|Set_Opacity_to_70%",
                                   "MenuOther|Decrease_Brush_Grain"};
  for (const std::string& key : keys) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(r->available) << key;
    EXPECT_LE(r->number, menus::kCommandTableSize) << key << " is a table key";
  }
  // Tracing paper: the views' toggle, with the menus' enabler, which waits
  // for a clone source.
  pm::MenuRef menu = tagged_menu(42, {"MenuCanvas|Tracing_Paper"});
  menus::CommandEnableRecord r;
  r.key = "MenuCanvas|Tracing_Paper";
  r.menu_id = 42;
  r.item = 1;
  ASSERT_TRUE(menus::run_command_enabler(r));
  EXPECT_FALSE(pm::IsMenuItemEnabled(menu, 1));
}

TEST_F(CommandWiringTest, TheHiddenMoviePrefsSketchPadAndColourRecordsAreWired) {
  for (const char* key :
       {"MenuUnknown|SwapMarlowColors", "MenuUnknown|TracingPaper", "MenuUnknown|ClonerHardEdge",
        "MenuMovie|Clear_New_Frames", "MenuPreferences|Customize_Keys", "MenuHelp|Help",
        "MenuMacOther|Grab_Video_1", "MenuPage|Remove", "Brushes|Marker", "MenuWindow|ImageBrowser",
        "MenuColorsPal|Use_Clone_Color", "MenuColorsPal|Standard_Colors",
        "MenuColorsPal|Show_Hide_Color_Wheel", "MenuColorSort|HLS", "MenuInfoPal|Canvas_Preview"}) {
    const menus::CommandRecord* r = menus::find_command_record(key);
    ASSERT_NE(r, nullptr) << key;
    EXPECT_TRUE(r->available) << key;
  }
  // The views give the hidden tracing-paper item its switch, and the Window
  // menu its framework palettes, brush drawer and screen mode; the shell
  // shows the library commands' legacy palettes.
  for (const char* name :
       {"toggle_tracing_paper", "framework_palette_visible", "toggle_framework_palette",
        "any_framework_palette_visible", "toggle_brush_drawer", "set_current_sketch_pad_brush",
        "toggle_screen_mode", "show_legacy_palette", "show_tool_context_menu"})
    EXPECT_TRUE(menus::named_entry_point_bound(name)) << name;
  // The entry points no area has bound yet, for the record of the run.
  const std::string unbound = command_wiring_listing::unbound_named_entry_point_list();
  RecordProperty("unbound_named_entry_points", unbound);
  std::cout << "named entry points not bound: " << (unbound.empty() ? "none" : unbound) << "\n";
}

// The two-colour gradient is drawn in the current colours: it follows
// every change of either, a swap included.
TEST_F(CommandWiringTest, ATwoColourGradientFollowsTheCurrentColours) {
  reset_gradient_ramp_for_tests();
  ensure_current_gradient();
  ASSERT_NE(current_gradient_ramp(), nullptr);
  ASSERT_EQ(current_gradient_ramp()->count, kTwoColourRamp);
  set_current_and_background_colors(0x112233u, 0xDDEEFFu);
  EXPECT_EQ(current_gradient_ramp()->colours, (std::vector<uint32_t>{0xDDEEFFu, 0x112233u}));
  swap_colors();
  EXPECT_EQ(current_gradient_ramp()->colours, (std::vector<uint32_t>{0x112233u, 0xDDEEFFu}));
  reset_gradient_ramp_for_tests();
}

// The nozzle library's Add command reaches its owner.
TEST_F(CommandWiringTest, AddNozzleToLibraryIsBound) {
  const std::string unbound = command_wiring_listing::unbound_named_entry_point_list();
  EXPECT_EQ(unbound.find("add_nozzle_to_library "), std::string::npos);
}

}  // namespace

namespace palette_menu_wiring_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace pm = bw::platform;

struct PaletteMenuWiring : ::testing::Test {
  void SetUp() override {
    pm::reset_menu_manager_for_tests();
    reset_menus_for_tests();
    bwtest::WireProcess();
  }
  void TearDown() override { pm::reset_menu_manager_for_tests(); }
};

TEST_F(PaletteMenuWiring, EveryShapeViewAidAndPaletteMenuRecordHasItsHandler) {
  const char* const groups[] = {"MenuShapes|",       "MenuGrid|",         "MenuPerspGrid|",
                                "MenuRulers|",       "MenuGuides|",       "MenuCompositionLayouts|",
                                "MenuAnnotations|",  "MenuMasksPal|",     "MenuSelectionsPal|",
                                "MenuGradientsPal|", "MenuPatternPal|",   "MenuPapersPal|",
                                "MenuWeavePal|",     "MenuColorSetPal|",  "MenuMixerPal|",
                                "MenuScriptsPal|",   "MenuBrushPalette|", "MenuTrackerPal|"};
  size_t seen = 0;
  for (const menus::CommandRecord* r : menus::command_records()) {
    for (const char* g : groups) {
      if (r->key.rfind(g, 0) != 0) continue;
      // The strokes submenu's item is the menus' own, not a command.
      if (r->key == "MenuBrushPalette|Strokes") continue;
      ++seen;
      EXPECT_TRUE(r->available) << r->key;
    }
  }
  EXPECT_GE(seen, 113U);
  // The entry points of owners not built yet are in the one listing
  // (printed by TheHiddenMoviePrefsSketchPadAndColourRecordsAreWired).
  const std::string unbound = command_wiring_listing::unbound_named_entry_point_list();
  // The owners below the menus are bound.
  for (const char* bound : {"toggle_script_recording", "run_script_options_dialog",
                            "save_recorded_stroke", "set_tracker_list_view"})
    EXPECT_EQ(unbound.find(std::string(bound) + " "), std::string::npos) << bound;
}

}  // namespace
}  // namespace palette_menu_wiring_test
