// The slider of the layout tag "curved-slider": its track is an arc. It
// always covers its parent and sizes its parts from the parent's width (one
// unit is a thirtieth of it), shows an optional knob picture in a child
// button and, with a caption, the value in a child label through the
// label's own formatter. The bound source is a 32-bit source holding the
// value as 16.16 fixed point.
//
// This class keeps the arithmetic; the platform peer draws the arc, maps
// pointer positions to values and forwards the mouse: BeginDrag on a press
// that hits the slider, TrackDrag at each step, EndDrag on release. Values
// go to 16.16 by the nearest step and the nearest fixed value, negatives
// included (a plain "+ 0.5 then truncate" would store -1.0 one unit short).
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;
class Label;

class CurvedSlider : public Object {
 public:
  // The range, the angles and the size metrics; the indices the peer's
  // working values use are left between the named ones.
  struct Geometry {
    double minimum = 0.0;
    double maximum = 2.0;
    double step = 1.0;
    double angularPosition = 0.0;
    double angularWidth = 60.0;
    double startAngle = 1.0471975511965979;
    double endAngle = 2.0943951023931957;
    double peer7 = 0, peer8 = 0;
    double trackMetric = 0;
    double halfTrackMetric = 0;
    double peer11 = 0, peer12 = 0;
    double outerFactor = 0;
    double outerMetric = 0;
    double halfOuterMetric = 0;
    std::array<double, 12> peer16to27{};
    double unit = 0;
    double fineMetric = 0;
    double knobFactor = 0;
    double knobSize = 0;
    double labelFactor = 0;
    double labelWidth = 0;
    double labelHeight = 0;
  };

  explicit CurvedSlider(IFrameworkObject* parent);
  ~CurvedSlider() override;

  // --- Object ---
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void OnEnabledSourceChanged(DataBinding::IDataSource* source) override;

  // --- the slider's own operations ---
  // The knob button (with an "image") and the value label (with a
  // caption); true when there is a value label.
  virtual bool CreateChildren();
  virtual Rect GetSliderBounds() = 0;
  virtual Rect GetKnobBounds() = 0;
  virtual Rect GetValueLabelBounds() = 0;
  // The label shows the source's value formatted; true when there is a label.
  virtual bool UpdateValueLabel(DataBinding::IDataSource* source);
  // Fits to the parent, then derives the metrics from the resolved width.
  virtual void UpdateMetrics();
  // The parent's local bounds become the slider's, whatever the layout said.
  virtual void FitToParent();
  virtual IFrameworkObject* GetChildParent() = 0;

  // The value label, made through the item factory on first use.
  Label* GetValueLabel();

  // The peer's rectangles at the slider's position.
  Rect KnobBoundsAt(int32_t x, int32_t y) const;
  Rect ValueLabelBoundsAt(int32_t x, int32_t y) const;

  // The value of a 16.16 source and back (nearest fixed value).
  static double FixedToValue(int32_t fixed);
  static int32_t ValueToFixed(double value);
  // `value` at the nearest whole multiple of `step` counted from 0 (halves
  // away from zero); unchanged when the step is not above 0.
  static double SnapToStep(double value, double step);

  // The mouse as the peer forwards it, each with the value under the
  // pointer. A press is taken only while enabled; the source is written at
  // each step only when live, and always on release.
  bool BeginDrag(double value);
  void TrackDrag(double value);
  void EndDrag(double value);

  bool IsLiveUpdate() const { return liveUpdate_; }
  bool IsDragging() const { return dragging_; }
  const Geometry& GetGeometry() const { return geometry_; }
  float GetEnabledOpacity() const { return enabledOpacity_; }
  float GetDisabledOpacity() const { return disabledOpacity_; }
  const std::wstring& GetKnobImage() const { return knobImage_; }
  Button* GetKnobButton() const { return knobButton_; }
  bool HasValueLabel() const { return hasValueLabel_; }

 private:
  // The value under the pointer, snapped to the step, as the label shows
  // it and the source would hold it.
  void ShowValue(double value);
  void WriteValue(double value);

  bool liveUpdate_ = false;
  bool dragging_ = false;
  Geometry geometry_;
  float enabledOpacity_ = 1.0f;
  float disabledOpacity_ = 1.0f;
  std::wstring knobImage_;
  Button* knobButton_ = nullptr;
  Label* valueLabel_ = nullptr;
  bool hasValueLabel_ = false;
  // The label shows a drag's values through this unnamed source while the
  // bound source waits for the release.
  DataBinding::DataSource<int32_t> shown_;
};

}  // namespace Quarn::Brushwerk::Framework
