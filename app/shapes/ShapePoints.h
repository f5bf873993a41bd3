// Named access to a shape layer's outline: the n + 1 ShapeOutlinePoint
// records behind shape::outline (record n repeats record 0), their flag
// bits, and the few edits every shape routine shares.
//
// Segment i leaves record i: its c1 is the handle next to anchor i, its c2
// the handle next to anchor i + 1 (the handle entering anchor i is record
// i - 1's c2). Segment kind 0 means no segment leaves the anchor (the last
// anchor of an open path); every side, straight or curved, is kind 1, a
// straight one with its handles on its anchors. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/model/Floater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/ShapeCreation.h"
#include "foundation/Saturate.h"
#include "rip/GeometryTypes.h"

// The shape layer's flag word.
inline constexpr uint32_t kShapeOpen = 0x1;
inline constexpr uint32_t kShapeEvenOdd = 0x8;
inline constexpr uint32_t kShapeUpdateLock = 0x20;
// Either bit keeps the layer out of the pointer's hit tests.
inline constexpr uint32_t kShapeHitExcluded = 0x40;
inline constexpr uint32_t kShapeHitExcludedToo = 0x40000;

// A record's flag word.
inline constexpr int32_t kPointSegmentKindMask = 0xF0000;
inline constexpr int kPointSegmentKindShift = 16;
inline constexpr int32_t kPointCorner = 0x100000;
inline constexpr int32_t kPointSelected = 0x200000;
inline constexpr int32_t kPointSegmentMarked = 0x400000;
inline constexpr int32_t kPointHandlesShown = 0x800000;

inline int segment_kind(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSegmentKindMask) >> kPointSegmentKindShift;
}
inline void set_segment_kind(ShapeOutlinePoint& p, int kind) {
  p.flags = (p.flags & ~kPointSegmentKindMask) |
            ((kind << kPointSegmentKindShift) & kPointSegmentKindMask);
}
inline LongPoint anchor_of(const ShapeOutlinePoint& p) {
  return LongPoint{p.x, p.y};
}
inline LongPoint c1_of(const ShapeOutlinePoint& p) {
  return LongPoint{p.c1x, p.c1y};
}
inline LongPoint c2_of(const ShapeOutlinePoint& p) {
  return LongPoint{p.c2x, p.c2y};
}
inline bool same_point(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}
inline void set_anchor(ShapeOutlinePoint& r, LongPoint p) {
  r.x = p.x;
  r.y = p.y;
}
inline void set_c1(ShapeOutlinePoint& r, LongPoint p) {
  r.c1x = p.x;
  r.c1y = p.y;
}
inline void set_c2(ShapeOutlinePoint& r, LongPoint p) {
  r.c2x = p.x;
  r.c2y = p.y;
}
// p reflected through `about`, held to the 32-bit range.
inline LongPoint mirror_point(LongPoint about, LongPoint p) {
  return LongPoint{saturate_to_int32(2 * int64_t(about.x) - p.x),
                   saturate_to_int32(2 * int64_t(about.y) - p.y)};
}

inline bool is_shape_layer(const cruiser* layer) {
  return layer != nullptr && layer->kind == kFloaterShape;
}
inline bool shape_is_open(const shape* s) {
  return (s->flags & kShapeOpen) != 0;
}

// The records (null without a block).
inline ShapeOutlinePoint* shape_points(shape* s) {
  return s->outline != nullptr ? reinterpret_cast<ShapeOutlinePoint*>(*s->outline) : nullptr;
}
inline const ShapeOutlinePoint* shape_points(const shape* s) {
  return s->outline != nullptr ? reinterpret_cast<const ShapeOutlinePoint*>(*s->outline) : nullptr;
}
// n > 0 and a block that holds the n + 1 records.
bool shape_has_points(const shape* s);

// Record n := record 0 (all ten words).
void rewrite_closing_copy(shape* s);
// The block resized to n + 1 records for n = count (the count itself is the
// caller's); false when memory runs out, the block then as it was. Growing
// moves the records, so it is refused while the update lock is held.
bool resize_shape_points(shape* s, int16_t count);

// Each compound member of the shape, in list order.
template <typename F>
void for_each_compound_member(shape* s, F&& f) {
  ListLinks* head = &s->compound_members;
  for (ListLinks* l = head->next; l != nullptr && l != head;) {
    ListLinks* next = l->next;
    f(static_cast<shape*>(queue_of(l)));
    l = next;
  }
}

// The shape and each of its compound members, depth first.
template <typename F>
void for_each_path(shape* s, F&& f) {
  f(s);
  for_each_compound_member(s, [&](shape* m) { for_each_path(m, f); });
}

// Every shape layer below root, groups entered (compound members are the
// shapes' own, not passed).
template <typename F>
void for_each_document_shape(cruiser* root, F&& f) {
  if (root == nullptr) return;
  for_each_leaf_layer(root, [&](cruiser* l) {
    if (is_shape_layer(l)) f(static_cast<shape*>(l));
  });
}
