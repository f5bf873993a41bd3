// The deformable brush bases: what connects the brush models to the
// deformable media (CDeformableMedia.h).
//
//   CDeformableBrush         the media, the pressure ramp at a stroke's start
//                            and the height range of the brush root
//   CDeformableBristleBrush  the second base of the bristle brushes: five
//                            control spines and one bristle spine per
//                            bristle; moves the media at every stroke point,
//                            writes the bent tips into the brush's bristle
//                            records and calls back into the brush to start
//                            and paint its bristles
//   CDeformableBitmapBrush   the second base of the bitmap brushes and the
//                            classic dab stroke's deformable brush: one
//                            control spine, whose bent tip replaces the
//                            stroke point so the dabs follow the tip
//
// Stroke points are picture pixels in 16.16 with rows growing downwards; the
// media's frame has y up, so (x, y) enters as (x / 65536, -y / 65536) and
// leaves as (x, -y). The stylus angles enter in turns.
//
// The bases read the current variant ("radius", "boost", the size animator)
// through the engine's host slot. Threads: everything runs on the thread
// that paints the stroke; the parallel work is inside the media and inside
// the brush's PaintNextPoint.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BrushEngine/DeformableMedia/CDeformableMedia.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "rip/GeometryTypes.h"

struct brush_variant;

// The variant's deformable values as the bases take them: the dab type and
// "oil-profile", and the seven "dm-" values widened to double.
struct deformable_settings {
  int32_t kind = 5;
  int32_t profile_kind = 1;
  double fanness = 0, roundness = 0, profile = 0, length = 0;
  double rigidity = 0, friction = 0, height_min = 0;
};
deformable_settings deformable_settings_of(const brush_variant& v);

// The fields of the bristle brush's records that the media read (the
// footprint offset) and write (the bent position and the contact opacity),
// each the first record's field, the records `stride` bytes apart.
struct deformable_bristle_fields {
  int32_t count = 0;
  size_t stride = 0;
  const float* offset_x = nullptr;
  const float* offset_y = nullptr;
  float* x = nullptr;
  float* y = nullptr;
  float* deformable_opacity = nullptr;

  bristle_offsets offsets() const { return bristle_offsets{offset_x, offset_y, stride, count}; }
  float& At(float* first, int32_t i) const {
    return *reinterpret_cast<float*>(reinterpret_cast<char*>(first) + size_t(i) * stride);
  }
};

// The fields of an array of bristle records (any record type with the
// members offset_x, offset_y, x, y and deformable_opacity).
template <class Record>
deformable_bristle_fields bristle_fields_of(Record* records, int32_t count) {
  if (records == nullptr || count <= 0) return {};
  return deformable_bristle_fields{
      count,       sizeof(Record), &records->offset_x,          &records->offset_y,
      &records->x, &records->y,    &records->deformable_opacity};
}

class CDeformableBrush {
 public:
  CDeformableBrush() = default;
  virtual ~CDeformableBrush() = default;
  CDeformableBrush(const CDeformableBrush&) = delete;
  CDeformableBrush& operator=(const CDeformableBrush&) = delete;

  const CDeformableMedia* media() const { return media_.get(); }
  int32_t point_counter() const { return point_counter_; }
  int32_t ramp_length() const { return ramp_length_; }
  double min_height() const { return min_height_; }
  // c^2 / R^2 for the point counter c up to the ramp length R, then 1.
  double RampFactor() const;

 protected:
  // Whether the media must be (re)built for these settings: none exists, a
  // compared value changed, or its debug flag is set.
  bool MediaDiffers(const deformable_settings& s) const;
  // Builds a new media for the current variant's radius and boost.
  void BuildMedia(const bristle_offsets& bristles, const deformable_settings& s, int32_t m);
  // The root height above the canvas for a point's (unramped) pressure:
  // u x L at full pressure, 1.1 x L at none, 0 for knife kinds.
  double RootHeight(const stroke_point& p) const;

  int32_t control_spines_ = 0;
  int32_t joints_ = 0;
  double min_height_ = 0;
  double height_range_ = 0;
  std::unique_ptr<CDeformableMedia> media_;
  std::optional<stroke_point> saved_first_;
  int32_t point_counter_ = 0;
  int32_t fast_ramp_ = 10;
  int32_t slow_ramp_ = 50;
  int32_t ramp_length_ = 0;
};

class CDeformableBristleBrush : public CDeformableBrush {
 public:
  // The owning bristle brush's own operations (its CBrush slots of the same
  // names): start the bristles at a point, and paint the next point.
  virtual void PaintFirstPoint(const stroke_point* from, const stroke_point* to) = 0;
  virtual void PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t sample,
                              IntRect* affected) = 0;

  // From the bristle brush's Reset while the media are active: keeps the
  // media when nothing compared changed, else builds them anew.
  void Configure(const deformable_bristle_fields& set, const deformable_settings& s);
  // The first point of a stroke.
  void BeginStroke(const deformable_bristle_fields& set, const stroke_point* first);
  // Every later point. Nothing is painted at the stroke's first two points;
  // the bristles start at the third and painting begins with the fourth.
  void StrokeTo(const deformable_bristle_fields& set, const stroke_point* from,
                const stroke_point* to, uint8_t sample, IntRect* affected);
  // The end of the stroke: a stroke that ended before any point painted
  // paints one mark at its first point, at that point's pressure.
  void FinishStroke(const deformable_bristle_fields& set, IntRect* affected);
  // Right after FinishStroke: the brush lifted, with no input point.
  void Relax(const deformable_bristle_fields& set);
  // Moves the media to the point (null: lifted) and writes the records.
  void Update(const deformable_bristle_fields& set, const stroke_point* point, bool first);
  // Ends the media and frees the buffers (from the owner's destructor).
  void Release();

  int32_t bristle_count() const { return bristle_count_; }
  double splay() const { return splay_; }
  std::array<double, 2> origin_offset() const { return {origin_x_, origin_y_}; }
  const std::array<double, 4>& tip(int32_t b) const { return tips_[size_t(b)]; }

 private:
  int32_t bristle_count_ = 0;
  std::vector<std::array<double, 4>> tips_;
  std::vector<double> profiles_;
  double origin_x_ = 0, origin_y_ = 0;
  double splay_ = 0;
  bool painted_ = false;  // a point of this stroke has been painted
};

class CDeformableBitmapBrush : public CDeformableBrush {
 public:
  void Configure(const deformable_settings& s);
  // Moves the media (null: lifted); with a point, writes the bent tip's
  // position into it. `first` takes the stylus angles without smoothing.
  void Update(stroke_point* point, bool first);
  void Release();

  bool has_tip() const { return tip_ != nullptr; }

 private:
  std::unique_ptr<std::array<double, 4>> tip_;
};

// Twice the signed area of a triangle of packed points (u in the low 16
// bits, w in the high 16 bits, both signed), computed in 32-bit integers
// (wrapping as the packed arithmetic does) and returned as a float.
float packed_triangle_area(uint32_t a, uint32_t b, uint32_t c);
