// Offscreen window surfaces: the 32-bit framebuffer a document window shows.
// Drawing code copies finished bands into it (the blit); there is no screen,
// so flushing does nothing. A surface can be written to a PNG file for a look
// at what the user would see.
//
// A new surface, or one filled with one colour, holds no pixels until
// something draws into it or asks for its pixels: a headless run makes
// windows whose pixels nothing ever reads (the full-screen backdrop alone is
// 3 MB), and a display or a screenshot gets the same pixels either way.
//
// Pixels are 32-bit words, blue in bits 0-7, green 8-15, red 16-23; the top
// byte is not shown. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace bw::platform {

// Calls visit(x, y) for every pixel of the one-pixel line from (x0, y0) to
// (x1, y1), both ends included, stepping along the major axis as
// Bresenham's line does (64-bit steps: window coordinates of a far zoom can
// be far apart).
template <class Visit>
void for_each_line_pixel(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit&& visit) {
  const int64_t dx = x1 > x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
  const int64_t dy = -(y1 > y0 ? int64_t(y1) - y0 : int64_t(y0) - y1);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int64_t err = dx + dy;
  int32_t x = x0, y = y0;
  for (;;) {
    visit(x, y);
    if (x == x1 && y == y1) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Pen patterns: every pixel, and the 50 % grey checkerboard.
inline constexpr uint8_t kBlackPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr uint8_t kGreyPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

class Surface {
 public:
  // A surface of the size, cleared to white; sizes below 0 count as 0.
  Surface(int32_t width, int32_t height);
  // Every pixel `colour` (the clip is not consulted).
  void Fill(uint32_t colour);
  // Whether the pixels are stored: false while the surface is one colour
  // that nothing has drawn over or asked for.
  bool holds_pixels() const { return !pixels_.empty(); }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t row_bytes() const { return width_ * 4; }
  uint32_t* pixels() { return stored(); }
  const uint32_t* pixels() const { return stored(); }
  // The colour every pixel has while none is stored.
  uint32_t fill_colour() const { return fill_; }
  // The pixels for a caller that writes all of them at once (a team drawing
  // a new window whole, each thread its own rows): when none were stored,
  // room is made without filling it and `*unfilled` is set, and the caller
  // must write every pixel, fill_colour() where it draws nothing, before
  // anything else looks at the surface.
  uint32_t* pixels_to_write(bool* unfilled);
  // The pixel at (x, y); 0 outside the surface.
  uint32_t pixel(int32_t x, int32_t y) const;

  // Copies a width x height block of source pixels (rows src_row_bytes
  // apart, from the block's top-left) to the surface at (left, top); the
  // parts outside the surface and outside the clip, when one is set, are
  // dropped.
  void Blit(const uint32_t* source, int32_t src_row_bytes, int32_t left, int32_t top, int32_t width,
            int32_t height);
  // Inverts the colour bits of every pixel of {left, top, right, bottom}
  // (half-open) inside the surface and the clip: doing it twice restores
  // the pixels.
  void InvertRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Lays a width x height block of source pixels over the surface at (left,
  // top) by inverting the colour bits where the source is dark:
  // dst ^= ~src & 0x00FFFFFF. A white (0x00FFFFFF or 0xFFFFFFFF) source pixel
  // leaves the surface alone and a black one inverts it, so laying the same
  // block at the same place twice restores the pixels. Parts outside the
  // surface and the clip are dropped.
  void XorInvertBlit(const uint32_t* source, int32_t src_row_bytes, int32_t left, int32_t top,
                     int32_t width, int32_t height);
  // A one-pixel line from (x0, y0) to (x1, y1), both ends included, drawn
  // with the exclusive-or pen: each pixel of the line whose bit in the 8 x 8
  // pattern is set (row y & 7, bit 7 - (x & 7) of that byte) is inverted.
  // Successive pixels step along the major axis as Bresenham's line does,
  // so drawing the same line twice restores the pixels.
  void XorLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t (&pattern)[8]);
  // Limits blits and drawing to {left, top, right, bottom}; ClearClip opens
  // it wide.
  void SetClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void ClearClip();
  // The clip as {left, top, right, bottom}; false (out untouched) when none
  // is set.
  bool GetClip(int32_t (&out)[4]) const;
  // Shows what was blitted; offscreen surfaces need nothing.
  void Flush() {}
  int32_t blit_count() const { return blits_; }

  // An 8-bit RGB PNG of the surface (stored deflate blocks); false when the
  // file cannot be written.
  bool WritePng(const std::string& path) const;

 private:
  // The pixels, stored now if they were not.
  uint32_t* stored() const;
  bool Drawable(int32_t x, int32_t y) const;
  void Invert(int32_t x, int32_t y);

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t clip_[4] = {0, 0, 0, 0};
  bool clipped_ = false;
  int32_t blits_ = 0;
  // The colour of every pixel while none is stored.
  uint32_t fill_ = 0x00FFFFFFu;
  // Grows without writing the new words: stored() fills them itself, and
  // pixels_to_write leaves that to its caller.
  template <class T>
  struct Unwritten : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = Unwritten<U>;
    };
    Unwritten() = default;
    template <class U>
    explicit Unwritten(const Unwritten<U>&) {}
    template <class U>
    void construct(U* at) {
      ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
  };
  // Empty until stored; then width x height words.
  mutable std::vector<uint32_t, Unwritten<uint32_t>> pixels_;
};

}  // namespace bw::platform
