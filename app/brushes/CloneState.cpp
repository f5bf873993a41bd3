#include "app/brushes/CloneState.h"

#include <algorithm>
#include <array>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/CurrentVariant.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ToolModes.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "platform/os/endian.h"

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
  // A pattern source is read at its own size (the pattern library keeps no
  // display scale of its own).
  const double far_x = source->width - 1, far_y = source->height - 1;
  const auto far_ix = int16_t(source->width - 1), far_iy = int16_t(source->height - 1);
  int16_t* hs = h.clone_source_points_h;
  int16_t* vs = h.clone_source_points_v;
  d::set_point(hs, vs, h.clone_source_quad, 0, 0, 0, 0, 0);
  d::set_point(hs, vs, h.clone_source_quad, 1, far_x, 0, far_ix, 0);
  d::set_point(hs, vs, h.clone_source_quad, 2, far_x, far_y, far_ix, far_iy);
  d::set_point(hs, vs, h.clone_source_quad, 3, 0, far_y, 0, far_iy);
  if (clone_dest_points_pending() > 0) {
    d::copy_source_over_destination(h);
    h.clone_alignment = h.clone_mode;
  }
  d::points_changed();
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

void follow_clone_changes() {
  current_clone_type_changed.connect(&clone_state_detail::variant_clone_type);
  clone_source_changed.connect(&reset_clone_points);
}

void register_clone_script_commands() {
  register_script_commands({&clone_state_detail::kCloneTypeCommand, 1},
                           {.play = &clone_state_detail::play_clone_type});
}

bool play_clone_type_record(const uint8_t* bytes, size_t size) {
  return clone_state_detail::play_clone_type(bytes, size, ScriptPlayback{});
}

void reset_clone_state_for_tests() {
  engine_host_variables& h = engine_host_store();
  h.clone_source_quad = CloneQuadrilateral{};
  h.clone_dest_quad = CloneQuadrilateral{};
  h.clone_active = h.clone_alignment = h.clone_mode = 0;
  clone_state_detail::clear_offsets(h);
  for (int i = 0; i < 4; ++i)
    h.clone_source_points_h[i] = h.clone_source_points_v[i] = h.clone_dest_points_h[i] =
        h.clone_dest_points_v[i] = 0;
}
