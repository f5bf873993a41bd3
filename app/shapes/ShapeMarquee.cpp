#include "app/shapes/ShapeMarquee.h"

#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/LayerSelection.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuLabels.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/TVXStringUTF8.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;

struct ShapeMarqueeState {
  bool shown = true;
};

ShapeMarqueeState& marquee_state() {
  static ShapeMarqueeState state;
  return state;
}

}  // namespace

bool shape_marquee_shown() {
  return marquee_state().shown;
}

void shape_marquee_label(std::wstring& label) {
  label =
      menus::general_label(shape_marquee_shown() ? L"Hide Shape Marquee" : L"Show Shape Marquee");
}

void toggle_shape_marquee() {
  ShapeMarqueeState& state = marquee_state();
  state.shown = !state.shown;
  canvas* document = get_current_picture();
  if (document != nullptr && document->current_floater != nullptr)
    for_each_selected_layer([document](cruiser* l) { invalidate_layer(document, l); });
  const int16_t value = state.shown ? 1 : 0;
  set_data_source_value(kShapeMarqueeDataSource, value, true);
  menus::UpdateCommandControls(kShapeMarqueeCondition, value);
  shape_marquee_switched();
}

void register_shape_marquee_command() {
  menus::register_command_record({"MenuShapes|Show_Shape_Marquee",
                                  kShowShapeMarqueeCommand,
                                  [](const menus::CommandCall& call) {
                                    if (call.valid != 0) toggle_shape_marquee();
                                  },
                                  {}});
  menus::set_condition_provider(kShapeMarqueeCondition, [] {
    return shape_marquee_shown() ? menus::kConditionHolds : menus::kConditionFails;
  });
  menus::set_label_provider(kShapeMarqueeCondition, [](int16_t) {
    std::wstring label;
    shape_marquee_label(label);
    return TVXStringUTF8(label).ToStdString();
  });
}

void reset_shape_marquee_for_tests() {
  marquee_state() = ShapeMarqueeState{};
}
