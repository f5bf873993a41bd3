// Flattening a picture with its layer tree one row (or column) at a time:
// what the image writers, printing, the clipboard, the effect preview and
// the plug-in pixel suites read.
//
// A row starts from the picture's own pixels with their wet paint (white
// when its own pixels are hidden); every visible layer is drawn over it in
// stacking order with the kernel its composite settings select, shapes and
// text through their renderers, layer masks applied on the fly; finally the
// row is shaded by the impasto lighting when the picture shows impasto
// (app/document/WetDepthRows.h).
//
// Callers that composite a whole picture call reset_composite_cache first.
// Uses the compositing scratch rows and the raster globals record: main
// thread only, no allocation per row.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class canvas;
class cruiser;
class picture;

// `count` pixels of row y from column x into `out` (0 <= y < height, the
// span inside the width).
//   skip_vector_layers: shapes and text are drawn only when they carry flag
//     0x100 (composited as pixels).
//   keep_transparency: kernels are selected for a destination that carries
//     transparency; with the picture's own pixels hidden the row starts
//     fully transparent and the layers are drawn onto it.
//   opaque_result: the picture's own row gets top bytes 255, impasto uses
//     the opaque lighting, and a hidden base without pixel layers ends with
//     top bytes 255.
void composite_layer_row(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                         bool skip_vector_layers, bool keep_transparency, bool opaque_result);

// Whether composite_layer_row gives the picture's colour plane as it stands
// (with opaque_result, its top bytes set to 255): the base shown, no layer
// above it, no wet paint record (whose paint is mixed into the base row)
// and no impasto shading (a depth plane shown through a lighting map).
bool composite_is_colour_plane(canvas* p);

// The visible layers drawn over the base the caller put in `out` (in place
// of the picture's own pixels, e.g. a checkerboard behind a transparent
// background), as composite_layer_row draws them with an opaque result:
// render caches and masks, shapes and text, then the opaque impasto
// lighting (the picture's own depth only when its pixels are shown).
void composite_layers_over_row(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out);

// Bits 24-31 of `count` pixels set to `value`, bits 0-23 kept; nothing for
// a count of 0 or less.
void set_row_top_byte(uint32_t* row, uint8_t value, int16_t count);

// The picture and the layers below `stop`: the base read clipped (outside:
// the plane's fill value) with any wet paint, hidden flag ignored; no render
// caches or masks; vector layers always drawn; opaque impasto with depth
// built below `stop`.
void composite_row_below_layer(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                               uint32_t* out);

// Column x from row y down, `count` pixels: as composite_layer_row without
// render caches and masks, shaded per pixel through the lighting map.
void composite_layer_column(picture* p, int16_t y, int16_t x, int16_t count, uint32_t* out,
                            bool skip_vector_layers);
void composite_column_below_layer(picture* p, cruiser* stop, int16_t y, int16_t x, int16_t count,
                                  uint32_t* out);

// Every row of `rect` (canvas {top, left, bottom, right}) into consecutive
// rows of `out`, `row_length` pixels apart (at most `rows` rows): base rows
// with wet paint (hidden flag ignored), every layer over the part it covers
// with render caches and masks, each layer's kernel selected with its
// full-composite byte cleared; shapes always through the shape renderer;
// opaque impasto per row.
void composite_rect_rows(picture* p, uint32_t* out, int16_t rows, int16_t row_length,
                         const QDRect& rect);

// The effect preview of `rect`, rows like composite_rect_rows: parts outside
// the picture in its fill value; no render caches, masks or wet paint. The
// preview's `target` (the picture or one of its layers) shows its
// `processed` pixels instead of its own: laid out like `out` over `rect`,
// or with `whole_layer` over the target's whole plane (its width a row).
// A target layer's processed pixels are copied as they are when its
// full-composite byte is set or a layer-bound channel is current, otherwise
// composited with the layer's stored top bytes. Opaque impasto per row from
// the preview's depth rows.
void composite_preview_rect(picture* p, uint32_t* out, int16_t rows, int16_t row_length,
                            const QDRect& rect, const uint32_t* processed, bool whole_layer,
                            picture* target);

// The 2 x 2 neighbourhood at 16.16 (x, y) composited through the picture and
// its layers below `stop`: the upper and lower pairs and the sample's 15-bit
// fractions. With the picture's full-composite byte set its pixels read as
// the grey of their top byte, otherwise with wet paint. Groups and text are
// skipped; shapes contribute the rasters they have. No impasto. False when
// the picture's neighbourhood cannot be read.
bool composite_sample_quad(picture* p, cruiser* stop, int32_t x, int32_t y, uint32_t upper[2],
                           uint32_t lower[2], uint16_t* fx, uint16_t* fy);
