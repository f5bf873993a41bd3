#include "app/menus/OtherCommands.h"

#include <algorithm>
#include <cmath>

#include "app/brushes/BrushControlMembers.h"
#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/ReferenceLayers.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/render/ViewDraw.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/BrushSizeKeys.h"
#include "app/menus/CanvasCommands.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/EffectCommands.h"
#include "app/menus/SelectMenuCommands.h"

namespace Quarn::Brushwerk::Menus {
namespace other_commands_detail {

constexpr const char* kPlayMovieEntry = "play_frame_stack";
constexpr const char* kAddColourEntry = "add_color_to_color_set";
constexpr const char* kSwapColoursEntry = "swap_main_and_additional_colors";
constexpr const char* kTonebridgeEntry = "run_tonebridge_dialog";
constexpr const char* kTonebridgeMovieEntry = "apply_tonebridge_to_movie";
constexpr const char* kSetViewScaleEntry = "set_view_scale";
constexpr const char* kSnapToGridEntry = "toggle_snap_to_grid";
constexpr const char* kReferenceTransformEntry = "run_reference_transform_dialog";
constexpr const char* kEntryNames[] = {
    kPlayMovieEntry,       kAddColourEntry,    kSwapColoursEntry, kTonebridgeEntry,
    kTonebridgeMovieEntry, kSetViewScaleEntry, kSnapToGridEntry,  kReferenceTransformEntry};

struct OtherCommandsState {
  bool movie_playing = false;
};
OtherCommandsState& other_state() {
  static OtherCommandsState s;
  return s;
}

// A handler that acts only on a real choice.
CommandHandler flagged(void (*body)()) {
  return [body](const CommandCall& call) {
    if (call.valid != 0) body();
  };
}

void play_movie() {
  const canvas* document = get_current_picture();
  if (document == nullptr || document->frame_stack == nullptr) return;
  other_state().movie_playing = true;
  run_effect_entry_point(kPlayMovieEntry, {});
  other_state().movie_playing = false;
}

void tightest_enclosing_group() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  cruiser* current = document->current_floater;
  current->selected = 0;
  cruiser* parent = find_layer_parent(document, current);
  // The canvas itself is no layer: climbing out of the top level leaves
  // none current.
  SetCurrentFloater(document, parent == document ? nullptr : parent);
  update_layer_commands(true);
}

void zoom_to_actual_pixels() {
  const canvas* document = get_current_picture();
  if (document == nullptr || current_edit_area() == nullptr) return;
  const ViewPoint p =
      actual_pixels_view_point(document->view_scale, document->picture_centre.x,
                               document->picture_centre.y, document->width, document->height);
  run_effect_entry_point(kSetViewScaleEntry, {65536.0, double(p.x), double(p.y)});
}

}  // namespace other_commands_detail

ViewPoint actual_pixels_view_point(int32_t scale, int32_t fx, int32_t fy, int32_t width,
                                   int32_t height) {
  const double s = scale / 65536.0;
  // The half size is a whole number of pixels (w div 2), the centre not.
  const int32_t half_width = width / 2;
  const int32_t half_height = height / 2;
  const double x = (fx / 65536.0 - width * 0.5) * s + half_width + 0.5;
  const double y = (fy / 65536.0 - height * 0.5) * s + half_height + 0.5;
  const auto truncate = [](double v) {
    return int32_t(std::clamp(std::trunc(v), double(INT32_MIN), double(INT32_MAX)));
  };
  return {truncate(x), truncate(y)};
}

void step_current_document(int32_t step) {
  const int32_t count = bw::views::open_document_count();
  if (count < 2 || get_current_picture() == nullptr) return;
  canvas* leaving = bw::views::document_at(0);
  const int32_t index = ((step % count) + count) % count;
  if (index == 0) return;
  if (!bw::views::set_current_document(bw::views::document_at(index))) return;
  if (step < 0) return;
  // The front-to-back list made the new document first; the one left goes
  // to the back, so the next step moves on instead of coming back.
  auto& list = bw::views::document_windows_state().documents;
  const auto it = std::find_if(list.begin(), list.end(),
                               [leaving](const auto& e) { return e.document == leaving; });
  if (it == list.end()) return;
  const bw::views::OpenDocumentWindow entry = *it;
  list.erase(it);
  list.push_back(entry);
}

void close_all_windows() {
  while (canvas* front = get_current_picture()) {
    if (!bw::views::close_current_document()) return;
    // A close that left the same document in front did not close it.
    if (get_current_picture() == front) return;
  }
}

bool movie_playing() {
  return other_commands_detail::other_state().movie_playing;
}

std::span<const char* const> other_entry_point_names() {
  return other_commands_detail::kEntryNames;
}

void register_other_commands() {
  using namespace other_commands_detail;
  register_command("MenuOther|Next_Document", kNoCommandId,
                   [](const CommandCall&) { step_current_document(1); }, {});
  register_command("MenuOther|Previous_Document", kNoCommandId,
                   flagged([] { step_current_document(-1); }), {});
  register_command("MenuOther|Close_All_Windows", kNoCommandId, flagged(&close_all_windows), {});
  register_command("MenuOther|Select_None", kNoCommandId, flagged([] {
                     if (canvas* document = get_current_picture()) deselect_document(document);
                   }),
                   {});
  register_command("MenuOther|Tightest_Enclosing_Group", kNoCommandId,
                   flagged(&tightest_enclosing_group), {});
  register_command("MenuOther|Toggle_Snap_To_Path", 724,
                   [](const CommandCall&) { toggle_align_to_path(); }, {});
  register_command("MenuOther|Play_Movie", kNoCommandId, flagged(&play_movie), {});
  register_command("MenuOther|Add_Color_to_Color_Set", 5,
                   flagged([] { run_effect_entry_point(kAddColourEntry, {}); }),
                   rule_enabler({.not1 = {kConditionColourSetEditBlocked}}));
  register_command("MenuOther|Swap_colors", 516,
                   flagged([] { run_effect_entry_point(kSwapColoursEntry, {}); }), {});
  register_command("MenuOther|Tonebridge", kNoCommandId,
                   flagged([] { run_effect_entry_point(kTonebridgeEntry, {}); }), {});
  register_command("MenuOther|Tonebridge_Movie", kNoCommandId,
                   flagged([] { run_effect_entry_point(kTonebridgeMovieEntry, {}); }), {});
  register_command("MenuOther|Memory_Info", kNoCommandId, flagged(&show_memory_info), {});
  register_command("MenuOther|Zoom_to_Actual_Pixels", 851,
                   [](const CommandCall&) { zoom_to_actual_pixels(); }, {});
  register_command("MenuOther|Snap_To_Grid", kNoCommandId,
                   [](const CommandCall&) {
                     if (run_effect_entry_point(kSnapToGridEntry, {}) == EntryOutcome::kDone)
                       update_menus();
                   },
                   {});
  register_command(
      "MenuOther|Insert_Script_Delay", kNoCommandId,
      [](const CommandCall&) { record_command_int16(kScriptDelayParameter, kScriptDelayValue); },
      {});
  // Float with the Option key: a copy floats and the source keeps its
  // pixels. Its enabler is the shared float rule of the table.
  register_command("MenuOther|Float_Copy", kNoCommandId,
                   [](const CommandCall& call) {
                     CommandCall copy = call;
                     copy.value = kOptionKeyModifier;
                     float_current_selection(copy);
                   },
                   {});
  // The Move and Nudge keys are the document window's (app/views).
  register_command(
      "MenuOther|CreateReference", 852, [](const CommandCall&) { create_reference_layer(); },
      rule_enabler({.needs = {kConditionChannelEditable, kConditionCurrentLayer},
                    .not1 = {kConditionSeveralLayersSelected, kConditionReferenceLayer,
                             kConditionGroupSelected, kConditionShapeSelected,
                             kConditionPluginLayer, kConditionTextLayer}}));
  register_command(
      "MenuOther|SetRefTrans", 853,
      [](const CommandCall&) { run_effect_entry_point(kReferenceTransformEntry, {}); },
      rule_enabler({.needs = {kConditionPictureOpen, kConditionReferenceLayer}}));
}

void register_canvas_and_other_commands() {
  register_canvas_commands();
  register_other_commands();
  register_brush_size_commands();
}

void reset_other_commands_for_tests() {
  other_commands_detail::other_state() = {};
}

}  // namespace Quarn::Brushwerk::Menus
