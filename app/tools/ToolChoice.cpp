#include "app/tools/ToolChoice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/CurrentBrush.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/databinding/SharedNames.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/seams/MenuSeams.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/document/selectionops/MagicWand.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptTextReaders.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/BrushTool.h"
#include "app/tools/CropTool.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/SelectionToolPalette.h"
#include "app/tools/ToolManager.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Tools {

namespace {

using DataBinding::DataSource;

// The compact toolbox's tools.
constexpr std::array<int16_t, 7> kCompactTools = {kBrushTool, kSelRectTool,          kSelOvalTool,
                                                  kLassoTool, kPolygonSelectionTool, kMagnifierTool,
                                                  kHandTool};

// The simplified interface's tool names, by 0-based tool index.
struct ToolName {
  const char* name;
  int16_t index;
};
constexpr ToolName kToolNames[] = {
    {"Rectangular Select Tool", 3},
    {"Oval Select Tool", 4},
    {"Lasso Tool", 5},
    {"Eyedropper Tool", 28},
    {"Crop Tool", 8},
    {"Move Tool", 1},
    {"Zoom Tool", 30},
    {"Pan Tool", 31},
    {"Rotate Tool", 32},
    {"Fill Tool", 29},
};

// The sub-tool families: base tool, member count.
struct Family {
  int16_t base;
  int16_t members;
};
constexpr Family kFamilies[] = {{kFloaterAdjusterTool, 2}, {kSelRectTool, 3},
                                {kShapesPenTool, 2},       {kShapeRectTool, 2},
                                {kDirectSelectionTool, 5}, {kHandTool, 2}};

struct ToolChoiceState {
  std::array<int16_t, std::size(kFamilies)> remembered{};
};
ToolChoiceState& choice_state() {
  static ToolChoiceState state;
  return state;
}

// The tool-state data sources, made on first use (at start-up, by the
// wiring).
struct ToolStateSources {
  DataSource<bool> any_brush{DataBinding::kSourceAnyBrushToolActive, false, false};
  DataSource<bool> brush_using_grain{DataBinding::kSourceAnyBrushToolUsingGrainActive, false,
                                     false};
  DataSource<bool> dropper{DataBinding::kSourceDropperToolActive, false, false};
  DataSource<bool> cloner{DataBinding::kSourceClonerToolActive, false, false};
};
std::unique_ptr<ToolStateSources>& tool_state_sources_slot() {
  static std::unique_ptr<ToolStateSources> sources;
  return sources;
}
ToolStateSources& tool_state_sources() {
  auto& slot = tool_state_sources_slot();
  if (!slot) slot = std::make_unique<ToolStateSources>();
  return *slot;
}

int16_t current_tool_id() {
  return GetToolManager().GetCurrentTool()->tool_id;
}

void publish(int32_t id, int32_t value) {
  set_data_source_value(id, value, false);
}

template <typename F, typename... A>
void call(F f, A... args) {
  if (f != nullptr) f(args...);
}

void publish_brush_draw_style() {
  publish(kSourceBrushDrawStyleValue, brush_draw_style_flag() ? 0 : 1);
}

// The settings panel of each tool and what choosing it does besides. A tool
// whose class is not in this process has no panel, as an id outside 1-34.
void show_panel_and_extra(int16_t id) {
  if (!GetToolManager().HasTool(id)) return;
  auto show = [](int16_t p) { tool_panel_chosen(p); };
  auto mode = [](int16_t item) { tool_panel_mode_chosen(item); };
  switch (id) {
    case kBrushTool:
      show(4);
      publish_brush_draw_style();
      break;
    case kFloaterAdjusterTool:
      show(7);
      break;
    case kTransformTool:
      show(27);
      break;
    case kSelRectTool:
    case kSelOvalTool:
    case kLassoTool:
    case kPolygonSelectionTool:
      update_selection_tool_palette(id);
      break;
    case kMagicWandTool:
      show(16);
      reset_magic_wand();
      break;
    case kCropTool:
      show(17);
      crop_tool_panel_shown();
      publish_crop_settings(get_current_picture());
      break;
    case kPathAdjusterTool:
      show(18);
      break;
    case kShapesPenTool:
      show(9);
      mode(1);
      break;
    case kShapesQuickCurveTool:
      show(9);
      mode(0);
      break;
    case kShapeRectTool:
      show(9);
      mode(3);
      break;
    case kShapeOvalTool:
      show(9);
      mode(2);
      break;
    case kTextTool:
      show(12);
      break;
    case kDirectSelectionTool:
    case kGroupSelectionTool:
      show(14);
      mode(4);
      break;
    case kScissorsTool:
      show(14);
      mode(3);
      break;
    case kAddPointTool:
      show(14);
      mode(2);
      break;
    case kRemovePointTool:
      show(14);
      mode(1);
      break;
    case kCornerPointTool:
      show(14);
      mode(0);
      break;
    case kDodgeTool:
      show(23);
      break;
    case kBurnTool:
      show(24);
      break;
    case kGoldenTool:
      show(25);
      break;
    case kProportionalGridTool:
      show(26);
      break;
    case kPerspectiveGridTool:
      show(19);
      grid_tool_panel_shown();
      break;
    case kClonerTool:
      show(21);
      publish_brush_draw_style();
      mode(1);
      break;
    case kRubberStampTool:
      show(20);
      mode(0);
      break;
    case kEraserTool:
      show(22);
      publish_brush_draw_style();
      break;
    case kDropperTool:
      show(5);
      break;
    case kFillTool:
      show(8);
      fill_tool_publish_options();
      break;
    case kMagnifierTool:
      show(1);
      break;
    case kHandTool:
      show(2);
      break;
    case kRotateTool:
      show(3);
      break;
    default:
      break;  // no panel outside 1-34
  }
}

}  // namespace

bool is_path_editing_tool(int16_t id) {
  return id == kShapesPenTool || id == kShapesQuickCurveTool ||
         (id >= kDirectSelectionTool && id <= kCornerPointTool) || id == kGroupSelectionTool;
}

int16_t tool_index_for_name(const std::string& name) {
  for (const ToolName& t : kToolNames)
    if (name == t.name) return t.index;
  return -1;
}

std::string tool_name_for_index(int16_t index) {
  for (const ToolName& t : kToolNames)
    if (t.index == index) return t.name;
  return {};
}

void record_current_tool(int16_t id) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordNewTool, 0, 10);
  write(&id, 2, 1);
}

void reset_magic_wand() {
  reset_magic_wand_buffers();
}

void choose_tool(int16_t id) {
  const int16_t current = current_tool_id();
  if (id == current) return;
  if (!GetToolManager().ask_current_tool_to_suspend()) {
    publish(kSourceCurrentTool, current - 1);  // the toolbox shows the old tool again
    return;
  }
  show_panel_and_extra(id);
  apply_tool_switch(id);
  layer_info_tool_switched();
  tool_chosen();
}

void apply_tool_switch(int16_t id) {
  const int16_t old = current_tool_id();
  if (id != old) {
    if ((old == kFloaterAdjusterTool) != (id == kFloaterAdjusterTool))
      layer_indicators_tool_switched(id == kFloaterAdjusterTool);
    if (old == kPerspectiveGridTool) perspective_grid_tool_switched(false);
    if (id == kPerspectiveGridTool) perspective_grid_tool_switched(true);
    record_current_tool(id);
  }
  const int16_t r = GetToolManager().SelectTool(id);

  ToolStateSources& sources = tool_state_sources();
  sources.any_brush.SetValue(r == kBrushTool);
  sources.brush_using_grain.SetValue(r == kBrushTool &&
                                     variant_uses_grain(current_brush_variant()));
  sources.dropper.SetValue(r == kDropperTool);
  sources.cloner.SetValue(r == kClonerTool);

  if (r == kGroupSelectionTool) {
    publish(kSourceCurrentTool, kDirectSelectionTool - 1);  // tool 16's button
  } else if (compact_toolbox()) {
    const auto* at = std::find(kCompactTools.begin(), kCompactTools.end(), r);
    if (at != kCompactTools.end())
      publish(kSourceCompactTool, static_cast<int32_t>(at - kCompactTools.begin()));
  } else if (feature_switch_on("Scriblo-UI")) {
    publish_data_source_text(kSourceCurrentTool, tool_name_for_index(r - 1));
  } else {
    publish(kSourceCurrentTool, r - 1);
  }
  update_brush_caution_icon();
  command_states_changed();
}

void select_indexed_tool(int16_t n) {
  if (compact_toolbox() && n >= 0 && n < int16_t(kCompactTools.size()))
    choose_tool(kCompactTools[size_t(n)]);
  else
    choose_tool(static_cast<int16_t>(n + 1));
}

void select_sub_tool(int16_t n) {
  const int16_t current = current_tool_id();
  int16_t base = 0;
  switch (current) {
    case kFloaterAdjusterTool:
    case kPathAdjusterTool:
      base = kFloaterAdjusterTool;
      break;
    case kSelRectTool:
    case kSelOvalTool:
    case kLassoTool:
      base = kSelRectTool;
      break;
    case kShapesPenTool:
    case kShapesQuickCurveTool:
      base = kShapesPenTool;
      break;
    case kShapeRectTool:
    case kShapeOvalTool:
      base = kShapeRectTool;
      break;
    case kDirectSelectionTool:
    case kScissorsTool:
    case kAddPointTool:
    case kRemovePointTool:
    case kCornerPointTool:
    case kGroupSelectionTool:
      base = kDirectSelectionTool;
      break;
    case kPerspectiveGridTool:
    case kHandTool:
    case kRotateTool:
      base = kHandTool;
      break;
    default:
      return;
  }
  size_t family = 0;
  while (kFamilies[family].base != base) ++family;
  const auto tool = static_cast<int16_t>(base + n);
  if (tool != current) {
    choose_tool(tool);
    choice_state().remembered[family] = n;
    if (base == kFloaterAdjusterTool) layer_indicators_tool_switched(false);
  }
  if (base == kFloaterAdjusterTool) command_states_changed();
}

int16_t remembered_sub_tool(int16_t family_base) {
  for (size_t i = 0; i < std::size(kFamilies); ++i)
    if (kFamilies[i].base == family_base) return choice_state().remembered[i];
  return -1;
}

int16_t current_sub_tool() {
  const int16_t id = current_tool_id();
  for (const Family& f : kFamilies)
    if (id >= f.base && id < f.base + f.members) return int16_t(id - f.base);
  return 0;
}

int16_t sub_tool_count(int16_t tool) {
  switch (tool) {
    case kFloaterAdjusterTool:
    case kPathAdjusterTool:
    case kShapesPenTool:
    case kShapesQuickCurveTool:
    case kShapeRectTool:
    case kShapeOvalTool:
    case kDodgeTool:
    case kBurnTool:
    case kClonerTool:
    case kRubberStampTool:
    case kHandTool:
    case kRotateTool:
      return 2;
    case kSelRectTool:
    case kSelOvalTool:
    case kLassoTool:
    case kGoldenTool:
    case kProportionalGridTool:
    case kPerspectiveGridTool:
      return 3;
    case kDirectSelectionTool:
    case kScissorsTool:
    case kAddPointTool:
    case kRemovePointTool:
    case kCornerPointTool:
    case kGroupSelectionTool:
      return 5;
    default:
      return 0;
  }
}

// --- Script records ---

namespace {

// "new_tool": the tool id, held to the tools there are and shown to the
// script editor as a range without a label.
constexpr ScriptField kNewToolFields[] = {
    {.maximum = kLastToolId, .label = 835},
};
// "sub_tool": the tool and the member of its family; the script editor is
// shown neither.
constexpr ScriptField kSubToolFields[] = {
    {.name = "tool", .maximum = kLastToolId, .shown = ScriptFieldShown::kHidden},
    {.name = "subindex", .shown = ScriptFieldShown::kHidden},
};

// The sub-index is held to the family of the tool the line names; a tool
// without a family takes any.
ScriptTextError check_sub_tool(std::vector<uint8_t>* record) {
  if (record->size() != 12) return ScriptTextError::kBadRecord;
  const auto tool = static_cast<int16_t>(bw::platform::LoadBE16(record->data() + 8));
  const auto sub = static_cast<int16_t>(bw::platform::LoadBE16(record->data() + 10));
  const int16_t count = sub_tool_count(tool);
  if (count > 0)
    bw::platform::StoreBE16(record->data() + 10,
                            static_cast<uint16_t>(std::clamp<int16_t>(sub, 0, count - 1)));
  return ScriptTextError::kNone;
}

constexpr ScriptCommandDecl kToolChoiceFieldCommands[] = {
    script_command(kRecordNewTool, kNewToolFields),
    script_command(kRecordSubTool, kSubToolFields, {.check = &check_sub_tool}),
};

const ScriptCommandDecl* tool_choice_decl(int16_t type) {
  return script_decl_of_type_in(kToolChoiceFieldCommands, type);
}

bool read_record(const uint8_t* bytes, size_t size, int16_t* type, int16_t values[2]) {
  if (bytes == nullptr || size < 10) return false;
  *type = static_cast<int16_t>(bw::platform::LoadBE16(bytes));
  const auto length = static_cast<int32_t>(bw::platform::LoadBE32(bytes + 4));
  const size_t want = *type == kRecordNewTool ? 10 : *type == kRecordSubTool ? 12 : 0;
  if (want == 0 || size != want || length != int32_t(want)) return false;
  values[0] = static_cast<int16_t>(bw::platform::LoadBE16(bytes + 8));
  values[1] = want == 12 ? static_cast<int16_t>(bw::platform::LoadBE16(bytes + 10)) : 0;
  return true;
}

}  // namespace

LayerScriptError parse_tool_choice_line(const std::string& line, std::vector<uint8_t>* record) {
  const char* cursor = line.c_str();
  char name[bw::scriptcore::kScriptWordMax + 1];
  const ScriptTextError e = read_command_name(&cursor, name);
  if (e != ScriptTextError::kNone) return e;
  const ScriptCommandDecl* decl = script_decl_in(kToolChoiceFieldCommands, name);
  if (decl == nullptr) return LayerScriptError::kUnknownCommand;
  return parse_script_fields(*decl, line, record);
}

bool print_tool_choice_record(const uint8_t* bytes, size_t size, std::string* line) {
  int16_t type = 0, v[2] = {};
  if (!read_record(bytes, size, &type, v)) return false;
  return print_script_fields(*tool_choice_decl(type), bytes, size, line);
}

bool describe_tool_choice_record(const uint8_t* bytes, size_t size, int32_t base_position) {
  int16_t type = 0, v[2] = {};
  if (!read_record(bytes, size, &type, v)) return false;
  return describe_script_fields(*tool_choice_decl(type), bytes, size, base_position);
}

bool play_tool_choice_record(const uint8_t* bytes, size_t size, int32_t version) {
  int16_t type = 0, v[2] = {};
  if (!read_record(bytes, size, &type, v)) return false;
  if (type == kRecordNewTool) {
    int16_t id = v[0];
    // Scripts before version 7 knew no perspective grid tool.
    if (version < 7 && id >= kPerspectiveGridTool) ++id;
    choose_tool(id);
  } else {
    select_sub_tool(v[1]);
  }
  return true;
}

std::span<const ScriptCommandDecl> tool_choice_field_commands() {
  return kToolChoiceFieldCommands;
}

void make_tool_state_sources() {
  tool_state_sources();
}

void reset_tool_choice_for_tests() {
  choice_state() = ToolChoiceState{};
  tool_state_sources_slot().reset();
}

}  // namespace Quarn::Brushwerk::Tools
