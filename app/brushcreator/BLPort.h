// The drawing port of a Brush Creator window: the window's content pixels
// in its local coordinates, a clip region, the fore and back colours and
// the pen. The views of one tree draw through their root's port
// (BLView::GetPort); the window shows the port's pixels (BLWindow).
//
// Every drawing call paints only inside the clip region: a call is made
// once per rectangle of the region that meets what it draws. The legacy
// slider draws into the port's LegacyPort itself, and sees the clip's
// bounding rectangle (the sliders clip to their own frame).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/services/LegacyPort.h"
#include "platform/os/memory.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/region.h"

namespace bw::platform {
class Surface;
}

namespace Quarn::Brushwerk::BrushCreator {

// A QuickDraw rectangle as a region rectangle, and back.
bw::platform::RegionRect region_rect(const QDRect& r);
QDRect qd_rect_of(const bw::platform::RegionRect& r);
bool rect_is_empty(const QDRect& r);

// The application's standard drawing colours (text and back).
inline constexpr uint32_t kPortDefaultForeColor = 0x000000;
inline constexpr uint32_t kPortDefaultBackColor = 0xFFFFFF;

class BLPort {
 public:
  // A port of the size, white, clipped to its whole area.
  BLPort(int32_t width, int32_t height);

  // A new size, white and clipped to its whole area; the legacy port stays
  // the same object, so the sliders drawing into it keep it.
  void Resize(int32_t width, int32_t height);

  int32_t width() const { return legacy_.width; }
  int32_t height() const { return legacy_.height; }
  LegacyPort& legacy() { return legacy_; }
  const LegacyPort& legacy() const { return legacy_; }
  // 0x00RRGGBB; 0xFFFFFFFF outside the port.
  uint32_t pixel(int32_t x, int32_t y) const { return legacy_.pixel(x, y); }

  const bw::platform::Region& clip() const { return clip_; }
  // Local coordinates; what lies outside the port is dropped.
  void SetClip(const bw::platform::Region& clip);
  void ClipRect(const QDRect& r);

  uint32_t fore_color() const { return fore_; }
  uint32_t back_color() const { return back_; }
  void SetForeColor(uint32_t rgb) { fore_ = rgb & 0xFFFFFF; }
  // Also what the legacy slider's erasing paints.
  void SetBackColor(uint32_t rgb) {
    back_ = rgb & 0xFFFFFF;
    legacy_.background = back_;
  }
  // The standard pair (set_default_port_colors).
  void SetDefaultColors();

  // The pen: its size and whether it draws in the exclusive-or mode.
  int16_t pen_size() const { return pen_size_; }
  bool pen_xor() const { return pen_xor_; }
  void SetPenSize(int16_t size) { pen_size_ = size; }
  void SetPenXor(bool on) { pen_xor_ = on; }
  // A one-pixel copying pen.
  void PenNormal();

  void EraseRect(const QDRect& r);
  void PaintRect(const QDRect& r, uint32_t rgb);
  // A vertical or horizontal run, both ends included.
  void Line(int32_t h0, int32_t v0, int32_t h1, int32_t v1, uint32_t rgb);
  // One line of text in the theme's font at `size` pixels, its top-left at
  // (left, top), cut with an ellipsis to `room` pixels.
  void DrawText(const std::wstring& text, int16_t size, int32_t left, int32_t top, int32_t room,
                uint32_t rgb);
  // The control's standard look at its bounds (Draw1Control).
  void DrawControl(bw::platform::ControlRef control);
  // Alpha-blends `width` x `height` straight ARGB pixels (alpha in the top
  // byte) with their top-left at (left, top).
  void BlendArgb(const uint32_t* argb, int32_t width, int32_t height, int32_t left, int32_t top);
  // Copies `width` x `height` pixels (rows of `row_pixels`) with their
  // top-left at (left, top) through a mask of the same size (rows of
  // `mask_row_pixels`): per channel, black shows the source, white keeps
  // what the port holds, a grey mixes the two. A null mask copies whole.
  void CopyMasked(const uint32_t* pixels, int32_t row_pixels, int32_t width, int32_t height,
                  int32_t left, int32_t top, const uint32_t* mask, int32_t mask_row_pixels);
  // Copies a pixel handle (app/framework/PixelHandle.h) into `dest`.
  void DrawPixelHandle(bw::platform::Handle pixels, const QDRect& dest);
  // Lets `draw` paint straight into the port's pixels of `area`: it gets
  // a surface holding them and the port point its top-left pixel shows;
  // what it painted comes back within the clip.
  void DrawThroughSurface(
      const QDRect& area,
      const std::function<void(bw::platform::Surface& pixels, int32_t left, int32_t top)>& draw);

 private:
  // Calls draw() with the legacy port clipped to each rectangle of the
  // clip that meets `area`; the legacy clip is put back afterwards.
  template <class Draw>
  void each_clip_rect(const QDRect& area, Draw&& draw);
  // Calls pixel(column, row, port pixel) for each port pixel of the
  // width x height block at (left, top) that is inside the clip; column and
  // row count from the block's corner.
  template <class Pixel>
  void each_block_pixel(int32_t left, int32_t top, int32_t width, int32_t height, Pixel&& pixel);

  LegacyPort legacy_;
  bw::platform::Region clip_;
  uint32_t fore_ = kPortDefaultForeColor;
  uint32_t back_ = kPortDefaultBackColor;
  int16_t pen_size_ = 1;
  bool pen_xor_ = false;
};

}  // namespace Quarn::Brushwerk::BrushCreator
