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

#include "app/document/ImagePyramid.h"
#include "app/document/LayerTransform.h"
#include "app/document/Picture.h"

// Undo operations (also the script record types).
constexpr int16_t kOpPlaceReference = 179;
constexpr int16_t kOpSetTransform = 183;
constexpr int16_t kOpCommitTransform = 185;
constexpr int16_t kOpCreateReference = 347;

// What reference layers need of subsystems above the document model (the
// tool is chosen and wet paint dried through DocumentServices). A member left
// null: that step is skipped (no outline frisket made).
struct ReferenceLayerServices {
  // Selections and friskets: maps every point of the layer's friskets with
  // the transform and subtracts (dh, dv) (16.16), recomputing their bounds.
  void (*transform_frisket_points)(picture* l, const layer_transform& t, int32_t dh,
                                   int32_t dv) = nullptr;
  // A closed outline frisket through the five 16.16 points (flags 0x2002,
  // the named rectangle outline), linked into the layer's frisket list.
  void (*add_outline_frisket)(picture* l, const LongPoint points[5],
                              const TVXStringUTF8& name) = nullptr;
  // The document model's other part: a layer of the current document over
  // the picture's planes; null on failure.
  layer* (*layer_from_picture)(picture* p) = nullptr;
  // Selections: the plane of the picture's first mask channel, or null.
  TilePicture* (*mask_channel_plane)(picture* p) = nullptr;
  // Views: a view point (window pixels) as a 16.16 canvas point.
  LongPoint (*view_to_picture_fx)(void* view, LongPoint point) = nullptr;
};
ReferenceLayerServices& reference_layer_services();
void reset_reference_layer_services();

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
layer_transform placement_transform(void* view, LongPoint centre, int32_t sx, int32_t sy,
                                    const QDRect& frame);

// The pyramid level a kind-2 layer renders from, with the transform
// adjusted to that level's pixels.
int choose_pyramid_level(const ImagePyramid* pyramid, layer_transform* t);

// Installs the undo exchange of transform records and the pyramid release.
void install_reference_layer_services();
