// The colour palette's colour wheel: a hue ring around a saturation and
// lightness triangle (white at the top-left corner, black at the bottom-left,
// the full hue at the right), editing the edited colour slot. Hue 0 lies
// straight below the centre and grows clockwise: 64 left, 128 up, 191 right
// (the wheel divides a turn into 255 steps).
//
// The geometry, the hit tests, the colour of each point and the rendering
// of the ring and triangle are the framework wheel's (ColorWheel.h); this
// buddy keeps the rings it renders (in colour and in grey) made once per
// size, and the triangles' premultiplied cut-outs, worked out for each hue
// from points kept per size; it composes them, strokes the markers through
// cairo, keeps what it drew so that a change draws again only what moved,
// and takes the presses, drags and arrow keys of the palette.
//
// A wheel change is not recorded as a script command and is always live.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/TypedDataSource.h"
#include "app/document/palettes/PaletteRectHooks.h"

namespace bw::platform::cg {
class Context;
}

namespace colour_wheel_detail {

// The part of hls_to_rgb_float's colour that its saturation and lightness
// decide, for many colours of one hue (a triangle of the wheel): the
// smaller and larger channel (p and q) and their gap, and the two channels
// that hold p and q whatever the hue, as bytes.
struct HueFreeColour {
  double p = 0, gap = 0;
  uint8_t p_byte = 0, q_byte = 0;
};
HueFreeColour hue_free_colour(uint32_t saturation_lightness);
// hls_to_rgb_float(hue << 24 | saturation_lightness), from the above.
uint32_t colour_of_hue(const HueFreeColour& colour, uint32_t hue);

}  // namespace colour_wheel_detail

// Makes the value the edited slot's colour and pushes it out; false when it
// equals the edited slot's HLS already.
bool apply_wheel_color(uint32_t hls);

class CColorWheelBuddy : public CPalettedBuddy {
 public:
  struct Point {
    float x = 0, y = 0;
    bool operator==(const Point&) const = default;
  };
  // Tells the palette its tooltip should follow the marker (a changed
  // colour) or that the wheel wants redrawing; null: nobody.
  using Notice = void (*)(CColorWheelBuddy* wheel, bool tooltip, Point where);

  explicit CColorWheelBuddy(palette_rect_item* owner = nullptr);
  ~CColorWheelBuddy() override;

  // A press in the wheel: tracks the mouse until it is released.
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override;
  void Draw(void*, const QDRect&) override {}
  // The tooltip: empty when tooltips are off; with the Option key the edited
  // RGB in hexadecimal, else the RGB or the HSV values with their labels.
  std::string GetHelpText(bool option_held, bool sliders_rgb) const;
  // The palette's help text at a point stays reachable beside it.
  using CPalettedBuddy::GetHelpText;
  void Refresh() override;
  static void GetSizeLimits(int16_t* min_size, int16_t* max_size);
  // The arrow keys (28 left, 29 right, 30 up, 31 down) move the triangle
  // marker 1 pixel, 10 with Shift; true when the key was handled.
  bool KeyPress(int16_t key, uint16_t modifiers);
  // The wheel composes with the palette's buffer, in its second phase.
  bool DrawsInPhase(int16_t phase) override { return phase == 2; }
  bool DrawsOffscreen() override { return true; }
  // Draws into the palette's pixels (0x00RRGGBB words, `row_words` apart)
  // over the rectangle, blending by the wheel's alpha. `under_as_last`: the
  // caller compared the pixels under the rectangle with those it gave the
  // last drawing, at the same size, and found them the same; they are not
  // compared again.
  void DrawOffscreen(uint32_t* pixels, int32_t row_words, const QDRect& rect,
                     bool under_as_last = false);
  using CPalettedBuddy::DrawOffscreen;
  void ReleaseResources() override;

  // The drawing routine: the edited colour is taken, the bitmaps made as
  // needed, and the wheel drawn into `target` (null: the wheel's own
  // context) at the origin, markers last unless drawn in grey.
  void draw_color_wheel(bw::platform::cg::Context* target);

  // Tracking, one sample at a time, in the wheel's local pixels.
  void BeginTrack();
  // True when the sample applied a colour.
  bool TrackSample(float x, float y);

  void SetSize(int32_t size);
  int32_t Size() const { return size_; }
  void SetOrigin(float x, float y) {
    origin_x_ = x;
    origin_y_ = y;
  }
  void SetGrey(bool grey) { grey_ = grey; }
  // What a drawing at one size shows: the edited colour, the triangle
  // marker's place and the grey form. Equal answers draw equal pixels.
  struct Shown {
    uint32_t colour = 0;
    Point marker;
    bool grey = false;
    bool operator==(const Shown&) const = default;
  };
  Shown ShownState() const { return {EditedHls(), marker_, grey_}; }
  void SetNotice(Notice notice) { notice_ = notice; }

  // Geometry (valid once the bitmaps are made for the size).
  void EnsureBitmaps();
  bool InRing(float x, float y) const;
  bool InTriangle(float x, float y) const;
  uint32_t HueAt(float x, float y) const;
  uint32_t SaturationLightnessAt(float x, float y) const;
  Point Corner(int index) const;  // 0 K (black), 1 U (full hue), 2 W (white)
  Point Marker();
  Point RingCentre() const;
  double InnerRadius() const;
  double OuterRadius() const;

  // The rings' straight-alpha bitmaps, alpha first: 0 ring, 1 grey ring.
  const std::vector<uint8_t>& Bitmap(int index) const { return bitmaps_[index]; }
  // The triangles' premultiplied words within their box, as the drawing
  // contexts keep them: 2 triangle, 3 grey triangle (made only while the
  // wheel is grey).
  const std::vector<uint32_t>& TriangleWords(int index) const { return crops_[index].words; }
  int ring_renders() const { return ring_renders_; }
  int triangle_renders() const { return triangle_renders_; }
  const bw::platform::cg::Context* OwnContext() const { return own_.get(); }

 private:
  class Shape;
  // A rectangle of the wheel's pixels, [left, right) x [top, bottom).
  struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
  };
  void Prepare();
  uint32_t EditedHls() const;
  // Strokes the markers; `touched` (when given) gets the boxes of the
  // pixels they may change on the own context.
  void DrawMarkers(bw::platform::cg::Context& target, std::vector<Box>* touched = nullptr);

  palette_rect_item* owner_;
  float origin_x_ = 0, origin_y_ = 0;
  int32_t size_ = 100;
  int32_t bitmap_size_ = 100;
  uint32_t colour_ = 0;
  uint32_t marker_colour_ = 0xFFFFFFFFu;  // the colour the marker was placed for
  Point marker_{-1, -1};
  bool grey_ = false;
  int mode_ = 0;  // 0 none yet, 1 ring, 2 triangle
  std::vector<uint8_t> bitmaps_[2];
  // The rings' premultiplied forms, plotted with them.
  std::vector<uint8_t> premultiplied_[2];
  // The triangle's pixels at this size, whatever the hue, side by side:
  // where each lies in the cut-out and in the wheel, its edge alpha and
  // the part of its colour its saturation and lightness decide (with the
  // colour look's premultiplied p and q channels). A hue change works out
  // these pixels' colours alone; every other pixel of a triangle's cut-out
  // stays blank at any hue.
  struct TrianglePoints {
    std::vector<int32_t> in_crop, in_wheel;
    // The same pixels as runs along their rows.
    std::vector<Box> spans;
    std::vector<double> p, gap;
    std::vector<uint8_t> alpha, p_byte, q_byte, p_premultiplied, q_premultiplied;
    size_t size() const { return in_crop.size(); }
  };
  TrianglePoints triangle_points_;
  Box triangle_box_;
  bool triangle_placed_ = false;
  // A triangle's premultiplied words (as the drawing contexts keep them)
  // within its box, rows `width` long, and the hue they were made for.
  struct Crop {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<uint32_t> words;
    int hue = -1;
    uint32_t serial = 0;  // counts the renders, for the picture built on it
  };
  void RenderTriangle(int index);
  Crop crops_[4];
  // The words of hues rendered before at this size (a user's few colours,
  // a script played again), point by point.
  struct KeptTriangle {
    int index = 0, hue = 0;
    std::vector<uint32_t> words;
  };
  std::vector<KeptTriangle> kept_triangles_;
  uint32_t crop_serial_ = 0;
  int ring_renders_ = 0, triangle_renders_ = 0;
  std::unique_ptr<bw::platform::cg::Context> own_;
  // The ring (bitmap `ring_layer_index_`) painted alone at the wheel's
  // size: a colour change paints the ring from it, not from its bytes.
  std::unique_ptr<bw::platform::cg::Context> ring_layer_;
  int ring_layer_index_ = -1;
  // The wheel without its markers (the ring layer with a triangle's cut-out
  // over it) in the contexts' words: the own context is this picture with
  // the markers stroked over it, so a new drawing restores only what the
  // last markers and a new triangle covered.
  std::vector<uint32_t> base_;
  int base_ring_index_ = -1;
  int base_triangle_index_ = -1;
  uint32_t base_serial_ = 0;
  // The own context holds `base_` but for `marker_boxes_`; false when it
  // holds anything else (new, or drawn into at another place).
  bool own_on_base_ = false;
  std::vector<Box> marker_boxes_;
  // What the markers on the own context were drawn for (none in grey).
  struct MarkersAt {
    bool grey = true;
    uint8_t hue = 0;
    Point triangle;
    bool operator==(const MarkersAt&) const = default;
  };
  MarkersAt markers_at_;
  // Markers stroked before over the same picture: their boxes and the own
  // pixels in them afterwards, box after box.
  struct KeptMarkers {
    MarkersAt at;
    std::vector<Box> boxes;
    std::vector<uint32_t> pixels;
  };
  std::vector<KeptMarkers> kept_markers_;
  // True when the markers were kept: their pixels are pasted and their
  // boxes become `marker_boxes_`.
  bool PasteKeptMarkers(const MarkersAt& markers);
  void KeepMarkers(const MarkersAt& markers);
  void ComposeBase(int ring_index, int triangle_index);
  // Copies the boxes (and the triangle's own pixels) from `base_` into the
  // own context.
  void RestoreOwn(const std::vector<Box>& boxes, bool triangle);
  // The own context's pixels changed since the last DrawOffscreen: these
  // boxes and the triangle's own pixels, or all of them.
  std::vector<Box> own_changed_;
  bool own_changed_all_ = true;
  bool own_changed_triangle_ = false;
  void NoteOwnChanged(const std::vector<Box>& boxes);
  // The last DrawOffscreen within the wheel's square (`side` pixels, 0:
  // none kept): the palette's pixels it blended over and what it made of
  // them. A drawing over the same pixels blends again only what changed
  // on the own context since.
  struct Blended {
    int32_t side = 0;
    std::vector<uint32_t> under, out;
  };
  Blended blended_;
  Notice notice_ = nullptr;
  // Declared before the shape, which holds it as its source.
  Quarn::Brushwerk::DataBinding::TypedDataSource<uint32_t> hls_;
  std::unique_ptr<Shape> shape_;
};

inline constexpr int32_t kSourceColourRing = 478;
