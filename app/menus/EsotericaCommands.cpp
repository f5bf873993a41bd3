#include "app/menus/EsotericaCommands.h"

#include <utility>

#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/TransformDialogs.h"
#include "app/tools/TransformTool.h"

namespace Quarn::Brushwerk::Menus {
namespace esoterica_commands_detail {

// Conditions the condition table does not name.
constexpr int16_t kConditionPixelLayerNested = 29;  // a pixel layer inside another
constexpr int16_t kConditionPixelLayerHasChildren = 30;
constexpr int16_t kConditionCloneBrushMode = 74;  // the brush can clone automatically
constexpr int16_t kConditionBrushModelVariant = 77;

constexpr EnableRule kTransformRuleT{
    .needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
              kConditionSelectedLayersAlike},
    .not1 = {kConditionChannelNotCanvas}};
constexpr EnableRule kEffectOnLayer{
    .needs = {kConditionChannelEditable},
    .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
    .not1 = {kConditionGroupSelected, kConditionChannelNotCanvas}};
constexpr EnableRule kFlip{.needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
                                     kConditionSelectedLayersAlike},
                           .not_ = {kConditionTransformTool}};

const EnableRule& e1() {
  return effect_enable_rule(EffectRule::kE1);
}
const EnableRule& e2() {
  return effect_enable_rule(EffectRule::kE2);
}

const std::vector<EsotericaCommand>& esoterica_table() {
  static const std::vector<EsotericaCommand> table = {
      {"MenuEsoterica|Apply_Marbling", 19, "apply_marbling_command", {0}, e1(), false},
      {"MenuEsoterica|Auto_Clone",
       23,
       "auto_clone_command",
       {},
       {.needs = {kConditionChannelEditable, kConditionCloneBrushMode},
        .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool,
                 kConditionBrushModelVariant},
        .not1 = {kConditionGroupSelected, kConditionChannelNotCanvas}},
       true},
      {"MenuEsoterica|Auto_Quorvel",
       27,
       "auto_vev_uver_command",
       {0},
       {.needs = {kConditionChannelEditable, kConditionCloneBrushMode},
        .not_ = {kConditionCurrentLayer, kConditionBrushModelVariant, kConditionTransformTool},
        .not1 = {kConditionChannelNotCanvas}},
       false},
      {"MenuEsoterica|Blobs", 30, "blobs_command", {0}, e1(), false},
      {"MenuEsoterica|Custom_Tile", 87, "custom_tile_command", {0}, kEffectOnLayer, false},
      {"MenuEsoterica|Grid_Paper", 150, "grid_paper_command", {0}, e1(), false},
      {"MenuEsoterica|Growth", 153, "growth_command", {0}, e1(), false},
      {"MenuEsoterica|Highpass", 158, "image_processor_command", {2, 0}, e2(), false},
      {"MenuEsoterica|Maze",
       198,
       "maze_command",
       {0},
       {.needs = {kConditionChannelEditable},
        .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
        .not1 = {kConditionGroupSelected, kConditionChannelNotCanvas,
                 kConditionSelectionNotFloating}},
       false},
      {"MenuEsoterica|Place_Elements",
       250,
       "place_elements_command",
       {0},
       {.needs = {kConditionChannelEditable},
        .not_ = {kConditionSeveralLayersSelected, kConditionTransformTool},
        .not1 = {kConditionGroupSelected, kConditionChannelNotCanvas, kConditionBrushModelVariant}},
       false},
      {"MenuEsoterica|Pop_Art_Fill", 258, "pop_art_fill_command", {0}, kEffectOnLayer, false},
      {"MenuObjects|Align",
       14,
       "align_command",
       {},
       {.needs = {kConditionSeveralLayersSelected}},
       false},
      {"MenuObjects|Create_Drop_Shadow",
       85,
       "create_drop_shadow_command",
       {},
       {.needs = {kConditionChannelEditable, kConditionCurrentLayer},
        .not_ = {kConditionSeveralLayersSelected, kConditionPixelLayerNested,
                 kConditionPixelLayerHasChildren, kConditionTextLayer, kConditionTransformTool}},
       false},
      {"MenuOrientation|Flip_Horizontal", 136, "flip_horizontal_command", {}, kFlip, false},
      {"MenuOrientation|Flip_Vertical", 137, "flip_vertical_command", {}, kFlip, false},
  };
  return table;
}

struct OrientationRule {
  const char* key;
  EnableRule rule;
};
const OrientationRule kOrientationRules[] = {
    {"MenuOrientation|Move", kTransformRuleT},
    {"MenuOrientation|Scale", kTransformRuleT},
    {"MenuOrientation|Rotate", kTransformRuleT},
    {"MenuOrientation|Skew", kTransformRuleT},
    {"MenuOrientation|RotateDlg", kTransformRuleT},
    {"MenuOrientation|ScaleDlg", kTransformRuleT},
    {"MenuOrientation|Distort",
     {.needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
                kConditionSelectedLayersAlike, kConditionOnlyShapesSelected},
      .not1 = {kConditionChannelNotCanvas}}},
    {"MenuOrientation|PersDistort",
     {.needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
                kConditionSelectedLayersAlike, kConditionOnlyShapesSelected},
      .not1 = {kConditionChannelNotCanvas}}},
    // Off while the tool is already current (182 answers only 0 or 1).
    {"MenuOrientation|Free_Transform",
     {.needs = {kConditionPictureOpen, kConditionSelectedLayersUnlocked,
                kConditionSelectedLayersAlike},
      .not1 = {kConditionChannelNotCanvas, kConditionTransformTool}}},
    {"MenuOrientation|Commit", {.needs = {kConditionPictureOpen, kConditionTransformPending}}},
    {"MenuOrientation|ResetRef",
     {.needs = {kConditionPictureOpen, kConditionTransformReferencePlaced}}},
};

bool transform_tool_current() {
  const Tools::CTool* tool = Tools::GetToolManager().GetCurrentTool();
  return tool != nullptr && tool->tool_id == Tools::kTransformTool;
}

Tools::CTransformTool* current_transform_tool() {
  return dynamic_cast<Tools::CTransformTool*>(Tools::get_current_tool_object());
}

struct OrientationRecord {
  const char* key;
  int32_t command;
  void (*run)();
};
const OrientationRecord kOrientationRecords[] = {
    {"MenuOrientation|Move", 848, [] { SelectTransformMode(kTransformMove); }},
    {"MenuOrientation|Scale", 295, [] { SelectTransformMode(kTransformScale); }},
    {"MenuOrientation|Rotate", 279, [] { SelectTransformMode(kTransformRotate); }},
    {"MenuOrientation|Skew", 849, [] { SelectTransformMode(kTransformSkew); }},
    {"MenuOrientation|Distort", 107, [] { SelectTransformMode(kTransformDistort); }},
    {"MenuOrientation|PersDistort", 850, [] { SelectTransformMode(kTransformPersDistort); }},
    {"MenuOrientation|RotateDlg", 854,
     [] {
       SelectTransformMode(kTransformRotate);
       run_rotate_dialog();
     }},
    {"MenuOrientation|ScaleDlg", 855,
     [] {
       SelectTransformMode(kTransformScale);
       run_scale_dialog();
     }},
    {"MenuOrientation|Free_Transform", 141,
     [] {
       if (!transform_tool_current()) Tools::choose_tool(Tools::kTransformTool);
     }},
    {"MenuOrientation|Commit", 841,
     [] {
       if (Tools::CTool* tool = Tools::get_current_tool_object()) tool->CommitEdit();
     }},
    {"MenuOrientation|ResetRef", 843,
     [] {
       if (Tools::CTransformTool* tool = current_transform_tool()) tool->ResetReferencePoint();
     }},
};

}  // namespace esoterica_commands_detail

namespace eso = esoterica_commands_detail;

std::span<const EsotericaCommand> esoterica_commands() {
  return eso::esoterica_table();
}

std::vector<std::string> unbound_esoterica_entry_points() {
  std::vector<std::string> out;
  for (const EsotericaCommand& e : esoterica_commands())
    if (!effect_entry_point_bound(e.entry)) out.emplace_back(e.entry);
  return out;
}

void SelectTransformMode(int16_t mode) {
  if (!eso::transform_tool_current()) Tools::choose_tool(Tools::kTransformTool);
  if (Tools::CTransformTool* tool = eso::current_transform_tool()) tool->SetMode(mode);
  set_data_source_value(ds_name_to_id("Transformation State"), mode, true);
}

const EnableRule* orientation_menu_rule(std::string_view key) {
  for (const eso::OrientationRule& r : eso::kOrientationRules)
    if (key == r.key) return &r.rule;
  return nullptr;
}

const EnableRule& transform_rule() {
  return eso::kTransformRuleT;
}

void register_esoterica_commands() {
  for (const EsotericaCommand& e : esoterica_commands()) {
    CommandRecord r;
    r.key = e.key;
    r.command = e.command;
    r.handler = [&e](const CommandCall& call) {
      if (e.guarded && call.valid == 0) return;
      if (run_effect_entry_point(e.entry, e.arguments) != EntryOutcome::kNotAvailable)
        RecordMenuCommand(e.key);
    };
    r.enabler = rule_enabler(e.rule);
    register_command_record(std::move(r));
  }
  for (const eso::OrientationRecord& o : eso::kOrientationRecords) {
    CommandRecord r;
    r.key = o.key;
    r.command = o.command;
    r.handler = [run = o.run](const CommandCall&) { run(); };
    if (const EnableRule* rule = orientation_menu_rule(o.key)) r.enabler = rule_enabler(*rule);
    register_command_record(std::move(r));
  }
}

}  // namespace Quarn::Brushwerk::Menus
