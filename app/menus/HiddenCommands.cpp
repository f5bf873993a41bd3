#include "app/menus/HiddenCommands.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/CurrentBrush.h"
#include "app/document/model/DocumentChanged.h"
#include "app/document/model/EmbeddedSource.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentFiles.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "app/tools/ToolChoice.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace Quarn::Brushwerk::Menus {
namespace hidden_commands_detail {

// Conditions these rules read that the shared table does not name.
constexpr int16_t kConditionNever = 13;

constexpr EnableRule kInvokeCurrentPluginRule{
    .needs = {kConditionChannelEditable, kConditionPluginFloaterListed, kConditionNever,
              kConditionPluginFloaterActive, kConditionGroupSelected}};
constexpr EnableRule kCommitPluginFloaterRule{
    .needs = {kConditionChannelEditable, kConditionPluginFloaterListed, kConditionCurrentLayer,
              kConditionPluginLayer}};

// The entry points of the owners that are not built yet.
constexpr const char* kDeleteSelectedStroke = "delete_selected_stroke";
constexpr const char* kStrokeMenuItemCount = "auto_painting_stroke_count";
constexpr const char* kCurrentPluginIndex = "current_plugin_index";
constexpr const char* kInvokeFloaterPluginMenu = "InvokeFloaterPluginMenu";
constexpr const char* kResetUnderpainting = "reset_underpainting";
constexpr const char* kApplyUnderpainting = "apply_underpainting";
constexpr const char* kToggleTracingPaper = "toggle_tracing_paper";
constexpr const char* kOpenDocumentForSource = "open_document_for_source";
constexpr const char* kChooseAndOpenScriptLibrary = "choose_and_open_script_library";

struct HiddenState {
  bool escape_mode = false;
  ColourSetPartner partner;
};

HiddenState& hidden_state() {
  static HiddenState s;
  return s;
}

void run_swap_colours() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  if (!hidden_state().partner) {
    ::log_alert_text("entry point not available: colour set");
    return;
  }
  swap_colour_set_colours(document, hidden_state().partner);
}

void run_invoke_current_plugin() {
  if (get_current_picture() == nullptr) return;
  const std::optional<int32_t> index = run_named_entry_point(kCurrentPluginIndex);
  if (!index || *index < 0) return;
  run_named_entry_point(kInvokeFloaterPluginMenu, {*index + 1});
}

void run_commit_plugin_floater() {
  canvas* document = get_current_picture();
  if (document == nullptr || document->current_floater == nullptr) return;
  const auto& host = document_plugin_host_services();
  if (host.commit_dynamic_layers == nullptr) {
    ::log_alert_text("entry point not available: commit_dynamic_layers");
    return;
  }
  host.commit_dynamic_layers(nullptr);
}

// With a document, a picture chosen in the open dialog becomes its source
// image; without one, the document opened (the shell's open, through its
// entry point) keeps its own image as the source. The open dialog of the
// document files shows its own title; the "Select Source Image" text goes
// to the shell's open, which takes a title.
void run_select_source_image() {
  if (canvas* document = get_current_picture()) {
    std::string path;
    bw::fileio::OpenOutcome outcome = bw::fileio::OpenOutcome::kNothing;
    canvas* chosen =
        bw::fileio::DoOpenDocument(&path, bw::fileio::OpenDocumentOptions{}, nullptr, &outcome);
    if (chosen == nullptr || outcome != bw::fileio::OpenOutcome::kOpened) return;
    place_source_image_layer(document, chosen);
    bw::fileio::discard_opened_picture(chosen);
    return;
  }
  EntryArguments arguments;
  arguments.text = GetStringTables().Lookup(L"General", L"Select Source Image");
  // A cancelled or failed open leaves whatever is current alone.
  const std::optional<int32_t> opened = run_named_entry_point(kOpenDocumentForSource, arguments);
  if (!opened || *opened == 0) return;
  if (canvas* document = get_current_picture()) quick_clone_canvas(document);
}

void run_use_open_image() {
  if (canvas* document = get_current_picture()) quick_clone_canvas(document);
}

std::string indexed_text(int16_t table, int16_t index) {
  TVXStringUTF8 text;
  if (!localized_string(table, index, &text)) return {};
  return text.UTF8CString();
}

void enable_delete_stroke(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  if (ask_named_entry_point(kStrokeMenuItemCount, {}, 0) <= 0) record.enable = false;
}

}  // namespace hidden_commands_detail

using namespace hidden_commands_detail;

void set_colour_set_partner_lookup(ColourSetPartner lookup) {
  hidden_state().partner = std::move(lookup);
}

bool swap_colour_set_colours(canvas* document, const ColourSetPartner& partner) {
  if (document == nullptr || !partner) return false;
  TilePicture* plane = document->colour_plane.GetPicture();
  if (plane == nullptr || document->width <= 0 || document->height <= 0) return false;
  const QDRect whole{0, 0, document->height, document->width};
  // An undo entry that cannot be had (undo off, memory short) does not stop
  // the swap: the user asked for it, and the canvas stays consistent.
  save_rect_for_undo(document, whole, kRecordSwapColourSetColours);
  std::vector<uint32_t> row(size_t(document->width));
  bool changed = false;
  for (int32_t y = 0; y < document->height; ++y) {
    if (!ReadPictureRow(plane, y, 0, document->width, row.data())) continue;
    bool row_changed = false;
    for (uint32_t& pixel : row) {
      uint32_t swapped = 0;
      if (!partner(pixel & 0x00FFFFFFu, &swapped)) continue;
      const uint32_t next = (pixel & 0xFF000000u) | (swapped & 0x00FFFFFFu);
      row_changed = row_changed || next != pixel;
      pixel = next;
    }
    if (row_changed && WritePictureRow(plane, y, 0, document->width, row.data())) changed = true;
  }
  finish_undo_entry();
  inval_picture_rect(document, whole);
  if (changed) MarkDocumentChanged(document, true);
  return true;
}

bool escape_mode() {
  return hidden_state().escape_mode;
}

void run_hidden_tracing_paper() {
  canvas* current = get_current_picture();
  if (current != nullptr && current->current_floater != nullptr &&
      (current->current_floater->flags & kFloaterCloneSource) != 0)
    return;
  if (EditArea* area = current_edit_area(); area != nullptr && area->document != nullptr) {
    if (flattened_copy_dirty(area->document) != 0) rebuild_flattened_copy(area->document);
  }
  run_named_entry_point(kToggleTracingPaper, {1});
}

void choose_cloner_variant(int16_t entry, const ClonerVariantSteps& steps) {
  if (steps.choose_tool) steps.choose_tool(kClonerToolId);
  const std::string category = indexed_text(kClonerNamesTable, kClonerCategoryEntry);
  if (category.empty()) return;
  if (steps.select_category && !steps.select_category(category)) return;
  const std::string variant = indexed_text(kClonerNamesTable, entry);
  if (!variant.empty() && steps.select_variant) steps.select_variant(category, variant);
}

ClonerVariantSteps real_cloner_variant_steps() {
  ClonerVariantSteps steps;
  steps.choose_tool = [](int16_t tool) { Tools::choose_tool(tool); };
  steps.select_category = [](const std::string& category) {
    return select_category_by_name(category).ok();
  };
  steps.select_variant = [](const std::string& category, const std::string& variant) {
    return select_variant_by_name(category, variant).ok();
  };
  return steps;
}

const EnableRule& invoke_current_plugin_rule() {
  return kInvokeCurrentPluginRule;
}

const EnableRule& commit_plugin_floater_rule() {
  return kCommitPluginFloaterRule;
}

void register_hidden_commands() {
  declare_named_entry_points({kDeleteSelectedStroke, kStrokeMenuItemCount, kCurrentPluginIndex,
                              kInvokeFloaterPluginMenu, kResetUnderpainting, kApplyUnderpainting,
                              kToggleTracingPaper, kOpenDocumentForSource,
                              kChooseAndOpenScriptLibrary});
  // The table spells this key "SwapMarlowColors"; the menu files and the
  // shortcut sets match the table byte for byte, so that spelling stays.
  register_command("MenuUnknown|SwapMarlowColors", [](const CommandCall& call) {
    if (call.valid != 0) run_swap_colours();
  });
  register_command("MenuUnknown|EscapeMode", [](const CommandCall&) {
    hidden_state().escape_mode = !hidden_state().escape_mode;
  });
  register_command(
      "MenuUnknown|DeleteStroke",
      [](const CommandCall&) { run_named_entry_point(kDeleteSelectedStroke); },
      &enable_delete_stroke);
  register_command(
      "MenuUnknown|InvokeCurrentPlugin", [](const CommandCall&) { run_invoke_current_plugin(); },
      rule_enabler(kInvokeCurrentPluginRule));
  register_command(
      "MenuUnknown|CommitPluginFloater", [](const CommandCall&) { run_commit_plugin_floater(); },
      rule_enabler(kCommitPluginFloaterRule));
  register_command("MenuUnknown|UnderpaintingReset",
                   [](const CommandCall&) { run_named_entry_point(kResetUnderpainting); });
  register_command("MenuUnknown|UnderpaintingApply",
                   [](const CommandCall&) { run_named_entry_point(kApplyUnderpainting); });
  register_command("MenuUnknown|TracingPaper",
                   [](const CommandCall&) { run_hidden_tracing_paper(); });
  register_command("MenuUnknown|SourceImageSelect",
                   [](const CommandCall&) { run_select_source_image(); });
  register_command("MenuUnknown|UseOpenImage", [](const CommandCall&) { run_use_open_image(); });
  register_command("MenuUnknown|OpenScriptLibrary",
                   [](const CommandCall&) { run_named_entry_point(kChooseAndOpenScriptLibrary); });
  register_command("MenuUnknown|ClonerHardEdge", [](const CommandCall&) {
    choose_cloner_variant(kClonerHardEdgeEntry, real_cloner_variant_steps());
  });
  register_command("MenuUnknown|ClonerSoftEdge", [](const CommandCall&) {
    choose_cloner_variant(kClonerSoftEdgeEntry, real_cloner_variant_steps());
  });
}

void reset_hidden_commands_for_tests() {
  hidden_state() = HiddenState{};
}

}  // namespace Quarn::Brushwerk::Menus
