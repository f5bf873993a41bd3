#include "app/document/commands/DocumentScriptCommands.h"

#include <string>
#include <vector>

#include "app/document/commands/EditCommands.h"
#include "app/document/commands/LayerCreation.h"
#include "app/document/commands/LayerScripts.h"
#include "app/document/commands/ReferenceScripts.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/endian.h"

using namespace bw::scriptcore;

namespace {

// A line fails with its reader's error code; kNone passes.
bool fail_line(ScriptLineContext* c, ScriptTextError e) {
  if (e == ScriptTextError::kNone) return true;
  c->error = static_cast<int16_t>(e);
  return false;
}

int16_t record_type(const uint8_t* bytes) {
  return static_cast<int16_t>(bw::platform::LoadBE16(bytes));
}

// --- the layer family ---

constexpr ScriptCommandDecl kLayerCommands[] = {
    {.name = "floating_item_masking",
     .variant = true,
     .second_name = "floating_background_masking",
     .type = kRecordMaskMode,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_group_items",
     .variant = true,
     .second_name = "floating_ungroup_items",
     .type = kRecordGroupItems,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "drop_command",
     .type = kRecordDropAndSelect,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "drop_all", .type = kRecordDropAll, .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_bring_to_front",
     .variant = true,
     .second_name = "floating_send_to_back",
     .type = kRecordFloaterTopBottom,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_forward_one",
     .variant = true,
     .second_name = "floating_backward_one",
     .type = kRecordFloaterUpDown,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_restore_frisket",
     .type = kRecordRestoreFrisket,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "trim", .type = kRecordTrim, .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "collapse",
     .type = kRecordCollapse,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_opacity",
     .type = kRecordOpacity,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_feather",
     .type = kRecordFeather,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "floating_select", .type = kRecordSelectFloater, .flags = kRecordNeedsDocument},
    {.name = "floating_name_and_options",
     .type = kRecordNameAndOptions,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer | kRecordFlag200},
    {.name = "floating_open_group",
     .variant = true,
     .second_name = "floating_close_group",
     .type = kRecordOpenCloseGroup,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "show_selection_marquee", .parameter = 65},
    {.name = "drop_with_mask", .parameter = 66},
    {.name = "compositing_method", .parameter = 74},
    {.name = "shape_linewidth",
     .type = kRecordStrokeWidth,
     .flags = kRecordNeedsDocument | kRecordNeedsLayer},
    {.name = "shape_fill", .type = kRecordShapeFill, .flags = kRecordNeedsDocument},
    {.name = "floater_move", .type = kRecordFloaterMove, .flags = kRecordNeedsDocument},
    {.name = "floater_list_attributes",
     .type = kRecordFloaterListAttributes,
     .flags = kRecordNeedsDocument},
    {.name = "auto_select_layer", .parameter = 126},
    {.name = "preserve_transparency", .parameter = 127},
    {.name = "depth_compositing_method", .parameter = 128},
    {.name = "pick_up_underlying_color", .parameter = 129},
    {.name = "liquid_ink_options", .type = kRecordLiquidInkOptions, .flags = kRecordNeedsDocument},
};

bool parse_layer(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  NextScriptLine next = line->next_line;
  if (!next) next = [](std::string*) { return false; };
  return fail_line(line, parse_layer_script_line(line->line, next, record));
}
bool describe_layer(const uint8_t* bytes, size_t size, int32_t start) {
  list_layer_script_record(bytes, size, start);
  return true;
}
bool play_layer(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  play_layer_script_record(bytes, size, LayerScriptPlayback{playback.version});
  return true;
}

// --- the Edit commands ---

// Every Edit command but paste is its name alone; paste may carry a
// position, which its own line reader takes.
constexpr ScriptCommandDecl kEditNameCommands[] = {
    {.name = "cut",
     .type = kRecordCut,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.name = "copy",
     .type = kRecordCopy,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
    {.name = "paste_into_new_picture",
     .type = kRecordPasteIntoNewPicture,
     .flags = kRecordNeedsClipboard,
     .play_options = kPlaySwitchesDocument},
    {.name = "clear",
     .type = kRecordClear,
     .flags = kRecordNeedsDocument | kRecordNeedsSelectionOrLayer},
};
constexpr ScriptCommandDecl kPasteCommands[] = {
    {.name = "paste", .type = kRecordPaste, .flags = kRecordNeedsDocument | kRecordNeedsClipboard},
};
// Copy Merged has no place of its own in the older table: it comes last.

bool parse_edit(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  EditRecord r;
  if (!fail_line(line, parse_edit_line(line->line, &r))) return false;
  *record = encode_edit_record(r);
  return true;
}
bool print_edit(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  EditRecord r;
  if (!decode_edit_record(bytes, size, &r)) return false;
  lines->push_back(print_edit_record(r));
  return true;
}
bool describe_edit(const uint8_t* bytes, size_t size, int32_t start) {
  list_edit_record(bytes, size, start);
  return true;
}
// A record the decoder refuses is passed over.
bool play_edit(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  EditRecord r;
  if (decode_edit_record(bytes, size, &r)) play_edit_record(r);
  return true;
}

// --- layer creation, reference layers, undo and redo ---
// Their records have no labelled fields; a record a decoder refuses is
// passed over in playback and stops an export.

bool no_fields(const uint8_t*, size_t, int32_t) {
  return true;
}

constexpr ScriptCommandDecl kCreateFloaterCommands[] = {
    {.name = "create_water_color",
     .variant = true,
     .second_name = "create_floater",
     .type = kRecordCreateFloater,
     .flags = kRecordNeedsDocument,
     .play_options = kPlayOption2},
};
bool parse_create_floater(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  CreateFloaterRecord r;
  if (!fail_line(line, parse_create_floater_line(line->line, &r))) return false;
  record->assign(kCreateFloaterRecordBytes, 0);
  encode_create_floater(r, record->data());
  return true;
}
bool print_create_floater_record(const uint8_t* bytes, size_t size,
                                 std::vector<std::string>* lines) {
  CreateFloaterRecord r;
  if (!decode_create_floater(bytes, size, &r)) return false;
  lines->push_back(print_create_floater(r));
  return true;
}
bool play_create_floater_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  CreateFloaterRecord r;
  if (decode_create_floater(bytes, size, &r)) play_create_floater(r);
  return true;
}

// Converting to a layer and the transform's steps are their names alone.
constexpr ScriptCommandDecl kConvertToFloaterCommands[] = {
    {.name = "convert_to_floater", .type = kRecordConvertToFloater, .flags = kRecordNeedsDocument},
};
bool play_convert_to_floater_record(const uint8_t*, size_t, const ScriptPlayback&) {
  play_convert_to_floater();
  return true;
}

constexpr ScriptCommandDecl kTransformStepCommands[] = {
    {.name = "free_transform", .type = kRecordFreeTransform, .flags = kRecordNeedsDocument},
    {.name = "commit_transform", .type = kRecordCommitTransform, .flags = kRecordNeedsDocument},
};
bool play_transform_step(const uint8_t* bytes, size_t, const ScriptPlayback&) {
  if (record_type(bytes) == kRecordFreeTransform)
    play_free_transform();
  else
    play_commit_transform();
  return true;
}

// The line and the continuation lines after it; false (the script ended)
// when the script ends first.
bool with_continuations(ScriptLineContext* c, size_t count, std::vector<std::string>* lines) {
  lines->assign(1, c->line);
  while (lines->size() < count) {
    std::string next;
    if (!c->next_line || !c->next_line(&next)) {
      c->error = static_cast<int16_t>(ScriptTextError::kScriptEnded);
      return false;
    }
    lines->push_back(next);
  }
  return true;
}

constexpr ScriptCommandDecl kSetTransformCommands[] = {
    {.name = "set_transform", .type = kRecordSetTransform, .flags = kRecordNeedsDocument},
};
bool parse_set_transform_lines(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  std::vector<std::string> lines;
  if (!with_continuations(line, 3, &lines)) return false;
  SetTransformRecord r;
  if (!fail_line(line, parse_set_transform(lines, &r))) return false;
  *record = encode_set_transform(r);
  return true;
}
bool print_set_transform_record(const uint8_t* bytes, size_t size,
                                std::vector<std::string>* lines) {
  SetTransformRecord r;
  if (!decode_set_transform(bytes, size, &r)) return false;
  lines->push_back(print_set_transform(r));
  return true;
}
bool play_set_transform_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  SetTransformRecord r;
  if (decode_set_transform(bytes, size, &r)) play_set_transform(r);
  return true;
}

constexpr ScriptCommandDecl kPlaceCommands[] = {
    {.name = "place", .type = kRecordPlace, .flags = kRecordNeedsDocument},
};
bool parse_place_lines(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  std::vector<std::string> lines;
  if (!with_continuations(line, 3, &lines)) return false;
  PlaceRecord r;
  if (!fail_line(line, parse_place(lines, &r))) return false;
  *record = encode_place(r);
  return true;
}
bool print_place_record(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  PlaceRecord r;
  if (!decode_place(bytes, size, &r)) return false;
  lines->push_back(print_place(r));
  return true;
}
bool play_place_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  PlaceRecord r;
  if (decode_place(bytes, size, &r)) play_place(r);
  return true;
}

constexpr ScriptCommandDecl kDuplicateTransformCommands[] = {
    {.name = "set_duplicate_transform",
     .type = kRecordSetDuplicateTransform,
     .flags = kRecordNeedsDocument},
};
bool parse_duplicate_transform(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  DuplicateTransformRecord r;
  if (!fail_line(line, parse_set_duplicate_transform(line->line, &r))) return false;
  *record = encode_set_duplicate_transform(r);
  return true;
}
bool print_duplicate_transform(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  DuplicateTransformRecord r;
  if (!decode_set_duplicate_transform(bytes, size, &r) || !duplicate_transform_printable(r))
    return false;
  lines->push_back(print_set_duplicate_transform(r));
  return true;
}
bool play_duplicate_transform(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  DuplicateTransformRecord r;
  if (decode_set_duplicate_transform(bytes, size, &r)) play_set_duplicate_transform(r);
  return true;
}

constexpr ScriptCommandDecl kUndoCommands[] = {
    {.name = "undo", .type = kRecordTypeUndo, .flags = kRecordNeedsDocument | kRecordNeedsUndo},
    {.name = "redo", .type = kRecordTypeRedo, .flags = kRecordNeedsDocument},
};
// Nothing, not even a blank, may follow the word.
bool parse_undo_line(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  if (!parse_undo_command_line(line->line.c_str() + line->cursor)) {
    line->error = static_cast<int16_t>(ScriptTextError::kTextLeft);
    return false;
  }
  const bool undo = line->line.compare(0, line->cursor, "undo") == 0;
  *record = encode_simple_reference_record(undo ? kRecordTypeUndo : kRecordTypeRedo);
  return true;
}
bool print_undo(const uint8_t* bytes, size_t, std::vector<std::string>* lines) {
  lines->push_back(undo_command_text(record_type(bytes)));
  return true;
}
bool play_undo(const uint8_t* bytes, size_t, const ScriptPlayback&) {
  if (record_type(bytes) == kRecordTypeUndo)
    play_undo_record();
  else
    play_redo_record();
  return true;
}

}  // namespace

void register_document_script_commands() {
  register_selection_script_commands();
  register_script_commands(kLayerCommands, {.parse = &parse_layer,
                                            .print = &print_layer_script_record,
                                            .describe = &describe_layer,
                                            .play = &play_layer});
  const ScriptCommandEntries edit{
      .parse = &parse_edit, .print = &print_edit, .describe = &describe_edit, .play = &play_edit};
  register_script_commands(kPasteCommands, edit);
  register_script_commands(kEditNameCommands, {.play = &play_edit});
  ScriptCommandDecl copy_merged{.name = "copy_merged",
                                .type = kRecordCopyMerged,
                                .flags = edit_record_requirements(kRecordCopyMerged)};
  copy_merged.entries = {.play = &play_edit};
  register_script_command_decl(copy_merged);
  register_script_commands(kCreateFloaterCommands, {.parse = &parse_create_floater,
                                                    .print = &print_create_floater_record,
                                                    .describe = &no_fields,
                                                    .play = &play_create_floater_record});
  register_script_commands(kConvertToFloaterCommands, {.play = &play_convert_to_floater_record});
  register_script_commands(kTransformStepCommands, {.play = &play_transform_step});
  register_script_commands(kSetTransformCommands, {.parse = &parse_set_transform_lines,
                                                   .print = &print_set_transform_record,
                                                   .describe = &no_fields,
                                                   .play = &play_set_transform_record});
  register_script_commands(kPlaceCommands, {.parse = &parse_place_lines,
                                            .print = &print_place_record,
                                            .describe = &no_fields,
                                            .play = &play_place_record});
  register_script_commands(kDuplicateTransformCommands, {.parse = &parse_duplicate_transform,
                                                         .print = &print_duplicate_transform,
                                                         .describe = &no_fields,
                                                         .play = &play_duplicate_transform});
  register_script_commands(kUndoCommands, {.parse = &parse_undo_line,
                                           .print = &print_undo,
                                           .describe = &no_fields,
                                           .play = &play_undo});
}
