#include "app/brushes/CloneState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ToolModes.h"
#include "app/document/view/ViewState.h"
#include "app/formats/MovieCloneSource.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "app/services/UpdateFlags.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"

using namespace bw::scriptcore;

namespace clone_state_detail {

constexpr int16_t kCloneTypeParameter = 78;
constexpr int16_t kSourceCloneType = 102;
constexpr int16_t kSourceObeySelection = 242;
constexpr int16_t kSourceCopySelection = 114;
constexpr int16_t kSourcePatternPreview = 270;
constexpr uint8_t kObeySelectionBit = 1, kCopySelectionBit = 2, kTilingBit = 4;
constexpr int16_t kMethodCategoryClone = 5;
// The command controls of the tracing-paper switch.
constexpr int16_t kTracingPaperControls = 86;

constexpr std::array<int16_t, 9> kKindOfType = {0, 1, 2, 2, 2, 2, 3, 4, 4};

// The document reads whether the tracing paper may show the source in
// register from its own copy of the tools' modes.
void publish_tool_modes() {
  const engine_host_variables& h = engine_host_store();
  ToolModes& modes = tool_modes();
  modes.clone_type = current_brush_variant().clone_type;
  modes.clone_points_zero = h.clone_offset_x == 0 && h.clone_offset_y == 0;
}

void clear_offsets(engine_host_variables& h) {
  h.clone_offset_x = h.clone_offset_y = 0;
  h.clone_base_offset_x = h.clone_base_offset_y = 0;
}

void set_point(int16_t* hs, int16_t* vs, CloneQuadrilateral& quad, int i, double x, double y,
               int16_t ix, int16_t iy) {
  quad.c[i].x = x;
  quad.c[i].y = y;
  hs[i] = ix;
  vs[i] = iy;
}

// The far corner of a reset, as reals and as the integer forms.
struct FarCorner {
  double x, y;
  int16_t ix, iy;
};

int16_t clamp_to_int16(int64_t v) {
  return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// One side of the far corner of a pattern source: (side - 1) / s - 1 at
// scale s (16.16), the integer form rounded half up from the 16.16 quotient.
// The side is the pattern's own, before the scale: the resampled picture's
// side would count the scale twice.
void pattern_far_side(int32_t side, int32_t scale, double* real, int16_t* integer) {
  const int64_t v = (int64_t(side - 1) << 32) / scale;
  *real = double(side - 1) * 65536.0 / double(scale) - 1.0;
  *integer = clamp_to_int16(((v + 0x8000) >> 16) - 1);
}

// The current pattern's own size and scale, as the art materials told them.
struct PatternGeometry {
  int32_t width = 0, height = 0;
  int32_t scale = 0x10000;
};

PatternGeometry& pattern_geometry() {
  static PatternGeometry g;
  return g;
}

FarCorner far_corner(const picture& source) {
  const PatternGeometry& p = pattern_geometry();
  // A scale of 0 or below reads as no scale rather than dividing by it.
  if (&source == picture_globals().current_pattern && p.scale > 0 && p.width > 0 && p.height > 0) {
    FarCorner c{};
    pattern_far_side(p.width, p.scale, &c.x, &c.ix);
    pattern_far_side(p.height, p.scale, &c.y, &c.iy);
    return c;
  }
  return {double(source.width - 1), double(source.height - 1), clamp_to_int16(source.width - 1),
          clamp_to_int16(source.height - 1)};
}

void copy_source_over_destination(engine_host_variables& h) {
  h.clone_dest_quad = h.clone_source_quad;
  std::copy(std::begin(h.clone_source_points_h), std::end(h.clone_source_points_h),
            h.clone_dest_points_h);
  std::copy(std::begin(h.clone_source_points_v), std::end(h.clone_source_points_v),
            h.clone_dest_points_v);
}

void variant_clone_type(uint8_t type, bool, bool) {
  set_clone_type(type, true, true);
}

// "clone_type N": the parameter command set_clone_type records, played as
// a choice of the type (recorded again into a script being recorded).
constexpr ScriptField kCloneTypeField{
    .type = ScriptFieldType::kParameterCode, .minimum = 0, .maximum = 8, .label = 526};
constexpr ScriptCommandDecl kCloneTypeCommand =
    parameter_command(kCloneTypeParameter, {&kCloneTypeField, 1});

bool play_clone_type(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (bytes == nullptr || size < size_t(kParameterRecord16Size)) return false;
  if (int16_t(bw::platform::LoadBE16(bytes)) != kRecordParameter) return false;
  const auto value = int16_t(bw::platform::LoadBE16(bytes + 8));
  set_clone_type(value < 0 || value > 8 ? 0 : uint8_t(value), false, true);
  return true;
}

void points_changed() {
  update_clone_transform();
  notify_data_source_flag(kSourcePatternPreview, false);
  publish_tool_modes();
}

constexpr int16_t kObeySelectionParameter = 79;
constexpr int16_t kCopySelectionParameter = 80;
constexpr int16_t kTilingParameter = 81;

// A record of `type` with `payload` (already in stored order) to every
// recording session.
void write_clone_record(int16_t type, const uint8_t* payload, size_t size) {
  std::vector<uint8_t> record(8 + size, 0);
  bw::platform::StoreBE16(record.data(), uint16_t(type));
  bw::platform::StoreBE32(record.data() + 4, uint32_t(record.size()));
  if (size > 0) std::memcpy(record.data() + 8, payload, size);
  WriteScriptField(record.data(), int32_t(record.size()), kSwapRaw);
}

void record_point(int16_t type, int16_t x, int16_t y) {
  uint8_t payload[4];
  bw::platform::StoreBE16(payload, uint16_t(x));
  bw::platform::StoreBE16(payload + 2, uint16_t(y));
  write_clone_record(type, payload, sizeof payload);
}

void record_move(bool source, int16_t index, double dx, double dy) {
  uint8_t payload[4 + 2 * bw::platform::kExtendedBytes];
  bw::platform::StoreBE16(payload, source ? 1 : 0);
  bw::platform::StoreBE16(payload + 2, uint16_t(index));
  bw::platform::double_to_extended(dx, payload + 4);
  bw::platform::double_to_extended(dy, payload + 4 + bw::platform::kExtendedBytes);
  write_clone_record(kRecordCloneMove, payload, sizeof payload);
}

// Sets or clears one option bit of the current variant, records its
// parameter command and publishes it.
void set_option(uint8_t bit, int16_t parameter, int16_t source, bool on) {
  brush_variant& v = current_brush_variant();
  v.clone_flags = uint8_t(on ? (v.clone_flags | bit) : (v.clone_flags & ~bit));
  record_command_int16(parameter, on ? 1 : 0);
  set_data_source_value(source, on ? 1 : 0, false);
}

// The document a click or a played point makes the clone source.
void take_clicked_source(canvas* document) {
  if (document != nullptr) picture_globals().clone_source = document;
  mark_update_flags(kCloneSourceSet);
  set_movie_clone_source(false);
}

void switch_tracing_paper_off() {
  if (!tracing_paper_shown()) return;
  set_tracing_paper_shown(false);
  command_switch_changed(kTracingPaperControls, 0);
}

// --- The point commands' records ------------------------------------------

constexpr double kMoveLimit = 64000.0;
constexpr ScriptField kPointFields[] = {
    {.name = "X", .type = ScriptFieldType::kInt16, .label = 152},
    {.name = "Y", .type = ScriptFieldType::kInt16, .label = 153},
};
constexpr ScriptField kMoveFields[] = {
    {.name = "is_source",
     .type = ScriptFieldType::kInt16,
     .minimum = 0,
     .maximum = 1,
     .label = 421},
    {.name = "index", .type = ScriptFieldType::kInt16, .minimum = 0, .maximum = 3, .label = 422},
    {.name = "dx",
     .type = ScriptFieldType::kExtended,
     .minimum = -kMoveLimit,
     .maximum = kMoveLimit,
     .label = 423,
     .form = "%f"},
    {.name = "dy",
     .type = ScriptFieldType::kExtended,
     .minimum = -kMoveLimit,
     .maximum = kMoveLimit,
     .label = 424,
     .form = "%f"},
};
constexpr ScriptField kOptionField{
    .type = ScriptFieldType::kParameterCode, .minimum = 0, .maximum = 1, .label = 411};
constexpr ScriptField kCopyOptionField{
    .type = ScriptFieldType::kParameterCode, .minimum = 0, .maximum = 1, .label = 412};
constexpr ScriptField kTilingOptionField{
    .type = ScriptFieldType::kParameterCode, .minimum = 0, .maximum = 1, .label = 413};

bool read_point(const uint8_t* bytes, size_t size, int16_t* x, int16_t* y) {
  if (bytes == nullptr || size < 12) return false;
  *x = int16_t(bw::platform::LoadBE16(bytes + 8));
  *y = int16_t(bw::platform::LoadBE16(bytes + 10));
  return true;
}

// A played source point: the current document becomes the clone source.
// The movie frames' own source is left alone only by a playback into a
// movie, which no playback of this build is, so the flag always clears.
bool play_source_point(const uint8_t* bytes, size_t size, bool type_reset) {
  int16_t x = 0, y = 0;
  if (!read_point(bytes, size, &x, &y)) return false;
  if (type_reset && current_brush_variant().clone_type >= 2) set_clone_type(0, false, true);
  add_clone_source_point(x, y);
  take_clicked_source(get_current_picture());
  switch_tracing_paper_off();
  clone_source_clicked();
  record_point(kRecordCloneSrcAdd, x, y);
  return true;
}

bool play_src_add(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_source_point(bytes, size, false);
}
bool play_click(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_source_point(bytes, size, true);
}
bool play_dest_add(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  int16_t x = 0, y = 0;
  if (!read_point(bytes, size, &x, &y)) return false;
  add_clone_dest_point(x, y);
  switch_tracing_paper_off();
  clone_source_clicked();
  record_point(kRecordCloneDestAdd, x, y);
  return true;
}

bool play_move(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  constexpr size_t kExt = bw::platform::kExtendedBytes;
  if (bytes == nullptr || size < 12 + 2 * kExt) return false;
  const auto source = int16_t(bw::platform::LoadBE16(bytes + 8));
  const auto index = int16_t(bw::platform::LoadBE16(bytes + 10));
  const double dx = bw::platform::extended_to_double(bytes + 12);
  const double dy = bw::platform::extended_to_double(bytes + 12 + kExt);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  if (!move_clone_point(source != 0, index, dx, dy)) return false;
  if (canvas* document = get_current_picture()) inval_picture_view(document);
  return true;
}

bool play_option(const uint8_t* bytes, size_t size, void (*set)(bool)) {
  if (bytes == nullptr || size < size_t(kParameterRecord16Size)) return false;
  if (int16_t(bw::platform::LoadBE16(bytes)) != kRecordParameter) return false;
  set(bw::platform::LoadBE16(bytes + 8) != 0);
  return true;
}
bool play_obey(const uint8_t* b, size_t n, const ScriptPlayback&) {
  return play_option(b, n, &set_obey_source_selection);
}
bool play_copy(const uint8_t* b, size_t n, const ScriptPlayback&) {
  return play_option(b, n, &set_copy_source_selection);
}
bool play_tiling(const uint8_t* b, size_t n, const ScriptPlayback&) {
  return play_option(b, n, &set_four_point_tiling);
}

constexpr ScriptCommandDecl kObeyCommand =
    parameter_command(kObeySelectionParameter, {&kOptionField, 1});
constexpr ScriptCommandDecl kCopyCommand =
    parameter_command(kCopySelectionParameter, {&kCopyOptionField, 1});
constexpr ScriptCommandDecl kTilingCommand =
    parameter_command(kTilingParameter, {&kTilingOptionField, 1});
constexpr ScriptCommandDecl kSrcAddCommand = script_command(kRecordCloneSrcAdd, kPointFields);
constexpr ScriptCommandDecl kDestAddCommand = script_command(kRecordCloneDestAdd, kPointFields);
constexpr ScriptCommandDecl kClickCommand = script_command(kRecordCloneClick, kPointFields);
constexpr ScriptCommandDecl kMoveCommand = script_command(kRecordCloneMove, kMoveFields);

}  // namespace clone_state_detail

int16_t clone_kind_of_type(uint8_t type) {
  namespace d = clone_state_detail;
  return type < d::kKindOfType.size() ? d::kKindOfType[type] : 0;
}

int16_t clone_source_point_count() {
  const engine_host_variables& h = engine_host_store();
  return int16_t(std::clamp<int32_t>(h.clone_mode - h.clone_active, 0, 4));
}

int16_t clone_dest_points_pending() {
  const engine_host_variables& h = engine_host_store();
  return int16_t(std::clamp<int32_t>(h.clone_mode - h.clone_alignment, 0, 4));
}

void clear_clone_point_counts() {
  engine_host_variables& h = engine_host_store();
  h.clone_active = h.clone_mode;  // every source point still to place
  h.clone_alignment = 0;          // every destination point pending
  clone_state_detail::clear_offsets(h);
  clone_state_detail::publish_tool_modes();
}

void reset_clone_points() {
  namespace d = clone_state_detail;
  engine_host_variables& h = engine_host_store();
  const picture* source = picture_globals().clone_source;
  if (source == nullptr) {
    clear_clone_point_counts();
    d::points_changed();
    return;
  }
  h.clone_active = 0;  // a full cycle of source points is placed
  const d::FarCorner far = d::far_corner(*source);
  int16_t* hs = h.clone_source_points_h;
  int16_t* vs = h.clone_source_points_v;
  d::set_point(hs, vs, h.clone_source_quad, 0, 0, 0, 0, 0);
  d::set_point(hs, vs, h.clone_source_quad, 1, far.x, 0, far.ix, 0);
  d::set_point(hs, vs, h.clone_source_quad, 2, far.x, far.y, far.ix, far.iy);
  d::set_point(hs, vs, h.clone_source_quad, 3, 0, far.y, 0, far.iy);
  if (clone_dest_points_pending() > 0) {
    d::copy_source_over_destination(h);
    h.clone_alignment = h.clone_mode;
  }
  d::points_changed();
}

void set_pattern_clone_geometry(int32_t own_width, int32_t own_height, int32_t scale) {
  clone_state_detail::pattern_geometry() = {own_width, own_height, scale};
}

void set_clone_type(uint8_t type, bool quiet, bool force) {
  namespace d = clone_state_detail;
  engine_host_variables& h = engine_host_store();
  brush_variant& v = current_brush_variant();
  const bool changed = type != v.clone_type;
  if (force || changed) {
    if (type > 8) type = 0;
    const int16_t kind = clone_kind_of_type(type);
    if (kind != h.clone_mode) {
      h.clone_mode = kind;
      reset_clone_points();
      d::copy_source_over_destination(h);
    }
  }
  v.clone_type = type;
  if (force || changed) {
    d::clear_offsets(h);
    update_clone_transform();
  }
  notify_data_source_flag(d::kSourcePatternPreview, false);
  if (changed || !quiet) record_command_int16(d::kCloneTypeParameter, int16_t(type));
  set_data_source_value(d::kSourceCloneType, int16_t(type), false);
  set_data_source_value(d::kSourceObeySelection, (v.clone_flags & d::kObeySelectionBit) ? 1 : 0,
                        false);
  set_data_source_value(d::kSourceCopySelection, (v.clone_flags & d::kCopySelectionBit) ? 1 : 0,
                        false);
  const int16_t tiling = ds_name_to_id("4-Point Tiling");
  set_data_source_value(tiling, (v.clone_flags & d::kTilingBit) ? 1 : 0, false);
  const bool cloning = current_brush_mode_code() == d::kMethodCategoryClone || v.clone_sample != 0;
  enable_data_source(h.clone_mode == 4 && cloning, tiling, false);
  // Only the plain clone types trace the source: the others take the
  // tracing paper away (the views redraw and the menus uncheck it as the
  // switch is announced).
  if (type >= 2 && tracing_paper_shown()) {
    set_tracing_paper_shown(false);
    command_switch_changed(d::kTracingPaperControls, 0);
  }
  d::publish_tool_modes();
}

void add_clone_source_point(int16_t x, int16_t y) {
  namespace d = clone_state_detail;
  if (current_brush_variant().clone_type == 0) set_clone_type(1, false, true);
  engine_host_variables& h = engine_host_store();
  int16_t n = clone_source_point_count();
  const int16_t kind = int16_t(h.clone_mode);
  if (n == 1 && current_brush_variant().clone_type == 1) h.clone_alignment = kind - 1;
  if (n >= kind) n = 0;
  if (n == 0 && picture_globals().clone_source != nullptr)
    clone_cycle_started(picture_globals().clone_source);
  if (n < 4) {
    d::set_point(h.clone_source_points_h, h.clone_source_points_v, h.clone_source_quad, n, x, y, x,
                 y);
    h.clone_active = kind - (n + 1);
  }
  d::points_changed();
}

void add_clone_dest_point(int16_t x, int16_t y) {
  namespace d = clone_state_detail;
  engine_host_variables& h = engine_host_store();
  if (current_brush_variant().clone_type == 0) {
    d::clear_offsets(h);
    // No source point placed and none pending.
    h.clone_active = h.clone_mode;
    h.clone_alignment = h.clone_mode;
    d::publish_tool_modes();
    return;
  }
  const int16_t kind = int16_t(h.clone_mode);
  int16_t pending = clone_dest_points_pending();
  if (pending == 0) pending = kind;
  const int index = kind - pending;
  if (index >= 0 && index < 4)
    d::set_point(h.clone_dest_points_h, h.clone_dest_points_v, h.clone_dest_quad, index, x, y, x,
                 y);
  h.clone_alignment = kind - (pending - 1);
  d::points_changed();
}

void clone_source_click(canvas* document, int16_t x, int16_t y, bool keep_source) {
  namespace d = clone_state_detail;
  add_clone_source_point(x, y);
  if (!keep_source) picture_globals().clone_source = document;
  d::take_clicked_source(nullptr);
  d::switch_tracing_paper_off();
  clone_source_clicked();
  d::record_point(kRecordCloneSrcAdd, x, y);
}

void clone_dest_click(canvas*, int16_t x, int16_t y) {
  namespace d = clone_state_detail;
  add_clone_dest_point(x, y);
  d::switch_tracing_paper_off();
  clone_source_clicked();
  d::record_point(kRecordCloneDestAdd, x, y);
}

bool move_clone_point(bool source, int16_t index, double dx, double dy) {
  namespace d = clone_state_detail;
  if (index < 0 || index > 3) return false;
  engine_host_variables& h = engine_host_store();
  int16_t* hs = source ? h.clone_source_points_h : h.clone_dest_points_h;
  int16_t* vs = source ? h.clone_source_points_v : h.clone_dest_points_v;
  CloneQuadrilateral& quad = source ? h.clone_source_quad : h.clone_dest_quad;
  hs[index] = int16_t(hs[index] + int32_t(std::trunc(dx)));
  vs[index] = int16_t(vs[index] + int32_t(std::trunc(dy)));
  quad.c[index].x += dx;
  quad.c[index].y += dy;
  d::points_changed();
  d::record_move(source, index, dx, dy);
  return true;
}

void record_clone_point_move(bool source, int16_t index, double dx, double dy) {
  clone_state_detail::record_move(source, index, dx, dy);
}

void set_obey_source_selection(bool on) {
  namespace d = clone_state_detail;
  d::set_option(d::kObeySelectionBit, d::kObeySelectionParameter, d::kSourceObeySelection, on);
}
void set_copy_source_selection(bool on) {
  namespace d = clone_state_detail;
  d::set_option(d::kCopySelectionBit, d::kCopySelectionParameter, d::kSourceCopySelection, on);
}
void set_four_point_tiling(bool on) {
  namespace d = clone_state_detail;
  d::set_option(d::kTilingBit, d::kTilingParameter, ds_name_to_id("4-Point Tiling"), on);
}

void follow_clone_changes() {
  current_clone_type_changed.connect(&clone_state_detail::variant_clone_type);
  clone_source_changed.connect(&reset_clone_points);
}

void register_clone_script_commands() {
  namespace d = clone_state_detail;
  register_script_commands({&d::kCloneTypeCommand, 1}, {.play = &d::play_clone_type});
  register_script_commands({&d::kObeyCommand, 1}, {.play = &d::play_obey});
  register_script_commands({&d::kCopyCommand, 1}, {.play = &d::play_copy});
  register_script_commands({&d::kTilingCommand, 1}, {.play = &d::play_tiling});
  register_script_commands({&d::kSrcAddCommand, 1}, {.play = &d::play_src_add});
  register_script_commands({&d::kClickCommand, 1}, {.play = &d::play_click});
  register_script_commands({&d::kDestAddCommand, 1}, {.play = &d::play_dest_add});
  register_script_commands({&d::kMoveCommand, 1}, {.play = &d::play_move});
}

bool play_clone_type_record(const uint8_t* bytes, size_t size) {
  return clone_state_detail::play_clone_type(bytes, size, ScriptPlayback{});
}

void reset_clone_state_for_tests() {
  clone_state_detail::pattern_geometry() = {};
  engine_host_variables& h = engine_host_store();
  h.clone_source_quad = CloneQuadrilateral{};
  h.clone_dest_quad = CloneQuadrilateral{};
  h.clone_active = h.clone_alignment = h.clone_mode = 0;
  clone_state_detail::clear_offsets(h);
  for (int i = 0; i < 4; ++i)
    h.clone_source_points_h[i] = h.clone_source_points_v[i] = h.clone_dest_points_h[i] =
        h.clone_dest_points_v[i] = 0;
}
