// The brush controls: the 16.16 value cells the palette controls edit and
// publish, filled from the current variant; the script commands that set
// them (their text lines, their stored records and their playback); the
// size and shape setters with their logarithmic size arithmetic; the dab
// build and when it is due; and the value labels of the older sliders.
//
// A brush-control record is a script record of type 5 (32-bit value, 12
// bytes) or 6 (16-bit value, 10 bytes), the parameter index in the low
// byte of the header's flags, big-endian. The script engine registers the
// family through register_brush_control_commands and calls the operations
// below; every record a user's change or a playback makes goes through the
// document's script writer, which drops it while no session records.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptTextErrors.h"

// --- The value cells ---

// The dab builder's copies of the fields the classic dab was last built
// from.
struct DabBuildSnapshot {
  float min_radius_fraction = 0, radius = 0, radius_log = 0, base_angle = 0, delta_angle = 0,
        min_angle = 0, thinness = 0;
  int32_t profile = 0, dab_type = 0;
  float factor = 0, rand_rad = 0, speckle_scale = 0, scale_size = 0, min_x_squeeze = 0,
        min_y_squeeze = 0, max_x_squeeze = 0, max_y_squeeze = 0, squeeze_log = 0;
};

inline constexpr int kDirectionCells = 13;
inline constexpr int kDeformableCells = 7;
inline constexpr int kOilCells = 7;
inline constexpr int kSqueezeCells = 7;

struct BrushControlState {
  // Signed 16.16 cells.
  int32_t clone_jitter_amount = 0, clone_jitter_time = 0, bristle_number = 0,
          cubic_intermediates = 0;
  int32_t feature_size = 0, min_feature_size = 0, damping = 0;
  int32_t size = 0;         // ln(radius)
  int32_t size_centre = 0;  // (ln max + ln min) / 2
  int32_t size_spread = 0;  // (ln max - ln min) / 2
  int32_t size_plus_minus = 0, size_step = 0;
  int32_t angle = 0, angle_range = 0, angle_step = 0, squeeze = 0;
  int32_t bristle_thickness = 0, clumpiness = 0, hair_scale = 0, scale_size = 0;
  // direction-angle .. direction-volume, in the order of the variant file.
  int32_t direction[kDirectionCells] = {};
  int32_t grain = 0, spacing = 0, min_spacing = 0, jitter = 0;
  int32_t hue_variability = 0, saturation_variability = 0, value_variability = 0;
  int32_t opacity = 0, rake_contact_angle = 0, rake_brush_scale = 0, rake_turn = 0, boost = 0;
  // dm-fanness .. dm-height_min.
  int32_t deformable[kDeformableCells] = {};
  // oil-load, -viscosity, -blend, -bristling, -clumpiness, -trailoff, -wetness:
  // the digital-oil sliders' values, which the sliders show before any
  // variant is loaded (0.35, 0.2, 0.25, 1.0, 0.25, 0.5, 0.5).
  int32_t oil[kOilCells] = {0x599A, 0x3333, 0x4000, 0x10000, 0x4000, 0x8000, 0x8000};
  // min-y, max-y, min-x, max-x squeeze, squeeze-log, transition start, finish.
  // 1.0 each, a step of 2 and a transition from 0 to about a right angle,
  // as the hard-media controls show before a variant is loaded.
  int32_t squeeze_values[kSqueezeCells] = {65536, 65536, 65536, 65536, 131072, 0, 102957};
  // Wet paint and the well.
  int32_t wetness = 0, pickup = 0, dry_rate = 0, evaporation_threshold = 0, diffusion_amount = 0,
          capillary_factor = 0, grain_soak_in = 0, diffuse_direction_amount = 0;
  int32_t wet_fringe = 0, post_diffuse = 0, resaturation = 0, bleed = 0, dryout = 0;
  int32_t impasto_depth = 0, impasto_smoothing = 0, impasto_plow = 0;
  // Mouse stand-ins (tilt and bearing in radians), airbrush, liquid ink and
  // randomness. The min spread is no variant field: it keeps its value
  // through variant changes.
  int32_t mouse_pressure = 0, mouse_tilt = 0, mouse_bearing = 0, mouse_wheel = 0;
  int32_t spread = 0, min_spread = 0, flow = 0, min_flow = 0;
  int32_t smoothness = 0, volume = 0, min_volume = 0, random_volume = 0, random_size = 0,
          bristle_fraction = 0, bristle_random_volume = 0, bristle_random_size = 0;
  // The substituted tool's grain (its size and opacity are data sources).
  int32_t substituted_grain = 0;

  // Cleared while the menus hold building back (repeated size keys).
  bool building_allowed = true;
  bool has_build_snapshot = false;
  DabBuildSnapshot build_snapshot;

  // Preview mode: the full dab is drawn when full_dab is set or the dab is
  // a single pixel.
  bool preview_full_dab = false;
  bool preview_outline_style = false;
  double flat_dab_factor = 0.9;

  // The brush ghost's copy of the variant, with the view scale and preview
  // mode it was made for.
  bool has_ghost_copy = false;
  brush_variant ghost_variant{};
  int32_t ghost_view_scale = 0;
  bool ghost_full_dab = false;
};
BrushControlState& brush_control_state();

// A variant field as a cell: trunc(double(field) x 65536 + 0.5), saturated;
// a cell as a variant field: float(cell x 2^-16).
int32_t cell_from_field(float field);
float field_from_cell(int32_t cell);

// Fills the cells from the current variant, installs its dab method and its
// brush model, and loads the substituted tool's size, grain and opacity
// when a substituted tool's variant exists.
void load_engine_params_from_variant();
void load_deformable_params_from_variant();
// The seven digital-oil slider values from the current variant's oil
// settings (the two oil switches are the variant's own bytes); nobody is
// told.
void LoadOilControlsFromVariant();
// For a brush-model dab type (above 4) makes its table entry the engine's
// current brush, gives it the current tool object as its owner and resets
// it; classic dab types leave it alone.
void select_brush_model_for_dab_type();
// The current tool object, which the tools set as it changes (null: none).
void set_brush_model_owner_tool(const void* tool);
const void* brush_model_owner_tool();

// --- Records ---

using bw::scriptcore::kRecordParameter32;
inline constexpr int32_t kParameterRecord32Size = 12;
inline constexpr int32_t kParameterRecord16Size = 10;

// Append a parameter record to every recording session (nothing without a
// script writer).
void record_brush_parameter32(int16_t index, int32_t value);
void record_brush_parameter16(int16_t index, int16_t value);

// --- Commands ---

enum class BrushValueForm : int8_t {
  kNone = 0,
  kFraction = 1,  // "N percent"
  kAngle = 2,     // "N degrees", radians
  kReal = 3,      // a real number
  kWhole = 4,     // a whole number standing for a 16.16 value
};
// kMenu16 is a code the script editor offers as an item of menu
// `display_code` with `maximum` items.
enum class BrushControlKind : int8_t { kValue32, kCode16, kSwitch16, kBuild, kMenu16 };

using BrushControlError = bw::scriptcore::ScriptTextError;

// What a playback asks of the size commands.
struct BrushControlPlayback {
  bool scale_sizes = false;
  int32_t scale = 65536;  // 16.16
};

struct BrushControlCommand {
  const char* name;
  int16_t index;
  BrushControlKind kind;
  BrushValueForm form;
  // The script editor's description: label of string table 24, range,
  // step (not kept) and display code.
  int16_t label;
  int32_t minimum;
  int32_t maximum;
  int32_t step;
  int16_t display_code;
  // Applies a played value and appends the record again.
  void (*play)(int32_t value, const BrushControlPlayback& state);
};
// The commands of this family in registration order.
const std::vector<BrushControlCommand>& brush_control_commands();
const BrushControlCommand* find_brush_control_command(const std::string& name);
const BrushControlCommand* find_brush_control_command(int16_t index);

// Operation 0: what the script engine provides for registration.
using RegisterBrushControlCommand = void (*)(const BrushControlCommand& command);
void register_brush_control_commands(RegisterBrushControlCommand registrar);

// The command's value field, from which its line is read, its record
// printed and its value described (app/scriptcore/ScriptFields.h):
// its form, its range in the stored value's units, its label, step and
// display code. "build" has none: its record carries a 16-bit 0 that its
// line does not write.
bw::scriptcore::ScriptField brush_control_field(const BrushControlCommand& command);

// Reads the value text of a 32-bit command (behind the name) in a value
// form, the whole line up to its end.
BrushControlError parse_brush_control_value(BrushValueForm form, const std::string& text,
                                            int32_t* value);
// The text line of a value, without the line end.
std::string print_brush_control_value(const BrushControlCommand& command, int32_t value);

// Operation 1: a text line (the command name first) to a stored record. On
// error nothing is written to `record`.
BrushControlError parse_brush_control_line(const std::string& line, std::vector<uint8_t>* record);
// Decodes a stored record of this family: false when it is malformed, of
// another size than its command takes, or of no command here.
bool decode_brush_control_record(const uint8_t* bytes, size_t size,
                                 const BrushControlCommand** command, int32_t* value);
// Operation 2: false for a record that cannot be read.
bool print_brush_control_record(const uint8_t* bytes, size_t size, std::string* line);
// Operation 3: false for a record that cannot be read (nothing changes).
bool play_brush_control_record(const uint8_t* bytes, size_t size,
                               const BrushControlPlayback& state);
// Operation 4: describes the value field of a record at `base_position`.
bool list_brush_control_record(const uint8_t* bytes, size_t size, int32_t base_position);

// The handler's operations by code: 1 when done or the code is above 4, 0
// when the record or line could not be read.
enum BrushControlOperation : int16_t {
  kBrushControlRegister = 0,
  kBrushControlParse = 1,
  kBrushControlPrint = 2,
  kBrushControlPlay = 3,
  kBrushControlList = 4,
};
struct BrushControlCall {
  const uint8_t* bytes = nullptr;  // operations 2 to 4
  size_t size = 0;
  std::string line;                        // operation 1
  std::vector<uint8_t>* parsed = nullptr;  // operation 1
  BrushControlError error = BrushControlError::kNone;
  std::string printed;  // operation 2
  BrushControlPlayback playback;
  int32_t position = 0;
  RegisterBrushControlCommand registrar = nullptr;
};
int16_t run_brush_control_operation(int16_t operation, BrushControlCall* call);

// --- Size and shape ---

// Setters of a value in the command's stored form. Every size setter holds
// the radius to the sliders' range, 1 to 750 (ln 0 to ln 750).
void set_brush_size_centre(int32_t centre);
void set_brush_size_spread(int32_t spread);
void set_brush_min_radius_fraction(int32_t fraction);
void set_brush_size_step(int32_t step);
void set_brush_squeeze(int32_t squeeze);
void set_brush_angle(int32_t radians);
void set_brush_angle_range(int32_t radians);
void set_brush_angle_step(int32_t radians);
// "Set Brush Size": ln(radius) in 16.16, for the substituted tool when the
// flag is set.
void set_brush_size(int32_t log_radius, bool substituted);
// A 16.16 linear radius.
void set_variant_size(int32_t radius, bool substituted);
// ln(radius) -> a radius the variant file can hold: e^size printed with two
// decimals and read back, then through its rounded 16.16 logarithm.
float rounded_brush_radius(int32_t log_radius);
void apply_brush_size(bool reset_model);
// After an older palette slider changed the size cell in place: the model
// is reset only for the brush models without a deformable brush.
void live_set_brush_size();

// A palette control's change through ExecuteCommandByName: the size and
// shape commands ("Set Brush Size" ...), with the new value (16.16) and the
// modifier keys of the change (any set bit means the substituted tool).
// Other names go to run_brush_control_member_command; false for a name of
// neither group.
bool run_brush_size_control_command(const std::string& name, int32_t value, int16_t modifiers);

// --- The dab build ---

// Takes the builder's copies after a dab was built.
void take_dab_build_snapshot();
// The built dab is out of date whatever the variant says (a dab image was
// captured): the next build_brush_if_needed builds.
void forget_dab_build_snapshot();
bool brush_needs_build();
// 1 when building is held back (nothing done); else the builder's status,
// 0 when nothing needed building. Records "build" after a build.
int16_t build_brush_if_needed(bool show_progress);
void set_brush_building_allowed(bool allowed);
// The "Build Brush" menu command.
void build_brush_command();

// --- Value labels of the older sliders ---

// Label kinds.
enum BrushSliderLabel : int16_t {
  kSliderLabelAngle = 1,
  kSliderLabelSize = 2,  // the diameter
  kSliderLabelLogarithmic = 9,
  kSliderLabelSizeStep = 10,
};
std::string brush_slider_label(int16_t kind, int32_t value, bool unit);

void reset_brush_controls_for_tests();
