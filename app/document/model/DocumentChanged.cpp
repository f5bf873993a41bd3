#include "app/document/model/DocumentChanged.h"

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"

void MarkDocumentChanged(canvas* document, bool changed) {
  if (document == nullptr) return;
  document->change_marker.document = document;
  document->change_marker.changed = changed ? 1 : 0;
  // The thumbnails show the content as it was: they are drawn again.
  if (changed) {
    layer_thumbnails_invalidated(document);
  }
  document_changed_marked(document, changed);
}

bool DocumentIsChanged(const canvas* document) {
  return document != nullptr && document->change_marker.changed != 0;
}
