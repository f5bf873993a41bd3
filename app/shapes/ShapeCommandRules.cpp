#include "app/shapes/ShapeCommandRules.h"

#include <string>
#include <utility>

#include "app/document/layers/LayerCreation.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/shapes/ShapeBlend.h"
#include "app/shapes/ShapeJoin.h"
#include "app/shapes/ShapeMarquee.h"
#include "app/shapes/ShapePoints.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace shape_command_rules_detail {
namespace {

using menus::kConditionOnlyShapesSelected;
using menus::kConditionPictureOpen;
using menus::kConditionSelectedLayersUnlocked;
using menus::kConditionShapeSelected;

const ShapeCommandRule kRules[] = {
    {"MenuShapes|Average_Points", {}, {kConditionTwoPointsSelected}},
    {"MenuShapes|Join_Endpoints", {.needs = {kConditionEndpointsJoinable}}, {}},
    {"MenuShapes|Make_Compound", {}, {kConditionCompoundPossible}},
    {"MenuShapes|Release_Compound", {}, {kConditionCompoundSelected}},
    {"MenuShapes|Blend", {}, {kConditionShapesBlendable}},
    {"MenuShapes|Duplicate",
     {.needs = {kConditionPictureOpen, kConditionShapeSelected, kConditionOnlyShapesSelected}},
     {}},
    {"MenuShapes|Convert_To_Layer",
     {.needs = {kConditionPictureOpen, kConditionShapeSelected, kConditionOnlyShapesSelected,
                kConditionSelectedLayersUnlocked}},
     {}},
    {"MenuShapes|Convert_To_Selection", {.needs = {kConditionShapeLayerSelected}}, {}},
};

constexpr int32_t kConvertToLayerCommand = 78;

int16_t answer(bool holds) {
  return holds ? menus::kConditionHolds : menus::kConditionFails;
}

bool shape_layer_selected() {
  if (get_current_picture() == nullptr) return false;
  bool found = false;
  for_each_selected_layer([&found](cruiser* l) { found = found || is_shape_layer(l); });
  return found;
}

}  // namespace
}  // namespace shape_command_rules_detail

std::span<const ShapeCommandRule> shape_command_rules() {
  return shape_command_rules_detail::kRules;
}

bool shape_rule_allows(const ShapeCommandRule& rule, menus::ConditionAnswer answer) {
  if (!menus::rule_allows(rule.rule, answer)) return false;
  for (int16_t c : rule.exactly.view())
    if (answer(c) != menus::kConditionHolds) return false;
  return true;
}

void enable_shape_marquee_item(menus::CommandEnableRecord& record) {
  if (!menus::enabler_may_act(record)) return;
  if (!menus::rule_allows(
          {.needs = {menus::kConditionPictureOpen, menus::kConditionShapeSelected}}))
    record.enable = false;
  std::wstring label;
  shape_marquee_label(label);
  menus::set_record_item_text(record, label);
}

void register_shape_command_rules() {
  using namespace shape_command_rules_detail;
  for (const ShapeCommandRule& r : kRules) {
    menus::CommandRecord record;
    record.key = r.key;
    record.enabler = [&r](menus::CommandEnableRecord& e) {
      // These items only enable or disable: under the modal lock the
      // default enabler that follows leaves them off anyway.
      if (!menus::enabler_may_act(e)) return;
      if (!shape_rule_allows(r)) e.enable = false;
    };
    menus::register_command_record(std::move(record));
  }
  menus::register_command_record({"MenuShapes|Convert_To_Layer",
                                  kConvertToLayerCommand,
                                  [](const menus::CommandCall&) { commit_selected_shapes(); },
                                  {}});
  menus::register_command_record(
      {"MenuShapes|Show_Shape_Marquee", kShowShapeMarqueeCommand, {}, &enable_shape_marquee_item});
  menus::set_condition_provider(kConditionShapeLayerSelected,
                                [] { return answer(shape_layer_selected()); });
  menus::set_condition_provider(kConditionEndpointsJoinable,
                                [] { return answer(can_join_endpoints()); });
  menus::set_condition_provider(kConditionTwoPointsSelected, [] {
    return answer(has_two_selected_points(current_edit_area()));
  });
  menus::set_condition_provider(kConditionShapesBlendable, [] {
    canvas* document = get_current_picture();
    return answer(document != nullptr && check_blend_selection(document) == 0);
  });
  menus::set_condition_provider(kConditionCompoundPossible,
                                [] { return answer(can_make_compound()); });
}
