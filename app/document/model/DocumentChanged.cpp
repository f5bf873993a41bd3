#include "app/document/model/DocumentChanged.h"

#include "app/document/model/Picture.h"
#include "app/document/seams/ViewSeams.h"

void MarkDocumentChanged(canvas* document, bool changed) {
  if (document == nullptr) return;
  document->change_marker.document = document;
  document->change_marker.changed = changed ? 1 : 0;
  // The thumbnails show the content as it was: they are drawn again.
  if (changed) {
    if (auto invalidate = document_view_services().invalidate_thumbnails) invalidate(document);
  }
  document_changed_marked(document, changed);
}

bool DocumentIsChanged(const canvas* document) {
  return document != nullptr && document->change_marker.changed != 0;
}
