// The document's changed state: whether it has changes not yet saved. Every
// command that alters a document marks it here (through the document
// model's DocumentFileServices::mark_document_changed); Save clears it.
// Marking also drops the document's cached layer thumbnails, which show the
// old content.
//
// Main thread only.
#pragma once

class canvas;

// Sets (or clears) the changed flag; a null document is ignored.
void MarkDocumentChanged(canvas* document, bool changed);
bool DocumentIsChanged(const canvas* document);
