#include "app/formats/bmp/BmpFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/ReadReport.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace bmp_files_detail {

constexpr uint32_t kTypeBMP = 0x424D5020;  // 'BMP '
constexpr uint32_t kCreator = 0x515A5043;  // 'QZPC'
constexpr int32_t kHeaderBytes = 54;
constexpr int32_t kInfoBytes = 40;

struct BmpHeader {
  int32_t width = 0, height = 0;  // height below 0: rows stored top-down
  int32_t data_offset = 0, info_size = 0, pixels_per_metre = 0;
  int32_t bits = 0;
};

// 0, or the alert that refuses the header.
int16_t parse_header(const uint8_t* b, BmpHeader* h) {
  using bw::platform::LoadLE16;
  using bw::platform::LoadLE32;
  if (b[0] != 'B' || b[1] != 'M') return kAlertBmpNotBmp;
  h->data_offset = int32_t(LoadLE32(b + 10));
  h->info_size = int32_t(LoadLE32(b + 14));
  h->width = int32_t(LoadLE32(b + 18));
  h->height = int32_t(LoadLE32(b + 22));
  h->bits = LoadLE16(b + 28);
  h->pixels_per_metre = int32_t(LoadLE32(b + 38));
  // The older 12-byte header keeps other fields at these offsets.
  if (h->info_size < kInfoBytes || h->data_offset < kHeaderBytes) return kAlertBmpNotBmp;
  if (h->width < 1 || h->height == 0 || h->height == INT32_MIN) return kAlertBmpNotBmp;
  if (LoadLE16(b + 26) != 1 || (h->bits != 4 && h->bits != 8 && h->bits != 24) ||
      LoadLE32(b + 30) != 0)
    return kAlertBmpUnsupported;
  return 0;
}

void convert_row(const uint8_t* in, int32_t width, int32_t bits, const uint32_t* palette,
                 uint32_t top, uint32_t* out) {
  if (bits == 4) {
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t b = in[x / 2];
      out[x] = palette[(x & 1) == 0 ? b >> 4 : b & 0x0F];
    }
  } else if (bits == 8) {
    for (int32_t x = 0; x < width; ++x) out[x] = palette[in[x]];
  } else {
    for (int32_t x = 0; x < width; ++x, in += 3)
      out[x] = top | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
  }
}

}  // namespace bmp_files_detail

int32_t bmp_row_length(int32_t width, int32_t bits) {
  if (bits == 4) return ((width + 1) / 2 + 3) & ~3;
  if (bits == 8) return (width + 3) & ~3;
  return (3 * width + 3) & ~3;
}

Result<canvas*> read_bmp_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive) {
  namespace d = bmp_files_detail;
  assert(!omp_in_parallel());
  (void)cm_current_picture;
  (void)interactive;
  const int64_t file_size = stream.GetSize();
  stream.Seek(0, TVXiostream::kFromStart);
  uint8_t head[d::kHeaderBytes];
  d::BmpHeader h;
  int16_t alert =
      read_exact(stream, head, d::kHeaderBytes) ? d::parse_header(head, &h) : kAlertBmpNotBmp;
  if (alert != 0) {
    return Status::alert(alert);
  }
  const bool top_down = h.height < 0;
  const int32_t height = top_down ? -h.height : h.height;
  if (!check_image_size(h.width, height)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  // A file too short for its rows is refused before anything is made.
  const int32_t row_length = bmp_row_length(h.width, h.bits);
  if (int64_t{h.data_offset} + int64_t{row_length} * height > file_size) {
    const int64_t held =
        std::clamp<int64_t>((file_size - h.data_offset) / std::max(row_length, 1), 0, height);
    return damaged_file_status("(the file holds " + std::to_string(held) + " of its " +
                               std::to_string(height) + " rows)");
  }
  const uint32_t top = clear_top_byte ? 0u : 0xFF000000u;
  uint32_t palette[256] = {};
  if (h.bits != 24) {
    // Entries beyond the file's palette (a short one) stay black.
    uint8_t bytes[1024] = {};
    stream.Seek(14 + int64_t{h.info_size}, TVXiostream::kFromStart);
    stream.Read(bytes, 1024);
    stream.clear();
    for (int i = 0; i < 256; ++i)
      palette[i] = (bw::platform::LoadLE32(bytes + 4 * size_t(i)) & 0x00FFFFFFu) | top;
  }
  std::vector<uint8_t> in;
  std::vector<uint32_t> out;
  try {
    in.resize(size_t(row_length));
    out.resize(size_t(h.width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  Result<canvas*> made =
      make_reader_picture(height, h.width, path, reuse_canvas, 0x00FFFFFFu | top);
  if (!made.ok()) return made;
  canvas* const c = made.value();
  stream.Seek(h.data_offset, TVXiostream::kFromStart);
  begin_progress(localized_string_or(1, 113, "Opening BMP file"));
  {
    TileRowWriter writer(colour_plane_of(c), 0, h.width);
    for (int32_t i = 0; i < height; ++i) {
      // A file cut short after the check: the missing rows stay blank.
      if (!read_exact(stream, in.data(), row_length)) {
        note_read_damage(damaged_file_status(i, height));
        break;
      }
      d::convert_row(in.data(), h.width, h.bits, palette, top, out.data());
      writer.Write(top_down ? i : height - 1 - i, 0, h.width, out.data());
      update_progress(float(i) / float(height), false);
    }
  }
  end_progress();
  c->resolution =
      h.pixels_per_metre > 0 ? float(pixels_per_metre_to_ppi(h.pixels_per_metre)) : 72.0f;
  return c;
}

Status write_bmp_file(canvas* c, OutputTarget& out, bool with_extras) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = bmp_files_detail;
  using bw::platform::StoreLE16;
  using bw::platform::StoreLE32;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  const int32_t w = c->width, h = c->height;
  const int32_t row_length = bmp_row_length(w, 24);
  const uint32_t image_size = uint32_t(h) * uint32_t(row_length);
  if (!out.Begin(d::kHeaderBytes + int64_t{image_size}, d::kTypeBMP, d::kCreator))
    return write_failed_status();
  uint8_t head[d::kHeaderBytes] = {};
  head[0] = 'B';
  head[1] = 'M';
  StoreLE32(head + 2, d::kHeaderBytes + image_size);
  StoreLE32(head + 10, d::kHeaderBytes);
  StoreLE32(head + 14, d::kInfoBytes);
  StoreLE32(head + 18, uint32_t(w));
  StoreLE32(head + 22, uint32_t(h));
  StoreLE16(head + 26, 1);
  StoreLE16(head + 28, 24);
  StoreLE32(head + 34, image_size);
  const auto ppm = uint32_t(ppi_to_pixels_per_metre(c->resolution));
  StoreLE32(head + 38, ppm);
  StoreLE32(head + 42, ppm);
  std::vector<uint32_t> row;
  std::vector<uint8_t> bytes;
  try {
    row.resize(size_t(w));
    bytes.assign(size_t(row_length), 0);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  bool written = out.Write(head, sizeof head);
  begin_progress(localized_string_or(1, 136, "Saving BMP file"));
  reset_composite_cache();
  CompositeRows rows(c, 0, int16_t(w), false, false, true);
  for (int32_t n = 0; n < h && written; ++n) {
    rows.Row(int16_t(h - 1 - n), row.data());
    uint8_t* o = bytes.data();
    for (const uint32_t p : row) {
      *o++ = uint8_t(p);
      *o++ = uint8_t(p >> 8);
      *o++ = uint8_t(p >> 16);
    }
    written = out.Write(bytes.data(), bytes.size());
    update_progress(float(n) / float(h), false);
  }
  return finish_raster_write(out, written);
}

void probe_bmp_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  uint8_t head[bmp_files_detail::kHeaderBytes];
  bmp_files_detail::BmpHeader h;
  if (!read_exact(stream, head, sizeof head) || bmp_files_detail::parse_header(head, &h) != 0)
    return;
  const int32_t rows = h.height < 0 ? -h.height : h.height;
  if (!check_image_size(h.width, rows)) return;
  *height = int16_t(rows);
  *width = int16_t(h.width);
}
