// The drawing port of an older dialog's window: 32-bit pixels (0x00RRGGBB)
// in the window's local coordinates, the QuickDraw rectangle operations the
// home-made controls draw with (paint, frame, invert, erase to white), a
// clip rectangle, the rectangles invalidated for the next update, and the
// texts drawn.
//
// Texts are kept as records (position, colour and bytes in the port's font)
// rather than rasterised: the headless port has no glyph renderer, and the
// controls' tests read what was drawn where. A port may name the platform
// window it belongs to, for turning global mouse locations into its local
// coordinates. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/services/InterfaceState.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

struct LegacyPort {
  LegacyPort(int32_t width, int32_t height);

  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // rows of `width`, cleared to white
  bw::platform::WindowRef window = nullptr;
  bool clipped = false;
  QDRect clip{0, 0, 0, 0};
  std::vector<QDRect> invalid;  // InvalWindowRect order
  // What erasing paints (0xRRGGBB): white unless the port's owner sets
  // up a background of its own.
  uint32_t background = 0xFFFFFFu;

  struct DrawnText {
    int16_t x = 0;  // the baseline's start
    int16_t y = 0;
    std::string text;
    uint32_t rgb = 0;
    InterfaceFont font;
  };
  std::vector<DrawnText> texts;

  // The pixel at (x, y); 0xFFFFFFFF outside the port.
  uint32_t pixel(int32_t x, int32_t y) const;
};

// 16-bit channels to the port's 0xRRGGBB (the high byte of each).
uint32_t port_rgb(const bw::platform::RGBColor16& colour);

void port_paint_rect(LegacyPort& port, const QDRect& r, uint32_t rgb);
// The one-pixel outline inside r.
void port_frame_rect(LegacyPort& port, const QDRect& r, uint32_t rgb);
void port_invert_rect(LegacyPort& port, const QDRect& r);
// To the port's background.
void port_erase_rect(LegacyPort& port, const QDRect& r);
// A horizontal or vertical run of pixels from (h0, v0) to (h1, v1), ends
// included.
void port_line(LegacyPort& port, int32_t h0, int32_t v0, int32_t h1, int32_t v1, uint32_t rgb);
void port_draw_text(LegacyPort& port, int16_t x, int16_t y, const unsigned char* pstring,
                    uint32_t rgb);
// Draws a picture (the bytes of a 'PICT' resource, QuickDraw version 1 or
// 2) with its bounds scaled to `r`, nearest pixel, inside the clip. False,
// drawing nothing, for data that is no picture we read.
bool port_draw_picture(LegacyPort& port, const QDRect& r, const uint8_t* data, size_t size);
void port_invalidate(LegacyPort& port, const QDRect& r);
void port_set_clip(LegacyPort& port, const QDRect& r);
void port_clear_clip(LegacyPort& port);

// A rectangle grown by d on every side (shrunk for negative d).
QDRect outset_rect(const QDRect& r, int16_t d);
