#include "app/palettes/PaletteImages.h"

#include <cstring>

#include "foundation/VXResourceFiles.h"
#include "platform/os/memory.h"
#include "rip/Tiles.h"

namespace pf = bw::platform;

namespace {

constexpr uint32_t kBarImageType = 0x5A374242;     // 'Z7BB'
constexpr uint32_t kSliderImageType = 0x5A374253;  // 'Z7BS'
constexpr uint32_t kBackgroundType = 0x50334250;   // 'P3BP'
constexpr int16_t kFirstBarImage = 1;
constexpr int16_t kFirstSliderImage = 4;
constexpr int16_t kBackground = 7;
constexpr int16_t kAlternativeBackground = 8;
constexpr size_t kPixelHandleHeader = 8;
constexpr size_t kBackgroundHeader = 14;

PaletteImages& images() {
  static PaletteImages i;
  return i;
}

int16_t word_at(const uint8_t* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes of a resource of the chain; empty when there is none.
std::vector<uint8_t> resource_bytes(uint32_t type, int16_t id) {
  pf::Handle h = GetResource(type, id);
  if (h == nullptr) return {};
  const auto size = static_cast<size_t>(pf::GetHandleSize(h));
  const auto* p = reinterpret_cast<const uint8_t*>(*h);
  std::vector<uint8_t> bytes(p, p + size);
  ReleaseResource(h);
  return bytes;
}

bool room_for(size_t bytes) {
  return EnsureTileMemory(GetTileManager(), static_cast<int64_t>(bytes));
}

// A pixel handle whose rectangle is sound and whose pixels fit its size.
bool load_pixel_handle(uint32_t type, int16_t id, size_t bytes_per_pixel, palette_image& out) {
  std::vector<uint8_t> bytes = resource_bytes(type, id);
  if (bytes.size() < kPixelHandleHeader) return false;
  const int32_t width = word_at(bytes.data() + 6) - word_at(bytes.data() + 2);
  const int32_t height = word_at(bytes.data() + 4) - word_at(bytes.data());
  if (width <= 0 || height <= 0) return false;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (bytes.size() < kPixelHandleHeader + pixels * bytes_per_pixel) return false;
  if (!room_for(bytes.size())) return false;
  out.data = std::move(bytes);
  out.width = static_cast<int16_t>(width);
  out.height = static_cast<int16_t>(height);
  return true;
}

bool load_images_phase() {
  load_palette_images();
  load_palette_background(false);
  return true;
}

}  // namespace

const PaletteImages& palette_images() {
  return images();
}

void load_palette_images() {
  PaletteImages& i = images();
  for (palette_image& b : i.bars) b = palette_image{};
  for (palette_image& s : i.sliders) s = palette_image{};
  for (int16_t n = 0; n < 4; ++n)
    if (!load_pixel_handle(kBarImageType, static_cast<int16_t>(kFirstBarImage + n), 4,
                           i.bars[static_cast<size_t>(n)]))
      break;
  // The slider pictures' pixels are read by their controls; only their
  // rectangles are checked here.
  for (int16_t n = 0; n < 3; ++n)
    if (!load_pixel_handle(kSliderImageType, static_cast<int16_t>(kFirstSliderImage + n), 0,
                           i.sliders[static_cast<size_t>(n)]))
      break;
}

void load_palette_background(bool alternative_look) {
  PaletteImages& i = images();
  i.background = palette_image{};
  i.background_values[0] = i.background_values[1] = 0;
  const std::vector<uint8_t> bytes =
      resource_bytes(kBackgroundType, alternative_look ? kAlternativeBackground : kBackground);
  if (bytes.size() < kBackgroundHeader) return;
  const int16_t width = word_at(bytes.data() + 10);
  const int16_t height = word_at(bytes.data() + 12);
  if (width <= 0 || height <= 0) return;
  const size_t depth = bytes[0] != 0 ? 1 : 4;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height) * depth;
  if (bytes.size() < kBackgroundHeader + pixels) return;
  if (!room_for(pixels + 8)) return;
  std::memcpy(&i.background_values[0], bytes.data() + 2, 4);
  std::memcpy(&i.background_values[1], bytes.data() + 6, 4);
  std::vector<uint8_t> handle(8 + pixels);
  const int16_t head[4] = {0, 0, width, height};
  std::memcpy(handle.data(), head, sizeof head);
  std::memcpy(handle.data() + 8, bytes.data() + kBackgroundHeader, pixels);
  i.background.data = std::move(handle);
  i.background.width = width;
  i.background.height = height;
}

void free_palette_images() {
  images() = PaletteImages{};
}

const bw::startup::Phase kPaletteImagesPhase{"legacy palette bitmaps", 0, &load_images_phase};
