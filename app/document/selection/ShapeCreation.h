// Rectangle and oval shape layers made by dragging a rectangle: the
// rectangle a drag spans, the outline points of a rectangle or an oval, and
// the new shape object with the default attributes.
//
// Outline points are 40 bytes each (flags, the anchor, the segment's two
// control points, three zero words; 16.16 pixels); a shape made here has 4
// points and a fifth repeating the first. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "rip/GeometryTypes.h"

class canvas;
class shape;

inline constexpr int16_t kShapeKindGeneric = 100;
inline constexpr int16_t kShapeKindRectangle = 101;
inline constexpr int16_t kShapeKindOval = 102;
// The shape names of string table 25 (entry 1 generic, 2 rectangle, 3 oval).
inline constexpr int16_t kShapeNameTable = 25;

struct ShapeOutlinePoint {
  int32_t flags = 0;
  int32_t x = 0, y = 0;
  int32_t c1x = 0, c1y = 0;
  int32_t c2x = 0, c2y = 0;
  int32_t reserved[3] = {0, 0, 0};
};
static_assert(sizeof(ShapeOutlinePoint) == 40);

// The five outline points of a rectangle (kind 101: straight segments from
// top-left down, round and back) or an oval (102: from the bottom middle
// through the right, top and left middles, control points 36162 / 65536 of
// the way to the corners).
std::array<ShapeOutlinePoint, 5> shape_outline_points(const QDRect& rect, int16_t kind);

// The rectangle a drag from `start` to `current` (whole picture pixels)
// spans, square with `constrain` (within the picture), its bottom and right
// grown by the picture pixels one screen pixel covers.
QDRect shape_drag_rect(QDPoint start, QDPoint current, bool constrain,
                       int32_t pixels_per_screen_pixel, int16_t width, int16_t height);

// The attributes new rectangles and ovals start from: the default shape's,
// which the vector shapes keep and hand over through the source they set
// from their install. Without one a shape starts from these values.
struct NewShapeDefaults {
  uint32_t flags = 2;  // bits 2, 4 and 8: the parts new shapes get
  uint32_t fill_colour = 0;
  uint32_t stroke_colour = 0;
  uint16_t fill_opacity = 0xFFFF;
  uint16_t stroke_opacity = 0xFFFF;
  int32_t miter_limit = 7 << 16;
  int32_t stroke_width = 3 << 16;
  int16_t flatness = 1;
  uint8_t cap_join = 0;
};
using NewShapeDefaultsSource = NewShapeDefaults (*)();
// What the vector shapes do to a shape made here before it is inserted:
// its outline bounds computed and, when `orient`, its outline turned to
// run clockwise (orientation 1).
using NewShapeFinisher = void (*)(shape* s, bool orient);
void set_new_shape_services(NewShapeDefaultsSource defaults, NewShapeFinisher finish);
// The installed finisher on a shape made here (nothing without one).
void finish_new_shape(shape* s, bool orient);

// A new shape of the kind over the rectangle with the default attributes,
// named from string table 25 with the document's raised shape counter;
// `flags` (unless -1) replaces the default flags, whose fill and stroke bits
// (2, 4, 8) are kept. Null when memory runs out. The caller owns it.
shape* make_shape_object(canvas* document, const QDRect& rect, int16_t kind, int16_t point_count,
                         int32_t flags);
// The shape tools' layer: the shape of the kind over the rectangle, its
// fill and stroke colours those of the default shape where its flags ask
// for them, becomes the document's current layer (right above the current
// one, else on top; the channel list and layer commands follow), one undo
// entry (176) puts it back out, and "make_shape" is recorded with
// `record_flags`. A shape made by a drag (`orient`) has its outline turned
// to orientation 1; a played record keeps it as built. Null, the menus
// refreshed and alert 249 shown, when memory runs out.
using bw::scriptcore::kRecordMakeShape;
inline constexpr int16_t kAlertShapeNotMade = 249;
shape* create_shape_layer(canvas* document, const QDRect& rect, int16_t kind,
                          int16_t record_flags = 0, bool orient = true);
// "make_shape" (type, top, left, bottom, right, flags) into the script
// being recorded.
void record_make_shape(int16_t kind, const QDRect& rect, int16_t flags);
// Registers "make_shape": played back it makes the layer again.
void register_shape_creation_commands();

// The document's shape counter, and forgetting it (a document closed; the
// tests).
int32_t document_shape_counter(const canvas* document);
void forget_document_shape_counter(const canvas* document);
// One number given back: a shape made only to become another's compound
// member does not count as a shape of its own.
void lower_document_shape_counter(const canvas* document);
void reset_shape_creation_for_tests();
