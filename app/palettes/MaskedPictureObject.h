// Kind 1: a picture with transparency shown in the palette's pixel buffer:
// the main picture in bounds, a second one in extra_rect when flag
// kMaskedDrawsSecond is set, and an overlay laid at 60 % over overlay_rect.
// It has no value of its own; the procedures bound for the names it reads
// (app/menus/PaletteProcedures.h: click and draw by its command name, else
// its data-source name; the rectangle hook by its fourth name) give it its
// behaviour, reaching it through ColourPickerItem.
//
// Pictures are 'Z7PC' pixel handles: {top, left, bottom, right} then the
// pixels row by row, big-endian in the file, bits 24-31 the transparency
// (0 opaque, 255 transparent). They are read from the current resource
// file with the record; a missing one, or one whose block holds fewer
// pixels than its header claims, leaves that picture empty and answers a
// message. Packing stores each picture back as a 'Z7PC' of the target file,
// a new picture under the file's next unused id.
//
// Blending, for a transparency t strictly between 0 and 255: opacity
// u = 32767 - ((t x 257 mod 65536) >> 1) in 15 bits, each channel
// d + (((s - d) x u + 0x4000) >> 15); t 0 replaces, 255 leaves. The faded
// form multiplies u by a 16.16 opacity first (a disabled object at one
// half, the overlay at 39321). Main thread only.
#pragma once

#include <vector>

#include "app/colour/ColourPicker.h"
#include "app/palettes/PaletteObject.h"

inline constexpr int16_t kMaskedPictureKind = 1;
inline constexpr uint32_t kMaskedDrawsSecond = 0x20000000;
inline constexpr uint32_t kMaskedClearsPicture = 0x4000000;
inline constexpr uint32_t kOverlayOpacity = 39321;

// A pixel handle in native order.
struct masked_picture {
  int16_t height = 0, width = 0;
  std::vector<uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
};

// The picture of a stored (big-endian) handle; empty for a block shorter
// than 8 bytes or than its header's pixels, or a negative size.
masked_picture masked_picture_from_stored(std::span<const uint8_t> stored);
std::vector<uint8_t> stored_masked_picture(const masked_picture& picture);

// Lays the part `source` (picture coordinates) of the picture over `dest`
// at (h, v) (surface coordinates), clipped to the surface; `opacity` 0x10000
// is the plain masked copy.
void blend_masked_picture(const masked_picture& picture, const QDRect& source,
                          bw::platform::Surface& dest, int32_t h, int32_t v, uint32_t opacity);

class masked_24_bit_object : public palette_obj_base, public ColourPickerItem {
 public:
  static constexpr int32_t kRecordSize = 274;
  masked_24_bit_object() = default;
  ~masked_24_bit_object() override;
  masked_24_bit_object(const masked_24_bit_object&) = delete;
  masked_24_bit_object& operator=(const masked_24_bit_object&) = delete;

  int32_t record_size() const override { return kRecordSize; }
  void read_record(std::span<const uint8_t> stored) override;
  void write_record(std::vector<uint8_t>& out) const override;
  bool draw(PaletteDrawTarget& target, const QDRect& area, int16_t phase) override;
  bool click(const bw::platform::EventRecord& event, int32_t h, int32_t v) override;
  void offset(int16_t dh, int16_t dv) override;
  // Moves without resizing: by half the growth with both anchors of an
  // axis, by all of it with only the far one, else not.
  void grow(int16_t dh, int16_t dv) override;
  bool redraw(bool now) override;
  bool claims_option_click(const bw::platform::EventRecord& event) const override;
  std::string help_field() const override { return counted_text(help_text, sizeof help_text); }
  std::string CommandName() const override { return counted_text(command_, sizeof command_); }
  void SetEnabled(bool enabled, bool redraw) override;
  bool IsDisabled() const override { return disabled; }
  void SetFixedValue(int32_t /*value*/, int32_t redraw_now) override { redraw(redraw_now != 0); }

  // --- ColourPickerItem ---
  QDRect picker_item_rect() const override { return bounds_; }
  PixelBlockRef picker_item_picture() override;
  QDRect* picker_item_marker() override { return &extra_rect; }

  masked_picture picture, second_picture, overlay_picture;
  mutable int16_t picture_id = -1, second_picture_id = -1, overlay_picture_id = -1;
  QDRect overlay_rect{0, 0, 0, 0};
  int16_t kept_word = -1;
  bool dynamic = false;
  bool disabled = false;
  uint8_t help_text[64] = {};
  uint8_t command_[64] = {};
  uint8_t data_source[64] = {};
  uint8_t rect_hook[64] = {};

 private:
  bool listening_ = false;
};
