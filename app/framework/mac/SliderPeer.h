// The native side of the framework slider: one toolbox slider control for
// track and thumb, in thousandths of the natural value between "min" and
// "max", with max / step + 1 tick marks and a pointing thumb under
// "ticks". The peer installs no event handler: the road from the control to
// the data is the live-tracking action (every step writes the number field
// and the bound source, so its listeners see each value of a drag), the
// road back the source's change notification (the slider's arithmetic
// snaps it, the control and the field show it).
//
// The satellites (caption, tick captions, number field) are the framework
// slider's children; they sit beside the control at the window's root and
// Create and SetBounds place them with it. Hide hides the control, the
// caption and the field, not the tick captions. A peer whose parent is no native object
// makes no control; every native call then sees null. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Slider.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Slider : public Framework::Slider, public IMacObject {
 public:
  explicit Slider(IFrameworkObject* parent);
  ~Slider() override;

  // --- Object ---
  void Create() override;
  void Show() override;
  void Hide() override;
  void Enable() override;
  void Disable() override;
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  int32_t GetNormalWidth() override { return kNormalWidth; }
  int32_t GetNormalHeight() override { return kNormalHeight; }

  // --- Framework::Slider ---
  Rect GetTrackRect() override;
  Rect GetEditRect() override;
  Rect GetCaptionRect() override;
  Rect GetStartTickCaptionRect() override;
  Rect GetEndTickCaptionRect() override;

  // --- IMacObject ---
  WindowRef GetWindow() override;
  ControlRef GetControl() override { return control_; }
  bool EmbedsChildren() override { return false; }

  // The control's action while the mouse tracks it.
  static void LiveTrackingAction(ControlRef control, int16_t part);

 private:
  int32_t ResolvedWidth();
  int32_t ResolvedHeight();
  // The control and its satellites at the slider's lengths; `sized` also
  // gives the control the track's size.
  void Place(bool sized);

  ControlRef control_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
