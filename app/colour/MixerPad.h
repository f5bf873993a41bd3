// The mixer pad: one 1600 x 1600 scratch surface of the application (not
// of a document) on which the user mixes paint with the oil and smear
// tools, its zoom and pan, its display, colour and area sampling, the
// bristle colours and 100 x 100 colour patch it exchanges with the brush
// engine, and the row of 42 swatches beside it.
//
// Pixels are mixer colour words (straight alpha in bits 24-31, 0 empty);
// where a colour leaves the mixer for the display or the current colour its
// top byte is inverted so that 0 means opaque, as in layer pixels.
//
// Main thread only, except the engine's patch readers (PatchValid,
// SamplePatch), which the engine may call while painting; the engine calls
// the writers from its stroke set-up and end, outside its parallel regions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/colour/MixerTools.h"
#include "platform/os/zeroed_buffer.h"
#include "platform/toolbox/qd.h"
#include "rip/ValueNoise.h"

namespace Quarn::Brushwerk::DataBinding {
template <typename T>
class DataSource;
class PaletteValueObject;
}  // namespace Quarn::Brushwerk::DataBinding

struct palette_rect_item;

enum MixerMode : int32_t {
  kMixerNoMode = -1,
  kMixerPaint = 0,
  kMixerSmear = 1,
  kMixerSampleColour = 2,
  kMixerSampleArea = 3,
  kMixerZoom = 4,
  kMixerPan = 5,
};

inline constexpr int32_t kMixerPadSize = 1600;
inline constexpr uint32_t kMixerDefaultBackground = 0xFFFFFFFBu;
inline constexpr int kMixerPatchSide = 100;

// The older numbered sources the mixer publishes on.
inline constexpr int16_t kSourceMixerPaletteUpdate = 225;
inline constexpr int16_t kSourceCurrentMixerToolId = 227;
inline constexpr int16_t kSourceMixerSwatches = 480;
inline constexpr int16_t kSourceMixerBrushSize = 60;

// A 32-bit pixmap to draw into: `base` addresses the pixel at (bounds.left,
// bounds.top); rows are `row_pixels` apart.
struct MixerPixmap {
  uint32_t* base = nullptr;
  int32_t row_pixels = 0;
  QDRect bounds{};
};

// straight-alpha bilinear blend of four colours (c00 at (x0, y0), c01 at
// (x0, y1), c10 at (x1, y0), c11 at (x1, y1)).
uint32_t bilinear_argb(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, float fx, float fy);

class MixerPad {
 public:
  MixerPad();
  MixerPad(const MixerPad&) = delete;
  MixerPad& operator=(const MixerPad&) = delete;

  // --- Pad and view ---
  uint8_t EnsureReady();
  bool IsReady() const { return initialised_ != 0; }
  uint8_t SetSize(int32_t width, int32_t height);
  uint8_t SetMode(int32_t mode);
  int16_t GetMode() const { return int16_t(mode_); }
  void ZoomOut();
  void ZoomIn();
  void ResetZoom();
  void SetView(float scale, MixerVector pan, uint32_t background, bool notify);
  float GetScale() const { return scale_; }
  MixerVector GetPan() const { return pan_; }
  void SetPan(MixerVector pan) { pan_ = pan; }
  uint32_t* GetPixels() { return pixels_.empty() ? nullptr : pixels_.data(); }
  const uint32_t* GetPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t RowBytes() const { return width_ * 4; }
  uint32_t GetBackground() const { return background_; }
  void SetBackground(uint32_t colour);
  void Clear(bool notify);
  bool IsInside(MixerVector p) const {
    return p.x >= 0 && p.x < float(kMixerPadSize) && p.y >= 0 && p.y < float(kMixerPadSize);
  }
  MixerVector WindowToPad(const QDRect& view, MixerVector window) const;
  QDRect PadRectToWindow(const QDRect& view, const MixerRect& rect) const;
  void Draw(const MixerPixmap& pixmap, const QDRect& view) const;
  // {left, top, width, height}.
  void TakeChangedRect(MixerRect* out);
  void SetChangedRect(const MixerRect& rect);
  const MixerRect& ChangedRect() const { return changed_; }

  // --- Sampling ---
  // The colour the pad shows at a pad pixel (top byte inverted: 0 opaque),
  // averaged over the block a display pixel covers when zoomed out.
  uint32_t ShownColourAt(int32_t x, int32_t y, bool average) const;
  void SampleColourAt(float x, float y);
  void SampleArea(MixerVector point);
  void MakeBristleColours();

  // --- Exchange with the brush engine ---
  bool ToggleDirtyBrush();
  bool IsDirtyBrush() const { return dirty_brush_ != 0; }
  void PublishBristles(const std::array<uint32_t, kBristles>& colours, uint8_t orientation,
                       MixerVector direction);
  bool GetBristleColours(uint32_t* out1, uint32_t* out2, uint8_t* orientation) const;
  void OfferBristleColours(const uint32_t* colours, uint8_t orientation);
  void FillPatch(const uint32_t* grid);
  bool PatchValid() const { return patch_valid_ != 0; }
  uint32_t SamplePatch(float a, float b) const;
  void StampPatch(const std::array<uint32_t, kBristles>& colours, uint8_t reversed,
                  MixerVector direction);
  // The engine's "the current colour changed": both exchanges forgotten.
  void ForgetBrushColours();
  bool BristleColoursValid() const { return bristles_valid_ != 0; }
  uint8_t BristleOrientation() const { return orientation_; }
  const std::array<uint32_t, kBristles>& BristleColours() const { return bristle_colours_; }
  uint32_t PatchEntry(int i, int j) const {
    return patch_[size_t(i) * kMixerPatchSide + size_t(j)];
  }
  void SetPatchEntry(int i, int j, uint32_t c) {
    patch_[size_t(i) * kMixerPatchSide + size_t(j)] = c;
  }

  // --- Workspace ---
  void LoadOnce();
  void ResetForWorkspace();

  CColorMixOilPaint& Oil() { return oil_; }
  CColorMixSmearTool& Smear() { return smear_; }
  uint16_t& Busy() { return busy_; }
  uint8_t& Panning() { return panning_; }
  gCRandom& Noise() { return noise_; }
  // The palette rectangle the last press came through (null: none); the
  // changed rectangles are invalidated in its window.
  void SetView(const palette_rect_item* view) { view_ = view; }
  const palette_rect_item* View() const { return view_; }

 private:
  void NotifyUpdate() const;
  void BrushColourChanged() const;

  uint8_t initialised_ = 0;
  int32_t mode_ = kMixerNoMode;
  float scale_ = 1.0f;
  MixerVector pan_{0.5f, 0.5f};
  CColorMixOilPaint oil_;
  CColorMixSmearTool smear_;
  int32_t width_ = 0, height_ = 0;
  uint16_t busy_ = 0;
  uint8_t panning_ = 0;
  std::vector<uint32_t> pixels_;
  uint32_t background_ = kMixerDefaultBackground;
  gCRandom noise_;
  std::array<uint32_t, kBristles> bristle_colours_{};
  // kMixerPatchSide x kMixerPatchSide words of zeroed pages: the pad is
  // made at start-up and the patch written only when a brush hands one over.
  bw::platform::ZeroedBuffer<uint32_t> patch_;
  uint8_t bristles_valid_ = 0;
  uint8_t patch_valid_ = 0;
  uint8_t dirty_brush_ = 0;
  uint8_t orientation_ = 0;
  MixerRect changed_;
  const palette_rect_item* view_ = nullptr;
};

inline constexpr int kMixerSwatchCount = 42;

class MixerSwatches {
 public:
  MixerSwatches();
  uint32_t GetSwatch(int32_t i) const;
  void SetSwatch(int32_t i, uint32_t colour);
  // A colour a palette control gave: stored without its top byte, and the
  // control is asked to draw itself again (null: no control).
  void SetSwatchFromPalette(int32_t i, uint32_t colour,
                            Quarn::Brushwerk::DataBinding::PaletteValueObject* palette);
  void SelectSwatch(int32_t i);
  int32_t Selected() const { return selected_; }
  void ResetSwatches();
  bool Changed() const { return changed_ != 0; }
  void ClearChanged() { changed_ = 0; }

 private:
  std::array<uint32_t, kMixerSwatchCount> colours_{};
  int32_t selected_ = -1;
  uint8_t changed_ = 1;
};

// The one pad and the one swatch row, made on first use.
MixerPad& mixer_pad();
MixerSwatches& mixer_swatches();
// Set once the default files were read; set by every user change that
// should be saved at quit.
bool& mixer_loaded_flag();
bool& mixer_modified_flag();

// The engine callbacks 65-70 into the engine's callback table.
void install_mixer_engine_callbacks();
// The mixer's data sources ("mixer-needs-update", "current-mixer-tool") and
// the listener that follows the tool choice.
void install_mixer_data_sources();
// The two sources (null before install_mixer_data_sources).
Quarn::Brushwerk::DataBinding::DataSource<int16_t>* mixer_current_tool_source();
Quarn::Brushwerk::DataBinding::DataSource<bool>* mixer_needs_update_source();

void reset_mixer_pad_for_tests();
