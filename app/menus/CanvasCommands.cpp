#include "app/menus/CanvasCommands.h"

#include <string>

#include "app/document/layers/LayerAttributes.h"
#include "app/document/model/CanvasBinding.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CanvasColourSeams.h"
#include "app/menus/CommandConditionTable.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/EffectCommands.h"
#include "app/services/Alerts.h"
#include "app/wetmedia/ImpastoMap.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {
namespace canvas_commands_detail {

constexpr const char* kResizeEntry = "resize_image_command";
constexpr const char* kCanvasSizeEntry = "change_canvas_size";
constexpr const char* kMosaicEntry = "make_mosaic_command";
constexpr const char* kTessellationEntry = "make_tessellation_command";
constexpr const char* kSurfaceLightingEntry = "run_surface_lighting_dialog";
constexpr const char* kFlipHorizontalEntry = "flip_canvas_horizontal";
constexpr const char* kFlipVerticalEntry = "flip_canvas_vertical";
constexpr const char* kRecordHalfTurnEntry = "record_rotate_180";
constexpr const char* kRotateEntry = "rotate_canvas_by";
constexpr const char* kRotateDialogEntry = "run_rotate_canvas_dialog";
constexpr const char* kAssignProfileEntry = "ShowAssignProfileDialog";
constexpr const char* kConvertProfileEntry = "ShowConvertToProfileDialog";
constexpr const char* kProofingSettingsEntry = "ShowColorProofingDialog";
constexpr const char* kEntryNames[] = {
    kResizeEntry,          kCanvasSizeEntry,     kMosaicEntry,        kTessellationEntry,
    kSurfaceLightingEntry, kFlipHorizontalEntry, kFlipVerticalEntry,  kRecordHalfTurnEntry,
    kRotateEntry,          kRotateDialogEntry,   kAssignProfileEntry, kConvertProfileEntry,
    kProofingSettingsEntry};

constexpr const char* kSelectSourceImageKey = "MenuUnknown|SourceImageSelect";

// The turns and flips: a document, and not while the transform tool holds
// the canvas.
constexpr EnableRule kTurn{.needs = {kConditionPictureOpen}, .not_ = {kConditionTransformTool}};

void not_available(const char* what) {
  const std::string line = std::string("command not available: ") + what;
  ::log_alert_text(line.c_str());
}

// A handler that acts only on a real choice and with a document.
CommandHandler guarded(void (*body)(canvas*)) {
  return [body](const CommandCall& call) {
    if (call.valid == 0) return;
    if (canvas* document = get_current_picture()) body(document);
  };
}

void resize(canvas* document) {
  if (document->frame_stack != nullptr) return;
  run_effect_entry_point(kResizeEntry, {});
  if (current_edit_area() != nullptr) {
    // The resample may have replaced the document.
    if (canvas* shown = get_current_picture()) mark_flattened_copy_dirty(shown);
  }
}

void half_turn(canvas*) {
  // Each step runs only when the one before it could: a half turn that
  // did not happen must not be recorded.
  if (run_effect_entry_point(kFlipHorizontalEntry, {1}) != EntryOutcome::kDone) return;
  if (run_effect_entry_point(kFlipVerticalEntry, {1}) != EntryOutcome::kDone) return;
  run_effect_entry_point(kRecordHalfTurnEntry, {});
}

void set_paper_colour() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  auto current_colour = canvas_colour_services().current_colour;
  uint32_t rgb = 0;
  if (current_colour == nullptr) {
    not_available("MenuCanvas|Set_Paper_Color");
    return;
  }
  if (!current_colour(&rgb)) return;
  document->paper_colour = rgb & 0x00FFFFFFu;
  // Recorded even when the colour was the paper colour already: a script
  // played into another document must set it there.
  record_command_int32(kRecordSetPaperColor, int32_t(document->paper_colour));
}

void toggle_proofing() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  const CanvasProofingServices& hooks = canvas_proofing_services();
  if (!hooks.is_proofing || !hooks.set_proofing) {
    not_available("MenuCanvas|CM_ColorProofingToggle");
    return;
  }
  hooks.set_proofing(document, !hooks.is_proofing(document));
  refresh_picture_window(document);
}

void check_item(const CommandEnableRecord& record, bool on) {
  if (record.item <= 0) return;
  if (bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id))
    bw::platform::CheckMenuItem(menu, uint16_t(record.item), on);
}

}  // namespace canvas_commands_detail

bool clone_source_usable_now() {
  const picture* source = picture_globals().clone_source;
  return source != nullptr && source != get_current_picture();
}

int16_t select_source_image_action() {
  if (get_current_picture() == nullptr) return 0;
  const picture* source = picture_globals().clone_source;
  if (source != nullptr && (source->flags & kFloaterCloneSource) == 0) return 0;
  const CommandHandler* handler =
      get_do_handler_for_key(canvas_commands_detail::kSelectSourceImageKey);
  if (handler == nullptr || !*handler) return 0;
  CommandCall call;
  call.name = canvas_commands_detail::kSelectSourceImageKey;
  call.valid = 1;
  (*handler)(call);
  return 1;
}

void EnableProofingItem(CommandEnableRecord& record) {
  // A check mark: it follows the document under the modal lock too.
  if (!enabler_may_act(record, true)) return;
  const canvas* document = get_current_picture();
  if (document == nullptr) {
    record.enable = false;
    canvas_commands_detail::check_item(record, false);
    return;
  }
  // Proofing can be switched while a dialog holds the menus.
  record.usable_under_lock = true;
  auto is_proofing = canvas_proofing_services().is_proofing;
  canvas_commands_detail::check_item(record, is_proofing && is_proofing(document));
}

void EnableTracingPaperItem(CommandEnableRecord& record) {
  if (!enabler_may_act(record)) return;
  const bool usable = clone_source_usable_now();
  if (!usable) record.enable = false;
  canvas_commands_detail::check_item(
      record, usable && (get_current_picture() == nullptr || tracing_paper_shown()));
}

std::span<const char* const> canvas_entry_point_names() {
  return canvas_commands_detail::kEntryNames;
}

void register_canvas_commands() {
  using namespace canvas_commands_detail;
  register_command("MenuCanvas|Resize", 273, guarded(&resize),
                   rule_enabler({.needs = {kConditionPictureOpen},
                                 .not_ = {kConditionTransformTool},
                                 .not1 = {kConditionPictureInFrameStack}}));
  register_command(
      "MenuCanvas|Canvas_Size", 45,
      [](const CommandCall&) {
        run_effect_entry_point(kCanvasSizeEntry, {0, 0, 0});
      },
      rule_enabler({.needs = {kConditionPictureOpen},
                    .not_ = {kConditionCurrentLayer, kConditionTransformTool},
                    .not1 = {kConditionPictureInFrameStack}}));
  register_command(
      "MenuCanvas|Make_Mosaic", 189,
      [](const CommandCall&) {
        run_effect_entry_point(kMosaicEntry, {-1, -1});
      },
      rule_enabler({.needs = {kConditionPictureOpen}, .not_ = {kConditionCurrentLayer}}));
  register_command(
      "MenuCanvas|Make_Tesselation", 195,
      [](const CommandCall&) { run_effect_entry_point(kTessellationEntry, {}); },
      rule_enabler({.needs = {kConditionChannelEditable}, .not_ = {kConditionCurrentLayer}}));
  register_command(
      "MenuCanvas|Surface_Lighting", 160,
      [](const CommandCall&) {
        canvas* document = get_current_picture();
        if (document == nullptr) return;
        if (const Status mapped = ensure_impasto_map(document); !mapped.ok()) {
          report_failure(mapped);
          return;
        }
        run_effect_entry_point(kSurfaceLightingEntry, {1});
      },
      rule_enabler(kTurn));
  register_command(
      "MenuCanvas|Set_Paper_Color", 447, [](const CommandCall&) { set_paper_colour(); },
      &EnableWhenDocumentOpen);
  // Tracing paper's handler is the views' toggle.
  register_command("MenuCanvas|Tracing_Paper", 601, {}, &EnableTracingPaperItem);
  // "MenuCanvas|Color_Management" shares its handler with the Preferences
  // item, whose owner gives it; it keeps the default enabler.
  register_command(
      "MenuCanvas|CM_AssignProfile", kNoCommandId,
      [](const CommandCall&) { run_effect_entry_point(kAssignProfileEntry, {}); },
      &EnableWhenDocumentOpen);
  register_command(
      "MenuCanvas|CM_ConvertProfile", kNoCommandId,
      [](const CommandCall&) { run_effect_entry_point(kConvertProfileEntry, {}); },
      &EnableWhenDocumentOpen);
  register_command(
      "MenuCanvas|CM_ColorProofingToggle", kNoCommandId,
      [](const CommandCall&) { toggle_proofing(); }, &EnableProofingItem);
  register_command("MenuCanvas|CM_ColorProofingSettings", kNoCommandId,
                   [](const CommandCall&) { run_effect_entry_point(kProofingSettingsEntry, {}); },
                   {});
  // One key of each pair: the table gives both keys the handler; each key
  // gets the enabler.
  register_command("MenuCanvas|180", kNoCommandId, guarded(&half_turn), {});
  register_command("MenuCanvas|90_CW", kNoCommandId, guarded([](canvas*) {
                     run_effect_entry_point(kRotateEntry, {270.0, 1});
                   }),
                   {});
  register_command("MenuCanvas|90_CCW", kNoCommandId, guarded([](canvas*) {
                     run_effect_entry_point(kRotateEntry, {90.0, 1});
                   }),
                   {});
  register_command("MenuCanvas|Arbitrary", kNoCommandId,
                   guarded([](canvas*) { run_effect_entry_point(kRotateDialogEntry, {}); }), {});
  register_command("MenuCanvas|Flip_Canvas_Horizontal", kNoCommandId,
                   guarded([](canvas*) { run_effect_entry_point(kFlipHorizontalEntry, {0}); }), {});
  register_command("MenuCanvas|Flip_Canvas_Vertical", kNoCommandId,
                   guarded([](canvas*) { run_effect_entry_point(kFlipVerticalEntry, {0}); }), {});
  for (const char* key :
       {"MenuCanvas|180", "MenuCanvas|Rotate_180", "MenuCanvas|90_CW", "MenuCanvas|Rotate_90_Right",
        "MenuCanvas|90_CCW", "MenuCanvas|Rotate_90_Left", "MenuCanvas|Arbitrary",
        "MenuCanvas|Rotate_Arbitrary", "MenuCanvas|Flip_Canvas_Horizontal",
        "MenuCanvas|Flip_Horizontal", "MenuCanvas|Flip_Canvas_Vertical",
        "MenuCanvas|Flip_Vertical"})
    register_command(key, kNoCommandId, {}, rule_enabler(kTurn));
}

void reset_canvas_commands_for_tests() {
  bw::seams::clear<CanvasColourServices>();
  bw::seams::clear<CanvasProofingServices>();
}

}  // namespace Quarn::Brushwerk::Menus
