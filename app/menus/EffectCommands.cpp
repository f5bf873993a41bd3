#include "app/menus/EffectCommands.h"

#include <utility>

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/MenuModel.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace {

constexpr EnableRule kEffectRuleE1{
    .needs = {kConditionChannelEditable},
    .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
    .not1 = {kConditionGroupSelected, kConditionChannelNotCanvas, kConditionChannelIsLayerMask}};
constexpr EnableRule kEffectRuleE2{
    .needs = {kConditionChannelEditable},
    .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
    .not1 = {kConditionGroupSelected, kConditionChannelIsLayerMask}};
constexpr EnableRule kEffectRuleE3{
    .needs = {kConditionChannelEditable},
    .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
    .not1 = {kConditionGroupSelected}};

constexpr const char* kBrightnessContrastKey = "MenuTonalControl|BrightnessContrast";

using enum EffectRule;
constexpr EffectCommand kEffectCommands[] = {
    {"MenuEffects|Fill", 134, "do_fill_command", {-1, -1.0, 1}, kE3, false},
    {"MenuTonalControl|Adjust_Colors", 10, "adjust_colors_command", {0, 1, 1}, kE1, true},
    {"MenuTonalControl|Adj_Sel_Colors", 13, "adjust_selected_colors_command", {0}, kE1, false},
    {"MenuTonalControl|Match_Palette", 197, "match_palette_command", {0}, kE1, false},
    {kBrightnessContrastKey, 32, "brightness_contrast_effect", {0, 0, 0}, kE2, true},
    {"MenuTonalControl|Correct_Colors", 84, "correct_colors_command", {0}, kE2, true},
    {"MenuTonalControl|Equalize", 126, "equalize_command", {0}, kE2, false},
    {"MenuTonalControl|Negative", 213, "negative_command", {}, kE2, false},
    {"MenuTonalControl|Posterize", 259, "posterize_command", {0}, kE2, false},
    {"MenuTonalControl|Posterize_Color_Set", 260, "posterize_to_color_set_command", {}, kE1, false},
    {"MenuTonalControl|Video_Legal_Colors", 612, "video_legal_colors_command", {0}, kE1, false},
    {"MenuSurfaceControl|Apply_Lighting", 18, "apply_lighting_command", {0}, kE1, false},
    {"MenuSurfaceControl|Apply_Screen", 20, "apply_screen_command", {0}, kE1, false},
    {"MenuSurfaceControl|Apply_Surface_Tex", 22, "apply_surface_texture_command", {0}, kE1, false},
    {"MenuSurfaceControl|Color_Overlay", 68, "color_overlay_command", {0}, kE1, false},
    {"MenuSurfaceControl|Distress", 108, "distress_command", {0}, kE1, false},
    {"MenuSurfaceControl|Dye_Concentration", 122, "dye_concentration_command", {0}, kE1, false},
    {"MenuSurfaceControl|Express_Texture", 130, "express_texture_command", {0}, kE2, false},
    {"MenuSurfaceControl|Image_Warp", 159, "image_warp_command", {0}, kE1, false},
    {"MenuSurfaceControl|Quick_Warp", 264, "quick_warp_command", {0}, kE1, false},
    {"MenuSurfaceControl|Serigraphy", 510, "serigraphy_command", {0}, kE1, false},
    {"MenuSurfaceControl|Sketch", 643, "sketch_command", {0}, kE1, false},
    {"MenuSurfaceControl|Woodcut", 619, "woodcut_command", {0}, kE1, false},
    {"MenuFocus|Camera_Motion_Blur", 39, "camera_motion_blur_command", {0}, kE2, false},
    {"MenuFocus|Depth_Of_Field", 102, "depth_of_field_command", {0}, kE2, false},
    {"MenuFocus|Glass_Distortion", 147, "glass_distortion_command", {0}, kE2, false},
    {"MenuFocus|Motion_Blur", 203, "motion_blur_command", {0}, kE2, false},
    {"MenuFocus|Sharpen", 499, "image_processor_command", {1, 0}, kE2, false},
    {"MenuFocus|Soften", 509, "image_processor_command", {0, 0}, kE2, false},
    {"MenuFocus|Super_Soften", 515, "super_soften_command", {0}, kE1, false},
    {"MenuFocus|Zoom_Blur", 620, "zoom_blur_command", {0}, kE2, false},
};

void run_effect_and_remember(const EffectCommand& effect) {
  if (run_effect_entry_point(effect.entry, effect.arguments) != EntryOutcome::kNotAvailable)
    RecordMenuCommand(effect.key);
}

// Brightness/Contrast cannot be judged through tracing paper: with it on,
// the user chooses between turning it off and not running the effect.
void run_brightness_contrast(const EffectCommand& effect) {
  if (canvas* document = get_current_picture(); document != nullptr && tracing_paper_shown()) {
    if (run_stop_alert(kTracingPaperAlert) != 1) return;
    set_tracing_paper_shown(false);
    UpdateCommandControls(kConditionTracingPaperControls, kConditionFails);
    inval_picture_view(document);
  }
  run_effect_and_remember(effect);
}

void enable_repeat_item(CommandEnableRecord& record, const std::string& key,
                        bool needs_model_item) {
  if (record.valid == 0 || key.empty()) return;
  std::wstring text;
  if (!get_menu_text(key, text)) return;
  if (needs_model_item && find_item_data(key) == nullptr) return;
  if (const CommandRecord* remembered = find_command_record(key)) {
    // The remembered command's enabler judges this item; its shortcut stays
    // this item's own (the default enabler that follows applies it by the
    // record's key).
    CommandEnableRecord as_remembered{record.enable, record.menu_id, record.item, key,
                                      record.valid};
    remembered->enabler(as_remembered);
    record.enable = as_remembered.enable;
  }
  set_record_item_text(record, text);
}

bool run_remembered(const std::string& key, const CommandCall& call) {
  if (key.empty() || find_command_record(key) == nullptr) return false;
  return ExecuteCommandByKey(key, call);
}

}  // namespace

void register_effect_entry_point(std::string_view name, EffectEntryPoint entry) {
  if (!entry) {
    register_named_entry_point(name, nullptr);
    return;
  }
  register_named_entry_point(name, [entry = std::move(entry)](const EntryArguments& a) {
    EffectArguments arguments;
    for (size_t i = 0; i < a.numbers.size() && i < arguments.values.size(); ++i)
      arguments.values[arguments.count++] = double(a.numbers[i]);
    return entry(arguments) == EntryOutcome::kCancelled ? kEntryCancelled : 0;
  });
}

EntryOutcome run_effect_entry_point(std::string_view name, const EffectArguments& arguments) {
  if (!named_entry_point_bound(name)) {
    const std::string line = "effect not available: " + std::string(name);
    ::log_alert_text(line.c_str());
    return EntryOutcome::kNotAvailable;
  }
  // The arguments are whole numbers (EffectArguments).
  EntryArguments numbers;
  for (double v : arguments.view()) numbers.numbers.push_back(int32_t(v));
  const std::optional<int32_t> answer = ask_named_entry_point(name, numbers);
  if (!answer) return EntryOutcome::kNotAvailable;
  return *answer == kEntryCancelled ? EntryOutcome::kCancelled : EntryOutcome::kDone;
}

std::vector<std::string> unbound_effect_entry_points() {
  std::vector<std::string> out;
  for (const EffectCommand& e : kEffectCommands) {
    if (named_entry_point_bound(e.entry)) continue;
    if (out.empty() || out.back() != e.entry) out.emplace_back(e.entry);
  }
  return out;
}

bool effect_entry_point_bound(std::string_view name) {
  return named_entry_point_bound(name);
}

const EnableRule& effect_enable_rule(EffectRule rule) {
  switch (rule) {
    case kE1:
      return kEffectRuleE1;
    case kE2:
      return kEffectRuleE2;
    case kE3:
      break;
  }
  return kEffectRuleE3;
}

std::span<const EffectCommand> effect_commands() {
  return kEffectCommands;
}

bool RunLastEffect(const CommandCall& call) {
  return run_remembered(last_effects().last_key, call);
}

bool RunSecondLastEffect(const CommandCall& call) {
  return run_remembered(last_effects().second_last_key, call);
}

void EnableLastEffect(CommandEnableRecord& record) {
  enable_repeat_item(record, last_effects().last_key, false);
}

void EnableSecondLastEffect(CommandEnableRecord& record) {
  enable_repeat_item(record, last_effects().second_last_key, true);
}

void register_effect_commands() {
  for (const EffectCommand& e : kEffectCommands) {
    CommandRecord r;
    r.key = e.key;
    r.command = e.command;
    r.handler = [&e](const CommandCall& call) {
      if (e.guarded && call.valid == 0) return;
      if (std::string_view(e.key) == kBrightnessContrastKey)
        run_brightness_contrast(e);
      else
        run_effect_and_remember(e);
    };
    r.enabler = rule_enabler(effect_enable_rule(e.rule));
    register_command_record(std::move(r));
  }
  register_command_record({"MenuEffects|Last_Effect", 177,
                           [](const CommandCall& call) {
                             if (call.valid != 0) RunLastEffect(call);
                           },
                           &EnableLastEffect});
  register_command_record({"MenuEffects|2nd_Last_Effect", 2,
                           [](const CommandCall& call) { RunSecondLastEffect(call); },
                           &EnableSecondLastEffect});
}

}  // namespace Quarn::Brushwerk::Menus
