#include "app/document/model/DocumentChanged.h"

#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/view/ViewState.h"

namespace {

// Drops the thumbnails a change can have made stale: the document's, and
// those of what the change went to: the layer of the channel being edited,
// else the selected top-level layers, else the canvas. Nothing is rendered
// or built here: the lists ask again once the idle step tells them.
void drop_changed_thumbnails(canvas* document) {
  LayerThumbnailCache* cache = document->thumbnail_cache;
  cache->InvalidateCanvas();
  channel_entry* entry = selected_channel_entry(document);
  if (entry != nullptr && entry->owner_layer != nullptr && is_mask_channel_kind(entry->kind)) {
    cache->InvalidateLayer(static_cast<cruiser*>(entry->owner_layer));
    // The edited mask's own thumbnail shows the change too.
    cache->InvalidateLayer(entry);
    return;
  }
  if (document->current_floater != nullptr) {
    // Only the top level: a selected group stands for what it holds.
    for (ListLinks* l = document->children.next; l != nullptr && l != &document->children;
         l = l->next) {
      cruiser* f = floater_of(l);
      if (f->selected == 0) continue;
      set_layer_needs_render(f, true);
      cache->InvalidateLayer(f);
    }
    return;
  }
  cache->InvalidateLayer(static_cast<cruiser*>(document));
}

}  // namespace

void MarkDocumentChanged(canvas* document, bool changed) {
  if (document == nullptr) return;
  document->change_marker.document = document;
  document->change_marker.changed = changed ? 1 : 0;
  if (changed) {
    thumbnail_refresh_pending().refresh = 1;
    if (document->thumbnail_cache != nullptr) drop_changed_thumbnails(document);
    // The simplified interface's layer panel asks again for what it shows.
    layer_thumbnails_invalidated(document);
  }
  // The document's window follows the flag in its close box.
  document_changed_marked(document, changed);
}

bool DocumentIsChanged(const canvas* document) {
  return document != nullptr && document->change_marker.changed != 0;
}
