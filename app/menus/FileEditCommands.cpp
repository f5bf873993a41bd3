#include "app/menus/FileEditCommands.h"

#include <string>
#include <utility>

#include "app/document/commands/GetInfo.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/FrameStack.h"
#include "app/document/undo/UndoStack.h"
#include "app/fileio/CloneCommands.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/services/Status.h"

namespace Quarn::Brushwerk::Menus {
namespace {

// Conditions the condition table does not name.
constexpr int16_t kConditionReferenceLayer = 37;  // the current layer is a reference layer
constexpr int16_t kConditionCanFade = 102;        // the last undoable operation can be faded

struct FileEditRule {
  const char* key;
  EnableRule rule;
};

const FileEditRule kFileEditRules[] = {
    {"MenuFile|Clear", {.not1 = {kConditionTransformTool}}},
    {"MenuFile|Revert", {.needs = {kConditionPictureHasFileName, kConditionPictureChanged}}},
    {"MenuFile|Get_Info",
     {.needs = {kConditionPictureOpen}, .not1 = {kConditionPictureInFrameStack}}},
    {"MenuEdit|Undo",
     {.needs = {kConditionChannelEditable, kConditionCanUndo},
      .not1 = {kConditionTransformPending}}},
    {"MenuEdit|Redo",
     {.needs = {kConditionChannelEditable, kConditionCanRedo},
      .not1 = {kConditionTransformPending}}},
    {"MenuEdit|Cut",
     {.needs = {kConditionSelectionOrLayer},
      .not1 = {kConditionSeveralLayersSelected, kConditionOneLayerNoSelection,
               kConditionTransformTool}}},
    {"MenuEdit|Paste_In_New_Image", {.needs = {kConditionClipboardHoldsSomething}}},
    {"MenuEdit|Clear",
     {.needs = {kConditionSelectionOrLayer},
      .not1 = {kConditionSeveralLayersSelected, kConditionReferenceLayer, kConditionTransformTool,
               kConditionOneLayerNoSelection, kConditionShapeSelected, kConditionPluginLayer,
               kConditionTextLayer}}},
    {"MenuEdit|Fade",
     {.needs = {kConditionPictureOpen, kConditionCanUndo, kConditionCanFade},
      .not1 = {kConditionTransformTool}}},
};

struct FileEditHandler {
  const char* key;
  void (*run)();
};

// The clipboard commands answer whether they did something; a menu choice
// has nobody to tell, and their failures were shown where they happened.
const FileEditHandler kHandlers[] = {
    {"MenuFile|Close", [] { bw::views::close_current_document(); }},
    {"MenuFile|Get_Info", [] { get_info_dialog(); }},
    {"MenuFile|Online_Print_Services", [] { open_string_table_url(L"URL", L"Print", true); }},
    {"MenuEdit|Undo", [] { undo_command(false); }},
    {"MenuEdit|Redo", [] { redo_command(); }},
    {"MenuEdit|Cut", [] { cut_command(); }},
    {"MenuEdit|Copy", [] { copy_command(); }},
    {"MenuEdit|Copy_Merged", [] { copy_merged_command(); }},
    {"MenuEdit|Paste", [] { paste_command(false, 0, 0); }},
    {"MenuEdit|Paste_In_New_Image", [] { paste_into_new_picture(); }},
    {"MenuEdit|Clear", [] { clear_command(true); }},
    {"MenuEdit|Fade", [] { run_named_entry_point(kFadeEntryPoint); }},
};

// The option key of the event that chose an item.
constexpr int16_t kOptionKey = 0x0800;

void register_clone_commands() {
  namespace fileio = bw::fileio;
  // Chosen with the option key, Clone opens a file as the destination; a
  // shortcut carries no modifiers and always makes a clone.
  register_command_record({"MenuFile|Clone",
                           0,
                           [](const CommandCall& call) {
                             if ((call.value & kOptionKey) != 0)
                               fileio::open_clone_destination(std::string(), true);
                             else
                               report_failure(fileio::make_clone().status());
                           },
                           {}});
  // UnderpaintingQuickClone shares this handler.
  register_command_record({"MenuFile|Quick_Clone",
                           0,
                           [](const CommandCall&) {
                             report_failure(
                                 fileio::quick_clone(fileio::quick_clone_options_from_byte(
                                                         fileio::clone_state().quick_clone_bits))
                                     .status());
                           },
                           {}});
  register_command_record(
      {"MenuOther|Clone_Forwarding",
       0,
       [](const CommandCall&) { fileio::open_clone_destination(std::string(), true); },
       {}});
}

}  // namespace

const EnableRule* file_edit_menu_rule(std::string_view key) {
  for (const FileEditRule& r : kFileEditRules)
    if (key == r.key) return &r.rule;
  return nullptr;
}

void EnableIterativeSave(CommandEnableRecord& record) {
  if (enabler_may_act(record) && is_frame_stack_open()) {
    record.enable = false;
    return;
  }
  EnableWhenDocumentChanged(record);
}

void register_file_edit_commands() {
  declare_named_entry_points({kFadeEntryPoint});
  for (const FileEditRule& r : kFileEditRules)
    register_command_record({r.key, 0, {}, rule_enabler(r.rule)});
  register_command_record({"MenuFile|Iterative_Save", 0, {}, &EnableIterativeSave});
  for (const FileEditHandler& h : kHandlers)
    register_command_record({h.key, 0, [run = h.run](const CommandCall&) { run(); }, {}});
  // The switch that keeps the pasted layer where it was copied from holds
  // only for the length of this paste, and only for a real choice.
  register_command_record({"MenuEdit|Paste_In_Place",
                           0,
                           [](const CommandCall& call) {
                             if (call.valid != 0) paste_in_place_command();
                           },
                           {}});
  register_clone_commands();
}

}  // namespace Quarn::Brushwerk::Menus
