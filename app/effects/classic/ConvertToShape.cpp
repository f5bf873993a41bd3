#include "app/effects/classic/ConvertToShape.h"

#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/FrisketWalks.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/MaskTracing.h"
#include "app/document/selection/PathConversion.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/classic/EffectFrame.h"
#include "app/menus/EffectCommands.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeStrokes.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"

namespace bw::effectsclassic {
namespace convert_to_shape_detail {

using bw::scriptcore::kRecordConvertToShape;

struct Conversion {
  canvas* document = nullptr;
  std::vector<shape*> made;  // top-level shapes, in the order made
};

// What the paths list and the traced selection both mark as chosen.
bool chosen(const frisket* f) {
  return (f->flags & (kFrisketActive | kFrisketSelected)) != 0;
}

// The chosen friskets from the list's tail (the paths list's top row): a
// chosen group stands for all its members, another group is entered.
template <class Fn>
void for_each_chosen(ListLinks* list, bool all, Fn&& fn) {
  for_each_frisket_backwards(list, [&](frisket* f) {
    if (f->group)
      for_each_chosen(&f->children, all || chosen(f), fn);
    else if (all || chosen(f))
      fn(f);
  });
}

bool any_chosen_hole(ListLinks* list) {
  bool found = false;
  for_each_chosen(list, false, [&](frisket* f) {
    if ((f->flags & kFrisketInverted) != 0) found = true;
  });
  return found;
}

bool any_chosen(ListLinks* list) {
  bool found = false;
  for_each_chosen(list, false, [&](frisket*) { found = true; });
  return found;
}

void attach_hole_shape(Conversion& c, frisket* h) {
  if (h->control_points.empty()) fit_frisket_curves(h, c.document, false);
  if ((h->flags & kFrisketInverted) == 0 || h->control_points.empty()) return;
  shape* hole = shape_from_fitted_frisket(c.document, h);
  if (hole == nullptr) return;
  lower_document_shape_counter(c.document);
  set_shape_orientation(hole, 1);
  compute_shape_bounds(hole);
  const ShapeOutlinePoint* points = shape_points(hole);
  for (int32_t i = 0; i < hole->point_count; ++i) {
    const LongPoint anchor = anchor_of(points[i]);
    for (auto it = c.made.rbegin(); it != c.made.rend(); ++it) {
      if (!point_in_shape(anchor, *it)) continue;
      list_insert_after((*it)->compound_members.previous, &hole->link);
      compute_shape_bounds(*it);
      return;
    }
  }
  release_cruiser(hole);
}

void convert_frisket_to_shape(Conversion& c, frisket* f) {
  if (f->control_points.empty()) fit_frisket_curves(f, c.document, false);
  if ((f->flags & kFrisketInverted) != 0 || f->control_points.empty()) return;
  shape* s = shape_from_fitted_frisket(c.document, f);
  if (s == nullptr) return;
  c.made.push_back(s);
  set_shape_orientation(s, 0);
  compute_shape_bounds(s);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next) {
    frisket* child = frisket_of(l);
    const uint16_t kept = child->flags;
    child->flags = uint16_t(child->flags | kFrisketInverted);
    attach_hole_shape(c, child);
    child->flags = kept;
  }
  compute_shape_bounds(s);
}

bool play_convert_to_shape(const uint8_t* bytes, size_t size,
                           const bw::scriptcore::ScriptPlayback&) {
  if (bytes == nullptr || size < 8) return false;
  return played_ok(convert_selection_to_shape());
}

constexpr bw::scriptcore::ScriptCommandDecl kCommand =
    bw::scriptcore::script_command(kRecordConvertToShape, {}, {.play = &play_convert_to_shape});

}  // namespace convert_to_shape_detail

Status convert_selection_to_shape() {
  namespace d = convert_to_shape_detail;
  canvas* document = get_current_picture();
  if (document == nullptr) return Status::success();
  d::Conversion c{document, {}};
  bool out_of_memory = false;
  {
    ScriptRecordingHold hold;
    undo_stack_entry* entry = prepare_undo(d::kRecordConvertToShape, document);
    save_selection_state(document);
    bool freed = false;
    if (d::any_chosen_hole(&document->friskets)) {
      clear_document_shapes(document);
      freed = true;
    }
    frisket* traced = nullptr;
    if (!d::any_chosen(&document->friskets)) {
      traced = trace_mask_to_friskets(document, document->marquee_rect, nullptr);
      if (traced == nullptr || list_is_empty(&traced->children)) {
        if (traced != nullptr) free_frisket(traced);
        // Nothing to convert: the entry prepared for it would undo nothing.
        if (entry != nullptr && GetCurrentUndoRecord(document) == entry) discard_undo_entry(entry);
        return Status::success();
      }
      append_frisket(&document->friskets, traced);
      invalidate_frisket_area(traced);
    }
    clear_curve_fit_out_of_memory();
    d::for_each_chosen(&document->friskets, false,
                       [&](frisket* f) { d::convert_frisket_to_shape(c, f); });
    d::for_each_chosen(&document->friskets, false, [&](frisket* f) { d::attach_hole_shape(c, f); });
    for (shape* s : c.made) {
      append_child(document, s);
      new_undo_change_record_for_layers(s, document);
      select_layer(document, s, false, false, false);
      invalidate_shape_layer(s);
    }
    out_of_memory = curve_fit_ran_out_of_memory();
    // The layer adjuster, which moves the new layers.
    Quarn::Brushwerk::Tools::choose_tool(Quarn::Brushwerk::Tools::kFloaterAdjusterTool);
    rebuild_channel_list(document);
    reset_draw_mode_if_no_selection(true);
    update_layer_commands(true);
    if (traced != nullptr && !freed) {
      list_remove(traced);
      invalidate_frisket_area(traced);
      free_frisket(traced);
    }
  }
  write_effect_record(d::kRecordConvertToShape, nullptr, 0);
  return out_of_memory ? Status::alert(kAlertOutOfMemory) : Status::success();
}

void register_convert_to_shape() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_effect_entry_point(
      "convert_selection_to_shape", [](const menus::EffectArguments&) {
        const Status done = convert_selection_to_shape();
        if (!done.ok() && !done.cancelled()) show_status(done);
        return done.ok() ? menus::EntryOutcome::kDone : menus::EntryOutcome::kCancelled;
      });
  bw::scriptcore::register_script_command_decl(convert_to_shape_detail::kCommand);
}

}  // namespace bw::effectsclassic
