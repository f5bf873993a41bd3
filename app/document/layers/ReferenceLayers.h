// Reference layers: a pixel layer whose pixels are a preview of another
// image (a layer of the document, or a picture placed from a file with its
// image pyramid) seen through an affine transform. Changing the transform
// re-renders the preview from the untouched source; committing renders it
// once more bilinearly into an ordinary layer that takes its place.
//
// Ownership: a kind-1 reference layer holds one reference to its source
// layer; a kind-2 layer holds one reference to its pyramid, which holds its
// level pictures. The layer's teardown gives them back.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/ImagePyramid.h"
#include "app/document/model/LayerTransform.h"
#include "app/document/model/Picture.h"
#include "app/scriptcore/ScriptRecordTypes.h"

struct UndoTransformRecord;

// The source picture of a reference layer (the source layer, or pyramid
// level 0); null for an ordinary layer.
picture* reference_source(const layer* l);
// The source rectangle handles and dialogs use (canvas pixels of the source
// layer; a pyramid's level 0 at the origin).
QDRect reference_source_rect(const layer* l);

layer* build_reference_layer(layer* source, ImagePyramid* pyramid, const layer_transform& t,
                             bool retain_mask, bool make_pyramid);
bool render_reference_layer(layer* l);
void retransform_layer(layer* l);
void rebuild_reference_outline(layer* l);
void create_reference_layer();
void apply_layer_transform(const layer_transform& t, bool retain_mask, int16_t interpolation);
void commit_transform_layer(layer* l);
void place_reference(picture* placed, const layer_transform& t, bool retain_mask, bool make_pyramid,
                     const TVXStringUTF8& file_name);
// The placing transform of a picture centred at a window point of the view
// (a picture point without a view), scaled by sx and sy (16.16).
layer_transform placement_transform(const EditArea* view, LongPoint centre, int32_t sx, int32_t sy,
                                    const QDRect& frame);

// The pyramid level a kind-2 layer renders from, with the transform
// adjusted to that level's pixels.
int choose_pyramid_level(const ImagePyramid* pyramid, layer_transform* t);

// The reference-layer part of an undo entry (kUndoLayerAttributes's transform record):
// saved from the layer, and exchanged with it (the transformed image is then
// rebuilt).
void save_reference_transform(layer* l, UndoTransformRecord* record);
void swap_reference_transform(layer* l, UndoTransformRecord* record);
