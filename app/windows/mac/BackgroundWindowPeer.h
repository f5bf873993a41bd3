// The backdrop: a borderless window over the whole main display that paints
// one colour, in one of two modes chosen by its bound 16-bit source and
// remembered application-wide (GetBackgroundModeSetting):
//  - solid (mode above 0): the whole display is filled; the window sits in
//    a group of its own, behind the other windows;
//  - frame (0 or less): the window floats with the palettes and paints only
//    the bands where palettes are docked at the left, top and right, around
//    a rounded opening measured anew at every paint; the middle and the
//    band of the Dock at the bottom stay transparent.
// Its "color" is a direct ARGB word (80FF0000 is red at half opacity), not
// the 255-minus-alpha form of the colour helpers. The window is made hidden
// and shown at "application-loaded". Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/framework/Object.h"
#include "app/framework/mac/MacObject.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Background_Window : public Object, public EventHandler {
 public:
  // The window event it paints on (kEventWindowPaint).
  static constexpr uint32_t kEventWindowPaint = 1013;

  explicit Background_Window(IFrameworkObject* parent);
  ~Background_Window() override;

  void Create() override;
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void OnDataSourceChanged(DataBinding::IDataSource* source) override;
  void OnDataChanged(DataBinding::IDataSource* source) override { OnDataSourceChanged(source); }
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  OSStatus HandleWindowEvent(EventHandlerCallRef call, EventRef event) override;

  WindowRef GetWindow() override { return window_; }
  ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }
  WindowRef GetWindowRef() { return window_; }
  ControlRef GetControlRef() { return nullptr; }

  // Paints the window's pixels now (nothing without a window).
  void Paint();
  // The docked bands: left, top and right margins of the opening.
  struct Margins {
    float left = 0, top = 0, right = 0;
  };
  static Margins MeasureDockedMargins();

  uint32_t GetColour() const { return colour_; }
  int32_t GetPadding() const { return padding_; }
  int32_t GetCornerRadius() const { return cornerRadius_; }
  int32_t GetDrawerCornerRadius() const { return drawerCornerRadius_; }
  bool GetNoBackground() const { return noBackground_; }
  int16_t GetMode() const { return mode_; }
  bw::platform::WindowGroupRef GetOwnGroup() const { return group_; }
  // The pixels of the last paint (y down, as the display shows them); null
  // before the first.
  const bw::platform::cg::Context* GetPaintedImage() const { return image_.get(); }

 private:
  uint32_t colour_ = 0xFFFFFFFF;
  int32_t padding_ = 7;
  int32_t cornerRadius_ = 8;
  int32_t drawerCornerRadius_ = 15;
  bool noBackground_ = false;
  WindowRef window_ = nullptr;
  bw::platform::WindowGroupRef group_ = nullptr;
  int32_t leftInset_ = 0, bottomInset_ = 0, rightInset_ = 0;
  int16_t mode_ = 1;
  std::unique_ptr<bw::platform::cg::Context> image_;
  std::unique_ptr<bw::platform::Surface> surface_;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
