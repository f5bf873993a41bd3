#include "app/wetmedia/WaterColorCommit.h"

#include "app/document/layers/FloaterCopy.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/wetmedia/LiquidInkLayer.h"

namespace {

// Either wet-media layer kind, copied as a pixel layer in its place.
bool commit_wet_media_layer(layer* w) {
  canvas* document = get_current_picture();
  if (w == nullptr || document == nullptr) return false;
  auto* parent = dynamic_cast<cruiser_group*>(find_layer_parent(document, w));
  if (parent == nullptr) return false;
  // Plain, the layer copies as a pixel layer of its colour plane.
  w->set_plain(true);
  cruiser* copy = copy_layer(w, nullptr);
  w->set_plain(false);
  if (copy == nullptr) return false;
  const bool was_current = document->current_floater == w;
  insert_child_after(parent, w, copy);
  new_undo_queue_record(w, nullptr);
  if (w->link.next != nullptr) {
    // No undo entry took the layer: it goes now.
    unlink_floater(w);
    release_cruiser(w);
  }
  new_undo_change_record(copy, nullptr, document);
  invalidate_floater(document, copy);
  if (was_current) SetCurrentFloater(document, copy);
  rebuild_channel_list();
  update_document_menus();
  return true;
}

}  // namespace

bool commit_watercolor_layer(layer* l) {
  return dynamic_cast<water_color_layer*>(l) != nullptr && commit_wet_media_layer(l);
}

bool commit_liquid_ink_layer(layer* l) {
  return as_liquid_ink_layer(l) != nullptr && commit_wet_media_layer(l);
}
