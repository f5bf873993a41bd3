// The native side of the framework curved slider: a plain slider control
// under the widget holds the value in thousandths and carries the help tag,
// while the peer paints the arc and the round thumb straight into the
// window's port and follows the mouse along the arc's chord itself. The
// standard look of the control never shows: the peer answers its draw
// event.
//
// Spaces. The drawing happens in the port's own space (y up), moved so that
// the widget's bottom left is the origin; the arc's centre M is the middle
// of the widget and the whole picture is turned clockwise on the screen by
// "angular-pos" degrees. Mouse locations arrive content-relative and are
// taken into the same unturned track space (ToTrackSpace), so a titled
// window or a widget that does not start at the content's corner hits
// where it draws. The satellites (knob button, value label) and the help
// region are placed in window content coordinates.
//
// Values. The control value runs from "min" x 1000 at the arc's left end to
// "max" x 1000 at its right end; with "angular-pos" above 0 the bound value
// is mirrored ("max" + "min" - value), so after a half turn the screen's left
// is still "min". A 16.16 value reaches thousandths rounded to the nearest
// one, so writing back what was read never moves the thumb. When "min"
// equals "max" the value has nowhere to go: the thumb sits at the apex and
// the source is never written.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/CurvedSlider.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/help.h"

namespace Quarn::Brushwerk::Framework::Mac {

class CurvedSlider : public Framework::CurvedSlider, public EventHandler {
 public:
  // The arc as UpdateGeometry derives it from the widget's size, in track
  // space (origin at the widget's bottom left, y up).
  struct Arc {
    double unit = 0;          // u
    double thumbRadius = 0;   // t
    double shadowRadius = 0;  // 1.4 u
    double shadowOffset = 0;  // 0.08 u
    double highlightOffset = 0;
    double rimWidth = 0;
    double grooveWidth = 0;
    double innerLineWidth = 0;
    double imageSize = 0;  // S
    double labelWidth = 0, labelHeight = 0;
    double radius = 0;  // r
    double centreX = 0, centreY = 0;
    double radiansPerUnit = 0;  // k; 0 when "min" equals "max"
    double chord = 0;
    double chordLeft = 0;  // x0
    double sagitta = 0;
  };
  struct Point2 {
    double x = 0, y = 0;
  };

  explicit CurvedSlider(IFrameworkObject* parent);
  ~CurvedSlider() override;

  // --- Object ---
  void Create() override;
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Relayout() override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }

  // --- Framework::CurvedSlider ---
  Rect GetSliderBounds() override;
  Rect GetKnobBounds() override;
  Rect GetValueLabelBounds() override;
  IFrameworkObject* GetChildParent() override { return this; }

  // --- IMacObject, EventHandler ---
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }
  OSStatus Draw(CGContextRef context) override;
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;

  // The framework metrics, the arc and the colours.
  void UpdateGeometry();
  void UpdateColors();
  // Paints track and thumb through the window's port; nothing when no port
  // drawing can be opened.
  void DrawSlider();
  // A content-relative window point in track space, the turn undone.
  Point2 ToTrackSpace(int32_t h, int32_t v);
  bool HitTestTrack(Point2 p) const;
  // Sets the control from the point's x along the chord, writes the bound
  // source when `final` or live, shows the value and repaints.
  void SetValueFromPoint(Point2 p, bool final);
  // The thumb's angle (radians, track space) for the control's value, and
  // its centre.
  double ThumbAngle() const;
  Point2 ThumbCentre() const;
  // The bound value the control's value stands for, mirror included.
  double BoundValueOfControl() const;

  const Arc& GetArc() const { return arc_; }
  bool IsTracking() const { return tracking_; }
  const QDRect& GetHelpRegion() const { return helpRegion_; }

  static void LiveTrackingAction(ControlRef control, int16_t part);
  static OSStatus HelpContentCallback(ControlRef control, QDPoint global, int16_t request,
                                      int16_t* provided, bw::platform::HMHelpContentRec* content);

 private:
  struct Blend {
    bw::platform::cg::ColorComponents inner, outer;
  };

  // Geometry, then the satellites, then the help region and the control's
  // bounds.
  void UpdateLayout();
  void PlaceChildren();
  void UpdateHelpRegion();
  // The widget's top left in window content coordinates.
  Point2 WindowOrigin();
  bool HasRange() const;
  void WriteBound(double value);
  void ShowValue(double value);
  void DrawTrack(bw::platform::cg::Context* context);
  void DrawThumb(bw::platform::cg::Context* context);
  // A point of the parent's space turned by "angular-pos" about the
  // parent's centre.
  Point2 RotateAboutParentCenter(Point2 p);

  bool tracking_ = false;
  ControlRef control_ = nullptr;
  Blend shadow_;
  Blend highlight_;
  bw::platform::cg::ColorComponents light_, mid_, soft_;
  QDRect helpRegion_{0, 0, 0, 0};
  Arc arc_;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
