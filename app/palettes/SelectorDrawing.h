// Drawing routines the selectors, the list panels and the older palette
// objects share: theme text in a rectangle, pixel handles blended into a
// window by their transparency byte (optionally faded), the 'PIKT' pictures
// of the application's resource file, the selection highlight, the drag
// that pulls an item out of a selector, and the two-line brush name label.
//
// Windows here are platform windows with a surface of 0x00RRGGBB pixels in
// the window's local coordinates; a window without a surface draws nothing.
// Pixel handles have the layout of app/framework/PixelHandle.h: a header
// {top, left, bottom, right} then height x width pixels, bits 24-31 the
// transparency (0 opaque, 255 transparent).
//
// Every handle read here is first checked against its block size: a header
// that claims more pixels than the block holds is refused (nothing drawn,
// nothing flipped), since 'PIKT' data comes from files.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/memory.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"
#include "rip/GeometryTypes.h"

namespace palettes {

// Theme fonts: 1 the system font, 6 the small label font of lists and
// selector cells.
inline constexpr int16_t kThemeSystemFont = 1;
inline constexpr int16_t kThemeLabelFont = 6;
// The pixel size a theme font is drawn at.
int16_t theme_font_pixels(int16_t theme_font);

// Justification of draw_theme_text_centered.
inline constexpr int16_t kJustifyLeft = 0;
inline constexpr int16_t kJustifyCenter = 1;
inline constexpr int16_t kJustifyRight = -1;

// {height, width} of a text; both 0 for a null or empty one.
struct TextExtent {
  int16_t height = 0;
  int16_t width = 0;
};

// The extent of a length-prefixed system-encoding text in the theme font.
TextExtent theme_text_width(const unsigned char* text, int16_t theme_font);
// Draws the text in `rect` of the window: cut at its end with "..." to the
// rectangle's width, centred vertically when lower than the rectangle,
// placed horizontally by `justify`, in `rgb` (0xRRGGBB). Answers the extent
// of what was drawn. The measures and the drawn pixels are kept: the same
// text drawn at the same place over the same pixels takes the pixels it
// made before (the same bytes) without filling its outlines again.
TextExtent draw_theme_text_centered(bw::platform::WindowRef window, const unsigned char* text,
                                    const QDRect& rect, int16_t theme_font, int16_t justify,
                                    uint32_t rgb);
// The same into a buffer whose top-left pixel shows window point
// (origin_left, origin_top); `rect` is in window coordinates.
TextExtent draw_theme_text_centered(bw::platform::Surface* surface, int32_t origin_left,
                                    int32_t origin_top, const unsigned char* text,
                                    const QDRect& rect, int16_t theme_font, int16_t justify,
                                    uint32_t rgb);
// The palettes' text colour when `use_text_colour`, else black.
TextExtent draw_theme_text_centered(bw::platform::WindowRef window, const unsigned char* text,
                                    const QDRect& rect, int16_t theme_font, int16_t justify,
                                    bool use_text_colour);

// Whether the handle's block holds the pixels its header claims (header in
// native order). False for a null handle or a negative size.
bool pixel_handle_is_whole(bw::platform::Handle pixels);
// Byte-swaps a pixel handle in place between file (big-endian) and native
// order: the header's four values and every pixel. The pixel count is read
// from the header after its swap when `header_in_file_order`, before it
// otherwise. False, changing nothing, when the block is shorter than its
// header claims.
bool flip_pixel_handle(bw::platform::Handle pixels, bool header_in_file_order);

// Fade: the 16.16 fraction of opacity kept; 0 is "no fade" (full opacity).
inline constexpr uint32_t kDimmedFade = 0x8000;
// The mask byte CopyMask blends by for a transparency byte under a fade:
// 255 keeps the window, 0 takes the source.
uint8_t alpha_blit_mask(uint8_t transparency, uint32_t fade);
// Blends the handle into the window at `dest`, inside `clip`: each colour
// byte becomes (source x (255 - m) + window x m) / 255, rounded, with m
// the mask byte above. Nothing without a handle or window, when dest and
// clip do not meet, or for a handle that is not whole. A header whose size
// differs from dest's shows "AlphaBlit: size mismatch" and draws nothing.
void AlphaBlit(bw::platform::WindowRef window, bw::platform::Handle pixels, const QDRect& dest,
               const QDRect& clip, uint32_t fade);
void AlphaBlit(bw::platform::WindowRef window, bw::platform::Handle pixels, const QDRect& dest,
               const QDRect& clip, bool dimmed);

// Draws 'PIKT' `id` of the application's resource file centred in
// `bounds` (at its own size; one larger than the bounds starts at their
// top-left), cut by `clip`. Every draw reads and flips a fresh copy; a
// missing or short resource draws nothing. False when nothing was drawn.
bool draw_pikt_resource_centered(int16_t id, const QDRect& bounds, const QDRect& clip,
                                 bw::platform::WindowRef window);
// The file 'PIKT' pictures are read from: the application's resource file
// as start-up opened it; -1 (the default) searches the current chain.
void set_pikt_resource_file(int16_t file);

// The theme's primary highlight as 0xRRGGBB.
uint32_t theme_highlight_color();
// Fills `rect` of the window (inside its surface clip) in `rgb`, or with
// the highlight gradient made from it.
void fill_highlight_rect(bw::platform::WindowRef window, const QDRect& rect, uint32_t rgb,
                         bool gradient);

// The strip from the main display's top to the top of the area windows may
// be placed in: the menu bar.
QDRect menu_bar_strip();

// Drag answers.
inline constexpr int16_t kNoDrag = 0;
inline constexpr int16_t kDragDroppedBack = 1;
inline constexpr int16_t kDragDroppedElsewhere = 2;
// Follows the pressed mouse until it is released inside `slop` (window
// coordinates: no drag) or leaves it; then drags an outline of
// `drag_global` and answers where it was dropped: back inside the drag
// rectangle, on the menu bar strip or cancelled (released off the
// desktop) gives kDragDroppedBack; anywhere else kDragDroppedElsewhere
// with the outline's movement in `offset`. `press` and `slop` are in the
// window's local coordinates (null window: global).
int16_t track_item_drag(const QDRect& drag_global, QDPoint press, const QDRect& slop,
                        LongPoint* offset, bw::platform::WindowRef window);
// The slop rectangle as press +- margin.
int16_t track_item_drag(const QDRect& drag_global, QDPoint press, int16_t margin, LongPoint* offset,
                        bw::platform::WindowRef window);

// The translucent outline window of a drag: a borderless overlay over
// `bounds_global`, black at alpha 0.125 inside a 2-pixel black line at alpha
// 0.7, that follows the mouse until the button is up, calling `feedback`
// (when given) with the total movement at each move. Answers that movement;
// `cancelled` (when given) tells whether the release lay off the desktop.
LongPoint drag_outline_window(const QDRect& bounds_global,
                              const std::function<void(LongPoint)>& feedback, bool* cancelled);
// The overlay's pixels as drawn (premultiplied ARGB words), for the window
// layer and for tests.
void paint_drag_outline(uint32_t* pixels, int32_t width, int32_t height);

// The two-line brush name label of the brush palette and the Brush
// Creator: the category on the upper line, the variant on the lower.
struct BrushNameLabel {
  QDRect frame{0, 0, 0, 0};
  int32_t value = 0;
  unsigned char upper[256] = {0};
  unsigned char lower[256] = {0};
};
// Made (cleared) on first use; lives until disposed.
BrushNameLabel* get_brush_name_label();
void dispose_brush_name_label();
void set_brush_name_label_frame(const QDRect& frame, int32_t value);
// Null changes nothing.
void set_brush_name_upper(const unsigned char* text);
void set_brush_name_lower(const unsigned char* text);
// Upper text in the frame's top half, lower text below a one-pixel black
// line at the middle, both in the label font, black, flush left.
void draw_brush_name_label(const BrushNameLabel* label, bw::platform::WindowRef window,
                           const QDRect& rect, bool erase);
void draw_brush_name_label(const BrushNameLabel* label, bw::platform::WindowRef window,
                           const QDRect& rect);

// The two numeric settings of entries 12 and 13 of string table 16031: a
// positive integer, 8 when the entry is empty or below 1.
int32_t selector_setting(int16_t entry);

// Fills `r` of the surface in 0xRRGGBB, inside its clip.
void fill_window_rect(bw::platform::WindowRef window, const QDRect& r, uint32_t rgb);
// The one-pixel outline inside `r`.
void frame_window_rect(bw::platform::WindowRef window, const QDRect& r, uint32_t rgb);

void reset_selector_drawing_for_tests();

}  // namespace palettes

namespace palettes {

// Copies the handle's pixels `source` (its own coordinates) into `dest` of
// the window, scaled to it by the nearest pixel, opaque (the transparency
// byte is not used: the cells' icons are copied as they are), inside the
// surface's clip and `clip` (when given). Nothing for a handle that is not
// whole or a source outside it.
void copy_pixel_handle(bw::platform::WindowRef window, bw::platform::Handle pixels,
                       const QDRect& source, const QDRect& dest, const QDRect* clip = nullptr);
// The handle's header rectangle as {0, 0, height, width}; empty for none.
QDRect pixel_handle_bounds(bw::platform::Handle pixels);

}  // namespace palettes
