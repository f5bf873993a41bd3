#include "app/selection/wiring.h"

#include "app/document/model/Picture.h"
#include "app/document/seams/SelectionSeams.h"
#include "app/selection/Frisket.h"
#include "app/selection/FrisketGeometry.h"
#include "app/selection/FrisketRaster.h"
#include "app/selection/FrisketWalks.h"
#include "platform/seams.h"

namespace {

// Copies of the document's selected friskets: a top-level frisket that is
// selected, or a group holding a selected member, goes whole.
bool holds_selected(const frisket* f) {
  if (f->flags & kFrisketSelected) return true;
  if (!f->group) return false;
  for (const ListLinks* l = f->children.next; l != &f->children; l = l->next)
    if (holds_selected(frisket_of(l))) return true;
  return false;
}

bool copy_selected_friskets(picture* copy, canvas* document) {
  if (copy == nullptr || document == nullptr) return false;
  ListLinks chosen;
  list_init(&chosen);
  for (ListLinks* l = document->friskets.next; l != &document->friskets; l = l->next) {
    const frisket* f = frisket_of(l);
    if (!holds_selected(f)) continue;
    frisket* c = copy_frisket(f);
    if (c == nullptr) {
      free_frisket_list(&chosen);
      return false;
    }
    append_frisket(&chosen, c);
  }
  while (!list_is_empty(&chosen)) {
    ListLinks* l = chosen.next;
    list_remove(l);
    list_insert_after(copy->friskets.previous, l);
  }
  return true;
}

}  // namespace

void install_selection_services() {
  bw::seams::register_table<SelectionEffectServices>("SelectionEffectServices", "fxclassic");
  // The document's selection tables: their frisket members are filled here;
  // masks, channels and rendering come with the rest of the area, which is
  // therefore not marked wired yet.
  DocumentSelectionServices document;
  document.has_selected_frisket_with_points = [](picture* l) {
    return l != nullptr && has_selected_frisket_with_points(&l->friskets);
  };
  document.free_frisket_list = [](picture* p) {
    if (p != nullptr) free_frisket_list(&p->friskets);
  };
  document.translate_selected_friskets = [](picture* p, int32_t dh, int32_t dv) {
    if (p != nullptr) translate_selected_friskets(&p->friskets, LongPoint{dh, dv});
  };
  document.copy_frisket_list = [](picture* copy, const picture* source) {
    return copy != nullptr && source != nullptr &&
           copy_frisket_list(&copy->friskets, &source->friskets);
  };
  document.floater_has_active_frisket = [](cruiser* floater) {
    auto* p = dynamic_cast<picture*>(floater);
    return p != nullptr && has_active_frisket(&p->friskets);
  };
  document.copy_selected_friskets = &copy_selected_friskets;
  document.transform_frisket_points = &transform_frisket_points;
  document.add_outline_frisket = [](picture* l, const LongPoint points[5],
                                    const TVXStringUTF8& name) {
    add_outline_frisket(l, points, name);
  };
  document.render_friskets_to_mask = [](cruiser* floater, const QDRect&) {
    if (auto* p = dynamic_cast<picture*>(floater)) render_friskets_to_mask(p, &p->friskets);
  };
  bw::seams::install(document);

  UndoSelectionServices undo;
  undo.free_frisket_list = [](ListLinks* list) { free_frisket_list(list); };
  undo.copy_frisket_list = [](ListLinks* to, const ListLinks* from) {
    return copy_frisket_list(to, from);
  };
  undo.render_friskets_to_mask = [](canvas*, picture* target, const QDRect&) {
    if (target != nullptr) render_friskets_to_mask(target, &target->friskets);
  };
  bw::seams::install(undo);
}

void reset_selection_for_tests() {
  reset_frisket_walks_for_tests();
  reset_frisket_geometry_for_tests();
  reset_frisket_raster_for_tests();
}
