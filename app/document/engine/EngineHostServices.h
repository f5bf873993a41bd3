// The document model as the brush engine's host: the host callbacks it
// provides (registered from the document's wiring), and the wet-paint record
// a copy, a paste or a read document starts with.
#pragma once

struct engine_host_callbacks;
class picture;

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
// undo entry, the composite cache and kernel, room in the tile store, the
// alert, the progress and the cursor around it. Other entries are left as
// they are.
void fill_document_host_callbacks(engine_host_callbacks* callbacks);
