// The pictures and masks the older palettes' kinds own: 'Z7PC' pixel
// pictures (the 8-byte rectangle header {top, left, bottom, right} and then
// 32-bit pixels, big-endian in the file, native once read) and 'Z7P8'
// shadow masks (the same header, then one byte a pixel), read from the
// current resource file when an object is read and written into the
// palette file being packed when it is written.
//
// A stored picture is used only when its block holds every pixel its header
// claims: a short or corrupt resource is refused like a missing one, so no
// reader or drawing runs past the block.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/document/compositing/PixelBlocks.h"
#include "app/palettes/PaletteObject.h"
#include "platform/os/memory.h"

namespace palettes {

inline constexpr uint32_t kShadowMaskType = 0x5A375038;  // 'Z7P8'

// One picture slot of an object: the handle it owns (a resource's copy or
// a handle of its own, freed either way) and the resource id it came from
// or was last stored under, -1 for none.
class PalettePicture {
 public:
  PalettePicture() = default;
  ~PalettePicture() { reset(); }
  PalettePicture(const PalettePicture&) = delete;
  PalettePicture& operator=(const PalettePicture&) = delete;

  bw::platform::Handle handle() const { return handle_; }
  int16_t id() const { return id_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Takes ownership of `handle` under `id`.
  void adopt(bw::platform::Handle handle, int16_t id);
  void reset();
  // The picture's block as pixels (bytes_per_pixel 4) or mask bytes (1).
  PixelBlockRef block(int bytes_per_pixel) const {
    return pixel_block_of(handle_, bytes_per_pixel);
  }

  // Reads 'Z7PC' `id` of the current resource file; -1 leaves the slot
  // empty. A missing or short resource shows "Z7PC loaded failed, id = <id>"
  // and leaves the slot empty under that id, so that a write keeps the
  // id the record named.
  void fetch_picture(int16_t id);
  // The same for a 'Z7P8' mask; its message is the pictures' own.
  void fetch_mask(int16_t id);
  // Takes a resource's bytes as read (`stored`, owned from here on) under
  // `id`: a picture in native order or a mask with its big-endian header.
  // A missing or short one is disposed and reported as above; false then.
  bool take_stored(bw::platform::Handle stored, int16_t id, bool mask);
  // Stores the picture (or mask) into the current resource file under its
  // id, or the next id no resource of the type has there when it has none,
  // named `name`; the id now held. An empty slot keeps its id unstored.
  int16_t store_picture(const std::string& name);
  int16_t store_mask(const std::string& name);

 private:
  bw::platform::Handle handle_ = nullptr;
  int16_t id_ = -1;
};

// A new picture (bytes_per_pixel 4) or mask (1) of height x width, every
// pixel `fill` (its low byte for a mask); null when it cannot be had.
bw::platform::Handle new_picture_handle(int16_t height, int16_t width, int bytes_per_pixel,
                                        uint32_t fill);

// How a picture reaches the palette's buffer.
enum class PictureBlend : uint8_t {
  kCopy,     // every pixel copied
  kHalf,     // half-way over what lies below
  kByAlpha,  // by its transparency byte (0 opaque, 255 left out)
};
// Lays the picture with its top-left corner at `at` (window coordinates)
// into the target's buffer, only within `clip` and the picture. False
// without a whole picture or when nothing of it falls inside.
bool draw_picture(const PalettePicture& picture, QDPoint at, PaletteDrawTarget& target,
                  const QDRect& clip, PictureBlend blend);

// The visible part of `r` within `area` and the target's buffer, in buffer
// coordinates; empty when none.
QDRect buffer_part(const QDRect& r, const QDRect& area, const PaletteDrawTarget& target);

}  // namespace palettes
