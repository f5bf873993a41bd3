// The document's changed state: whether it has changes not yet saved. Every
// command that alters a document marks it here; Save clears it. Marking also
// drops the document's cached layer thumbnails, which show the old content.
//
// Main thread only.
#pragma once

#include "platform/os/signals.h"

class canvas;

// Sets (or clears) the changed flag, then announces it; a null document is
// ignored.
void MarkDocumentChanged(canvas* document, bool changed);
bool DocumentIsChanged(const canvas* document);

inline bw::signals::Signal<canvas*, bool> document_changed_marked{"document_changed_marked"};
