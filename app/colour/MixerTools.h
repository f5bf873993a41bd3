// The mixer pad's painting tools: the stroke pipeline they share (point
// history, Catmull-Rom spacing, the quad between two brush edges and its
// antialiased scanline fill) and the two tools built on it, the oil paint
// that loads the edited colour into 100 bristles and lays it down, and the
// smear that starts empty and only drags what is on the pad.
//
// A tool serves five independent channels; the older palette always uses
// channel 0, the framework widget passes its own. Stroke operations answer a
// status: 0 done, 5 out of memory, 6 refused (no scratch buffer yet); any
// other answer ends the caller's stroke loop.
//
// Colours are mixer colour words: straight alpha in bits 24-31 (255 opaque,
// 0 empty), red 16-23, green 8-15, blue 0-7.
//
// Main thread only; painting is plain sequential integer and float
// arithmetic, so the same seeds and samples always give the same pixels.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "rip/ValueNoise.h"

class MixerPad;

// Rounds halves away from zero, the mixer's one rounding rule.
inline int32_t mixer_round(double x) {
  return x >= 0 ? int32_t(x + 0.5) : int32_t(x - 0.5);
}

struct MixerVector {
  float x = 0, y = 0;
  MixerVector operator+(MixerVector o) const { return {x + o.x, y + o.y}; }
  MixerVector operator-(MixerVector o) const { return {x - o.x, y - o.y}; }
  MixerVector operator*(float k) const { return {x * k, y * k}; }
  MixerVector operator/(float k) const { return {x / k, y / k}; }
  MixerVector operator/(MixerVector o) const { return {x / o.x, y / o.y}; }
  bool operator==(const MixerVector&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  // Unit length; a zero vector stays zero rather than turning into NaNs.
  MixerVector Normalised() const {
    const float l = Length();
    return l > 0 ? MixerVector{x / l, y / l} : MixerVector{};
  }
  MixerVector Rounded() const { return {float(mixer_round(x)), float(mixer_round(y))}; }
};

// A pointer sample in pad coordinates; pressure 0..1 (0 for a mouse).
struct MixerPoint {
  float x = 0, y = 0, pressure = 0, bearing = 0, wheel = 0;
  MixerPoint() = default;
  MixerPoint(float x_, float y_, float p = 0, float b = 0, float w = 0)
      : x(x_), y(y_), pressure(p), bearing(b), wheel(w) {}
  explicit MixerPoint(MixerVector v) : x(v.x), y(v.y) {}
  MixerVector xy() const { return {x, y}; }
  bool operator==(const MixerPoint&) const = default;
};

// {left, top, right, bottom} in pad pixels.
struct MixerRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  // Nothing changed: a side of zero length, or inside out.
  bool IsEmpty() const { return right <= left || bottom <= top; }
  // Joins `other` in; an empty side is ignored.
  void Union(const MixerRect& other);
  bool operator==(const MixerRect&) const = default;
};

// The centripetal-free Catmull-Rom curve from p1 to p2 at t in 0..1.
MixerVector catmull_rom_point(MixerVector p0, MixerVector p1, MixerVector p2, MixerVector p3,
                              float t);

// In the colour area's namespace: the transform tool has a composite_over
// of its own, for layer pixels.
namespace bw::colour {
// 16-bit straight-alpha "over" of the pickup and the shading.
uint32_t composite_over(uint32_t src, uint32_t dst);
// 8-bit blend of `src` onto an opaque `dst`; keeps dst's top byte.
uint32_t composite_over_opaque(uint32_t src, uint32_t dst);
}  // namespace bw::colour

inline constexpr int kMixerChannels = 5;
inline constexpr int kBristles = 100;
inline constexpr int32_t kFullPaint = 20000;
// No crossing: the marker of the geometry helpers.
inline constexpr float kNoCrossing = -10000000.0f;

class CColorMixToolBase {
 public:
  struct Channel {
    int32_t steps = 0;
    int32_t strokes = 0;
    uint8_t reversed = 0;
    uint8_t initialised = 0;
    uint8_t phase = 0;
    std::vector<uint32_t> scratch;
    int32_t scratch_width = 0, scratch_height = 0;
    MixerPoint last{400, 400};
    MixerPoint previous;
    MixerPoint first;
    MixerVector direction, edge_direction, previous_direction;
    MixerVector left, right;
    std::array<MixerVector, 4> history{};  // h0 newest .. h3 oldest
    // The bristles and their state at the previous edge.
    std::array<uint32_t, kBristles> colour{};
    std::array<int32_t, kBristles> amount{};
    std::array<uint32_t, kBristles> previous_colour{};
    std::array<int32_t, kBristles> previous_amount{};
    MixerRect noted;  // the last step's changed rectangle
    bool HasScratch() const { return !scratch.empty(); }
  };

  CColorMixToolBase() = default;
  virtual ~CColorMixToolBase() = default;
  CColorMixToolBase(const CColorMixToolBase&) = delete;
  CColorMixToolBase& operator=(const CColorMixToolBase&) = delete;

  virtual uint8_t InitProfiles() { return 0; }
  virtual int32_t GetKind() const { return kind_; }
  virtual void SetSize(float width) { width_ = width; }
  virtual float GetSize() const { return width_; }
  virtual int32_t ToggleSubtractive() {
    subtractive_ = subtractive_ != 0 ? 0 : 1;
    return 1;
  }
  virtual bool IsSubtractive() const { return subtractive_ != 0; }
  // k 0-4: that channel's reversed flag; 5: the subtractive flag.
  virtual void SetFlag(int k, uint8_t value);

  virtual uint8_t StartStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                              int channel) = 0;
  virtual uint8_t PaintStep(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                            int channel) = 0;
  virtual uint8_t FinishStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                               int channel) = 0;
  virtual void ShadePixel(MixerPad& pad, uint32_t* pixel, MixerVector sv, float width, int32_t x,
                          int32_t y, float coverage, int channel) = 0;
  virtual void NoteChangedRect(const MixerRect& rect, int channel);
  // The quad from the stored edge to the new one (twists untangled); the
  // changed rectangle is its bounding box widened by one pixel.
  virtual void PaintSegment(MixerPad& pad, MixerVector new_left, MixerVector new_right,
                            MixerRect* changed, int channel);
  // a, b the previous edge (left, right); c, d the new edge.
  virtual void FillQuad(MixerPad& pad, MixerVector a, MixerVector b, MixerVector c, MixerVector d,
                        int channel);
  virtual MixerVector IntersectSegments(MixerVector p1, MixerVector p2, MixerVector p3,
                                        MixerVector p4) const;
  virtual float SegmentCrossingX(MixerVector p, MixerVector q, float y) const;
  virtual float LineCrossingX(MixerVector p, MixerVector q, float y) const;
  virtual void SmoothBristles(int channel);
  // restore false: pad -> scratch buffer; true: back.
  virtual uint8_t SaveUnderRect(MixerPad& pad, const MixerRect& rect, int channel, bool restore);
  virtual uint8_t BeginStroke(MixerPad& pad, const MixerPoint& point, int channel);
  virtual uint8_t ContinueStroke(MixerPad& pad, const MixerPoint& point, int channel);
  virtual uint8_t EndStroke(MixerPad& pad, const MixerPoint& point, int channel);
  virtual uint8_t FeedPoint(MixerPad& pad, const MixerPoint& point, int channel);
  virtual void PickUp(MixerPad& pad, MixerVector from, MixerVector to, int channel) = 0;

  Channel& channel(int index) { return channels_[size_t(index)]; }
  const Channel& channel(int index) const { return channels_[size_t(index)]; }
  static bool ValidChannel(int index) { return index >= 0 && index < kMixerChannels; }

 protected:
  // The left and right edge points through `p` across the edge direction.
  void EdgePoints(const Channel& c, MixerVector p, MixerVector* left, MixerVector* right) const;
  void ReportChanged(MixerPad& pad, const MixerRect& rect);

  int32_t kind_ = -1;
  float width_ = 40;
  uint8_t subtractive_ = 0;
  std::array<Channel, kMixerChannels> channels_{};
};

class CColorMixOilPaint : public CColorMixToolBase {
 public:
  CColorMixOilPaint() { kind_ = 0; }

  uint8_t InitProfiles() override;
  uint8_t StartStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                      int channel) override;
  uint8_t PaintStep(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                    int channel) override;
  uint8_t FinishStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                       int channel) override;
  void ShadePixel(MixerPad& pad, uint32_t* pixel, MixerVector sv, float width, int32_t x, int32_t y,
                  float coverage, int channel) override;
  void PickUp(MixerPad& pad, MixerVector from, MixerVector to, int channel) override;

  const std::array<float, kBristles>& CoverageProfile() const { return coverage_; }
  const std::array<float, kBristles>& PickupProfile() const { return pickup_; }
  int32_t StrokeLength() const { return stroke_length_; }
  gCRandom& Noise() { return noise_; }

 protected:
  // The constants that set the two tools apart.
  struct Shading {
    float dab_scale, dab_offset, edge_scale, edge_offset, noise_divisor;
  };
  virtual Shading ShadingConstants() const { return {20000, 800000, 10000, 400000, 65535}; }
  virtual bool NoisyPickup() const { return true; }
  void AdvanceStrokeLength(int32_t by);
  // The edited colour of the colour picker with full alpha.
  static uint32_t LoadColour();

  std::array<float, kBristles> coverage_{};  // A
  std::array<float, kBristles> pickup_{};    // B
  int32_t stroke_length_ = 0;
  gCRandom noise_;
};

class CColorMixSmearTool : public CColorMixOilPaint {
 public:
  CColorMixSmearTool() { kind_ = 1; }

  uint8_t InitProfiles() override;
  uint8_t StartStroke(MixerPad& pad, const MixerPoint& point, MixerRect* changed,
                      int channel) override;

 protected:
  Shading ShadingConstants() const override { return {200000, 8000000, 100000, 4000000, 1048575}; }
  bool NoisyPickup() const override { return false; }
};
