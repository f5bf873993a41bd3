// Pictures drawn band by band for the layers pasted from the clipboard.

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/formats/pict/PictFiles.h"
#include "app/quickdraw/PictDecode.h"
#include "platform/os/endian.h"

namespace pict_drawing_detail {

// As many pixels as the largest layer a pasted picture may make.
constexpr int64_t kMaxDrawnPixels = 16000000;

// The picture being drawn, with the bytes it came from: a caller drawing a
// large picture asks for each band with the same data. Dropped after its
// last band.
struct DrawState {
  std::vector<uint8_t> source;
  bw::platform::PictImage image;
  int32_t frame_height = 0, frame_width = 0;
  bool valid = false;
};

DrawState& draw_state() {
  static DrawState s;
  return s;
}

bool decode_into_state(const uint8_t* data, size_t size) {
  DrawState& s = draw_state();
  if (s.valid && s.source.size() == size && std::memcmp(s.source.data(), data, size) == 0)
    return true;
  s = DrawState{};
  bw::platform::PictHeader header;
  if (!bw::platform::read_pict_header(data, size, &header) || header.start + 10 > size)
    return false;
  const uint8_t* f = data + header.start + 2;
  const auto coordinate = [](const uint8_t* p) {
    return int32_t(int16_t(bw::platform::LoadBE16(p)));
  };
  const int32_t fh = coordinate(f + 4) - coordinate(f);
  const int32_t fw = coordinate(f + 6) - coordinate(f + 2);
  if (fh <= 0 || fw <= 0) return false;
  std::string error;
  try {
    if (!bw::platform::decode_pict(data, size, kMaxDrawnPixels, &s.image, &error)) return false;
    s.source.assign(data, data + size);
  } catch (const std::bad_alloc&) {
    s = DrawState{};
    return false;
  }
  s.frame_height = fh;
  s.frame_width = fw;
  s.valid = true;
  return true;
}

}  // namespace pict_drawing_detail

bool draw_pict_band(const uint8_t* data, size_t size, int32_t first_row, int32_t rows,
                    uint32_t* pixels, int32_t row_pixels) {
  namespace d = pict_drawing_detail;
  assert(!omp_in_parallel());
  if (data == nullptr || pixels == nullptr || first_row < 0 || rows < 0 || row_pixels <= 0)
    return false;
  if (!d::decode_into_state(data, size)) return false;
  const d::DrawState& s = d::draw_state();
  const bw::platform::PictImage& image = s.image;
  const int32_t iw = image.width(), ih = image.height();
  // The picture is drawn into its frame: at another resolution than 72 dpi
  // its pixels are more or fewer than the frame's, so each frame pixel takes
  // the picture pixel under its centre.
  const int32_t width = std::min(row_pixels, s.frame_width);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t y = first_row + r;
    if (y >= s.frame_height) break;
    const int64_t sy = (int64_t(y) * 2 + 1) * ih / (int64_t(s.frame_height) * 2);
    const uint8_t* from = image.argb.data() + size_t(sy) * size_t(iw) * 4u;
    uint32_t* to = pixels + size_t(r) * size_t(row_pixels);
    for (int32_t x = 0; x < width; ++x) {
      const int64_t sx = (int64_t(x) * 2 + 1) * iw / (int64_t(s.frame_width) * 2);
      const uint8_t* p = from + size_t(sx) * 4u;
      to[x] = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
  }
  // Once the last band is drawn the picture is not wanted again.
  if (int64_t(first_row) + rows >= s.frame_height) d::draw_state() = {};
  return true;
}

void reset_pict_drawing_for_tests() {
  pict_drawing_detail::draw_state() = {};
}
