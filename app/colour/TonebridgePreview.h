// The Tonebridge dialog's preview: the picture as the formula would leave
// it, rendered into a pixel map of the picture's size without touching the
// picture. One instance serves the whole run of the program; it is made on
// first use.
//
// The preview control of the older palettes it would draw through is not in
// this build: the class holds the rendered pixels for whoever draws them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "app/colour/TonebridgeEvaluator.h"

class canvas;

class CTonebridgePreviewCtrl {
 public:
  // Stores the arguments, makes the pixel map when missing (the size of the
  // source picture's rectangle) and renders into it. False when rendering
  // stopped (error, cancel, no memory).
  bool Render(const TonebridgeRect& source, const TonebridgeRect* second,
              const TonebridgeProgram& program);
  // Frees the pixel map.
  void ReleasePixels();

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  bool has_pixels() const { return !pixels_.empty(); }
  TonebridgeOutcome last_outcome() const { return outcome_; }

 private:
  TonebridgeRect source_{};
  TonebridgeRect second_{};
  bool has_second_ = false;
  TonebridgeProgram program_;
  int32_t width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
  TonebridgeOutcome outcome_ = TonebridgeOutcome::kDone;
};

CTonebridgePreviewCtrl& tonebridge_preview();
// Renders the program for the current picture's paint target.
bool tonebridge_render_current_preview(const TonebridgeProgram& program);
void reset_tonebridge_preview_for_tests();
