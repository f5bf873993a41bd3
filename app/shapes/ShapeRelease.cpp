#include "app/shapes/ShapeRelease.h"

#include "app/document/layers/LayerControls.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"

using namespace bw::scriptcore;

namespace {

constexpr int32_t kReleaseRecordBytes = 8;

// The one selected layer of the current document when it is a shape with
// members; otherwise null.
shape* releasable_shape() {
  if (get_current_picture() == nullptr) return nullptr;
  cruiser* only = nullptr;
  int32_t count = 0;
  for_each_selected_layer([&](cruiser* l) {
    if (++count == 1) only = l;
  });
  if (count != 1 || !is_shape_layer(only)) return nullptr;
  auto* s = static_cast<shape*>(only);
  return list_is_empty(&s->compound_members) ? nullptr : s;
}

bool play_release_compound_paths(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kReleaseRecordBytes)) return false;
  release_compound_paths();
  return true;
}

}  // namespace

bool can_release_compound_paths() {
  return releasable_shape() != nullptr;
}

void release_compound_paths() {
  shape* s = releasable_shape();
  if (s == nullptr) return;
  canvas* document = get_current_picture();
  prepare_undo(kRecordReleaseCompoundPaths, document);
  invalidate_shape_layer(s);
  ListLinks* head = &s->compound_members;
  while (!list_is_empty(head)) {
    auto* m = static_cast<shape*>(queue_of(head->next));
    new_undo_insert_record(m);
    list_remove(&m->link);
    list_insert_after(&s->link, &m->link);
    compute_shape_bounds(m);
    invalidate_shape_layer(m);
  }
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
  mark_document_changed(document);
  rebuild_channel_list(document);
  update_layer_commands(true);
  record_release_compound_paths();
  Quarn::Brushwerk::Menus::update_menus();
}

void record_release_compound_paths() {
  write_script_record_header(kRecordReleaseCompoundPaths, 0, kReleaseRecordBytes);
}

void register_release_compound_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  ScriptCommandDecl decl = script_command(kRecordReleaseCompoundPaths);
  decl.entries.play = &play_release_compound_paths;
  register_script_command_decl(decl);
  menus::register_command_record({"MenuShapes|Release_Compound",
                                  kReleaseCompoundCommand,
                                  [](const menus::CommandCall&) { release_compound_paths(); },
                                  {}});
  menus::set_condition_provider(kReleaseCompoundCondition, [] {
    return can_release_compound_paths() ? menus::kConditionHolds : menus::kConditionFails;
  });
}
