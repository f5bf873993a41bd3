// Wet-paint diffusion: after a stroke of a digital-wet method the paint in a
// picture's wet-paint plane spreads. Each wet pixel may push part of its
// pigment density into a cell two pixels away (or next to a diagonal one),
// following the paper grain toward lighter surroundings, over a number of
// passes (the variant's "post-diffuse") across the stroke's rectangle grown
// by two pixels a pass. Diffused pixels are marked settled (bit 25) and are
// left alone by later strokes' passes until a full diffusion of the layer
// clears the marks.
//
// Every pass writes back all the rows it mixed into, including the last rows
// of the area and the two rows below it, and every tile a pass can change is
// saved for undo first, so Undo of a stroke takes its diffusion back too.
//
// Main thread, between strokes.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

struct WetPaintRecord;
struct TilePicture;

inline constexpr uint32_t kWetSettledMark = 1u << 25;
inline constexpr uint32_t kWetMixedTop = 0x41000000u;

void finish_wet_stroke(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c, QDRect* rect,
                       bool diffuse, bool rect_given);
void diffuse_all_wet_paint(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c);
void diffuse_wet_paint(WetPaintRecord* record, PaintTarget* layer, PaintTarget* c, QDRect* rect,
                       int16_t passes, bool rect_given);
void fill_dry_wet_words(PaintTarget* p, TilePicture* plane);
void mark_settled_wet_paint(const QDRect* rect, PaintTarget* layer);
void clear_settled_marks(const QDRect* rect, PaintTarget* layer);

// Moves 3/8 of the density difference of each channel from the centre P to
// the neighbour N (never from lighter to darker): the receiving and centre
// output words change, both with the top byte 0x41. Dry words (0) count as
// white. Ramp positions are kept inside the tables.
void mix_wet_pixels(uint32_t p, uint32_t n, uint32_t* receiving, uint32_t* centre);
