// Changing a document's mosaic as one step: adding a laid tile (cut by its
// neighbours' outlines, given its own outline, painted), the undo entries
// that hold laid, erased and recoloured tiles, the guard tiles along the
// image edges, filling the canvas with the grout, and the script records
// of these changes. The laying walker of the Mosaic dialog, its script
// commands and the tessellation all build on these.
//
// Undo entries keep the tiles in nodes (MosaicUndoNode) on the entry's
// `mosaic_records` (laid or erased tiles) or `mosaic_changes` (recoloured
// tiles with their other colour). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Mosaic.h"
#include "platform/toolbox/qd.h"

struct MosaicUndoNode {
  ListLinks links;
  MosaicTile* tile;
  ListLinks* place;  // erased: the link the tile followed in the ring
  uint32_t colour;   // recoloured: the colour the tile does not have now
};

// The undo exchange's operations: take the tiles out of the ring (each
// remembering its place), put them back, swap the recorded colours; each
// answers the pixels the tiles cover. free_records frees the nodes (and
// their tiles when `owned`: the tiles are out of the document).
QDRect mosaic_unlink_records(canvas* c, ListLinks* records);
QDRect mosaic_relink_records(canvas* c, ListLinks* records);
QDRect mosaic_swap_colours(canvas* c, ListLinks* changes);
void mosaic_free_records(ListLinks* records, bool owned);

// The Mosaic dialog's options, kept between openings.
struct MosaicOptions {
  bool respect_edge = false;   // guard tiles along the image edges
  bool pointed_start = false;  // a stroke's first tile starts in a point
};
MosaicOptions& mosaic_options();

// Cuts `tile` (its shape, colour and style set, not yet in the ring) by the
// outline of every tile whose outline bounds meet it, drops it (freed) when
// nothing or less than 2 square pixels is left, else gives it its outline
// (the shape grown by the grout setting), appends it to the ring and paints
// it into the canvas. *painted: the pixels painted. False when dropped.
bool add_laid_tile(canvas* c, MosaicTile* tile, QDRect* painted);
// Appends a tile whose shape and outline are made (a replayed or a
// tessellated one) without cutting or painting.
void add_made_tile(canvas* c, MosaicTile* tile);

// The "lay_tiles" record of these tiles (record type 157).
void write_lay_tiles_record(canvas* c, const std::vector<MosaicTile*>& tiles);
// Opens an undo entry of laid tiles (kind 24, command 157) holding them,
// after writing their record; nothing for no tiles. False when the entry
// cannot be had (the tiles stay laid, with no undo).
bool record_laid_tiles(canvas* c, const std::vector<MosaicTile*>& tiles);

// The top undo entry of erased tiles (kind 25, command 158), pushed when
// `*pushed` is still false; null when undo cannot be had. The tile is then
// taken out of the ring into it.
bool erase_tile_into_undo(canvas* c, MosaicTile* tile, bool* pushed);
// Recolours a tile, keeping its old colour in the top undo entry of kind 26
// (command 159), pushed when `*pushed` is still false.
bool recolour_tile_with_undo(canvas* c, MosaicTile* tile, uint32_t colour, bool* pushed);
// Moves every tile (guard tiles too) into one undo entry of erased tiles;
// nothing for a document without tiles. The guard tiles are forgotten.
bool clear_tiles_into_undo(canvas* c);

// Fills every canvas pixel's colour bytes with the grout colour, keeping
// the top byte (the selection) unless `all_bytes`.
void fill_canvas_with_grout(canvas* c, bool all_bytes);
// The mosaic's start on a document: the grout fill, an empty coverage
// picture and the "init_mosaic" record. False when the coverage picture
// cannot be had.
bool init_mosaic(canvas* c);
// The records of the smaller mosaic commands: "init_mosaic" and
// "grout_color_change" (the grout colour), "respect_edge" (the option) and
// those of no payload (reset, rerender, render into mask, alloc_fd).
void write_grout_record(int16_t type, uint32_t grout);
void write_respect_edge_record(bool on);
void write_plain_mosaic_record(int16_t type);
// A record of the type with this payload (big-endian, as built).
void write_mosaic_record(int16_t type, const std::vector<uint8_t>& payload);

// Guard tiles: four tiles just outside the image edges whose outlines keep
// later tiles a grout width inside. Laid only on a document without tiles
// (false otherwise: the caller beeps).
bool lay_edge_tiles(canvas* c);
void remove_edge_tiles(canvas* c);
bool is_guard_tile(const MosaicTile* tile);
// Forgets the guard tiles without touching them (they left with the tiles).
void forget_edge_tiles();

// The pixels of a tile's shape bounds (erase and recolour re-render there).
QDRect tile_shape_rect(const MosaicTile* tile);
// The centre of a tile's shape bounds, halved toward zero (where a record
// finds the tile again).
TilePoint tile_location(const MosaicTile* tile);

void reset_mosaic_edit_for_tests();
