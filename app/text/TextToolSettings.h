// The text tool's current settings, shown by the older text palette through
// its numbered data sources (308-322, 380). Every change made in the
// palette, by a command or by a script is stored here, published back to
// the palette and, when the current layer of the current picture is a text
// layer, applied to that layer with an undo entry (operation 314, holding an
// attribute snapshot) and a "text_parameter_change" script record. When the
// current layer changes the settings are loaded from it.
//
// The sliders (point size, tracking, leading, opacity, blur, blur direction,
// curve centering) track while dragged and commit when released: the first
// tracked change of a drag opens the drag's one undo entry, the commit
// records it. A drag left uncommitted is forgotten when the current layer
// changes, so that a later commit on another layer opens its own entry.
//
// 16.16 settings become the layer's floats as value / 65536 and come back
// as float x 65536 + 0.5, truncated.
//
// Main thread only.
#pragma once

#include <cstdint>

class CFont;
class canvas;
class text_cruiser;

struct TextToolSettings {
  int16_t fontEntry = 0;
  int16_t checkedFontEntry = 0;
  int32_t pointSize = 24 << 16;
  int32_t tracking = 4096;
  int32_t leading = 1 << 16;
  int32_t opacity = 1 << 16;
  int32_t blur = 0;
  int32_t blurDirection = 0;
  int32_t curveCentering = 0;
  int16_t alignment = 0;
  int16_t settingsFor = 0;
  int16_t curveStyle = 0;
  int16_t shadowState = 0;
  int16_t compositeMethod = 0;
  uint8_t directionalBlur = 0;
};

// The numbered data sources of the text palette.
enum : int16_t {
  kSourceTextAlign = 308,
  kSourceTextAngleIndicator = 309,
  kSourceTextBlur = 310,
  kSourceTextBlurDirection = 311,
  kSourceTextCompositeMethod = 312,
  kSourceTextCurveCentering = 313,
  kSourceTextCurveStyle = 314,
  kSourceTextDirectionalBlur = 315,
  kSourceTextFontChoice = 316,
  kSourceTextLeading = 317,
  kSourceTextOpacity = 318,
  kSourceTextPointSize = 319,
  kSourceTextSettingsFor = 320,
  kSourceTextShadowState = 321,
  kSourceTextTracking = 322,
  kSourceTextColourSelector = 380,
};
// The undo operation of an attribute change.
inline constexpr int16_t kUndoTextParameterChange = 314;

const TextToolSettings& text_tool_settings();

// The current picture (or null) and its current layer when that is a text
// layer; true only when both exist.
bool get_current_text_layer(canvas** picture, text_cruiser** layer);

// --- Sliders: bind answers the setting's address for the slider's value
// pointer (and forgets a drag); set stores and publishes; track follows a
// drag; commit ends it (the commands commit too).
int32_t* bind_text_point_size_control();
void set_text_point_size_setting(int32_t value);
void track_text_point_size();
void commit_text_point_size();
int32_t* bind_text_tracking_control();
void set_text_tracking_setting(int32_t value);
void track_text_tracking();
void commit_text_tracking();
int32_t* bind_text_leading_control();
void set_text_leading_setting(int32_t value);
void track_text_leading();
void commit_text_leading();
int32_t* bind_text_opacity_control();
void set_text_opacity_setting(int32_t value);
void track_text_opacity();
void commit_text_opacity();
int32_t* bind_text_blur_control();
void set_text_blur_setting(int32_t value);
void track_text_blur();
void commit_text_blur();
int32_t* bind_text_blur_direction_control();
void set_text_blur_direction_setting(int32_t value);
void track_text_blur_direction();
void commit_text_blur_direction();
int32_t* bind_text_curve_centering_control();
void set_text_curve_centering_setting(int32_t value);
void track_text_curve_centering();
void commit_text_curve_centering();

// --- The other settings (each applied to the current text layer) ---
void set_text_font_choice(int16_t entry);
void set_text_alignment_setting(int16_t value);
void set_text_curve_style_setting(int16_t value);
void set_text_shadow_state_setting(int16_t value);
void set_text_settings_for(int16_t value);
void set_text_composite_method_setting(int16_t value);
void set_text_directional_blur_setting(bool on);
int16_t get_text_settings_for();
// "Reset Text Tool".
void reset_text_tool();

// --- Publishing ---
void publish_text_layer_settings(text_cruiser* layer);
void publish_text_point_size(text_cruiser* layer);
void publish_text_angle(bool live);

// --- Colour picks: the current colour (0x00RRGGBB) onto the text set
// while the colour picker drags, the text colour selector's colour onto the
// shadow set.
void apply_colour_to_text(uint32_t colour, bool dragging);
void apply_colour_to_text_shadow(uint32_t colour);

// What a new text layer takes.
float text_point_size_for_new_layer();

// Image resizing and resampling.
void scale_text_layer(text_cruiser* layer, float factor);
void refresh_text_layers_after_resolution_change(canvas* picture);

// The commands 471-483, 591 and 707 bound to their palette controls.
void register_text_tool_commands();

void reset_text_tool_settings_for_tests();
