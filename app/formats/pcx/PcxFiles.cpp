#include "app/formats/pcx/PcxFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cmath>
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

namespace pcx_files_detail {

constexpr uint32_t kTypePCX = 0x50435820;  // 'PCX '
constexpr uint32_t kCreator = 0x515A5043;  // 'QZPC'
constexpr int32_t kHeaderBytes = 128;
constexpr int32_t kTrailerBytes = 769;

struct PcxHeader {
  int32_t version = 0, bits = 0, planes = 0;
  int32_t width = 0, height = 0, bytes_per_line = 0, dpi = 0;
  const uint8_t* palette16 = nullptr;
};

bool parse_size(const uint8_t* b, int32_t* width, int32_t* height) {
  using bw::platform::LoadLE16;
  const int32_t xmin = LoadLE16(b + 4), ymin = LoadLE16(b + 6);
  const int32_t xmax = LoadLE16(b + 8), ymax = LoadLE16(b + 10);
  if (b[0] != 10 || xmax <= xmin || ymax <= ymin) return false;
  *width = xmax - xmin + 1;
  *height = ymax - ymin + 1;
  return true;
}

// The depth and plane combinations a row converts from.
bool has_conversion(int32_t bits, int32_t planes) {
  if (planes == 1) return bits == 1 || bits == 2 || bits == 8;
  if (planes == 3) return bits == 1 || bits == 8;
  return planes == 4 && bits == 1;
}

// 0, or the alert that refuses the header.
int16_t parse_header(const uint8_t* b, PcxHeader* h) {
  if (!parse_size(b, &h->width, &h->height)) return kAlertPcxHeader;
  h->version = b[1];
  h->bits = b[3];
  h->planes = b[65];
  h->bytes_per_line = bw::platform::LoadLE16(b + 66);
  h->dpi = bw::platform::LoadLE16(b + 12);
  h->palette16 = b + 16;
  if (h->bits < 1 || h->bits > 32 || h->planes < 1 || h->planes > 8) return kAlertPcxHeader;
  if (!has_conversion(h->bits, h->planes)) return kAlertPcxHeader;
  // A plane line must hold the row's pixels, and the scan line must fit the
  // row the reader decodes into.
  if (int64_t{h->bytes_per_line} * 8 < int64_t{h->width} * h->bits ||
      int64_t{h->planes} * h->bytes_per_line > int64_t{h->width} * 4 + 64)
    return kAlertPcxHeader;
  return 0;
}

// Reads the encoded bytes through a buffer; 0 past the end.
class ByteSource {
 public:
  ByteSource(TVXiostream& stream, std::vector<uint8_t>& buffer) : s_(stream), b_(buffer) {}
  bool Next(uint8_t* v) {
    if (at_ == end_) {
      if (done_) return false;
      s_.Read(b_.data(), int32_t(b_.size()));
      end_ = size_t(std::max(0, s_.LastCount()));
      at_ = 0;
      if (end_ < b_.size()) done_ = true;
      if (end_ == 0) return false;
    }
    *v = b_[at_++];
    return true;
  }

 private:
  TVXiostream& s_;
  std::vector<uint8_t>& b_;
  size_t at_ = 0, end_ = 0;
  bool done_ = false;
};

// Decodes one scan line; a run longer than what the line still needs goes
// on into the next one. False once the data has ended (the rest is zeros).
struct RunDecoder {
  ByteSource& in;
  int32_t pending = 0;
  uint8_t value = 0;
  bool Line(uint8_t* line, int32_t size) {
    int32_t at = 0;
    while (at < size) {
      if (pending > 0) {
        const int32_t n = std::min(pending, size - at);
        std::memset(line + at, value, size_t(n));
        at += n;
        pending -= n;
        continue;
      }
      uint8_t b = 0;
      if (!in.Next(&b)) {
        std::memset(line + at, 0, size_t(size - at));
        return false;
      }
      if (b >= 192) {
        pending = b & 0x3F;
        if (!in.Next(&value)) {
          std::memset(line + at, 0, size_t(size - at));
          return false;
        }
      } else {
        line[at++] = b;
      }
    }
    return true;
  }
};

void build_palette(const PcxHeader& h, const uint8_t* trailer, uint32_t top, uint32_t* palette) {
  // Entries the file gives no colour are black, as opaque as the others.
  std::fill_n(palette, 256, top);
  const int32_t count = (1 << std::min(h.planes * h.bits, 8)) % 256;
  const auto rgb = [top](uint32_t r, uint32_t g, uint32_t b) { return top | r << 16 | g << 8 | b; };
  if (h.version == 3 && h.bits == 1 && h.planes == 3) {
    for (uint32_t i = 0; i < 8; ++i)
      palette[i] = rgb((i & 4) != 0 ? 255 : 0, (i & 2) != 0 ? 255 : 0, (i & 1) != 0 ? 255 : 0);
  } else if (h.version == 3) {
    for (int32_t i = 0; i < count; ++i) palette[i] = rgb(uint32_t(i), uint32_t(i), uint32_t(i));
  } else if (h.bits == 8 && h.planes == 3) {
    // true colour
  } else if (trailer != nullptr) {
    for (size_t i = 0; i < 256; ++i)
      palette[i] = rgb(trailer[3 * i], trailer[3 * i + 1], trailer[3 * i + 2]);
  } else {
    for (size_t i = 0; i < size_t(std::min(count, 16)); ++i)
      palette[i] = rgb(h.palette16[3 * i], h.palette16[3 * i + 1], h.palette16[3 * i + 2]);
  }
}

void convert_line(const PcxHeader& h, const uint8_t* line, const uint32_t* palette, uint32_t top,
                  uint32_t* out) {
  const int32_t w = h.width, bpl = h.bytes_per_line;
  if (h.planes > 1 && h.bits == 1) {
    for (int32_t x = 0; x < w; ++x) {
      uint32_t index = 0;
      for (int32_t p = 0; p < h.planes; ++p)
        if ((line[p * bpl + x / 8] >> (7 - x % 8) & 1) != 0) index |= 1u << p;
      out[x] = palette[index];
    }
  } else if (h.planes == 3) {
    for (int32_t x = 0; x < w; ++x)
      out[x] = top | uint32_t(line[x]) << 16 | uint32_t(line[bpl + x]) << 8 | line[2 * bpl + x];
  } else if (h.bits == 1) {
    for (int32_t x = 0; x < w; ++x) out[x] = palette[line[x / 8] >> (7 - x % 8) & 1];
  } else if (h.bits == 2) {
    for (int32_t x = 0; x < w; ++x) out[x] = palette[line[x / 4] >> (6 - 2 * (x % 4)) & 3];
  } else {
    for (int32_t x = 0; x < w; ++x) out[x] = palette[line[x]];
  }
}

}  // namespace pcx_files_detail

size_t pcx_encode_line(const uint8_t* in, size_t count, uint8_t* out) {
  uint8_t* o = out;
  for (size_t i = 0; i < count;) {
    const uint8_t b = in[i];
    size_t n = 1;
    while (i + n < count && n < 63 && in[i + n] == b) ++n;
    if (n >= 2) {
      *o++ = uint8_t(192 + n);
      *o++ = b;
    } else if (b < 64) {
      *o++ = b;
    } else {
      *o++ = 193;
      *o++ = b;
    }
    i += n;
  }
  return size_t(o - out);
}

Result<canvas*> read_pcx_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive) {
  namespace d = pcx_files_detail;
  assert(!omp_in_parallel());
  (void)cm_current_picture;
  (void)interactive;
  const int64_t file_size = stream.GetSize();
  stream.Seek(0, TVXiostream::kFromStart);
  uint8_t head[d::kHeaderBytes];
  d::PcxHeader h;
  if (!read_exact(stream, head, d::kHeaderBytes) || d::parse_header(head, &h) != 0) {
    return Status::alert(kAlertPcxHeader);
  }
  if (!check_image_size(h.width, h.height)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  const uint32_t top = clear_top_byte ? 0u : 0xFF000000u;
  // The 256-colour trailer of version 5: the byte 12, then the colours.
  uint8_t trailer[d::kTrailerBytes];
  bool has_trailer = false;
  if (h.version == 5 && h.bits == 8 && h.planes == 1 &&
      file_size >= d::kHeaderBytes + d::kTrailerBytes) {
    stream.Seek(file_size - d::kTrailerBytes, TVXiostream::kFromStart);
    has_trailer = read_exact(stream, trailer, d::kTrailerBytes) && trailer[0] == 12;
  }
  uint32_t palette[256];
  d::build_palette(h, has_trailer ? trailer + 1 : nullptr, top, palette);
  std::vector<uint8_t> line, buffer;
  std::vector<uint32_t> out;
  try {
    line.resize(size_t(h.planes) * size_t(h.bytes_per_line));
    buffer.resize(size_t(std::min(20 * h.width + 320, 65536)));
    out.resize(size_t(h.width));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  Result<canvas*> made =
      make_reader_picture(h.height, h.width, path, reuse_canvas, 0x00FFFFFFu | top);
  if (!made.ok()) return made;
  canvas* const c = made.value();

  stream.clear();
  stream.Seek(d::kHeaderBytes, TVXiostream::kFromStart);
  begin_progress(localized_string_or(1, 34, "Opening file"));
  {
    d::ByteSource source(stream, buffer);
    d::RunDecoder decoder{source};
    TileRowWriter writer(colour_plane_of(c), 0, h.width);
    for (int32_t y = 0; y < h.height; ++y) {
      // Rows past the end of the data stay blank.
      if (!decoder.Line(line.data(), int32_t(line.size()))) {
        note_read_damage(damaged_file_status(y, h.height));
        break;
      }
      d::convert_line(h, line.data(), palette, top, out.data());
      writer.Write(y, 0, h.width, out.data());
      update_progress(float(y) / float(h.height), false);
    }
  }
  end_progress();
  // A version-5 file of 256 colours ends with them: without them the file
  // was cut short or lost its colours.
  if (h.version == 5 && h.bits == 8 && h.planes == 1 && !has_trailer)
    note_read_damage(damaged_file_status("(its 256-colour palette is missing)"));
  c->resolution = h.dpi > 0 ? float(h.dpi) : 72.0f;
  return c;
}

Status write_pcx_file(canvas* c, OutputTarget& out, bool with_extras) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = pcx_files_detail;
  using bw::platform::StoreLE16;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  const int32_t w = c->width, h = c->height;
  const int32_t bpl = w + w % 2;
  if (!out.Begin(int64_t{h} * w * 3 + d::kHeaderBytes, d::kTypePCX, d::kCreator))
    return write_failed_status();
  uint8_t head[d::kHeaderBytes] = {};
  head[0] = 10;
  head[1] = 5;
  head[2] = 1;
  head[3] = 8;
  StoreLE16(head + 8, uint16_t(w - 1));
  StoreLE16(head + 10, uint16_t(h - 1));
  const auto dpi = uint16_t(std::clamp(std::trunc(double(c->resolution) + 0.5), 0.0, 65535.0));
  StoreLE16(head + 12, dpi);
  StoreLE16(head + 14, dpi);
  head[65] = 3;
  StoreLE16(head + 66, uint16_t(bpl));
  StoreLE16(head + 68, 1);
  StoreLE16(head + 70, 640);
  StoreLE16(head + 72, 480);
  std::vector<uint32_t> row;
  std::vector<uint8_t> planes, encoded;
  try {
    row.resize(size_t(w));
    planes.assign(3 * size_t(bpl), 0);
    encoded.resize(6 * size_t(bpl) + 4);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  bool written = out.Write(head, sizeof head);
  begin_progress(localized_string_or(1, 137, "Saving PCX file"));
  reset_composite_cache();
  CompositeRows rows(c, 0, int16_t(w), false, false, true);
  for (int32_t y = 0; y < h && written; ++y) {
    rows.Row(int16_t(y), row.data());
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[size_t(x)];
      planes[size_t(x)] = uint8_t(p >> 16);
      planes[size_t(bpl) + size_t(x)] = uint8_t(p >> 8);
      planes[2 * size_t(bpl) + size_t(x)] = uint8_t(p);
    }
    const size_t n = pcx_encode_line(planes.data(), planes.size(), encoded.data());
    written = out.Write(encoded.data(), n);
    update_progress(float(y) / float(h), false);
  }
  return finish_raster_write(out, written);
}

void probe_pcx_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  uint8_t head[pcx_files_detail::kHeaderBytes];
  int32_t w = 0, h = 0;
  if (!read_exact(stream, head, sizeof head) || !pcx_files_detail::parse_size(head, &w, &h) ||
      !check_image_size(w, h))
    return;
  *height = int16_t(h);
  *width = int16_t(w);
}
