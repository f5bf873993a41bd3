// The Brush Creator's controls: views (BLView.h) that wrap toolbox
// controls, a label drawn by the view itself, and a slider that hosts the
// legacy slider (app/controls/LegacySlider.h).
//
// A BLControl makes its toolbox control when it is attached to a tree that
// has a window (AttachedToSuperView), keeps the control's place, size and
// visibility in step with the view, lets the toolbox track clicks, and
// sends its value message (BLMessages.h) with itself as the parameter when
// a click hits a part of the control. Until the control exists (or when it
// could not be made) the view draws nothing and takes no clicks. Enabling
// and activation are not passed to the control: a disabled control keeps
// its look and only stops receiving clicks.
//
// BLSlider's set-up calls take effect at attachment, so they come before
// the slider is added to a rooted tree. Its bound value is a 16.16 number
// the slider edits and broadcasts the address of (its own value unless
// told otherwise); the legacy slider draws into the tree's port.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "app/controls/LegacySlider.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::BrushCreator {

// Theme font ids: the label font, as the labels and slider titles draw.
inline constexpr int16_t kThemeLabelFont = 6;
// The label font's size in pixels.
inline constexpr int16_t kThemeLabelFontSize = 11;

// A length-prefixed string of up to 255 bytes (empty for null).
void copy_pstring(unsigned char out[256], const unsigned char* text);

class BLControl : public BLView, public BLBroadcaster {
 public:
  explicit BLControl(const QDRect& frame);
  ~BLControl() override;

  bw::platform::ControlRef GetControl() const { return control_; }

  void CalcDrawRegion(bw::platform::Region& region) override;
  void DrawSelf() override;
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void MoveBySelf(int16_t dh, int16_t dv) override;
  void ResizeBySelf(int16_t dw, int16_t dh) override;
  void VisibilityChanged(bool visible) override;

 protected:
  // NewControl in the view's window on the frame, visible as the view is,
  // reference 0; nothing without a window or when the control exists.
  void MakeControl(const unsigned char* title, int16_t value, int16_t minimum, int16_t maximum,
                   int16_t proc_id);

 private:
  bw::platform::ControlRef control_ = nullptr;
};

class BLBevelButton : public BLControl {
 public:
  // Icon id 0: the title only; otherwise the colour icon ('cicn') of that
  // id, read at attachment (a missing or damaged one shows nothing).
  BLBevelButton(const QDRect& frame, const unsigned char* title, int32_t icon_id);
  void AttachedToSuperView() override;
  const bw::platform::cg::ArgbImage* GetIcon() const { return icon_.get(); }

 private:
  unsigned char title_[256] = {};
  int32_t icon_id_ = 0;
  std::unique_ptr<bw::platform::cg::ArgbImage> icon_;
};

class BLSeparator : public BLControl {
 public:
  explicit BLSeparator(const QDRect& frame);
  void AttachedToSuperView() override;
};

class BLPushButton : public BLControl {
 public:
  BLPushButton(const QDRect& frame, const unsigned char* title);
  void AttachedToSuperView() override;

 private:
  unsigned char title_[256] = {};
};

// Small tabs whose subviews are its pages, in tab order; only the current
// page is visible. Its value message carries the address of the current
// index (0-based).
class BLTabControl : public BLControl {
 public:
  explicit BLTabControl(const QDRect& frame);
  void AttachedToSuperView() override;

  // Nothing without a control or a page. The first page stays visible,
  // later ones are hidden.
  void AddTab(const unsigned char* title, BLView* page);
  // Nothing without a control, for the current index or one beyond the
  // pages.
  void SelectTab(int32_t index);
  int32_t GetCurrentTab() const { return current_; }
  // All zero without a control.
  QDRect GetTabContentRect() const;

  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void ApplyBackground() override;

 private:
  int32_t current_ = 0;
};

// A label in the theme's label font, cut at its end to the frame's width
// and centred vertically when lower than the frame. Not opaque.
class BLStaticText : public BLView {
 public:
  explicit BLStaticText(const QDRect& frame);
  void SetText(const unsigned char* text);
  const unsigned char* GetText() const { return text_; }
  void DrawSelf() override;

 private:
  unsigned char text_[256] = {};
};

// A 'PIKT' picture: its rectangle and straight ARGB pixels in host order.
struct BLPicture {
  QDRect bounds{0, 0, 0, 0};
  std::vector<uint32_t> argb;
  int32_t width() const { return int32_t(bounds.right) - bounds.left; }
  int32_t height() const { return int32_t(bounds.bottom) - bounds.top; }
};
// Reads a 'PIKT' resource's bytes: an 8-byte big-endian rectangle (top,
// left, bottom, right) and then (right - left) x (bottom - top) big-endian
// ARGB pixels. False for an empty or inverted rectangle or data shorter
// than the pixels it announces.
bool read_pikt(const uint8_t* data, size_t size, BLPicture* out);

class BLSlider : public BLView, public BLBroadcaster {
 public:
  explicit BLSlider(const QDRect& frame);
  BLSlider(const QDRect& frame, int16_t minimum, int16_t maximum, int16_t value);
  ~BLSlider() override;

  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }
  // The integer part, rounding toward minus infinity.
  int16_t GetIntValue() const { return int16_t(value_ >> 16); }
  void SetIntValue(int16_t value) { value_ = int32_t(value) * 65536; }
  float GetFloatValue() const { return float(value_) / 65536.0f; }
  void SetFloatValue(float value) { value_ = int32_t(double(value) * 65536.0 + 0.5); }
  int32_t GetMinimum() const { return minimum_; }
  int32_t GetMaximum() const { return maximum_; }

  void SetMinimum(int32_t minimum) { minimum_ = minimum; }
  void SetMaximum(int32_t maximum) { maximum_ = maximum; }
  void SetBoundValue(int32_t* value) { bound_ = value != nullptr ? value : &value_; }
  int32_t* GetBoundValue() const { return bound_; }
  void SetScale(int32_t scale) { scale_ = scale; }
  void SetChangeCallback(SliderChangeProc callback) { change_ = callback; }
  void SetLabelCallback(SliderFormatter callback) { label_ = callback; }
  void SetTitle(const unsigned char* title);
  // Loads 'PIKT' `id`; a missing or damaged one leaves no picture.
  void SetPicture(int16_t id);
  const BLPicture* GetPicture() const { return picture_.get(); }
  // Also moves the track down by 5 pixels, to make room for the ticks.
  void SetTickCount(int32_t count);
  int32_t GetTickCount() const { return tick_count_; }
  void SetTransparent(bool transparent) { transparent_ = transparent; }

  LegacySlider* GetLegacySlider() const { return legacy_; }
  const QDRect& GetTrack() const { return track_; }

  // The value message with the bound value's address.
  virtual void BroadcastValue();

  void AttachedToSuperView() override;
  void DrawSelf() override;
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void MoveBySelf(int16_t dh, int16_t dv) override;
  void ResizeBySelf(int16_t dw, int16_t dh) override;

  // The legacy slider's label drawer: erases `area` and draws the text from
  // `left` over its width, between 4 pixels above and 3 below the legacy
  // track; the text's width (0 for an empty text).
  static int32_t DrawLabel(void* slider, const QDRect* area, int16_t mode, int16_t left,
                           int16_t ignored, const unsigned char* text, uint32_t colour);
  void EraseLabelArea(const QDRect& area);

  // Where the ticks go: x of long ticks at both ends and the short ones
  // between, in drawing order.
  std::vector<int32_t> TickPositions() const;

 private:
  void SetUpTrack();

  LegacySlider* legacy_ = nullptr;
  int32_t minimum_ = 0, maximum_ = 0, value_ = 0;
  int32_t* bound_ = &value_;
  int32_t scale_ = 65536;
  SliderChangeProc change_ = nullptr;
  SliderFormatter label_ = nullptr;
  unsigned char title_[256] = {};
  QDRect track_{0, 0, 0, 0};
  bool transparent_ = false;
  int32_t tick_count_ = 0;
  std::unique_ptr<BLPicture> picture_;
};

// The tick marks' grey.
inline constexpr uint32_t kBLTickColor = 0xBABABA;

}  // namespace Quarn::Brushwerk::BrushCreator
