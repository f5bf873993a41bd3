// What the brush engine provides to the document model through the
// document's seam tables (app/document/BrushEngineSeams.h), and the engine's
// host callbacks whose provider is the document model.
#pragma once

#include "app/document/seams/BrushEngineSeams.h"

struct engine_host_callbacks;
class picture;

// The brush engine's table for the document, which
// install_brushengine_services() installs.
DocumentBrushEngineServices make_brushengine_document_services();

// A copy's, a paste's or a read document's wet-paint record: the bounds of
// the wet paint in the picture's plain wet-paint plane (made when missing),
// whatever the current variant, replacing any record it had; false when no
// plane can be made.
bool new_wet_paint_record(picture* p);

// Fills the host callbacks the document model provides from its own
// functions: picture size, plane pixels and rows (plane 5 the stroke
// canvas's pixels under a layer), layer and composite pixels and their
// means, a picture's position in its canvas, the stroke's tile saves and top
// undo entry, a rectangle saved for undo and announced changed, closing the
// undo entry, the composite cache and kernel, room in the tile store, and the
// alert (through the document's application table, at the moment of the
// call). Other entries are left as they are.
void fill_document_host_callbacks(engine_host_callbacks* callbacks);
