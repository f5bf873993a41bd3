#include "app/brushes/BrushControls.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/StrokePathCounts.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControlSync.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushDabTypeControls.h"
#include "app/brushes/BrushExpressionControls.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/StringTables.h"
#include "foundation/FixedPoint.h"
#include "foundation/NumberText.h"
#include "foundation/Saturate.h"
#include "platform/os/endian.h"
#include "rip/FixedMath.h"

using namespace bw::scriptcore;

namespace {

// Numbered data sources of this group.
constexpr int32_t kSourceAngle = 10;
constexpr int32_t kSourceAngleRange = 11;
constexpr int32_t kSourceSqueeze = 12;
constexpr int32_t kSourceAngleStep = 13;
constexpr int32_t kSourceBuiltBrush = 19;
constexpr int32_t kSourceDabPreview = 23;
constexpr int32_t kSourceBrushSize = 80;
constexpr int32_t kSourcePlusMinus = 81;
constexpr int32_t kSourceSizeStep = 82;

// Parameter indices.
constexpr int16_t kSizeSlider = 25;
constexpr int16_t kPlusMinusSizeSlider = 26;
constexpr int16_t kPercentOfSizeSlider = 27;
constexpr int16_t kBaseAngleSlider = 28;
constexpr int16_t kDeltaAngleSlider = 29;
constexpr int16_t kAngleDeltaSlider = 30;
constexpr int16_t kThinnessSlider = 31;
constexpr int16_t kBuild = 33;
constexpr int16_t kMaxSizeSlider = 105;
constexpr int16_t kMinRadiusFractionSlider = 106;

// 180 / pi in 16.16, slightly below the exact product; kept as it is so
// that degrees read and print as they always have.
constexpr double kDegreesPerRadian16 = 3754925.0;
constexpr uint32_t kSaveRestoreDamping = 0x20;
constexpr int16_t kStrokeTypeImageHose = 3;

void notify(int32_t id, int32_t value, int32_t flag) {
  notify_layer_data_source(id, value, flag);
}
void notify_dab_preview(bool flag) {
  notify_data_source_flag(kSourceDabPreview, flag);
}
void hide_ghost() {
  brush_ghost_outdated();
}
// The stroke core's dab-shape values follow the variant's angle and squeeze.
void bc_refresh_engine_dab_shape() {
  update_dab_transform();
}

}  // namespace

BrushControlState& brush_control_state() {
  static BrushControlState state;
  return state;
}

void reset_brush_controls_for_tests() {
  brush_control_state() = BrushControlState{};
  reset_brush_control_members_for_tests();
  reset_brush_dab_type_controls_for_tests();
  reset_brush_control_sync_for_tests();
  reset_engine_stroke_path_for_tests();
}

int32_t cell_from_field(float field) {
  return truncating_float_to_fixed(static_cast<double>(field));
}
float field_from_cell(int32_t cell) {
  return static_cast<float>(cell * (1.0 / 65536.0));
}

// --- Loading the cells from the variant ---

void load_deformable_params_from_variant() {
  const brush_variant& v = current_brush_variant();
  const float fields[kDeformableCells] = {v.dm_fanness,   v.dm_roundness, v.dm_profile,
                                          v.dm_length,    v.dm_rigidity,  v.dm_friction,
                                          v.dm_height_min};
  for (int i = 0; i < kDeformableCells; ++i)
    brush_control_state().deformable[i] = cell_from_field(fields[i]);
}

void LoadOilControlsFromVariant() {
  const brush_variant& v = current_brush_variant();
  const float oil[kOilCells] = {v.oil_load,       v.oil_viscosity, v.oil_blend,  v.oil_bristling,
                                v.oil_clumpiness, v.oil_trailoff,  v.oil_wetness};
  for (int i = 0; i < kOilCells; ++i) brush_control_state().oil[i] = cell_from_field(oil[i]);
}

namespace {
const void*& brush_owner_tool_slot() {
  static const void* tool = nullptr;
  return tool;
}
}  // namespace

void set_brush_model_owner_tool(const void* tool) {
  brush_owner_tool_slot() = tool;
}
const void* brush_model_owner_tool() {
  return brush_owner_tool_slot();
}

void select_brush_model_for_dab_type() {
  if (is_classic_dab_type(current_brush_variant().dab_type)) return;
  // The engine keeps the table of dab types to models and resets the model.
  select_current_brush();
  const engine_context* context = current_engine_context();
  if (context != nullptr && context->current_brush != nullptr)
    context->current_brush->set_owner_tool(brush_owner_tool_slot());
}

void load_engine_params_from_variant() {
  BrushControlState& s = brush_control_state();
  const brush_variant& v = current_brush_variant();
  s.clone_jitter_amount = int32_t(uint32_t(uint16_t(v.clone_jitter_amount)) << 16);
  s.clone_jitter_time = int32_t(uint32_t(uint16_t(v.clone_jitter_time_threshold)) << 16);
  s.bristle_number = int32_t(uint32_t(uint16_t(v.njitter)) << 16);
  s.cubic_intermediates = int32_t(uint32_t(uint16_t(v.ncubicintermediates)) << 16);
  engine_stroke_path().cubic_intermediates = v.ncubicintermediates;

  s.feature_size = cell_from_field(v.feature_size);
  s.min_feature_size = cell_from_field(v.min_feature_size);
  if ((v.dab_flags & kSaveRestoreDamping) != 0) s.damping = cell_from_field(v.damping);

  // The size pair: centre + spread = ln(radius), centre - spread = ln of
  // the smallest size (0 with no minimum: one pixel).
  if (v.min_radius_fraction != 0.0f) {
    const float low = std::log(v.radius * v.min_radius_fraction);
    s.size_centre = truncating_float_to_fixed((double(std::log(v.radius)) + double(low)) * 0.5);
    s.size_spread = truncating_float_to_fixed(-std::log(double(v.min_radius_fraction)) * 0.5);
  } else {
    s.size_centre = truncating_float_to_fixed(double(std::log(v.radius)) * 0.5);
    s.size_spread = s.size_centre;
  }
  s.size = saturate_to_int32(int64_t(s.size_centre) + s.size_spread);
  s.size_plus_minus = cell_from_field(v.min_radius_fraction);
  s.size_step = cell_from_field(v.radius_log);
  s.angle = cell_from_field(v.base_angle);
  s.angle_range = cell_from_field(v.delta_angle);
  s.angle_step = cell_from_field(v.min_angle);
  s.squeeze = cell_from_field(v.thinness);
  s.bristle_thickness = cell_from_field(v.factor);
  s.clumpiness = cell_from_field(v.rand_rad);
  s.hair_scale = cell_from_field(v.speckle_scale);
  s.scale_size = cell_from_field(v.scale_size);
  const float direction[kDirectionCells] = {
      v.direction_angle,   v.direction_bleed, v.direction_color,        v.direction_depth,
      v.direction_feature, v.direction_flow,  v.direction_grain,        v.direction_jitter,
      v.direction_opacity, v.direction_rank,  v.direction_resaturation, v.direction_size,
      v.direction_volume};
  for (int i = 0; i < kDirectionCells; ++i) s.direction[i] = cell_from_field(direction[i]);
  s.grain = cell_from_field(v.grain);
  s.spacing = cell_from_field(v.advance);
  s.min_spacing = cell_from_field(v.min_advance);
  s.jitter = cell_from_field(v.jitter);
  s.hue_variability = cell_from_field(v.h_jitter);
  s.saturation_variability = cell_from_field(v.s_jitter);
  s.value_variability = cell_from_field(v.v_jitter);
  s.opacity = cell_from_field(v.opacity);
  s.rake_contact_angle = cell_from_field(v.contact_angle);
  s.rake_brush_scale = cell_from_field(v.bristle_scale);
  s.rake_turn = cell_from_field(v.turn);
  s.boost = cell_from_field(v.boost);

  LoadOilControlsFromVariant();
  load_deformable_params_from_variant();
  const float squeeze[kSqueezeCells] = {v.min_y_squeeze,    v.max_y_squeeze, v.min_x_squeeze,
                                        v.max_x_squeeze,    v.squeeze_log,   v.transition_start,
                                        v.transition_finish};
  for (int i = 0; i < kSqueezeCells; ++i) s.squeeze_values[i] = cell_from_field(squeeze[i]);
  refresh_watercolor_control_values();
  refresh_wet_fringe_control_values();
  refresh_well_control_values();
  refresh_impasto_control_values();
  refresh_mouse_control_values();
  refresh_airbrush_control_values();
  refresh_ink_and_randomness_control_values();

  SelectDabMethod();
  select_brush_model_for_dab_type();

  // The sources exist before the substituted variant is read: made now,
  // they would first tell it their initial values.
  BrushDataSources& sources = brush_data_sources();
  if (const brush_variant* sub = substituted_variant()) {
    sources.substitution_radius.SetValue(truncating_float_to_fixed(double(std::log(sub->radius))));
    s.substituted_grain = cell_from_field(sub->grain);
    sources.substitution_opacity.SetValue(cell_from_field(sub->opacity));
  }
}

// --- Records ---

void record_brush_parameter32(int16_t index, int32_t value) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordParameter32, index, kParameterRecord32Size);
  write(&value, 4, 3);
}
void record_brush_parameter16(int16_t index, int16_t value) {
  record_command_int16(index, value);
}

namespace {

int32_t radius_as_fixed(float radius) {
  return truncating_float_to_fixed(double(radius));
}

// --- Playback of each command ---

// The size sliders' range, ln 750: a played record beyond it would ask for
// a pen table that cannot be made, and every stroke would paint nothing.
constexpr int32_t kLn750 = 433853;

void play_size_centre(int32_t v, const BrushControlPlayback& state) {
  if (state.scale_sizes)
    v = fixed_log(saturate_to_int32(int64_t(fixed_exp(v)) * state.scale / 65536));
  v = std::clamp(v, 0, kLn750);
  set_brush_size_centre(v);
  // The centre actually stored, so that the record replays to this size.
  record_brush_parameter32(kSizeSlider, brush_control_state().size_centre);
}
void play_max_size(int32_t v, const BrushControlPlayback& state) {
  if (state.scale_sizes) v = saturate_to_int32(int64_t(v) * state.scale / 65536);
  v = std::min(v, fixed_exp(kLn750));
  set_variant_size(v, false);
  record_brush_parameter32(kMaxSizeSlider, radius_as_fixed(current_brush_variant().radius));
}
template <void (*Setter)(int32_t), int16_t Index>
void play_plain(int32_t v, const BrushControlPlayback&) {
  Setter(v);
  record_brush_parameter32(Index, v);
}
void play_build(int32_t, const BrushControlPlayback&) {
  build_brush_dab(true);
  record_brush_parameter16(kBuild, 0);
}

constexpr int32_t kPi = 205888;
constexpr int32_t kTwoPi = 411776;
constexpr int32_t kOneDegree = 1144;

using K = BrushControlKind;
using F = BrushValueForm;

}  // namespace

const std::vector<BrushControlCommand>& brush_control_commands() {
  static const std::vector<BrushControlCommand> commands = [] {
    std::vector<BrushControlCommand> rows = {
        {"size_slider", kSizeSlider, K::kValue32, F::kReal, 51, 0, kLn750, 0, 6, play_size_centre},
        {"plus_or_minus_size_slider", kPlusMinusSizeSlider, K::kValue32, F::kReal, 52, 0, 65536, 0,
         7, play_plain<set_brush_size_spread, kPlusMinusSizeSlider>},
        {"percent_of_size_slider", kPercentOfSizeSlider, K::kValue32, F::kReal, 53, 66191, 131072,
         0, 8, play_plain<set_brush_size_step, kPercentOfSizeSlider>},
        {"base_angle_slider", kBaseAngleSlider, K::kValue32, F::kAngle, 55, 0, kTwoPi, kOneDegree,
         5, play_plain<set_brush_angle, kBaseAngleSlider>},
        {"delta_angle_slider", kDeltaAngleSlider, K::kValue32, F::kAngle, 56, 0, kPi, kOneDegree, 5,
         play_plain<set_brush_angle_range, kDeltaAngleSlider>},
        {"angle_delta_slider", kAngleDeltaSlider, K::kValue32, F::kAngle, 57, 0, kPi, kOneDegree, 5,
         play_plain<set_brush_angle_step, kAngleDeltaSlider>},
        {"thinness_slider", kThinnessSlider, K::kValue32, F::kFraction, 54, 655, 65536, 0, 0,
         play_plain<set_brush_squeeze, kThinnessSlider>},
        {"build", kBuild, K::kBuild, F::kNone, 49, 1, 0, 0, 0, play_build},
        {"max_size_slider", kMaxSizeSlider, K::kValue32, F::kReal, 51, 0, kLn750, 0, 6,
         play_max_size},
        {"min_radius_fraction_slider", kMinRadiusFractionSlider, K::kValue32, F::kReal, 52, 0,
         65536, 0, 0, play_plain<set_brush_min_radius_fraction, kMinRadiusFractionSlider>},
    };
    append_brush_dab_type_commands(&rows);
    append_brush_control_members(&rows);
    append_brush_expression_commands(&rows);
    return rows;
  }();
  return commands;
}

const BrushControlCommand* find_brush_control_command(const std::string& name) {
  for (const BrushControlCommand& c : brush_control_commands())
    if (name == c.name) return &c;
  return nullptr;
}
const BrushControlCommand* find_brush_control_command(int16_t index) {
  for (const BrushControlCommand& c : brush_control_commands())
    if (index == c.index) return &c;
  return nullptr;
}

void register_brush_control_commands(RegisterBrushControlCommand registrar) {
  if (registrar == nullptr) return;
  for (const BrushControlCommand& c : brush_control_commands()) registrar(c);
}

// --- Text ---

namespace {

std::string fixed_text(double v, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

void append_header(std::vector<uint8_t>* out, int16_t type, int16_t flags, int32_t length) {
  append_record_int16(out, type);
  append_record_int16(out, flags);
  append_record_int32(out, length);
}

ScriptFieldType field_type_of(BrushValueForm form) {
  switch (form) {
    case BrushValueForm::kFraction:
      return ScriptFieldType::kParameterFraction;
    case BrushValueForm::kAngle:
      return ScriptFieldType::kParameterAngle;
    case BrushValueForm::kWhole:
      return ScriptFieldType::kParameterWhole;
    default:
      return ScriptFieldType::kParameterReal;
  }
}

ScriptCommandDecl decl_of(const BrushControlCommand& c, const ScriptField* field) {
  return {.name = c.name,
          .parameter = c.index,
          .wide = c.kind == BrushControlKind::kValue32,
          .fields = {field, 1}};
}

}  // namespace

ScriptField brush_control_field(const BrushControlCommand& c) {
  ScriptField f{.minimum = double(c.minimum), .maximum = double(c.maximum), .label = c.label};
  switch (c.kind) {
    case BrushControlKind::kValue32:
      // The range in 16.16 units, exactly as the rows give it.
      f.type = field_type_of(c.form);
      f.minimum = c.minimum / 65536.0;
      f.maximum = c.maximum / 65536.0;
      f.step = c.step;
      f.display_code = c.display_code;
      break;
    case BrushControlKind::kMenu16:
      f.type = ScriptFieldType::kParameterCode;
      f.label = 0;
      f.shown = ScriptFieldShown::kMenu;
      f.display_code = c.display_code;
      f.choices = int16_t(c.maximum);
      break;
    case BrushControlKind::kSwitch16:
      f.type = ScriptFieldType::kCheck;
      break;
    case BrushControlKind::kCode16:
      f.type = ScriptFieldType::kParameterCode;
      break;
    case BrushControlKind::kBuild:
      // "build" records 0 and reads nothing after its name.
      f.type = ScriptFieldType::kUnwrittenInt16;
      break;
  }
  return f;
}

BrushControlError parse_brush_control_value(BrushValueForm form, const std::string& text,
                                            int32_t* value) {
  if (form == BrushValueForm::kNone) {
    // No value to read: a blank rest lacks one, any other is text left.
    const size_t at = text.find_first_not_of(" \t");
    const bool ended = at == std::string::npos || text[at] == '\r' || text[at] == '\n';
    return ended ? BrushControlError::kLineEndedEarly : BrushControlError::kTextLeft;
  }
  const ScriptField field{.type = field_type_of(form)};
  const ScriptCommandDecl decl{
      .name = "value", .parameter = 0, .wide = true, .fields = {&field, 1}};
  std::vector<uint8_t> record;
  const BrushControlError e = parse_script_fields(decl, "value" + text, &record);
  if (e == BrushControlError::kNone) *value = int32_t(bw::platform::LoadBE32(record.data() + 8));
  return e;
}

std::string print_brush_control_value(const BrushControlCommand& command, int32_t value) {
  const bool wide = command.kind == BrushControlKind::kValue32;
  std::vector<uint8_t> record;
  append_header(&record, wide ? kRecordParameter32 : kRecordParameter, command.index,
                wide ? kParameterRecord32Size : kParameterRecord16Size);
  if (wide)
    append_record_int32(&record, value);
  else
    append_record_int16(&record, int16_t(value));
  const ScriptField field = brush_control_field(command);
  std::string line;
  if (!print_script_fields(decl_of(command, &field), record.data(), record.size(), &line))
    return command.name;
  return line;
}

BrushControlError parse_brush_control_line(const std::string& line, std::vector<uint8_t>* record) {
  size_t name_end = 0;
  while (name_end < line.size() && line[name_end] != ' ' && line[name_end] != '\t' &&
         line[name_end] != '\r' && line[name_end] != '\n')
    ++name_end;
  const BrushControlCommand* command = find_brush_control_command(line.substr(0, name_end));
  if (command == nullptr) return BrushControlError::kUnknownCommand;
  const ScriptField field = brush_control_field(*command);
  return parse_script_fields(decl_of(*command, &field), line, record);
}

bool decode_brush_control_record(const uint8_t* bytes, size_t size,
                                 const BrushControlCommand** command, int32_t* value) {
  if (bytes == nullptr || size < 8) return false;
  const int16_t type = int16_t(bw::platform::LoadBE16(bytes));
  const int16_t index = int16_t(bw::platform::LoadBE16(bytes + 2) & 0xFF);
  const int32_t length = int32_t(bw::platform::LoadBE32(bytes + 4));
  const BrushControlCommand* c = find_brush_control_command(index);
  if (c == nullptr) return false;
  const bool wide = c->kind == BrushControlKind::kValue32;
  const int16_t want_type = wide ? kRecordParameter32 : kRecordParameter;
  const int32_t want_size = wide ? kParameterRecord32Size : kParameterRecord16Size;
  if (type != want_type || length != want_size || size < size_t(want_size)) return false;
  *command = c;
  *value = wide ? int32_t(bw::platform::LoadBE32(bytes + 8))
                : int16_t(bw::platform::LoadBE16(bytes + 8));
  return true;
}

bool print_brush_control_record(const uint8_t* bytes, size_t size, std::string* line) {
  const BrushControlCommand* c = nullptr;
  int32_t value = 0;
  if (!decode_brush_control_record(bytes, size, &c, &value)) return false;
  const ScriptField field = brush_control_field(*c);
  return print_script_fields(decl_of(*c, &field), bytes, size, line);
}

bool play_brush_control_record(const uint8_t* bytes, size_t size,
                               const BrushControlPlayback& state) {
  const BrushControlCommand* c = nullptr;
  int32_t value = 0;
  if (!decode_brush_control_record(bytes, size, &c, &value)) return false;
  c->play(value, state);
  return true;
}

bool list_brush_control_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  const BrushControlCommand* c = nullptr;
  int32_t value = 0;
  if (!decode_brush_control_record(bytes, size, &c, &value)) return false;
  const ScriptField field = brush_control_field(*c);
  return describe_script_fields(decl_of(*c, &field), bytes, size, base_position);
}

int16_t run_brush_control_operation(int16_t operation, BrushControlCall* call) {
  switch (operation) {
    case kBrushControlRegister:
      register_brush_control_commands(call->registrar);
      return 1;
    case kBrushControlParse:
      call->error = parse_brush_control_line(call->line, call->parsed);
      return call->error == BrushControlError::kNone ? 1 : 0;
    case kBrushControlPrint:
      return print_brush_control_record(call->bytes, call->size, &call->printed) ? 1 : 0;
    case kBrushControlPlay:
      return play_brush_control_record(call->bytes, call->size, call->playback) ? 1 : 0;
    case kBrushControlList:
      return list_brush_control_record(call->bytes, call->size, call->position) ? 1 : 0;
    default:
      return 1;
  }
}

// --- Size and shape ---

namespace {

int32_t add(int32_t a, int32_t b) {
  return saturate_to_int32(int64_t(a) + b);
}

// Every size a setter takes is held to the sliders' range, radii 1 to 750:
// a larger radius asks for a pen table that cannot be made (every stroke
// would then paint nothing but an alert), whether it came from a slider, a
// script, a scaled playback or a key.
int32_t held_log_size(int32_t log_radius) {
  return std::clamp(log_radius, 0, kLn750);
}
int32_t held_radius(int32_t radius) {
  return std::clamp(radius, int32_t(65536), fixed_exp(kLn750));
}

// radius and minimum from the centre and spread; the largest radius, at
// centre + spread, is held to the range.
void size_from_centre_and_spread() {
  BrushControlState& s = brush_control_state();
  s.size = held_log_size(add(s.size_centre, s.size_spread));
  current_brush_variant().radius = float(fixed_exp(s.size) / 65536.0);
  s.size_plus_minus = fixed_exp(saturate_to_int32(int64_t(s.size_spread) * -2));
  current_brush_variant().min_radius_fraction = float(s.size_plus_minus / 65536.0);
}

}  // namespace

void set_brush_size_centre(int32_t centre) {
  brush_control_state().size_centre = held_log_size(centre);
  size_from_centre_and_spread();
  notify(kSourceBrushSize, brush_control_state().size, 0);
  apply_brush_size(true);
}

void set_brush_size_spread(int32_t spread) {
  brush_control_state().size_spread = spread;
  size_from_centre_and_spread();
  notify(kSourceBrushSize, brush_control_state().size, 0);
  notify(kSourcePlusMinus, brush_control_state().size_plus_minus, 0);
  notify_dab_preview(true);
  hide_ghost();
}

void set_brush_min_radius_fraction(int32_t fraction) {
  BrushControlState& s = brush_control_state();
  // Widened: the logarithm of 0 or less is the lowest 32-bit value.
  s.size_spread = fraction == 0 ? s.size / 2 : int32_t(-int64_t(fixed_log(fraction)) / 2);
  current_brush_variant().min_radius_fraction = field_from_cell(fraction);
  s.size_plus_minus = fraction;
  notify(kSourcePlusMinus, fraction, 0);
  notify_dab_preview(false);
  hide_ghost();
}

void set_brush_size_step(int32_t step) {
  current_brush_variant().radius_log = field_from_cell(step);
  brush_control_state().size_step = step;
  notify(kSourceSizeStep, step, 0);
  notify_dab_preview(false);
  hide_ghost();
}

void set_brush_squeeze(int32_t squeeze) {
  current_brush_variant().thinness = field_from_cell(squeeze);
  brush_control_state().squeeze = squeeze;
  bc_refresh_engine_dab_shape();
  notify(kSourceSqueeze, squeeze, 0);
  notify_dab_preview(true);
  hide_ghost();
}

namespace {
void set_angle_value(float* field, int32_t* cell, int32_t value, int32_t source) {
  *field = field_from_cell(value);
  *cell = value;
  bc_refresh_engine_dab_shape();
  notify(source, value, 0);
  notify_dab_preview(false);
  hide_ghost();
}
}  // namespace

void set_brush_angle(int32_t radians) {
  set_angle_value(&current_brush_variant().base_angle, &brush_control_state().angle, radians,
                  kSourceAngle);
}
void set_brush_angle_range(int32_t radians) {
  set_angle_value(&current_brush_variant().delta_angle, &brush_control_state().angle_range, radians,
                  kSourceAngleRange);
}
void set_brush_angle_step(int32_t radians) {
  set_angle_value(&current_brush_variant().min_angle, &brush_control_state().angle_step, radians,
                  kSourceAngleStep);
}

void set_brush_size(int32_t log_radius, bool substituted) {
  log_radius = held_log_size(log_radius);
  if (!substituted)
    brush_control_state().size = log_radius;
  else if (substituted_variant() != nullptr)
    brush_data_sources().substitution_radius.SetValue(log_radius);
  notify(kSourceBrushSize, brush_control_state().size, 0);
  apply_brush_size(true);
}

void set_variant_size(int32_t radius, bool substituted) {
  radius = held_radius(radius);
  if (substituted) {
    if (brush_variant* sub = substituted_variant()) {
      sub->radius = float(radius / 65536.0);
      brush_data_sources().substitution_radius.SetValue(fixed_log(radius_as_fixed(sub->radius)));
    }
  } else {
    current_brush_variant().radius = float(radius / 65536.0);
    brush_control_state().size = fixed_log(radius_as_fixed(current_brush_variant().radius));
  }
  notify(kSourceBrushSize, brush_control_state().size, 0);
  apply_brush_size(true);
}

float rounded_brush_radius(int32_t log_radius) {
  const float r = float(fixed_exp(log_radius) / 65536.0);
  // Only radii the variant file can hold (two decimals).
  const std::string text = fixed_text(r, 2);
  double read = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), read);
  if (result.ec != std::errc() || !(read > 0) || !std::isfinite(read)) return r;
  return float(fixed_exp(saturate_to_int32(std::llround(std::log(read) * 65536.0))) / 65536.0);
}

void apply_brush_size(bool reset_model) {
  const float r = rounded_brush_radius(brush_control_state().size);
  if (brush_variant* sub = substituted_variant())
    sub->radius = float(fixed_exp(brush_data_sources().substitution_radius.GetValue()) / 65536.0);
  else
    current_brush_variant().radius = r;
  if (reset_model && is_brush_model_dab_type(current_brush_variant().dab_type)) {
    engine_context* context = current_engine_context();
    if (context != nullptr && context->current_brush != nullptr) context->current_brush->Reset();
  }
  notify_dab_preview(true);
  notify(kSourceBrushSize, brush_control_state().size, 1);
  hide_ghost();
}

void live_set_brush_size() {
  const brush_variant& v = current_brush_variant();
  apply_brush_size(dab_type_uses_brush_model(v) && !dab_type_allows_deformable_brush(v));
}

namespace {

struct SizeControlCommand {
  const char* legacy_name;
  void (*set)(int32_t value);
  float* (*field)();
  int32_t* (*cell)();
  int16_t index;
};

const SizeControlCommand kSizeCommands[] = {
    {"Set Brush Size Plus Minus", set_brush_min_radius_fraction,
     [] { return &current_brush_variant().min_radius_fraction; },
     [] { return &brush_control_state().size_plus_minus; }, kMinRadiusFractionSlider},
    {"Set Brush Size Step", set_brush_size_step, [] { return &current_brush_variant().radius_log; },
     [] { return &brush_control_state().size_step; }, kPercentOfSizeSlider},
    {"Set Brush Angle Squeeze", set_brush_squeeze, [] { return &current_brush_variant().thinness; },
     [] { return &brush_control_state().squeeze; }, kThinnessSlider},
    {"Set Brush Angle", set_brush_angle, [] { return &current_brush_variant().base_angle; },
     [] { return &brush_control_state().angle; }, kBaseAngleSlider},
    {"Set Brush Angle Range", set_brush_angle_range,
     [] { return &current_brush_variant().delta_angle; },
     [] { return &brush_control_state().angle_range; }, kDeltaAngleSlider},
    {"Set Brush Angle Step", set_brush_angle_step,
     [] { return &current_brush_variant().min_angle; },
     [] { return &brush_control_state().angle_step; }, kAngleDeltaSlider},
};

}  // namespace

bool run_brush_size_control_command(const std::string& name, int32_t value, int16_t modifiers) {
  if (name == "Set Brush Size") {
    set_brush_size(value, modifiers != 0);
    record_brush_parameter32(kMaxSizeSlider, radius_as_fixed(current_brush_variant().radius));
    build_brush_if_needed(true);
    return true;
  }
  for (const SizeControlCommand& c : kSizeCommands) {
    if (name != c.legacy_name) continue;
    c.set(value);
    // The commit: the field from the cell once more, the record, the build.
    *c.field() = field_from_cell(*c.cell());
    record_brush_parameter32(c.index, *c.cell());
    if (c.index == kBaseAngleSlider) notify(kSourceAngle, brush_control_state().angle, 0);
    build_brush_if_needed(true);
    return true;
  }
  return run_brush_control_member_command(name, value, modifiers);
}

// --- The dab build ---

namespace {
DabBuildSnapshot snapshot_of(const brush_variant& v) {
  return {v.min_radius_fraction,
          v.radius,
          v.radius_log,
          v.base_angle,
          v.delta_angle,
          v.min_angle,
          v.thinness,
          v.profile,
          v.dab_type,
          v.factor,
          v.rand_rad,
          v.speckle_scale,
          v.scale_size,
          v.min_x_squeeze,
          v.min_y_squeeze,
          v.max_x_squeeze,
          v.max_y_squeeze,
          v.squeeze_log};
}
}  // namespace

void take_dab_build_snapshot() {
  brush_control_state().build_snapshot = snapshot_of(current_brush_variant());
  brush_control_state().has_build_snapshot = true;
}

void forget_dab_build_snapshot() {
  brush_control_state().has_build_snapshot = false;
}

bool brush_needs_build() {
  const brush_variant& v = current_brush_variant();
  if (is_brush_model_dab_type(v.dab_type) || v.stroke_type == kStrokeTypeImageHose) return false;
  if (!brush_control_state().has_build_snapshot) return true;
  const DabBuildSnapshot a = snapshot_of(v);
  const DabBuildSnapshot& b = brush_control_state().build_snapshot;
  // Floats compared exactly; a NaN never equals anything.
  return a.min_radius_fraction != b.min_radius_fraction || a.radius != b.radius ||
         a.radius_log != b.radius_log || a.base_angle != b.base_angle ||
         a.delta_angle != b.delta_angle || a.min_angle != b.min_angle || a.thinness != b.thinness ||
         a.profile != b.profile || a.dab_type != b.dab_type || a.factor != b.factor ||
         a.rand_rad != b.rand_rad || a.speckle_scale != b.speckle_scale ||
         a.scale_size != b.scale_size || a.min_x_squeeze != b.min_x_squeeze ||
         a.min_y_squeeze != b.min_y_squeeze || a.max_x_squeeze != b.max_x_squeeze ||
         a.max_y_squeeze != b.max_y_squeeze || a.squeeze_log != b.squeeze_log;
}

int16_t build_brush_if_needed(bool show_progress) {
  if (!brush_control_state().building_allowed) return 1;
  int16_t status = 0;
  if (brush_needs_build()) {
    status = build_brush_dab(show_progress);
    if (show_progress) set_document_cursor(kArrowCursor);
    if (status == 0) record_brush_parameter16(kBuild, 0);
  }
  enable_data_source(false, kSourceBuiltBrush, false);
  return status;
}

void set_brush_building_allowed(bool allowed) {
  brush_control_state().building_allowed = allowed;
}

void build_brush_command() {
  build_brush_dab(true);
  set_document_cursor(kArrowCursor);
  if (brush_needs_build()) return;
  record_brush_parameter16(kBuild, 0);
  build_brush_if_needed(true);
}

// --- Labels ---

namespace {
std::string with_decimal_point(std::string text) {
  const char point = GetDecimalPoint();
  for (char& ch : text)
    if (ch == '.') ch = point;
  return text;
}
}  // namespace

std::string brush_slider_label(int16_t kind, int32_t value, bool unit) {
  switch (kind) {
    case kSliderLabelAngle: {
      const int64_t scaled = int64_t(double(value) * kDegreesPerRadian16 / 65536.0);
      const std::string degrees = std::to_string(int32_t((scaled + 32768) >> 16));
      if (!unit) return degrees;
      TVXStringUTF8 format;
      if (!localized_string(1, 373, &format)) return degrees + "\xC2\xB0";
      std::string text = format.UTF8CString();
      const size_t at = text.find("%d");
      if (at == std::string::npos) return degrees + text;
      return text.replace(at, 2, degrees);
    }
    case kSliderLabelSize:
      return with_decimal_point(fixed_text(2.0 * std::exp(value / 65536.0), 1));
    case kSliderLabelLogarithmic:
      return with_decimal_point(fixed_text(std::exp(value / 65536.0), 2));
    case kSliderLabelSizeStep: {
      const int32_t percent = int32_t((int64_t(value) * 100 - 6520832) >> 16);
      return std::to_string(percent) + (unit ? "%" : "");
    }
    default:
      return std::string();
  }
}
