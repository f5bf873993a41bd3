// The visible colour of a watercolour layer, rebuilt from its two pigment
// planes by subtractive mixing: per channel the deposit and wet-pigment
// densities add, and the absorption table turns the sum back into a
// channel value (BrushEngine/merge/WetLookupTables.h). A pixel that comes out white shows as
// 0xFFFFFFFF (white and fully transparent), any other colour opaque.
//
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/wetmedia/WetTiles.h"

// The display word of one deposit and one wet-pigment word.
uint32_t watercolor_display_pixel(uint32_t deposit, uint32_t pigment, const uint8_t* absorption);

// Rebuilds the colour plane over `rect` (plane coordinates; the layer's
// bounds when null), clipped to the plane. With `save_undo` the colour-plane
// tiles of that area are saved first (nothing is written when a save
// fails). Returns 0 when it did nothing: a layer wider than a scratch row,
// no tables, or an area outside the plane.
int32_t update_watercolor_rect(water_color_layer* l, const QDRect* rect, bool save_undo);

// The colour check of a whole rebuild (which tiles' colour is not what
// their deposit and pigment show), made by a pass over rows while it holds
// each row's new deposit and pigment words, so the rebuild need not read
// those tiles through again. The pass must visit every row of each tile of
// `visited` (a map over the whole plane) and write nothing else.
class WatercolorColourCheck {
 public:
  WatercolorColourCheck(water_color_layer* l, const WetTileMap& visited, int32_t slices,
                        int32_t widest);
  // Checks pixels left .. left + n - 1 of row y, which the pass has just
  // written as `deposit` and `pigment` (`written` false when a write
  // failed: the tiles are then left to the rebuild). From the slice's own
  // thread.
  void check_run(int32_t slice, int32_t y, int32_t left, int32_t n, const uint32_t* deposit,
                 const uint32_t* pigment, bool written);

  // Whether the check covers tile (column, row) and, if so, whether its
  // colour changes; whether it was made for a rebuild of `area`.
  bool covers(int32_t column, int32_t row) const;
  bool changed(int32_t column, int32_t row) const;
  bool covers_area(const QDRect& area) const;

 private:
  water_color_layer* layer_;
  const WetTileMap* visited_;
  const uint8_t* absorption_ = nullptr;
  QDRect area_{0, 0, 0, 0};
  int32_t first_column_ = 0, first_row_ = 0, across_ = 0, width_ = 1;
  std::vector<uint8_t> flags_;     // per slice, one a tile of the area
  std::vector<uint32_t> scratch_;  // per slice, a tile's part of a colour row
  size_t cells_ = 0;
  int32_t slices_ = 1;
};

// The whole rebuild (update_watercolor_rect over the layer's bounds), with
// the colour of the tiles `known` covers already checked; with a null
// `known` it checks them all.
int32_t rebuild_watercolor_colour(water_color_layer* l, const WatercolorColourCheck* known,
                                  bool save_undo);
