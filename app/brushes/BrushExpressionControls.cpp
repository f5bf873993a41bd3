#include "app/brushes/BrushExpressionControls.h"

#include <utility>

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/DataSourceBridge.h"

namespace expression_controls {

constexpr int32_t kSourceDirectionRank = 38;
constexpr int32_t kNoDirectionSource = -1;  // the ranks follow the rank rule
constexpr int16_t kStrokeImageHose = 3;
constexpr int8_t kCodeDirection = 3;
constexpr int16_t kDirectionAll = 110;
constexpr int16_t kFirstDirectionSlider = 152;
constexpr int32_t kFirstDirectionSource = 29;

// Menus the script editor offers for the selector codes.
constexpr int16_t kExpressionMenu = 100;
constexpr int16_t kRankMenu = 102;
constexpr int16_t kVolumeExpressionMenu = 533;
constexpr int32_t kExpressionCodes = 11;

enum class Rule : int8_t { kPlain, kJitter, kColour, kRank };

struct Expression {
  const char* selector;
  int16_t selector_index;
  int8_t brush_variant::*field;
  int32_t selector_source;
  const char* popup;
  int32_t direction_source;
  Rule rule;
  int16_t menu;
  const char* invert;
  int16_t invert_index;
  uint32_t bit;
  int32_t invert_source;
  const char* toggle;
};

const Expression kExpressions[] = {
    {"expression_palette_radius", 19, &brush_variant::radius_animator, 176, "Set Expression Size",
     40, Rule::kPlain, kExpressionMenu, "expression_size_invert", 85, 0x8, 177,
     "Toggle Expression Size Invert"},
    {"expression_palette_jitter", 20, &brush_variant::jitter_animator, 170, "Set Expression Jitter",
     36, Rule::kJitter, kExpressionMenu, "expression_jitter_invert", 86, 0x80, 171,
     "Toggle Expression Jitter Invert"},
    {"expression_palette_penetration", 21, &brush_variant::grain_animator, 168,
     "Set Expression Grain", 35, Rule::kPlain, kExpressionMenu, "expression_grain_invert", 88,
     0x200, 169, "Toggle Expression Grain Invert"},
    {"expression_palette_concentration", 22, &brush_variant::opacity_animator, 172,
     "Set Expression Opacity", 37, Rule::kPlain, kExpressionMenu, "expression_opacity_invert", 87,
     0x100, 173, "Toggle Expression Opacity Invert"},
    {"expression_palette_color", 23, &brush_variant::graduation_animator, 160,
     "Set Expression Color", 31, Rule::kColour, kExpressionMenu, "expression_color_invert", 89,
     0x400, 161, "Toggle Expression Color Invert"},
    {"expression_palette_angle", 24, &brush_variant::angle_animator, 156, "Set Expression Angle",
     29, Rule::kPlain, kExpressionMenu, "expression_angle_invert", 90, 0x800, 157,
     "Toggle Expression Angle Invert"},
    {"expression_palette_resaturation", 47, &brush_variant::resat_animator, 174,
     "Set Expression Resaturation", 39, Rule::kPlain, kExpressionMenu,
     "expression_resaturation_invert", 91, 0x1000, 175, "Toggle Expression Resaturation Invert"},
    {"expression_palette_bleed", 48, &brush_variant::bleed_animator, 158, "Set Expression Bleed",
     30, Rule::kPlain, kExpressionMenu, "expression_bleed_invert", 92, 0x2000, 159,
     "Toggle Expression Bleed Invert"},
    {"expression_palette_feature_size", 82, &brush_variant::feature_size_animator, 164,
     "Set Expression Feature Size", 33, Rule::kPlain, kExpressionMenu,
     "expression_feature_size_invert", 93, 0x4000, 165, "Toggle Expression Feature Size Invert"},
    {"expression_palette_flow", 83, &brush_variant::flow_animator, 166, "Set Expression Flow", 34,
     Rule::kPlain, kExpressionMenu, "expression_flow_invert", 94, 0x8000, 167,
     "Toggle Expression Flow Invert"},
    {"expression_palette_depth", 114, &brush_variant::depth_animator, 162, "Set Expression Depth",
     32, Rule::kPlain, kExpressionMenu, "expression_depth_invert", 115, 0x10000, 163,
     "Toggle Expression Depth Invert"},
    {"expression_palette_volume", 135, &brush_variant::volume_animator, 178,
     "Set Expression Volume", 41, Rule::kPlain, kVolumeExpressionMenu, "expression_volume_invert",
     136, 0x100000, 179, "Toggle Expression Volume Invert"},
    {"rank_1", 52, &brush_variant::rank1_animator, 236, "Set Nozzle Rank 1", kNoDirectionSource,
     Rule::kRank, kRankMenu, "expression_rank_1_invert", 116, 0x20000, 237,
     "Toggle Nozzle Rank 1 Invert"},
    {"rank_2", 53, &brush_variant::rank2_animator, 238, "Set Nozzle Rank 2", kNoDirectionSource,
     Rule::kRank, kRankMenu, "expression_rank_2_invert", 117, 0x40000, 239,
     "Toggle Nozzle Rank 2 Invert"},
    {"rank_3", 54, &brush_variant::rank3_animator, 240, "Set Nozzle Rank 3", kNoDirectionSource,
     Rule::kRank, kRankMenu, "expression_rank_3_invert", 118, 0x80000, 241,
     "Toggle Nozzle Rank 3 Invert"},
};

// The direction amounts in the order of their indices 152 to 164.
struct Direction {
  const char* name;
  const char* palette;
  float brush_variant::*field;
};
const Direction kDirections[kDirectionCells] = {
    {"direction_angle_slider", "Set Direction Angle", &brush_variant::direction_angle},
    {"direction_bleed_slider", "Set Direction Bleed", &brush_variant::direction_bleed},
    {"direction_color_slider", "Set Direction Color", &brush_variant::direction_color},
    {"direction_depth_slider", "Set Direction Depth", &brush_variant::direction_depth},
    {"direction_feature_slider", "Set Direction Feature", &brush_variant::direction_feature},
    {"direction_flow_slider", "Set Direction Flow", &brush_variant::direction_flow},
    {"direction_grain_slider", "Set Direction Grain", &brush_variant::direction_grain},
    {"direction_jitter_slider", "Set Direction Jitter", &brush_variant::direction_jitter},
    {"direction_opacity_slider", "Set Direction Opacity", &brush_variant::direction_opacity},
    {"direction_rank_slider", "Set Direction Rank", &brush_variant::direction_rank},
    {"direction_resaturation_slider", "Set Direction Resaturation",
     &brush_variant::direction_resaturation},
    {"direction_size_slider", "Set Direction Size", &brush_variant::direction_size},
    {"direction_volume_slider", "Set Direction Volume", &brush_variant::direction_volume},
};

void ex_set_source_value(int32_t id, int32_t value, bool flag) {
  set_data_source_value(id, value, flag);
}
void ex_publish_state(int32_t id, bool on) {
  notify_data_source_state(id, on, false);
}
void ex_enable(int32_t id, bool enabled, bool flag) {
  enable_data_source(enabled, id, flag);
}

const Expression* by_selector(int16_t index) {
  for (const Expression& e : kExpressions)
    if (e.selector_index == index) return &e;
  return nullptr;
}

void ex_set_bit(uint32_t bit, bool on) {
  if (on)
    current_brush_variant().behavior_flags |= bit;
  else
    current_brush_variant().behavior_flags &= ~bit;
}

// "Direction Rank" is offered while the image hose paints and a rank
// follows the direction.
bool rank_direction_enabled() {
  const brush_variant& v = current_brush_variant();
  return v.stroke_type == kStrokeImageHose &&
         (v.rank1_animator == kCodeDirection || v.rank2_animator == kCodeDirection ||
          v.rank3_animator == kCodeDirection);
}

void play_selector(const Expression& e, int32_t value) {
  current_brush_variant().*e.field = int8_t(value & 0xFF);
  const int32_t item = int32_t(current_brush_variant().*e.field) - 1;
  if (e.rule == Rule::kRank) {
    record_brush_parameter16(e.selector_index, int16_t(value));
    ex_set_source_value(e.selector_source, item, true);
  } else {
    ex_set_source_value(e.selector_source, item, true);
    record_brush_parameter16(e.selector_index, int16_t(value));
  }
}

void play_invert(const Expression& e, int32_t value) {
  ex_set_bit(e.bit, value != 0);
  ex_publish_state(e.invert_source, value != 0);
  record_brush_parameter16(e.invert_index, int16_t(value));
}

void play_direction_all(int32_t value) {
  for (int i = 0; i < kDirectionCells; ++i) {
    set_direction_amount(i, value);
    record_brush_parameter32(int16_t(kFirstDirectionSlider + i), value);
  }
}

template <size_t I>
void play_selector_at(int32_t v, const BrushControlPlayback&) {
  play_selector(kExpressions[I], v);
}
template <size_t I>
void play_invert_at(int32_t v, const BrushControlPlayback&) {
  play_invert(kExpressions[I], v);
}
template <size_t I>
void play_direction_at(int32_t v, const BrushControlPlayback&) {
  set_direction_amount(int(I), v);
  record_brush_parameter32(int16_t(kFirstDirectionSlider + I), v);
}
void play_direction_all_at(int32_t v, const BrushControlPlayback&) {
  play_direction_all(v);
}

constexpr int16_t kDirectionLabel = 27;
constexpr int16_t kInvertLabel = 12;

template <size_t... I>
void append_all(std::vector<BrushControlCommand>* out, std::index_sequence<I...>) {
  (out->push_back({kExpressions[I].selector, kExpressions[I].selector_index,
                   BrushControlKind::kMenu16, BrushValueForm::kNone, 0, 1, kExpressionCodes, 0,
                   kExpressions[I].menu, play_selector_at<I>}),
   ...);
  (out->push_back({kExpressions[I].invert, kExpressions[I].invert_index,
                   BrushControlKind::kSwitch16, BrushValueForm::kNone, kInvertLabel, 0, 1, 0, 0,
                   play_invert_at<I>}),
   ...);
}
template <size_t... I>
void append_directions(std::vector<BrushControlCommand>* out, std::index_sequence<I...>) {
  (out->push_back({kDirections[I].name, int16_t(kFirstDirectionSlider + I),
                   BrushControlKind::kValue32, BrushValueForm::kFraction, kDirectionLabel, 0, 65536,
                   655, 0, play_direction_at<I>}),
   ...);
}

}  // namespace expression_controls

void append_brush_expression_commands(std::vector<BrushControlCommand>* commands) {
  using namespace expression_controls;
  append_all(commands, std::make_index_sequence<std::size(kExpressions)>());
  append_directions(commands, std::make_index_sequence<kDirectionCells>());
  commands->push_back({"direction_slider", kDirectionAll, BrushControlKind::kValue32,
                       BrushValueForm::kFraction, kDirectionLabel, 0, 65536, 655, 0,
                       play_direction_all_at});
}

int16_t expression_selector_item(int16_t index) {
  using namespace expression_controls;
  const Expression* e = by_selector(index);
  return e != nullptr ? int16_t(current_brush_variant().*e->field - 1) : int16_t(0);
}

void set_expression_selector(int16_t index, int16_t item) {
  using namespace expression_controls;
  const Expression* e = by_selector(index);
  if (e == nullptr) return;
  const int16_t code = int16_t(item + 1);
  current_brush_variant().*e->field = int8_t(code);
  const bool direction = code == kCodeDirection;
  switch (e->rule) {
    case Rule::kPlain:
      ex_enable(e->direction_source, direction, true);
      break;
    case Rule::kJitter:
      ex_enable(e->direction_source,
                direction && current_brush_variant().dab_type != kDabProjection &&
                    current_brush_variant().dab_type != kDabRendered,
                false);
      break;
    case Rule::kColour:
      ex_enable(e->direction_source, direction, true);
      install_colour_variability();
      break;
    case Rule::kRank:
      ex_enable(kSourceDirectionRank, rank_direction_enabled(), true);
      break;
  }
  record_brush_parameter16(e->selector_index, code);
  if (e->rule == Rule::kRank)
    ex_set_source_value(e->selector_source, current_brush_variant().*e->field - 1, false);
}

void set_direction_amount(int slider, int32_t value) {
  using namespace expression_controls;
  if (slider < 0 || slider >= kDirectionCells) return;
  brush_control_state().direction[slider] = value;
  current_brush_variant().*kDirections[slider].field = field_from_cell(value);
  notify_layer_data_source(kFirstDirectionSource + slider, value, 0);
}

void live_set_direction_amount(int slider) {
  using namespace expression_controls;
  if (slider < 0 || slider >= kDirectionCells) return;
  const int32_t cell = brush_control_state().direction[slider];
  current_brush_variant().*kDirections[slider].field = field_from_cell(cell);
  notify_layer_data_source(kFirstDirectionSource + slider, cell, 1);
}

bool run_brush_expression_command(const std::string& name, int32_t value) {
  using namespace expression_controls;
  for (const Expression& e : kExpressions) {
    if (name == e.popup) {
      set_expression_selector(e.selector_index, int16_t(value));
      return true;
    }
    if (name == e.toggle) {
      const bool on = (value & 0xFF) != 0;
      ex_set_bit(e.bit, on);
      record_brush_parameter16(e.invert_index, on ? 1 : 0);
      ex_publish_state(e.invert_source, on);
      return true;
    }
  }
  for (int i = 0; i < kDirectionCells; ++i) {
    if (name != kDirections[i].palette) continue;
    set_direction_amount(i, value);
    // The commit: the field from the cell, the record, the cell published.
    const int32_t cell = brush_control_state().direction[i];
    current_brush_variant().*kDirections[i].field = field_from_cell(cell);
    record_brush_parameter32(int16_t(kFirstDirectionSlider + i), cell);
    notify_layer_data_source(kFirstDirectionSource + i, cell, 0);
    return true;
  }
  return false;
}
