#include "app/document/DocumentScriptCommands.h"

#include <string>
#include <vector>

#include "app/document/layers/LayerCreation.h"
#include "app/document/layers/LayerScripts.h"
#include "app/document/layers/ReferenceScripts.h"
#include "app/document/model/EditCommands.h"
#include "app/document/selection/SelectionScriptCommands.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/services/Status.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

namespace {

int16_t record_type(const uint8_t* bytes) {
  return static_cast<int16_t>(bw::platform::LoadBE16(bytes));
}

// --- the layer family ---

// A record refused with nothing to tell (a layer already where it is asked
// to go) lets the script go on, as it always has; one that failed for a
// reason it reported stops the script with that reason.
bool play_layer(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  FailureScope scope;
  const bool played = play_layer_script_record(bytes, size, LayerScriptPlayback{playback.version});
  const bool failed = !played && scope.failed();
  scope.pass_on();
  return !failed;
}

// --- the Edit commands ---

// Every Edit command but paste is its name alone; paste may carry a
// position, its fields (paste_decl()).
constexpr ScriptCommandDecl kEditNameCommands[] = {
    script_command(kRecordCut),
    script_command(kRecordCopy),
    script_command(kRecordPasteIntoNewPicture),
    script_command(kRecordClear),
};
// Copy Merged has no place of its own in the older table: it comes last.

// A record the decoder refuses is passed over.
bool play_edit(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  EditRecord r;
  if (decode_edit_record(bytes, size, &r)) play_edit_record(r);
  return true;
}

// --- layer creation, reference layers, undo and redo ---
// Their records have no labelled fields; a record a decoder refuses is
// passed over in playback and stops an export.

bool play_create_floater_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  CreateFloaterRecord r;
  if (decode_create_floater(bytes, size, &r)) play_create_floater(r);
  return true;
}

// Converting to a layer and the transform's steps are their names alone.
constexpr ScriptCommandDecl kConvertToFloaterCommands[] = {
    script_command(kRecordConvertToFloater),
};
bool play_convert_to_floater_record(const uint8_t*, size_t, const ScriptPlayback&) {
  play_convert_to_floater();
  return true;
}

constexpr ScriptCommandDecl kTransformStepCommands[] = {
    script_command(kRecordFreeTransform),
    script_command(kRecordCommitTransform),
};
bool play_transform_step(const uint8_t* bytes, size_t, const ScriptPlayback&) {
  if (record_type(bytes) == kRecordFreeTransform)
    play_free_transform();
  else
    play_commit_transform();
  return true;
}

bool play_set_transform_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  SetTransformRecord r;
  if (decode_set_transform(bytes, size, &r)) play_set_transform(r);
  return true;
}

bool play_place_record(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  PlaceRecord r;
  if (decode_place(bytes, size, &r)) play_place(r);
  return true;
}

bool play_duplicate_transform(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  DuplicateTransformRecord r;
  if (decode_set_duplicate_transform(bytes, size, &r)) play_set_duplicate_transform(r);
  return true;
}

// Nothing, not even a blank, may follow the word.
constexpr ScriptField kUndoFields[] = {
    {.type = ScriptFieldType::kExactEnd, .shown = ScriptFieldShown::kHidden}};
constexpr ScriptCommandDecl kUndoCommands[] = {
    script_command(kRecordTypeUndo, kUndoFields),
    script_command(kRecordTypeRedo, kUndoFields),
};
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
  register_script_commands(layer_script_decls(), {.play = &play_layer});
  ScriptCommandDecl paste = paste_decl();
  paste.entries.play = &play_edit;
  register_script_command_decl(paste);
  register_script_commands(kEditNameCommands, {.play = &play_edit});
  ScriptCommandDecl copy_merged{.name = "copy_merged",
                                .type = kRecordCopyMerged,
                                .flags = edit_record_requirements(kRecordCopyMerged)};
  copy_merged.entries = {.play = &play_edit};
  register_script_command_decl(copy_merged);
  ScriptCommandDecl create_floater = create_floater_decl();
  create_floater.entries.play = &play_create_floater_record;
  register_script_command_decl(create_floater);
  register_script_commands(kConvertToFloaterCommands, {.play = &play_convert_to_floater_record});
  register_script_commands(kTransformStepCommands, {.play = &play_transform_step});
  ScriptCommandDecl set_transform = set_transform_decl();
  set_transform.entries.play = &play_set_transform_record;
  register_script_command_decl(set_transform);
  ScriptCommandDecl place = place_decl();
  place.entries.play = &play_place_record;
  register_script_command_decl(place);
  ScriptCommandDecl duplicate_transform = set_duplicate_transform_decl();
  duplicate_transform.entries.play = &play_duplicate_transform;
  register_script_command_decl(duplicate_transform);
  register_script_commands(kUndoCommands, {.play = &play_undo});
}
