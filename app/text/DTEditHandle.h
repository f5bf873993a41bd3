// Small square handles that the user grabs with the mouse on the canvas: a
// list of keyed positions that can be hit-tested and dragged. The baseline
// curve of text (DTCurveTransformation.h) is the one kind; it decides what a
// drag of each key does.
//
// Main thread only: the handle list grows through the foundation's allocator.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"
#include "rip/DTArray.h"
#include "rip/DTGeometry.h"

// Positions are whole document pixels, truncated from the float geometry.
struct DTHandle {
  int16_t v;
  int16_t h;
  int32_t key;
  int32_t value;
};

// Truncates a float coordinate to a handle position. Values outside the
// 16-bit range are pinned to it and a value that is not a number becomes 0:
// converting them directly would be undefined.
int16_t dt_handle_coordinate(float f);

class DTEditHandle {
 public:
  DTEditHandle() = default;
  virtual ~DTEditHandle() = default;
  DTEditHandle(const DTEditHandle&) = delete;
  DTEditHandle& operator=(const DTEditHandle&) = delete;

  // The key of the handle under the point, or -1. Later handles lie on top
  // of earlier ones, so the list is tried from its end.
  int32_t HitTest(QDPoint p) const;
  // Drags the handle of `key` to the point. False when the key is not in
  // the list or the handle is already there; otherwise MoveHandleTo's answer.
  // The owner passes its constrain flag as `mirror` and its alternate flag
  // as `toggle`.
  bool MoveHandle(int32_t key, QDPoint p, bool mirror, bool toggle);
  // What a drag of `key` to the point (v, h) does; true when something changed.
  virtual bool MoveHandleTo(int32_t key, QDPoint p, bool mirror, bool toggle) = 0;

  int32_t HandleIndex(int32_t key) const;
  // False when the list cannot grow.
  bool AddHandle(DTPoint p, int32_t key, int32_t value);
  // The position of the handle in the list, or -1 when the key is absent.
  int32_t SetHandle(int32_t key, DTPoint p, int32_t value);
  // False when the key is absent.
  bool RemoveHandle(int32_t key);
  void ClearHandles();
  const DTArray<DTHandle>& Handles() const { return handles_; }

  // The whole-curve flag: while it is set, dragging handle 0 moves every
  // handle with it. The owner sets or clears it before every drag.
  bool IsStartAnchored() const { return whole_curve_ != 0; }
  void SetStartAnchored(bool on) { whole_curve_ = on ? 1 : 0; }

  // The view scale applied to the hit radius (picture pixels per screen
  // pixel), so that handles are equally easy to hit at every zoom.
  float Scale() const { return scale_; }
  void SetScale(float scale) { scale_ = scale; }
  int32_t HitRadius() const { return hit_radius_; }
  void SetHitRadius(int32_t radius) { hit_radius_ = radius; }

 protected:
  float scale_ = 1.0f;
  uint8_t whole_curve_ = 0;
  DTArray<DTHandle> handles_;
  int32_t hit_radius_ = 10;
};
