#include "app/wetmedia/DigitalWatercolorCommands.h"

#include "BrushEngine/dabs/WetDiffusion.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/compositing/WetDepthRows.h"
#include "app/document/model/Picture.h"
#include "app/document/undo/UndoStack.h"
#include "app/services/Alerts.h"

namespace {

// The current layer when it is a layer (of a pixel kind when asked), else
// the canvas.
picture* TargetOf(canvas* document, bool pixel_layers_only) {
  if (document == nullptr) return nullptr;
  auto* l = dynamic_cast<layer*>(document->current_floater);
  if (l == nullptr) return document;
  if (pixel_layers_only && l->kind != 0) return document;
  return l;
}

void DryTarget(picture* p) {
  if (p == nullptr || p->wet_paint_state == nullptr) return;
  dry_wet_layer(p->wet_paint_state, p, wet_fringe_amount());
}

// Dries the target of the document under one undo entry. False when the
// save failed (nothing is dried then).
bool DryWithUndo(canvas* document) {
  picture* target = TargetOf(document, true);
  if (target == nullptr) return false;
  bool saved = false;
  if (target == document) {
    const QDRect bounds{0, 0, document->height, document->width};
    saved = save_rect_for_undo(document, bounds, kCommandDryDigitalWatercolor);
  } else {
    saved = save_floater_rect_for_undo(document, nullptr, kCommandDryDigitalWatercolor);
  }
  if (!saved) {
    finish_undo_entry();
    return false;
  }
  DryTarget(target);
  finish_undo_entry();
  return true;
}

bool DiffuseTarget(canvas* document) {
  picture* target = TargetOf(document, false);
  if (target == nullptr || target->wet_paint_state == nullptr) return false;
  diffuse_all_wet_paint(target->wet_paint_state, target, document);
  return true;
}

}  // namespace

picture* digital_watercolor_target(canvas* document, bool pixel_layers_only) {
  return TargetOf(document, pixel_layers_only);
}

bool dry_digital_watercolor() {
  return DryWithUndo(get_current_picture());
}

bool diffuse_digital_watercolor() {
  return DiffuseTarget(get_current_picture());
}

bool dry_wet_layer_ask(canvas* document, bool* ask, bool undoable) {
  if (ask != nullptr && *ask) {
    const int16_t answer = run_caution_alert(kAlertDryDigitalWatercolor);
    // A refusal leaves the flag as it was, so the next operation asks again
    // instead of drying without asking.
    if (answer != 1) return false;
  }
  if (document == nullptr || document->wet_paint_state == nullptr) return true;
  if (undoable) {
    DryWithUndo(document);
    return true;
  }
  dry_wet_paint_without_asking(document);
  return true;
}

void dry_wet_paint_without_asking(picture* p) {
  if (p == nullptr || p->wet_paint_state == nullptr) return;
  dry_wet_layer(p->wet_paint_state, p, wet_fringe_amount());
  destroy_wet_paint_record(p->wet_paint_state);
  p->wet_paint_state = nullptr;
}

bool play_dry_digital_watercolor_record() {
  picture* target = TargetOf(get_current_picture(), false);
  if (target == nullptr) return false;
  DryTarget(target);
  return true;
}

bool play_diffuse_digital_watercolor_record() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  DiffuseTarget(document);
  return true;
}
