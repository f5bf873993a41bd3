#include "app/menus/PaletteMenuEntries.h"

#include <algorithm>
#include <utility>

#include "app/brushes/BrushTracker.h"
#include "app/brushes/VariantLibraryCommands.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/MenuLabels.h"
#include "app/menus/MenuModel.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scripts/RecordingSessions.h"
#include "app/scripts/ScriptList.h"
#include "app/scripts/ScriptPaletteCommands.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace palette_menu_entries_detail {
namespace {

// Conditions the rows read that the condition table does not name.
constexpr int16_t kMaskChannelsExist = 24;
constexpr int16_t kSeamlessPattern = 8;
constexpr int16_t kAlwaysHolds = 98;
constexpr int16_t kSaveWeaveAllowed = 99;
constexpr int16_t kViewFlag = 109;
constexpr int16_t kScriptOpen = 55;
constexpr int16_t kScriptRecordsSelected = 56;
constexpr int16_t kScriptClipboardFilled = 57;
constexpr int16_t kStrokeCurrent = 84;
constexpr int16_t kStrokePlaybackOn = 85;
constexpr int16_t kColorSetGridShown = 172;
constexpr int16_t kColorSetNamesShown = 173;

// The lock item's text while the selected tracker item is locked.
constexpr int16_t kTrackerUnlockTable = 400;
constexpr int16_t kTrackerUnlockEntry = 233;

constexpr int16_t kDocument = kConditionPictureOpen;
constexpr int16_t kChannel = kConditionChannelNotCanvas;

using enum PaletteRuleSource;

constexpr EnableRule kNeedsDocument{.needs = {kDocument}};
constexpr EnableRule kMaskRule{.needs = {kDocument, kChannel}};
constexpr EnableRule kMaskDeleteRule{.needs = {kDocument, kChannel},
                                     .not1 = {kConditionChannelLayerBound}};
constexpr EnableRule kChannelAttributesRule{.needs = {kDocument, kMaskChannelsExist, kChannel},
                                            .not1 = {kConditionChannelLayerBound}};
constexpr EnableRule kScriptClosed{.not_ = {kScriptOpen}};
constexpr EnableRule kScriptShown{.needs = {kScriptOpen}};
constexpr EnableRule kRecordsSelected{.needs = {kScriptRecordsSelected}};

// The rows are built by small steps: an item, then what its enabler
// reads and how its handler runs.
constexpr PaletteMenuCommand item(const char* key, int32_t command, const char* entry,
                                  int32_t argument = 0) {
  PaletteMenuCommand c{key, command};
  c.entry = entry;
  c.argument = argument;
  return c;
}
constexpr PaletteMenuCommand guarded(PaletteMenuCommand c) {
  c.guarded = true;
  return c;
}
constexpr PaletteMenuCommand ruled(PaletteMenuCommand c, EnableRule rule) {
  c.source = kRule;
  c.rule = rule;
  return c;
}
constexpr PaletteMenuCommand sourced(PaletteMenuCommand c, PaletteRuleSource source) {
  c.source = source;
  return c;
}
// Rows that only set a mark or a text go on under the modal lock; their
// enabling is the default enabler's.
constexpr EnableRule kMarkOnly{.ignores_menus_disabled = true};
constexpr PaletteMenuCommand checked(PaletteMenuCommand c, const char* state, int32_t value) {
  c = ruled(c, kMarkOnly);
  c.check_state = state;
  c.check_value = value;
  return c;
}
constexpr PaletteMenuCommand texted(PaletteMenuCommand c, const char* state, const wchar_t* set,
                                    const wchar_t* clear) {
  c = ruled(c, kMarkOnly);
  c.text_state = state;
  c.text_set = set;
  c.text_clear = clear;
  return c;
}
constexpr PaletteMenuCommand mover(PaletteMenuCommand c, const char* reload,
                                   const char* refresh = nullptr) {
  c.on_change = reload;
  c.on_change_then = refresh;
  return c;
}

const PaletteMenuCommand kRows[] = {
    // The masks palette.
    ruled(item("MenuMasksPal|New", 219, "new_mask_channel"), kNeedsDocument),
    sourced(guarded(item("MenuMasksPal|New_From", 24, "new_mask_from_command")), kEffectE2),
    sourced(item("MenuMasksPal|New_From_Color_Range", 67, "color_select_command"), kEffectE2),
    ruled(item("MenuMasksPal|Duplicate", 120, "run_duplicate_mask_dialog"), kMaskRule),
    ruled(guarded(item("MenuMasksPal|Clear", 58, "clear_mask")), kMaskRule),
    ruled(item("MenuMasksPal|Invert", 168, "invert_mask"), kMaskRule),
    ruled(item("MenuMasksPal|Feather", 132, "feather_command"), kMaskRule),
    ruled(item("MenuMasksPal|Delete", 100, "delete_current_mask_channel"), kMaskDeleteRule),
    ruled(item("MenuMasksPal|Channel_Attributes", 196, nullptr), kChannelAttributesRule),
    // The portfolio palette.
    mover(item("MenuSelectionsPal|Selection_Mover", 247, "run_library_mover", 2),
          "refresh_selection_library_list"),
    mover(item("MenuSelectionsPal|Image_Mover", 139, "run_library_mover", 5),
          "update_image_portfolio_after_library_change"),
    checked(item("MenuSelectionsPal|List_Selection", 646, "set_selection_list_view", 1),
            "selection_list_view", 1),
    checked(item("MenuSelectionsPal|Thumbnails_Sel", 647, "set_selection_list_view", 2),
            "selection_list_view", 2),
    checked(item("MenuSelectionsPal|List_Image", 648, "set_image_list_view", 1), "image_list_view",
            1),
    checked(item("MenuSelectionsPal|Thumbnails_Image", 649, "set_image_list_view", 2),
            "image_list_view", 2),
    checked(item("MenuSelectionsPal|List_Tracker", 711, "set_tracker_list_view", 1),
            "tracker_list_view", 1),
    checked(item("MenuSelectionsPal|Thumbnails_Tracker", 713, "set_tracker_list_view", 2),
            "tracker_list_view", 2),
    // The scripts palette.
    texted(item("MenuScriptsPal|Record_Script", 266, "toggle_script_recording", 1),
           "script_recording", L"Stop Recording Script...", L"Record Script"),
    item("MenuScriptsPal|Playback_Script", 252, "play_current_script"),
    item("MenuScriptsPal|New_Script", 220, "new_script"),
    ruled(item("MenuScriptsPal|Open_Script", 237, "open_script_for_editing"), kScriptClosed),
    ruled(item("MenuScriptsPal|Close_Script", 65, nullptr), kScriptShown),
    ruled(item("MenuScriptsPal|Select_All", 300, nullptr), kScriptShown),
    ruled(item("MenuScriptsPal|Deselect", 105, nullptr), kRecordsSelected),
    ruled(item("MenuScriptsPal|Cut", 91, nullptr), kRecordsSelected),
    ruled(item("MenuScriptsPal|Copy", 81, nullptr), kRecordsSelected),
    ruled(item("MenuScriptsPal|Clear", 60, nullptr), kRecordsSelected),
    ruled(item("MenuScriptsPal|Paste", 246, nullptr), {.needs = {kScriptClipboardFilled}}),
    item("MenuScriptsPal|Script_Options", 297, "run_script_options_dialog"),
    item("MenuScriptsPal|Script_Mover", 296, "run_library_mover", 4),
    // The brush palette.
    ruled(item("MenuBrushPalette|Record_Stroke", 267, nullptr),
          {.needs = {kConditionChannelEditable}}),
    ruled(item("MenuBrushPalette|Playback_Stroke", 574, nullptr),
          {.needs = {kDocument, kStrokeCurrent}}),
    ruled(item("MenuBrushPalette|Auto_Playback", 26, nullptr),
          {.needs = {kConditionChannelEditable, kStrokeCurrent}}),
    ruled(item("MenuBrushPalette|Save_Stroke", 291, "save_recorded_stroke"),
          {.needs = {kStrokeCurrent}}),
    ruled(item("MenuBrushPalette|Use_Stroke_Data", 597, "toggle_use_stroke_data"), {}),
    item("MenuBrushPalette|Load_Brush_Library", 222, "choose_brush_library"),
    // The brush tracker.
    item("MenuTrackerPal|Clear_Selected", 603, "tracker_delete_item"),
    item("MenuTrackerPal|Clear_All", 602, "clear_unlocked_tracker_items"),
    item("MenuTrackerPal|Save_Variant", 604, "save_tracker_item_variant"),
    ruled(item("MenuTrackerPal|Lock_Variant", 725, "tracker_toggle_lock"), kMarkOnly),
    checked(item("MenuTrackerPal|Stroke", 712, "set_tracker_list_view", 3), "tracker_list_view", 3),
    // The art-material palettes.
    item("MenuGradientsPal|Edit_Gradient", 123, "run_gradient_editor"),
    item("MenuGradientsPal|Capture_Gradient", 47, "capture_gradient"),
    sourced(item("MenuGradientsPal|Express_in_Image", 129, "express_gradient_in_image"), kEffectE2),
    ruled(item("MenuGradientsPal|Save_Gradient", 286, "run_save_gradient_dialog"),
          {.needs = {kAlwaysHolds}}),
    item("MenuGradientsPal|Open_Grad_Library", 226, "choose_gradient_library"),
    mover(item("MenuGradientsPal|Gradient_Mover", 148, "run_library_mover", 6),
          "reload_gradient_library", "refresh_gradient_library_list"),
    item("MenuGradientsPal|Open_Paper_Library", 228, "choose_paper_library"),
    item("MenuGradientsPal|Open_Pattern_Lib", 229, "choose_pattern_library"),
    item("MenuGradientsPal|Open_Selections_Lib", 709, "choose_selection_library"),
    item("MenuGradientsPal|Open_Weaving_Lib", 239, "choose_weave_library"),
    item("MenuGradientsPal|Open_Images_Library", 710, "choose_image_portfolio_library"),
    ruled(item("MenuPatternPal|Capture_Pattern", 48, "capture_pattern"), kNeedsDocument),
    ruled(item("MenuPatternPal|Define_Pattern", 96, "toggle_define_pattern"), kNeedsDocument),
    ruled(item("MenuPatternPal|Add_Image_To_Library", 7, "add_image_to_pattern_library"),
          {.needs = {kSeamlessPattern}}),
    ruled(item("MenuPatternPal|Check_Out_Pattern", 52, "check_out_pattern"), {.not_ = {kViewFlag}}),
    ruled(item("MenuPatternPal|Make_Fractal_Pattern", 185, "make_fractal_pattern"),
          {.not_ = {kViewFlag}}),
    mover(item("MenuPatternPal|Pattern_Mover", 248, "run_library_mover", 9),
          "refresh_pattern_library_list"),
    item("MenuPapersPal|Capture_Paper", 49, "capture_paper"),
    item("MenuPapersPal|Make_Paper", 192, "run_make_paper_dialog"),
    item("MenuPapersPal|Invert_Paper", 562, "toggle_invert_paper"),
    mover(item("MenuPapersPal|Paper_Mover", 243, "run_library_mover", 1), "reload_paper_library",
          "refresh_paper_library_list"),
    item("MenuWeavePal|Edit_Weave", 125, "edit_weave"),
    item("MenuWeavePal|Get_Color_Set", 144, "weave_colors_to_color_set"),
    item("MenuWeavePal|Put_Color_Set", 263, "color_set_to_weave"),
    ruled(item("MenuWeavePal|Save_Weave", 294, "run_save_weave_dialog"),
          {.needs = {kSaveWeaveAllowed}}),
    mover(item("MenuWeavePal|Weave_Mover", 614, "run_library_mover", 7), "reload_weave_library",
          "refresh_weave_library_list"),
    // The colour-set palette.
    item("MenuColorSetPal|New_Empty_Color_Set", 214, "new_empty_color_set"),
    ruled(item("MenuColorSetPal|New_Color_Set_Image", 186, "new_color_set_from_image"),
          kNeedsDocument),
    ruled(item("MenuColorSetPal|New_Color_Set_Layer", 187, "new_color_set_from_layer"),
          kNeedsDocument),
    sourced(item("MenuColorSetPal|New_Color_Set_Sel", 194, "new_color_set_from_selection"), kFloat),
    item("MenuColorSetPal|Open_Color_Set", 224, "open_color_set_file"),
    item("MenuColorSetPal|Append_Color_Set", 721, "append_color_set_file"),
    item("MenuColorSetPal|Save_Color_Set", 292, "WriteColorSetText"),
    item("MenuColorSetPal|Find_Swatch", 135, "run_find_swatch_dialog"),
    ruled(item("MenuColorSetPal|Show_Grid", 53, "toggle_color_set_grid"), kMarkOnly),
    ruled(item("MenuColorSetPal|Display_Name", 106, "toggle_color_set_names"), kMarkOnly),
    texted(item("MenuColorSetPal|Display_as_RGB", 528, "set_hsv_display"), "hsv_display",
           L"Display as RGB", L"Display as HSV"),
    // The mixer palette; the two readers ask for the file when given no
    // path.
    item("MenuMixerPal|Add_Swatch_to_Color_Set", 9, "add_mixer_swatch_to_color_set"),
    item("MenuMixerPal|New_Color_Set_Mixer_Pad", 188, "new_color_set_from_mixer_pad"),
    item("MenuMixerPal|Change_Mixer_Background", 50, "change_mixer_background"),
    item("MenuMixerPal|Clear_Mixer_Pad", 199, "clear_mixer_pad"),
    item("MenuMixerPal|Open_Mixer_Pad", 180, "ReadMixerPad"),
    item("MenuMixerPal|Save_Mixer_Pad", 288, "save_mixer_pad"),
    item("MenuMixerPal|Load_Mixer_Colors", 179, "ReadMixerSwatches"),
    item("MenuMixerPal|Save_Mixer_Colors", 287, "save_mixer_swatches"),
    item("MenuMixerPal|Reset_Mixer_Colors", 272, "reset_mixer_colors"),
    checked(guarded(item("MenuMixerPal|Dirty_Brush_Mode", 723, "toggle_dirty_brush_mode")),
            "dirty_brush_mode", 1),
    checked(item("MenuMixerPal|Use_Subtractive_Mixing", 514, "toggle_subtractive_mixing"),
            "subtractive_mixing", 1),
};

// Check marks that follow a condition: 1 checks, 0 clears, 2 leaves the
// mark as it is (nobody answers the condition yet).
struct ConditionCheck {
  const char* key;
  int16_t condition;
};
constexpr ConditionCheck kConditionChecks[] = {
    {"MenuBrushPalette|Playback_Stroke", kStrokePlaybackOn},
    {"MenuBrushPalette|Use_Stroke_Data", kConditionUseStrokeData},
    {"MenuColorSetPal|Show_Grid", kColorSetGridShown},
    {"MenuColorSetPal|Display_Name", kColorSetNamesShown},
};

bw::platform::MenuRef record_menu(const CommandEnableRecord& record) {
  if (record.menu_id == kScratchMenuId || record.item <= 0) return nullptr;
  return bw::platform::GetMenuHandle(record.menu_id);
}

void set_check(const CommandEnableRecord& record, bool checked) {
  if (bw::platform::MenuRef menu = record_menu(record))
    bw::platform::CheckMenuItem(menu, uint16_t(record.item), checked);
}

int16_t answer(bool holds) {
  return holds ? kConditionHolds : kConditionFails;
}

// Lock_Variant: the unlock wording while the selected tracker item is
// locked, the item's own text otherwise.
void tracker_lock_text(const CommandEnableRecord& record) {
  BLTrackerBuddy& tracker = get_tracker_buddy();
  const BLTrackerItem* selected = tracker.item_at(tracker.selection());
  std::wstring text;
  if (selected != nullptr && selected->locked)
    text = load_indexed_string(kTrackerUnlockTable, kTrackerUnlockEntry).ToWString();
  else if (!get_menu_text(record.key, text))
    return;
  set_record_item_text(record, text);
}

int32_t set_tracker_view(const EntryArguments& arguments) {
  const int32_t mode = arguments.number(0);
  BLTrackerBuddy& tracker = get_tracker_buddy();
  if (tracker.view_mode() == mode) return 0;
  tracker.set_view_mode(int16_t(mode));
  tracker.publish(false);
  return 1;
}

// The entry points and states of the owners below the menus.
// Delete on the masks palette: a layer mask goes to the layer-mask code,
// any other channel to the channel list's delete.
int32_t delete_current_mask_channel() {
  canvas* document = get_current_picture();
  if (document == nullptr) return 0;
  channel_entry* entry = selected_channel_entry(document);
  if (entry == nullptr) return 0;
  if (entry->kind == kChannelLayerMask) return int32_t(delete_current_layer_mask(document));
  return int32_t(delete_channel(document, entry));
}

void bind_owners_below() {
  register_named_entry_point("new_mask_channel", [](const EntryArguments&) {
    return int32_t(new_mask_channel_command(get_current_picture()) != nullptr);
  });
  register_named_entry_point("delete_current_mask_channel",
                             [](const EntryArguments&) { return delete_current_mask_channel(); });
  register_named_entry_point("toggle_script_recording", [](const EntryArguments&) {
    return int32_t(toggle_script_recording());
  });
  register_named_entry_point("script_recording", [](const EntryArguments&) {
    return int32_t(script_recording_in_progress());
  });
  register_named_entry_point("play_current_script",
                             [](const EntryArguments&) { return int32_t(play_current_script()); });
  register_named_entry_point("new_script",
                             [](const EntryArguments&) { return int32_t(new_script()); });
  register_named_entry_point("open_script_for_editing", [](const EntryArguments&) {
    return int32_t(open_script_for_editing());
  });
  register_named_entry_point("run_script_options_dialog", [](const EntryArguments&) {
    return int32_t(run_script_options_dialog());
  });
  register_named_entry_point("save_recorded_stroke",
                             [](const EntryArguments&) { return int32_t(Tools::save_stroke()); });
  register_named_entry_point("toggle_use_stroke_data", [](const EntryArguments&) {
    Tools::toggle_use_stroke_data();
    return 1;
  });
  register_named_entry_point("choose_brush_library", [](const EntryArguments&) {
    std::string library;
    if (!choose_brush_library_dialog(&library)) return 0;
    return int32_t(open_brush_library(library));
  });
  register_named_entry_point("tracker_delete_item", [](const EntryArguments&) {
    get_tracker_buddy().delete_selected();
    return 1;
  });
  register_named_entry_point("clear_unlocked_tracker_items", [](const EntryArguments&) {
    BLTrackerBuddy& tracker = get_tracker_buddy();
    tracker.clear(false);
    tracker.publish(false);
    return 1;
  });
  register_named_entry_point("tracker_toggle_lock", [](const EntryArguments&) {
    get_tracker_buddy().toggle_lock();
    return 1;
  });
  register_named_entry_point("set_tracker_list_view", &set_tracker_view);
  register_named_entry_point("tracker_list_view", [](const EntryArguments&) {
    return int32_t(get_tracker_buddy().view_mode());
  });
}

void provide_conditions() {
  set_condition_provider(kScriptOpen, [] { return answer(script_list_state().list_script >= 0); });
  set_condition_provider(kScriptRecordsSelected, [] {
    const ScriptListState& s = script_list_state();
    return answer(s.list_script >= 0 && s.has_selection);
  });
  set_condition_provider(kScriptClipboardFilled,
                         [] { return answer(!script_list_state().clipboard.empty()); });
  set_condition_provider(kStrokeCurrent, [] {
    return answer(!Tools::record_next_stroke_on() && Tools::captured_point_list().count > 0);
  });
  set_condition_provider(kStrokePlaybackOn, [] { return answer(Tools::playback_mode_on()); });
  set_condition_provider(kMaskChannelsExist, [] {
    const canvas* document = get_current_picture();
    if (document == nullptr) return kConditionFails;
    return answer(mask_channel_count(document) > 0);
  });
  set_condition_provider(kSeamlessPattern, [] {
    const canvas* document = get_current_picture();
    return answer(document != nullptr && document->wrap_on != 0);
  });
}

}  // namespace
}  // namespace palette_menu_entries_detail

std::span<const PaletteMenuCommand> palette_menu_commands() {
  return palette_menu_entries_detail::kRows;
}

const PaletteMenuCommand* find_palette_menu_command(std::string_view key) {
  for (const PaletteMenuCommand& row : palette_menu_entries_detail::kRows)
    if (key == row.key) return &row;
  return nullptr;
}

void enable_palette_menu_item(const PaletteMenuCommand& row, CommandEnableRecord& record) {
  using namespace palette_menu_entries_detail;
  switch (row.source) {
    case PaletteRuleSource::kDefault:
      return;
    case PaletteRuleSource::kEffectE2:
      apply_enable_rule(record, effect_enable_rule(EffectRule::kE2));
      return;
    case PaletteRuleSource::kFloat:
      EnableFloat(record);
      return;
    case PaletteRuleSource::kRule:
      break;
  }
  if (!enabler_may_act(record, row.rule.ignores_menus_disabled)) return;
  if (!rule_allows(row.rule)) record.enable = false;
  if (row.check_state != nullptr)
    if (const std::optional<int32_t> state = ask_named_entry_point(row.check_state))
      set_check(record, *state == row.check_value);
  for (const ConditionCheck& c : kConditionChecks) {
    if (std::string_view(c.key) != row.key) continue;
    const int16_t value = IsCommandAvailable(c.condition);
    if (value != kConditionLeave) set_check(record, value == kConditionHolds);
  }
  if (row.text_state != nullptr)
    if (const std::optional<int32_t> state = ask_named_entry_point(row.text_state))
      set_record_item_text(record, general_label(*state != 0 ? row.text_set : row.text_clear));
  if (std::string_view(row.key) == "MenuTrackerPal|Lock_Variant") tracker_lock_text(record);
}

void run_palette_menu_command(const PaletteMenuCommand& row, const CommandCall& call) {
  if (row.guarded && call.valid == 0) return;
  if (row.entry == nullptr) return;
  int32_t argument = row.argument;
  // Display_as_RGB flips the display: it sets the flag to the opposite of
  // its state.
  if (row.text_state != nullptr && std::string_view(row.entry) == "set_hsv_display")
    argument = ask_named_entry_point(row.text_state).value_or(0) != 0 ? 0 : 1;
  const std::optional<int32_t> result = run_named_entry_point(row.entry, {argument});
  if (row.on_change == nullptr || !result || *result == 0 || *result == kEntryCancelled) return;
  run_named_entry_point(row.on_change, {1});
  if (row.on_change_then != nullptr) run_named_entry_point(row.on_change_then, {1});
}

void register_palette_menu_commands() {
  using namespace palette_menu_entries_detail;
  for (const PaletteMenuCommand& row : kRows) {
    CommandRecord r;
    r.key = row.key;
    r.command = row.command;
    if (row.entry != nullptr) {
      r.handler = [&row](const CommandCall& call) { run_palette_menu_command(row, call); };
      declare_named_entry_points({row.entry});
      if (row.on_change != nullptr) declare_named_entry_points({row.on_change});
      if (row.on_change_then != nullptr) declare_named_entry_points({row.on_change_then});
    }
    if (row.source != PaletteRuleSource::kDefault)
      r.enabler = [&row](CommandEnableRecord& e) { enable_palette_menu_item(row, e); };
    register_command_record(std::move(r));
  }
  bind_owners_below();
  provide_conditions();
}

}  // namespace Quarn::Brushwerk::Menus
