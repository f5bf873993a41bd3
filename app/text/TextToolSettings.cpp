#include "app/text/TextToolSettings.h"

#include <cmath>
#include <string>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/PaletteControlCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "app/text/FontMenu.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextLayerKind.h"
#include "app/text/TextScriptRecords.h"

namespace text_tool_settings_detail {

struct State {
  TextToolSettings settings;
  // The layer a slider's (or the colour pick's) open undo entry belongs to;
  // null: no drag open.
  text_cruiser* drag[7] = {};
  text_cruiser* colour_pick = nullptr;
};
State& state() {
  static State s;
  return s;
}

enum Slider : uint8_t {
  kPointSize,
  kTracking,
  kLeading,
  kOpacity,
  kBlur,
  kBlurDirection,
  kCurveCentering,
};

float to_float(int32_t fixed) {
  return float(fixed) / 65536.0f;
}
// float x 65536 + 0.5, truncated.
int32_t to_fixed(float value) {
  return int32_t(double(value) * 65536.0 + 0.5);
}

void snapshot_undo(canvas* picture, text_cruiser* layer) {
  if (prepare_undo(kUndoTextParameterChange, picture) == nullptr) return;
  new_undo_text_record(layer);
  finish_undo_entry();
}

int32_t* slider_setting(Slider s) {
  TextToolSettings& t = state().settings;
  switch (s) {
    case kPointSize:
      return &t.pointSize;
    case kTracking:
      return &t.tracking;
    case kLeading:
      return &t.leading;
    case kOpacity:
      return &t.opacity;
    case kBlur:
      return &t.blur;
    case kBlurDirection:
      return &t.blurDirection;
    case kCurveCentering:
      return &t.curveCentering;
  }
  return &t.pointSize;
}

constexpr int16_t kSliderSource[] = {
    kSourceTextPointSize, kSourceTextTracking,      kSourceTextLeading,       kSourceTextOpacity,
    kSourceTextBlur,      kSourceTextBlurDirection, kSourceTextCurveCentering};

// The slider's value through the layer's setter: the edited set's for the
// paint values (neither for another `settingsFor`).
void apply_slider(Slider s, TextAttributes* a) {
  const float v = to_float(*slider_setting(s));
  const int16_t edited = state().settings.settingsFor;
  switch (s) {
    case kPointSize:
      a->SetPointSize(v);
      break;
    case kTracking:
      a->SetTracking(v);
      break;
    case kLeading:
      a->SetLeading(v);
      break;
    case kOpacity:
      if (edited == 0) a->SetOpacity(v);
      if (edited == 1) a->SetShadowOpacity(v);
      break;
    case kBlur:
      if (edited == 0) a->SetBlur(v);
      if (edited == 1) a->SetShadowBlur(v);
      break;
    case kBlurDirection:
      if (edited == 0) a->SetBlurDirection(v);
      if (edited == 1) a->SetShadowBlurDirection(v);
      break;
    case kCurveCentering:
      a->SetCurveCentering(v);
      break;
  }
}

int32_t* bind(Slider s) {
  state().drag[s] = nullptr;
  return slider_setting(s);
}

void set(Slider s, int32_t value) {
  *slider_setting(s) = value;
  notify_data_source(kSliderSource[s], value, false);
}

void track(Slider s) {
  notify_data_source(kSliderSource[s], *slider_setting(s), true);
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer)) return;
  // A drag opened on another layer is not this one's.
  if (state().drag[s] != layer) {
    snapshot_undo(picture, layer);
    state().drag[s] = layer;
  }
  apply_slider(s, layer->text_attributes);
  layer->text_attributes->Invalidate();
}

void commit(Slider s) {
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer)) {
    state().drag[s] = nullptr;
    return;
  }
  if (state().drag[s] != layer) snapshot_undo(picture, layer);
  apply_slider(s, layer->text_attributes);
  state().drag[s] = nullptr;
  record_text_parameters(layer);
  layer->text_attributes->Invalidate();
}

// The common end of a non-slider change: undo first, then the change, the
// redraw and the record.
template <typename Change>
void apply_to_current_layer(Change change) {
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer)) return;
  snapshot_undo(picture, layer);
  change(layer->text_attributes);
  layer->text_attributes->Invalidate();
  record_text_parameters(layer);
}

// The edited set of the layer into the settings (text set 0, shadow set 1).
void load_edited_set(const TextAttributes* a, int16_t edited) {
  TextToolSettings& t = state().settings;
  if (edited == 0) {
    t.opacity = to_fixed(a->opacity);
    t.blur = to_fixed(a->blur);
    t.blurDirection = to_fixed(a->blurDirection);
    t.compositeMethod = a->compositeMethod;
    t.directionalBlur = a->directionalBlur != 0 ? 1 : 0;
  } else if (edited == 1) {
    t.opacity = to_fixed(a->shadowOpacity);
    t.blur = to_fixed(a->shadowBlur);
    t.blurDirection = to_fixed(a->shadowBlurDirection);
    t.compositeMethod = a->shadowCompositeMethod;
    t.directionalBlur = a->shadowDirectionalBlur != 0 ? 1 : 0;
  }
}

void publish_edited_set() {
  const TextToolSettings& t = state().settings;
  notify_data_source(kSourceTextOpacity, t.opacity, false);
  notify_data_source(kSourceTextBlur, t.blur, false);
  notify_data_source(kSourceTextBlurDirection, t.blurDirection, false);
  enable_data_source(t.directionalBlur != 0, kSourceTextBlurDirection, false);
  set_data_source_value(kSourceTextCompositeMethod, t.compositeMethod, false);
  notify_data_source_state(kSourceTextDirectionalBlur, t.directionalBlur != 0, false);
  notify_data_source_flag(kSourceTextColourSelector, false);
}

void forget_drags() {
  for (text_cruiser*& d : state().drag) d = nullptr;
  state().colour_pick = nullptr;
}

// A slider command: the control's 16.16 value set and committed.
void bind_slider_command(const char* name, void (*set_fn)(int32_t), void (*commit_fn)()) {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_palette_control_case(name,
                                       [set_fn, commit_fn](const menus::PaletteControlValue& v) {
                                         set_fn(v.number);
                                         commit_fn();
                                       });
}

}  // namespace text_tool_settings_detail

namespace ttsd = text_tool_settings_detail;

const TextToolSettings& text_tool_settings() {
  return ttsd::state().settings;
}

bool get_current_text_layer(canvas** picture, text_cruiser** layer) {
  canvas* p = get_current_picture();
  if (picture != nullptr) *picture = p;
  text_cruiser* t = nullptr;
  if (p != nullptr && p->current_floater != nullptr && p->current_floater->kind == kFloaterText)
    t = dynamic_cast<text_cruiser*>(p->current_floater);
  if (t != nullptr && t->text_attributes == nullptr) t = nullptr;
  if (layer != nullptr) *layer = t;
  return p != nullptr && t != nullptr;
}

// clang-format off
int32_t* bind_text_point_size_control() { return ttsd::bind(ttsd::kPointSize); }
void set_text_point_size_setting(int32_t v) { ttsd::set(ttsd::kPointSize, v); }
void track_text_point_size() { ttsd::track(ttsd::kPointSize); }
void commit_text_point_size() { ttsd::commit(ttsd::kPointSize); }
int32_t* bind_text_tracking_control() { return ttsd::bind(ttsd::kTracking); }
void set_text_tracking_setting(int32_t v) { ttsd::set(ttsd::kTracking, v); }
void track_text_tracking() { ttsd::track(ttsd::kTracking); }
void commit_text_tracking() { ttsd::commit(ttsd::kTracking); }
int32_t* bind_text_leading_control() { return ttsd::bind(ttsd::kLeading); }
void set_text_leading_setting(int32_t v) { ttsd::set(ttsd::kLeading, v); }
void track_text_leading() { ttsd::track(ttsd::kLeading); }
void commit_text_leading() { ttsd::commit(ttsd::kLeading); }
int32_t* bind_text_opacity_control() { return ttsd::bind(ttsd::kOpacity); }
void set_text_opacity_setting(int32_t v) { ttsd::set(ttsd::kOpacity, v); }
void track_text_opacity() { ttsd::track(ttsd::kOpacity); }
void commit_text_opacity() { ttsd::commit(ttsd::kOpacity); }
int32_t* bind_text_blur_control() { return ttsd::bind(ttsd::kBlur); }
void set_text_blur_setting(int32_t v) { ttsd::set(ttsd::kBlur, v); }
void track_text_blur() { ttsd::track(ttsd::kBlur); }
void commit_text_blur() { ttsd::commit(ttsd::kBlur); }
int32_t* bind_text_blur_direction_control() { return ttsd::bind(ttsd::kBlurDirection); }
void set_text_blur_direction_setting(int32_t v) { ttsd::set(ttsd::kBlurDirection, v); }
void track_text_blur_direction() { ttsd::track(ttsd::kBlurDirection); }
void commit_text_blur_direction() { ttsd::commit(ttsd::kBlurDirection); }
int32_t* bind_text_curve_centering_control() { return ttsd::bind(ttsd::kCurveCentering); }
void set_text_curve_centering_setting(int32_t v) { ttsd::set(ttsd::kCurveCentering, v); }
void track_text_curve_centering() { ttsd::track(ttsd::kCurveCentering); }
void commit_text_curve_centering() { ttsd::commit(ttsd::kCurveCentering); }
// clang-format on

void set_text_font_choice(int16_t entry) {
  ttsd::state().settings.fontEntry = entry;
  set_data_source_value(kSourceTextFontChoice, int16_t(entry - 1), false);
  // The menu checks the entry and gives its font to the current text layer.
  Quarn::Brushwerk::Text::set_font_menu_entry(entry);
}

void set_text_alignment_setting(int16_t value) {
  ttsd::state().settings.alignment = value;
  set_data_source_value(kSourceTextAlign, int16_t(2 - value), false);
  ttsd::apply_to_current_layer([value](TextAttributes* a) { a->SetAlignment(uint8_t(value)); });
}

void set_text_curve_style_setting(int16_t value) {
  ttsd::state().settings.curveStyle = value;
  enable_data_source(value != 0, kSourceTextCurveCentering, false);
  set_data_source_value(kSourceTextCurveStyle, value, false);
  ttsd::apply_to_current_layer([value](TextAttributes* a) { a->SetCurveStyle(uint8_t(value)); });
}

void set_text_composite_method_setting(int16_t value) {
  ttsd::state().settings.compositeMethod = value;
  set_data_source_value(kSourceTextCompositeMethod, value, false);
  const int16_t edited = ttsd::state().settings.settingsFor;
  ttsd::apply_to_current_layer([value, edited](TextAttributes* a) {
    if (edited == 0) a->SetCompositeMethod(value);
    if (edited == 1) a->SetShadowCompositeMethod(value);
  });
}

void set_text_directional_blur_setting(bool on) {
  ttsd::state().settings.directionalBlur = on ? 1 : 0;
  enable_data_source(on, kSourceTextBlurDirection, false);
  const int16_t edited = ttsd::state().settings.settingsFor;
  ttsd::apply_to_current_layer([on, edited](TextAttributes* a) {
    if (edited == 0) a->SetDirectionalBlur(on);
    if (edited == 1) a->SetShadowDirectionalBlur(on);
    notify_data_source_state(kSourceTextDirectionalBlur, on, false);
  });
}

void set_text_shadow_state_setting(int16_t value) {
  ttsd::state().settings.shadowState = value;
  set_data_source_value(kSourceTextShadowState, int16_t(2 - value), false);
  ttsd::apply_to_current_layer([value](TextAttributes* a) {
    // Turning the shadow on edits the shadow set from then on, turning it
    // off the text set.
    if (a->shadowState == 0 && value != 0) set_text_settings_for(1);
    if (a->shadowState != 0 && value == 0) set_text_settings_for(0);
    a->SetShadowState(uint8_t(value));
  });
}

void set_text_settings_for(int16_t value) {
  TextToolSettings& t = ttsd::state().settings;
  const int16_t old = t.settingsFor;
  t.settingsFor = value;
  set_data_source_value(kSourceTextSettingsFor, int16_t(1 - value), false);
  if (value == old) return;
  text_cruiser* layer = nullptr;
  if (get_current_text_layer(nullptr, &layer)) ttsd::load_edited_set(layer->text_attributes, value);
  ttsd::publish_edited_set();
}

int16_t get_text_settings_for() {
  return ttsd::state().settings.settingsFor;
}

void reset_text_tool() {
  set_text_shadow_state_setting(0);
  set_text_settings_for(0);
  set_text_alignment_setting(0);
  set_text_blur_setting(0);
  commit_text_blur();
  set_text_blur_direction_setting(0);
  commit_text_blur_direction();
  set_text_composite_method_setting(0);
  set_text_curve_style_setting(0);
  set_text_curve_centering_setting(0);
  commit_text_curve_centering();
  set_text_font_choice(1);
  set_text_leading_setting(1 << 16);
  commit_text_leading();
  set_text_opacity_setting(1 << 16);
  commit_text_opacity();
  set_text_point_size_setting(24 << 16);
  commit_text_point_size();
  set_text_tracking_setting(0);
  commit_text_tracking();
}

void publish_text_layer_settings(text_cruiser* layer) {
  if (layer == nullptr || layer->kind != kFloaterText || layer->text_attributes == nullptr) return;
  // The current layer changed: a drag left open belongs to the old one.
  ttsd::forget_drags();
  const TextAttributes* a = layer->text_attributes;
  TextToolSettings& t = ttsd::state().settings;
  t.pointSize = ttsd::to_fixed(a->pointSize);
  t.tracking = ttsd::to_fixed(a->tracking);
  t.leading = ttsd::to_fixed(a->leading);
  notify_data_source(kSourceTextPointSize, t.pointSize, false);
  notify_data_source(kSourceTextTracking, t.tracking, false);
  notify_data_source(kSourceTextLeading, t.leading, false);
  ttsd::load_edited_set(a, t.settingsFor);
  ttsd::publish_edited_set();
  t.alignment = a->alignment;
  set_data_source_value(kSourceTextAlign, int16_t(2 - t.alignment), false);
  t.curveStyle = a->curveStyle;
  set_data_source_value(kSourceTextCurveStyle, t.curveStyle, false);
  enable_data_source(t.curveStyle != 0, kSourceTextCurveCentering, false);
  t.shadowState = a->shadowState;
  set_data_source_value(kSourceTextShadowState, int16_t(2 - t.shadowState), false);
  publish_text_angle(true);
  Quarn::Brushwerk::Text::select_font_in_menu(a->font);
  t.fontEntry = Quarn::Brushwerk::Text::font_menu_entry();
}

void TextLayerKind::load_layer_controls(text_cruiser* text) {
  publish_text_layer_settings(text);
}

void publish_text_point_size(text_cruiser* layer) {
  if (layer == nullptr || layer->text_attributes == nullptr) return;
  TextToolSettings& t = ttsd::state().settings;
  t.pointSize = ttsd::to_fixed(layer->text_attributes->pointSize);
  notify_data_source(kSourceTextPointSize, t.pointSize, true);
}

void publish_text_angle(bool live) {
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(nullptr, &layer)) return;
  const double degrees = double(layer->text_attributes->angle) * 180.0 / M_PI;
  const auto f = int64_t(std::floor(degrees * 65536.0));
  int64_t d = (f + 0x8000) >> 16;
  if (d > 359) d = 359;
  if (d < 0) d = 0;
  // The format is a localised text: its "%d" is replaced, never handed to
  // printf.
  std::string text = localized_string_or(400, 106, "%d\xC2\xB0").UTF8String();
  const std::string number = std::to_string(d);
  for (size_t at = text.find("%d"); at != std::string::npos; at = text.find("%d", at))
    text.replace(at, 2, number), at += number.size();
  // The bridge redraws at once or at the next update alike for a text.
  (void)live;
  publish_data_source_text(kSourceTextAngleIndicator, text);
}

void apply_colour_to_text(uint32_t colour, bool dragging) {
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer) || layer->selected == 0 ||
      ttsd::state().settings.settingsFor != 0)
    return;
  if (layer->mask_entry != nullptr && picture->current_floater_aux != 0) return;
  if (ttsd::state().colour_pick != layer) {
    ttsd::snapshot_undo(picture, layer);
    ttsd::state().colour_pick = layer;
  }
  layer->text_attributes->SetTextColor(colour);
  layer->text_attributes->Invalidate();
  if (!dragging) {
    ttsd::state().colour_pick = nullptr;
    record_text_parameters(layer);
  }
  notify_data_source_flag(kSourceTextColourSelector, false);
}

void apply_colour_to_text_shadow(uint32_t colour) {
  canvas* picture = nullptr;
  text_cruiser* layer = nullptr;
  if (!get_current_text_layer(&picture, &layer) || layer->selected == 0 ||
      ttsd::state().settings.settingsFor != 1)
    return;
  if (ttsd::state().colour_pick != layer) ttsd::snapshot_undo(picture, layer);
  layer->text_attributes->SetShadowColor(colour);
  ttsd::state().colour_pick = nullptr;
  record_text_parameters(layer);
  layer->text_attributes->Invalidate();
}

float text_point_size_for_new_layer() {
  return ttsd::to_float(ttsd::state().settings.pointSize);
}

void scale_text_layer(text_cruiser* layer, float factor) {
  if (layer == nullptr || layer->text_attributes == nullptr) return;
  TextAttributes* a = layer->text_attributes;
  new_undo_text_record(layer);
  const float size = a->pointSize * factor;
  const DTPoint origin = a->GetOrigin();
  a->SetOrigin(DTPoint{origin.x * factor, origin.y * factor});
  a->SetPointSize(size);
  set_text_point_size_setting(ttsd::to_fixed(size));
  text_layer_update_bounds(a);
}

void refresh_text_layers_after_resolution_change(canvas* picture) {
  if (picture == nullptr) return;
  for (cruiser* f = first_child(picture); f != nullptr; f = next_floater(f, child_list(picture))) {
    auto* t = dynamic_cast<text_cruiser*>(f);
    if (t == nullptr || t->text_attributes == nullptr) continue;
    TextAttributes* a = t->text_attributes;
    const float size = a->pointSize;
    const DTPoint origin = a->GetOrigin();
    a->SetOrigin(origin);
    // The pixel size follows the picture's new resolution.
    a->SetPixelSize(size * a->PointsToUnits());
    a->SetPointSize(size);
    set_text_point_size_setting(ttsd::to_fixed(size));
    a->Invalidate();
  }
}

void register_text_tool_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  using V = menus::PaletteControlValue;
  menus::register_palette_control_case(
      "Set Text Align", [](const V& v) { set_text_alignment_setting(int16_t(2 - v.index)); });
  ttsd::bind_slider_command("Set Text Blur", &set_text_blur_setting, &commit_text_blur);
  ttsd::bind_slider_command("Set Text Blur Direction", &set_text_blur_direction_setting,
                            &commit_text_blur_direction);
  menus::register_palette_control_case(
      "Set Text Composite Method", [](const V& v) { set_text_composite_method_setting(v.index); });
  ttsd::bind_slider_command("Set Text Curve Centering", &set_text_curve_centering_setting,
                            &commit_text_curve_centering);
  menus::register_palette_control_case("Set Text Curve Style",
                                       [](const V& v) { set_text_curve_style_setting(v.index); });
  menus::register_palette_control_case(
      "Set Text Font", [](const V& v) { set_text_font_choice(int16_t(v.index + 1)); });
  ttsd::bind_slider_command("Set Text Leading", &set_text_leading_setting, &commit_text_leading);
  ttsd::bind_slider_command("Set Text Opacity", &set_text_opacity_setting, &commit_text_opacity);
  ttsd::bind_slider_command("Set Text Point Size", &set_text_point_size_setting,
                            &commit_text_point_size);
  menus::register_palette_control_case(
      "Set Text Settings For", [](const V& v) { set_text_settings_for(int16_t(1 - v.index)); });
  menus::register_palette_control_case("Set Text Shadow State", [](const V& v) {
    set_text_shadow_state_setting(int16_t(2 - v.index));
  });
  ttsd::bind_slider_command("Set Text Tracking", &set_text_tracking_setting, &commit_text_tracking);
  menus::register_palette_control_case("Toggle Text Directional Blur", [](const V& v) {
    set_text_directional_blur_setting(v.state);
  });
  menus::register_palette_control_case("Reset Text Tool", [](const V&) { reset_text_tool(); });
}

void reset_text_tool_settings_for_tests() {
  ttsd::state() = ttsd::State{};
}
