// The picture records of the floater tree: `picture` (any floater with tile
// planes; reference counted), `canvas` (a document), `layer` (a layer with its
// own planes) and the floaters without planes, `shape` and `text_cruiser`.
//
// These classes hold the fields the floater tree, the layer list and the
// current-floater code use. The rest of each record (view state, undo and
// redo management, frame stacks, grids, colour management, plug-in and
// wet-media state...) is added to these same classes by the code that owns
// it; nothing here is meant to be copied into a second definition.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/Floater.h"
#include "rip/TilePictureRef.h"

class picture : public cruiser_group {
 public:
  picture();
  ~picture() override;
  // Drops one reference: destroys the picture when ref_count is 1 or less,
  // else decrements it.
  void release() override;

  // Planes sized in whole tiles around the content with a 50-pixel margin.
  uint8_t margin_layer = 0;
  // References held besides the creator's (0 and 1 both mean the next
  // release destroys the picture).
  int16_t ref_count = 0;
  int16_t height = 0;  // plane height
  int16_t width = 0;   // plane width
  int16_t content_h = 0;
  int16_t content_v = 0;
  TilePictureRef colour_plane;
  TilePictureRef wet_plane;
  TilePictureRef depth_plane;
  TilePictureRef wet_paint_plane;
  TilePictureRef wet_paint_plane_2;
  // The picture's friskets (owned by the selection code).
  ListLinks friskets;
  uint8_t feathered = 0;
  int32_t feather = 0;  // 16.16
};

// release_picture / release_layer: drop one reference; null is ignored.
void release_picture(picture* p);
inline void release_layer(picture* p) { release_picture(p); }

class layer : public picture {
 public:
  layer();
  ~layer() override;
  // Plain layers do nothing; wet-media layers switch between their own kind
  // and kind 0.
  virtual void set_plain(bool plain);

  // The layer's two masking options: [0] inverts the mask (the first
  // transparency flag), [1] composites through the pixels' transparency.
  uint8_t masking_options[2] = {0, 0};
  int16_t composite_method = 0;
  int16_t depth_method = 0;
  uint16_t layer_opacity = 0xFFFF;  // 0xFFFF opaque
  // No row in the layer list.
  uint8_t list_excluded = 0;
  // Reference layer: set with reference_kind 1 (source layer) or 2 (image).
  uint8_t reference = 0;
  int8_t reference_kind = 0;
  picture* reference_picture = nullptr;
};

class shape : public cruiser {
 public:
  shape();
  ~shape() override;

  // The rasters made by the shape renderer; owned, released when replaced.
  layer* fill_raster = nullptr;
  layer* stroke_raster = nullptr;
  uint32_t fill_colour = 0;
  uint32_t stroke_colour = 0;
  int32_t stroke_width = 0;
  uint16_t fill_opacity = 0xFFFF;
  uint16_t stroke_opacity = 0xFFFF;
  // 1 keeps the shape out of rendering.
  int16_t render_excluded = 0;
  int16_t point_count = 0;
};

// The text layout record belongs to the text code.
struct TextAttributes;

class text_cruiser : public cruiser {
 public:
  text_cruiser();
  ~text_cruiser() override;

  TextAttributes* text_attributes = nullptr;  // owned by the text code
};

class canvas : public picture {
 public:
  canvas();
  ~canvas() override;

  // The current floater, null when the canvas itself is current.
  cruiser* current_floater = nullptr;
  // Cleared together with the current floater.
  int16_t current_floater_aux = 0;
  // Bounds of the floater last made current.
  QDRect current_floater_rect{0, 0, 0, 0};
  // Index of the first visible layer-list row.
  int16_t first_list_row = 0;
  uint8_t flattened_copy_dirty = 1;
  // Undo and redo entries (base_undo_stack_entry), newest first; undo_head
  // and redo_head are the lists new entries go to.
  ListLinks undo_list;
  ListLinks redo_list;
  ListLinks* undo_head = nullptr;
  ListLinks* redo_head = nullptr;
};

// The picture of the front document; null when no document is open.
canvas* get_current_picture();
void set_current_picture(canvas* document);
