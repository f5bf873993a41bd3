// What Depth of Field and Zoom Blur share around their pixel passes: which
// part of the paint target they read and write, the source rows as the
// passes see them, the growth of a layer whose transparency spreads, and
// the run under one undo entry.
//
// Four modes, chosen by the target:
//   - kColour: the colour bytes; every result keeps its pixel's own bits
//     24-31 (the canvas's selection mask, a layer's kept transparency);
//   - kWeighted: a layer that carries transparency (the preserve-
//     transparency option off): colours are weighted by opacity and the
//     whole pixel is replaced, so colour spreads into empty surroundings;
//   - kChannel: a mask channel's 8-bit samples, carried in byte lane 0;
//   - kTransparency: the layer's transparency entry: bits 24-31 are blurred
//     and the colour bytes kept.
// In the two spreading modes the source is the layer inside the target
// rectangle as it was before growing, every pixel outside it an empty copy
// of the nearest one inside (so nothing from outside leaks in); in the
// other two the picture's edge pixels repeat outward, or the picture wraps
// around when it is a seamless pattern.
//
// The result of every row goes to a work picture and is copied back after
// the last row, so every read sees the unchanged source. A pass that fails
// or is cancelled undoes its entry and records nothing; a pass that ends
// closes the entry and records itself once.
//
// Main thread only; the pass bodies may fan a band of rows out to OpenMP
// threads, each writing only its own rows.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/effects/classic/EffectFrame.h"
#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace fximage {

enum class FocusMode : uint8_t { kColour, kWeighted, kChannel, kTransparency };

struct FocusTarget {
  bw::effectsclassic::EffectTarget t;
  FocusMode mode = FocusMode::kColour;
  bool opacity = false;  // bits 24-31 hold opacity rather than transparency
  bool wraps = false;    // the picture is a seamless pattern
  int32_t width = 0, height = 0;
  QDRect base{0, 0, 0, 0};  // the target rectangle before growing
  QDRect work{0, 0, 0, 0};  // the rows and columns the pass computes

  bool spreads() const { return mode == FocusMode::kWeighted || mode == FocusMode::kTransparency; }
  // The top byte of an empty pixel in this target's convention.
  uint32_t empty_top() const { return opacity ? 0u : 0xFF000000u; }
};

// Resolves the current paint target (Effect frame rules: no document, a
// group, a refused or failed conversion end the command with false).
bool resolve_focus_target(bool ask, FocusTarget* out, Status* status);

// Source row y (any y; the target's coordinates) from column x0 for `count`
// pixels, edge rules as above. Lane 0 holds the channel's sample in channel
// mode. False when the tile store cannot serve it.
bool read_focus_source_row(const FocusTarget& f, int32_t y, int32_t x0, int32_t count,
                           uint32_t* out);

// The rows [y0, y1) of the work rectangle: `rows` holds (y1 - y0) rows of
// its width, each filled with the target's pixels as they are (lane 0 the
// channel's sample in channel mode); the body replaces them with the
// results. False fails the pass.
using FocusBandBody = std::function<bool(int32_t y0, int32_t y1, uint32_t* rows)>;

// The pass over the work rectangle in bands of `band_rows`: results
// blended through the selection where one limits the target, kept in a
// work picture, copied back after the last row. Progress shows `message`
// and a cancel between rows ends the pass (cancelled()).
Status run_focus_rows(const FocusTarget& f, int32_t band_rows, const char* message,
                      const FocusBandBody& body);

// The whole command after its dialog. In the spreading modes the work
// rectangle grows by `margins` (top, left, bottom, right; unless a
// selection limits the target) and so do the layer's bounds, each clipped
// to the layer's planes, after the undo entry has kept the old bounds. One
// undo entry of `undo_kind` over the work rectangle, the pass with script
// recording held back, then on success `record` and a redraw. A failure or
// cancel undoes the entry and records nothing.
Status run_focus_command(FocusTarget& f, int16_t undo_kind, const int32_t margins[4],
                         const std::function<Status()>& pass, void (*record)());

// Worker threads for a band of `rows` rows of `width` pixels (1 inside a
// parallel region).
int focus_team_size(int32_t rows, int32_t width);

}  // namespace fximage
