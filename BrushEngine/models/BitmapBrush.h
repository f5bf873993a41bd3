// The base of the brush models that paint a stroke as one footprint rather
// than as single bristles (the rendered brush, the digital-oil tool). It
// fixes the order a segment is painted in: place the brush, start or carry
// on the stroke, report what changed; and couples the deformable bitmap
// media into that order when the variant uses them: the media's bent tip
// then stands in for the stroke point.
#pragma once

#include <cstdint>

#include "BrushEngine/DeformableMedia/CDeformableBrush.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/stroke/CBrush.h"

class CBitmapBrush : public CBrush, public CDeformableBitmapBrush {
 public:
  CBitmapBrush(int8_t type_code, engine_context* context);
  ~CBitmapBrush() override;

  // SetupRandom, then the deformable media set up for the current variant
  // when it uses them.
  void Reset() override;
  // The segment order of CBrush::PaintSegmentInOrder; with the media on,
  // they move twice at the first point and once at every later one, and
  // the painting goes from the previous bent tip to the new one.
  void PaintSegment(const stroke_point* from, const stroke_point* to, uint8_t first,
                    uint8_t next_flag, uint8_t begin_flag) override;
  // Lifts the media (two updates without a point). Subclasses fill the
  // affected rectangle and then call this.
  void EndStroke(IntRect* affected) override;

 private:
  static void StepMedia(CBrush* brush);

  stroke_point point_{};     // the point being painted (the bent tip with the media)
  stroke_point previous_{};  // the last point painted
  bool has_previous_ = false;
  bool first_update_ = false;
};
