// The hue ring and saturation-lightness triangle of the layout files
// ("colorwheel"). A ring of saturated hues surrounds an equilateral triangle
// whose left edge runs from white (top) to black (bottom) and whose right
// point is the pure hue. The edited value is a packed HLS word (hue in bits
// 24-31, saturation 16-23, lightness 8-15, 0 in 0-7) held in an unsigned
// 32-bit data source, written at every change of a drag and shown again
// whenever the source changes.
//
// This class does the geometry, the colour maths, the hit tests and the
// tracking, and renders through PlotRingPixel and PlotTrianglePixel; the
// platform peer keeps the four images (coloured and grey ring and
// triangle), draws them and the markers, and calls the three Track
// operations with points in the wheel's local pixels. The geometry is set
// by rendering, so the peer renders before it passes mouse events. Local y
// grows downward: hue 0 lies straight below the centre. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/framework/DrawingTraits.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class ColorWheel : public Object {
 public:
  struct FloatPoint {
    float x = 0, y = 0;
  };

  explicit ColorWheel(IFrameworkObject* parent);

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  int32_t GetNormalWidth() override { return 100; }
  int32_t GetNormalHeight() override { return 100; }
  Utility::DrawingTraits* GetDrawingTraits() override { return &drawingTraits_; }
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;
  // The owning window's activity, which the peer reads to choose the
  // coloured or the grey images.
  virtual void OnWindowActivated();
  virtual void OnWindowDeactivated();
  bool IsWindowActive() const { return windowActive_; }

  // Provided by the peer: one pixel of the ring or triangle image (x, y in
  // [0, diameter), straight alpha), and a redraw now.
  virtual void PlotRingPixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                             uint8_t blue, bool colourful) = 0;
  virtual void PlotTrianglePixel(int32_t x, int32_t y, uint8_t alpha, uint8_t red, uint8_t green,
                                 uint8_t blue, bool colourful) = 0;
  virtual void RefreshAppearance() {}

  void RenderRing(int32_t diameter, double thickness, double alphaWidth, bool colourful = false);
  void RenderTriangle(int32_t diameter, double thickness, double alphaWidth,
                      bool colourful = false);
  // RenderTriangle in parts: the triangle placed for the diameter, then
  // the image rows [top, bottom) plotted, with the hue of `hue_bits` (the
  // bound value's top byte). Each pixel is worked out alone and plotted
  // once, so parts of one image may be plotted on several threads at once
  // when the peer's plot writes its own pixel only; the image is the same
  // however it is cut.
  void PlaceTriangle(int32_t diameter, double thickness);
  void RenderTriangleRows(int32_t diameter, double alphaWidth, bool colourful, uint32_t hue_bits,
                          int32_t top, int32_t bottom);
  // One pixel of a placed triangle as RenderTriangleRows plots it, without
  // its hue: false outside; else its edge alpha and its value's saturation
  // and lightness bits (16-23 and 8-15, the rest 0). A peer that keeps
  // these for a diameter works out a new hue's pixels from them alone.
  bool TrianglePointAt(int32_t x, int32_t y, double alphaWidth, uint8_t& alpha,
                       uint32_t& saturation_lightness) const;
  // The rows and columns a placed triangle can plot in, [first, end).
  void TriangleBox(int32_t diameter, int32_t& left, int32_t& top, int32_t& right,
                   int32_t& bottom) const;
  uint32_t BoundHueBits() const;

  bool TrackMouseDown(int32_t x, int32_t y);
  bool TrackMouseDrag(int32_t x, int32_t y);
  bool TrackMouseUp();

  void ClampToTriangle(float& x, float& y) const;
  bool IsInTriangle(float x, float y) const;
  void TriangleCoordinates(double x, double y, double& s, double& t) const;
  // Packed HLS values and packed RGB colours of a ring direction (dx =
  // centre x - x, dy = y - centre y) and of a triangle point.
  uint32_t RingValueAt(int32_t dx, int32_t dy) const;
  uint32_t TriangleValueAt(double x, double y) const;
  uint32_t RingColorAt(int32_t dx, int32_t dy) const;
  uint32_t TriangleColorAt(double x, double y) const;
  static uint32_t ToGrey(uint32_t rgb);

  uint32_t GetCurrentColor() const { return currentColor_; }
  bool IsEnabledState() const { return enabledState_; }
  double GetThickness() const { return thickness_; }
  double GetAlphaWidth() const { return alphaWidth_; }
  double GetAngleWidth() const { return angleWidth_; }
  double GetCrosshairRadius() const { return crosshairRadius_; }
  double GetPenWidth() const { return penWidth_; }
  int32_t GetPenRed() const { return penRed_; }
  int32_t GetPenGreen() const { return penGreen_; }
  int32_t GetPenBlue() const { return penBlue_; }
  int32_t GetCentreX() const { return centreX_; }
  int32_t GetCentreY() const { return centreY_; }
  double GetOuterRadius() const { return outerRadius_; }
  double GetInnerRadius() const { return innerRadius_; }
  const FloatPoint* GetTriangleVertices() const { return triangleVertices_; }

  // The peer's cache keys: the diameter and hue its images were made for.
  int32_t imageDiameter = 100;
  int32_t imageHue = -1;

 private:
  void ComputeTriangle(int32_t diameter, double thickness);
  bool OnRing(int32_t dx, int32_t dy) const;
  // Bits of the bound source's value (0 without one), to keep them.
  uint32_t BoundValue() const;
  // TriangleValueAt with the hue bits given.
  uint32_t TriangleValueWithHue(double x, double y, uint32_t hue_bits) const;
  void WriteValue();

  double thickness_ = 20.0;
  double alphaWidth_ = 2.0;
  double outerRadius_ = 0, innerRadius_ = 0;
  double outerRadiusSquared_ = 0, innerRadiusSquared_ = 0;
  double angleWidth_ = 15.0;
  double crosshairRadius_ = 2.0;
  double penWidth_ = 1.51;
  int32_t centreX_ = 0, centreY_ = 0;
  int32_t penRed_ = 0, penGreen_ = 0, penBlue_ = 0;
  uint32_t currentColor_ = 0;
  bool tracking_ = false, trackingRing_ = false, trackingTriangle_ = false;
  bool enabledState_ = false;
  bool windowActive_ = false;
  Utility::DrawingTraits drawingTraits_;
  FloatPoint triangleVertices_[3];
  double triangleRadius_ = 0;
  double triangleCentre_ = 0;
  double triangleHalfHeight_ = 0;
  double triangleLeftInset_ = 0;
  double triangleAngle_ = 0.5235987755982988;
  double cosAngle_, sinAngle_, tanAngle_;
  float disabledParentOpacity_ = 0.375f;
  float enabledParentOpacity_ = 1.0f;
};

}  // namespace Quarn::Brushwerk::Framework
