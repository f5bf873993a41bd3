#include "app/views/DocEditCommands.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/document/layers/LayerAttributes.h"
#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/EditCommands.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelectionCommands.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/FrisketRaster.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/InterfaceState.h"
#include "app/shapes/ShapePointMove.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/views/DocKeyboard.h"
#include "app/wetmedia/DigitalWatercolorCommands.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "rip/PicDB.h"

using namespace bw::scriptcore;

namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;
namespace bp = bw::platform;

namespace bw::views {
namespace doc_edit_commands_detail {

constexpr int16_t kUndoMoveLayers = 32;
constexpr int16_t kUndoSelectionOutline = 240;
constexpr int32_t kOne = 0x10000;
constexpr uint32_t kHeaderBytes = 8;
constexpr uint32_t kFloatMoveBytes = 12;
using bw::scriptcore::kRecordFloatMove;
constexpr uint32_t kDelaySliceTicks = 6;
constexpr std::string_view kBrushCreatorClear = "brush_creator_clear_view";

struct NudgeKey {
  std::string_view key;
  int8_t dx;
  int8_t dy;
  bool times_ten;
};
constexpr std::array<NudgeKey, 8> kNudgeKeys = {{
    {"MenuOther|Move_Selection_Left", -1, 0, true},
    {"MenuOther|Move_Selection_Right", 1, 0, true},
    {"MenuOther|Move_Selection_Up", 0, -1, true},
    {"MenuOther|Move_Selection_Down", 0, 1, true},
    {"MenuOther|Nudge_Selection_Left", -1, 0, false},
    {"MenuOther|Nudge_Selection_Right", 1, 0, false},
    {"MenuOther|Nudge_Selection_Up", 0, -1, false},
    {"MenuOther|Nudge_Selection_Down", 0, 1, false},
}};
constexpr std::array<std::string_view, 8> kNudgeKeyNames = {
    kNudgeKeys[0].key, kNudgeKeys[1].key, kNudgeKeys[2].key, kNudgeKeys[3].key,
    kNudgeKeys[4].key, kNudgeKeys[5].key, kNudgeKeys[6].key, kNudgeKeys[7].key};

int16_t whole_pixels(int32_t v) {
  return int16_t(std::clamp<int32_t>((v + 0x8000) >> 16, INT16_MIN, INT16_MAX));
}

void write_float_move_record(int16_t dx, int16_t dy) {
  auto write = document_script_services().write_script_field;
  if (write == nullptr) return;
  write_script_record_header(kRecordFloatMove, 0, kFloatMoveBytes);
  const int16_t d[2] = {dx, dy};
  write(d, 4, 1);
}

bool brush_creator_document(const canvas* document) {
  for (const OpenDocumentWindow& e : document_windows_state().documents)
    if (e.document == document) return e.brush_creator;
  return false;
}

// The selected layers moved by whole pixels. A repeat of a held key adds
// its offsets to the move its first press opened, when that move is still
// the newest undo step.
void nudge_layers(canvas* document, int16_t dh, int16_t dv, bool repeat) {
  std::vector<cruiser*> moved;
  walk_selected_layers(document, false, [&](cruiser* f) { moved.push_back(f); });
  if (moved.empty() || (dh == 0 && dv == 0)) return;
  const bool continues = repeat && top_undo_entry_is(document, kUndoPrepared, kUndoMoveLayers);
  if (!continues) prepare_undo(kUndoMoveLayers, document);
  for (cruiser* f : moved) invalidate_layer(document, f);
  for (cruiser* f : moved) {
    offset_layer(f, dv, dh);
    new_undo_shape_record(f, dh, dv);
    update_parent_group_bounds(f);
  }
  if (!continues) finish_undo_entry();
  for (cruiser* f : moved) invalidate_layer(document, f);
  rebuild_channel_list(document);
  mark_document_changed(document);
  update_layer_commands(false);
  write_float_move_record(dh, dv);
}

void nudge_friskets(canvas* document, int32_t dx, int32_t dy) {
  save_selection_for_undo(document, kUndoSelectionOutline);
  const QDRect before = document->marquee_rect;
  translate_selected_friskets(document, dx, dy);
  render_friskets_to_mask(document, &document->friskets);
  invalidate_picture_rect(document, before);
  invalidate_picture_rect(document, document->marquee_rect);
  update_selection_info(false);
}

// --- the script commands ---

bool parse_delete(ScriptLineContext* line, int16_t variant, std::vector<uint8_t>* record) {
  if (line->line.find_first_not_of(" \t\r\n", line->cursor) != std::string::npos)
    return fail_script_line(line, ScriptTextError::kTextLeft);
  record->assign(kHeaderBytes, 0);
  bp::StoreBE16(record->data(), uint16_t(kRecordDeleteCommand));
  bp::StoreBE16(record->data() + 2, variant != 0 ? 1 : 0);
  bp::StoreBE32(record->data() + 4, kHeaderBytes);
  return true;
}

bool delete_record_flags(const uint8_t* bytes, size_t size, uint16_t* flags) {
  if (size != kHeaderBytes || bp::LoadBE32(bytes + 4) != kHeaderBytes) return false;
  *flags = bp::LoadBE16(bytes + 2);
  return true;
}

bool print_delete(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  uint16_t flags = 0;
  if (!delete_record_flags(bytes, size, &flags)) return false;
  lines->push_back((flags & 1) != 0 ? "delete_btn" : "delete");
  return true;
}

bool play_delete(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  uint16_t flags = 0;
  if (!delete_record_flags(bytes, size, &flags)) return false;
  const bool button = (flags & 1) != 0;
  canvas* document = get_current_picture();
  // Scripts before version 6 deleted layers only.
  if (playback.version >= 6)
    clear_selection(document, button, false);
  else
    clear_selection(document, false, true);
  record_delete(button);
  return true;
}

bool play_delay_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < kHeaderBytes + 2) return false;
  const auto seconds = int16_t(bp::LoadBE16(bytes + kHeaderBytes));
  if (!play_delay(seconds)) return false;
  record_delay(seconds);
  return true;
}

bool play_view_mask(const uint8_t* /*bytes*/, size_t size, const ScriptPlayback&) {
  // The value is read and nothing else happens: the mask view is the
  // channels palette's own.
  return size >= kHeaderBytes + 2;
}

constexpr ScriptField kDelayFields[] = {
    {.type = ScriptFieldType::kParameterCode, .label = 98, .shown = ScriptFieldShown::kUnranged}};
constexpr ScriptField kViewMaskFields[] = {{.name = "is_on",
                                            .type = ScriptFieldType::kInt16,
                                            .label = 106,
                                            .shown = ScriptFieldShown::kUnranged}};

}  // namespace doc_edit_commands_detail

int32_t nudge_step() {
  EditArea* area = current_edit_area();
  if (area == nullptr || area->document == nullptr) return 0;
  const canvas* document = area->document;
  return document->current_floater != nullptr ? canvas_pixels_per_view_pixel(document)
                                              : canvas_inverse_zoom(document);
}

void nudge_selection(const menus::CommandCall& call, int32_t dx, int32_t dy, bool times_ten) {
  using namespace doc_edit_commands_detail;
  EditArea* area = current_edit_area();
  if (area == nullptr || area->document == nullptr) return;
  canvas* document = area->document;
  if (times_ten) {
    dx *= kMoveStepsAtOnce;
    dy *= kMoveStepsAtOnce;
  }
  const int16_t tool = get_current_tool_id();
  if (tools::is_path_editing_tool(tool) && tool != tools::kFloaterAdjusterTool) {
    move_selected_points(area, LongPoint{dx, dy});
    return;
  }
  if (document->current_floater != nullptr) {
    nudge_layers(document, whole_pixels(dx), whole_pixels(dy), call.key_repeat != 0);
    return;
  }
  if (has_selected_frisket_with_points(document)) nudge_friskets(document, dx, dy);
}

bool clear_selection(canvas* document, bool delete_layers, bool legacy) {
  if (document == nullptr) return false;
  bool changed = false;
  {
    ScriptRecordingHold hold;
    const bool current_layer = document->current_floater != nullptr;
    if ((delete_layers || legacy) && current_layer) {
      changed = delete_selected_layers(document);
    } else if (!legacy) {
      const int16_t channel = current_channel_kind(document);
      const bool mask_channel = channel >= 2 && channel <= 4;
      if (mask_channel || has_active_selection(document, nullptr)) {
        // The Edit menu's Clear knows every target; it clears the current
        // picture's.
        if (document == get_current_picture()) changed = clear_command(true);
      } else {
        changed = delete_selected_layers(document);
      }
    }
  }
  update_document_menus();
  return changed;
}

bool clear_canvas(canvas* document) {
  using namespace doc_edit_commands_detail;
  if (document == nullptr) return false;
  if (brush_creator_document(document))
    return menus::run_named_entry_point(kBrushCreatorClear, {}).has_value();
  bool ask = false;
  dry_wet_layer_ask(document, &ask, true);
  const QDRect whole{0, 0, document->height, document->width};
  save_rect_for_undo(document, whole, kUndoClearCanvas);
  TilePicture* plane = document->colour_plane.GetPicture();
  std::vector<uint32_t> row(size_t(std::max<int16_t>(document->width, 0)));
  const uint32_t paper = document->paper_colour & 0x00FFFFFFu;
  for (int16_t y = 0; y < document->height && !row.empty(); ++y) {
    ReadPictureRowClipped(plane, y, 0, int16_t(row.size()), row.data());
    // The colour bytes only: the canvas's top byte is its selection mask.
    for (uint32_t& p : row) p = (p & 0xFF000000u) | paper;
    WritePictureRow(plane, y, 0, int32_t(row.size()), row.data());
  }
  finish_undo_entry();
  deselect_document(document);
  invalidate_picture_rect(document, whole);
  mark_document_changed(document);
  return true;
}

void record_delete(bool button) {
  write_script_record_header(kRecordDeleteCommand, button ? 1 : 0, 8);
}

void record_delay(int16_t seconds) {
  record_command_int16(kDelayParameter, seconds);
}

bool play_delay(int16_t seconds) {
  using namespace doc_edit_commands_detail;
  if (seconds <= 0) return !user_cancelled();
  const uint32_t start = bp::TickCount();
  const uint32_t length = uint32_t(seconds) * kDelayTicksPerSecond;
  for (;;) {
    if (user_cancelled()) {
      if (auto stop = document_script_services().request_playback_stop) stop();
      return false;
    }
    const uint32_t waited = bp::TickCount() - start;
    if (waited >= length) return true;
    // Takes no event: the wait only lets the display read its input and
    // show what changed, and gives a cancel key the time to arrive.
    bp::EventRecord none;
    bp::wait_next_event(0, std::min(kDelaySliceTicks, length - waited), nullptr, &none);
  }
}

std::span<const std::string_view> nudge_command_keys() {
  return doc_edit_commands_detail::kNudgeKeyNames;
}

void register_doc_edit_commands() {
  using namespace doc_edit_commands_detail;
  // One handler for the eight keys: it goes by the key it was asked by.
  const auto nudge = [](const menus::CommandCall& call) {
    for (const NudgeKey& k : kNudgeKeys)
      if (k.key == call.name)
        return nudge_selection(call, k.dx * nudge_step(), k.dy * nudge_step(), k.times_ten);
  };
  for (const NudgeKey& k : kNudgeKeys) menus::register_command(k.key, menus::kNoCommandId, nudge);
  set_repeatable_shortcut_commands(kNudgeKeyNames);
  menus::register_command("MenuFile|Clear", [](const menus::CommandCall& call) {
    if (call.valid != 0) clear_canvas(get_current_picture());
  });
  menus::declare_named_entry_points({kBrushCreatorClear});

  register_script_command_decl(
      {.name = "delete",
       .second_name = "delete_btn",
       .second_variant = true,
       .type = kRecordDeleteCommand,
       .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer,
       .entries = {.parse = &parse_delete, .print = &print_delete, .play = &play_delete}});
  register_script_command_decl({.name = "delay",
                                .parameter = kDelayParameter,
                                .fields = kDelayFields,
                                .entries = {.play = &play_delay_record}});
  register_script_command_decl({.name = "view_mask",
                                .type = kRecordViewMask,
                                .flags = kRecordNeedsDocument,
                                .fields = kViewMaskFields,
                                .entries = {.play = &play_view_mask}});
}

}  // namespace bw::views
