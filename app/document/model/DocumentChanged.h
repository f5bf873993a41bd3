// The document's changed state: whether it has changes not yet saved. Every
// command that alters a document marks it here; Save clears it. Marking it
// changed also drops the cached thumbnails the change made stale
// (LayerThumbnailCache.h): the document's own, then those of the layer whose
// mask or channel is being edited, else of the selected top-level layers
// (marked for rendering again), else of the canvas; and it asks the idle
// step for a refresh of the thumbnail lists. Clearing it drops nothing.
//
// Main thread only.
#pragma once

#include "platform/os/signals.h"

class canvas;

// Sets (or clears) the changed flag, then announces it (the document's
// window shows it in its close box); a null document is ignored.
void MarkDocumentChanged(canvas* document, bool changed);
bool DocumentIsChanged(const canvas* document);

inline bw::signals::Signal<canvas*, bool> document_changed_marked{"document_changed_marked"};
