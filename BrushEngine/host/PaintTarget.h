// What the engine paints on and reads from: a picture of the host (its
// document canvas or a layer of it) or any surface that keeps its pixels in
// planes of tiles. The engine knows a picture only through this interface;
// the host's pictures implement it, and a test can paint on a target of its
// own in memory.
//
// A target answers for its planes (the tile pictures whose tiles the engine
// locks and paints under a rectangle), the facts that decide how it is
// painted (its kind, size, place in its canvas, pattern wrap and, for a
// canvas, paper colour, rotation and undo), what its selection and the
// channel being edited ask of a stroke, and the wet state it keeps for the
// engine. Everything else the engine asks of the host (rows of composited
// pixels, undo, damage, the paper grain) goes through the host tables
// (EngineState.h), which take targets.
//
// Main thread for the plane handles and the wet state; planes and facts are
// read from painting threads too, while the main thread changes neither.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class TilePictureRef;
struct TilePicture;
struct WetPaintRecord;

// The planes a target may keep, each a tile picture of its own.
enum class TargetPlane : uint8_t {
  colour,        // colour in the low 24 bits, transparency or mask byte on top
  wet,           // a watercolour layer's wet pigment, a liquid-ink layer's ink
  depth,         // impasto height
  wet_paint,     // the digital-wet methods' paint, picture sized
  marker_paint,  // the marker methods' paint, tile-grid sized
};

enum class TargetKind : uint8_t {
  canvas,  // a document's canvas record: its pixels and the paper under its layers
  layer,
  watercolour_layer,
  liquid_ink_layer,
};

// How a wrapped picture repeats: straight, or as bricks shifted along the
// rows or down the columns by the picture's brick shift.
enum PictureWrapMode : int16_t {
  kWrapRepeat = 1,
  kWrapBrickRows = 2,
  kWrapBrickColumns = 3,
};

struct TargetFacts {
  TargetKind kind = TargetKind::layer;
  // The picture stands for a whole document (a canvas, or a picture placed
  // as one): what is sampled from it is its composite with its layers.
  uint8_t is_document = 0;
  int16_t width = 0;  // of the planes
  int16_t height = 0;
  // The target's top-left pixel in its canvas's pixels (0, 0 for a canvas).
  int16_t origin_h = 0;
  int16_t origin_v = 0;
  // The pattern wrap: the picture repeats as a tile (wrap_on), by
  // PictureWrapMode, the bricks shifted by wrap_shift pixels.
  uint8_t wrap_on = 0;
  int16_t wrap_mode = 0;
  int16_t wrap_shift = 0;
  // A canvas's paper colour, view rotation (16.16 radians) and whether it
  // keeps no undo (0 for the other kinds).
  uint32_t paper_colour = 0;
  int32_t rotation = 0;
  uint8_t undo_disabled = 0;

  bool is_canvas() const { return kind == TargetKind::canvas; }
};

// Where a stroke on a canvas may paint, by its selection.
enum class TargetPaintSide : uint8_t { anywhere, outside, inside };

struct TargetSelection {
  TargetPaintSide side = TargetPaintSide::anywhere;  // a canvas's selection; anywhere else
  uint8_t draw_mode = 0;                             // the picture's selection drawing mode; 0 none
  uint8_t mask_inverted = 0;  // the picture's mask counts the other way round
  // The channel entry the caller named (unnamed, a canvas's current one):
  // its kind (2 to 4 the mask kinds, 0 for none) and, for the mask kinds,
  // its own one-byte plane.
  int8_t channel_kind = 0;
  TilePicture* channel_plane = nullptr;
};

// The wet state a target keeps for the engine: the record of its
// digital-wet and marker paint (any picture may have one), and for a
// watercolour layer the rectangle its water covers and whether it is dry.
// A pointer is null where the target keeps no such state.
struct TargetWetState {
  WetPaintRecord** paint_record = nullptr;
  uint8_t* dry = nullptr;
  QDRect* wet_rect = nullptr;
};

class PaintTarget {
 public:
  virtual ~PaintTarget() = default;

  // The handle of a plane; the handle may hold no picture yet (IsValid). Null
  // when the target cannot keep that plane. The planes are the target's
  // pixels, which painting changes whether or not the target is const.
  virtual TilePictureRef* paint_plane(TargetPlane which) const = 0;
  virtual TargetFacts target_facts() const = 0;
  // `channel_entry` is a channel entry of the host (the stroke's channel
  // slot names the one being edited), or null.
  virtual TargetSelection target_selection(const void* channel_entry) const = 0;
  virtual TargetWetState target_wet_state() const = 0;

  // The plane's tiles, or null when the target has no such plane.
  TilePicture* plane_tiles(TargetPlane which) const;
  bool has_plane(TargetPlane which) const { return plane_tiles(which) != nullptr; }
  // The record of the target's digital-wet and marker paint, or null; and
  // giving it one (nothing where the target keeps none).
  WetPaintRecord* wet_paint_record() const;
  void set_wet_paint_record(WetPaintRecord* record) const;
};

// The colour plane's tiles of a target, or null (also for a null target).
inline TilePicture* colour_tiles(const PaintTarget* target) {
  return target != nullptr ? target->plane_tiles(TargetPlane::colour) : nullptr;
}

// The next wrap-around copy of a position: false when the picture does not
// wrap or when the eight copies around the first position have been visited
// (counter from 0; the ninth call returns false).
bool next_wrap_copy(int16_t* counter, float* x, float* y, const PaintTarget* p);
