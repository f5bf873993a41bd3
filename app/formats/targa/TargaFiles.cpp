#include "app/formats/targa/TargaFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/ReadReport.h"
#include "app/formats/SavedTransparency.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"

namespace targa_files_detail {

constexpr uint32_t kTypeTPIC = 0x54504943;  // 'TPIC'
constexpr uint32_t kCreator = 0x515A5043;   // 'QZPC'
constexpr int32_t kHeaderBytes = 18;
constexpr int32_t kMaxMapEntries = 2048;

struct TgaHeader {
  int32_t id_length = 0, map_type = 0, type = 0;
  int32_t map_first = 0, map_length = 0, map_bits = 0;
  int32_t width = 0, height = 0, bits = 0, descriptor = 0;
  int32_t bytes = 0;  // per pixel
  bool rle() const { return type >= 9; }
};

bool parse_size(const uint8_t* b, TgaHeader* h) {
  using bw::platform::LoadLE16;
  h->id_length = b[0];
  h->map_type = b[1];
  h->type = b[2];
  h->map_first = LoadLE16(b + 3);
  h->map_length = LoadLE16(b + 5);
  h->map_bits = b[7];
  h->width = LoadLE16(b + 12);
  h->height = LoadLE16(b + 14);
  h->bits = b[16];
  h->descriptor = b[17];
  h->bytes = (h->bits + 7) / 8;
  const int32_t base = h->type & 7;
  return h->type < 12 && base >= 1 && base <= 3 && h->width >= 5 && h->height >= 5;
}

// 0, or the alert that refuses the header.
int16_t parse_header(const uint8_t* b, TgaHeader* h) {
  if (!parse_size(b, h) || h->map_length > kMaxMapEntries || h->map_bits > 32)
    return kAlertTargaHeader;
  // Only the depths the rows convert from: a wider pixel would not fit the
  // row.
  const int32_t base = h->type & 7;
  const bool depth_ok = base == 1 ? h->bits == 8 || h->bits == 15 || h->bits == 16
                        : base == 2
                            ? h->bits == 15 || h->bits == 16 || h->bits == 24 || h->bits == 32
                            : h->bits == 8;
  if (!depth_ok) return kAlertTargaHeader;
  // A mapped image needs a map it can read.
  if (base == 1 &&
      (h->map_type == 0 || h->map_length == 0 ||
       (h->map_bits != 15 && h->map_bits != 16 && h->map_bits != 24 && h->map_bits != 32)))
    return kAlertTargaHeader;
  return 0;
}

uint32_t from_16(uint32_t v) {
  return ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
}

// Reads pixels (bytes each) through a buffer, uncompressed or as run-length
// packets; a packet may run on into the next row.
class PixelSource {
 public:
  PixelSource(TVXiostream& stream, int32_t bytes, bool rle)
      : s_(stream), bytes_(bytes), rle_(rle) {}
  bool Row(uint8_t* out, int32_t count) {
    const int32_t size = count * bytes_;
    if (!rle_) return read_exact(s_, out, size);
    int32_t at = 0;
    while (at < count) {
      if (repeat_ > 0 || literal_ > 0) {
        const bool rep = repeat_ > 0;
        int32_t& left = rep ? repeat_ : literal_;
        const int32_t n = std::min(left, count - at);
        for (int32_t i = 0; i < n; ++i, ++at) {
          if (rep)
            std::memcpy(out + size_t(at) * size_t(bytes_), value_, size_t(bytes_));
          else if (!read_exact(s_, out + size_t(at) * size_t(bytes_), bytes_))
            return false;
        }
        left -= n;
        continue;
      }
      uint8_t h = 0;
      if (!read_exact(s_, &h, 1)) return false;
      if ((h & 0x80) != 0) {
        if (!read_exact(s_, value_, bytes_)) return false;
        repeat_ = (h & 127) + 1;
      } else {
        literal_ = (h & 127) + 1;
      }
    }
    return true;
  }

 private:
  TVXiostream& s_;
  int32_t bytes_;
  bool rle_;
  int32_t repeat_ = 0, literal_ = 0;
  uint8_t value_[4] = {0, 0, 0, 0};
};

void convert_row(const TgaHeader& h, const uint8_t* in, const std::vector<uint32_t>& map,
                 uint32_t top, uint32_t* out) {
  const int32_t base = h.type & 7;
  for (int32_t x = 0; x < h.width; ++x) {
    const uint8_t* p = in + size_t(x) * size_t(h.bytes);
    uint32_t v = 0;
    if (base == 1) {
      const int32_t index = (h.bytes == 1 ? p[0] : bw::platform::LoadLE16(p)) - h.map_first;
      // An index the map does not hold is black, as opaque as the rest.
      v = index >= 0 && size_t(index) < map.size() ? map[size_t(index)] : top;
    } else if (base == 3) {
      v = top | uint32_t(p[0]) * 0x010101u;
    } else if (h.bytes == 2) {
      v = top | from_16(bw::platform::LoadLE16(p));
    } else if (h.bytes == 3) {
      v = top | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    } else {
      v = uint32_t(255 - p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    out[x] = v;
  }
  if ((h.descriptor & 0x10) != 0) std::reverse(out, out + h.width);
}

}  // namespace targa_files_detail

bool has_single_mask_channel(const picture* p) {
  if (p == nullptr || mask_channel_count(p) != 1) return false;
  mask_channel* m = mask_channel_of(p->channels.next);
  return m != nullptr && m->plane.GetPicture() != nullptr;
}

Result<canvas*> read_targa_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                                bool clear_top_byte, bool cm_current_picture, bool interactive) {
  namespace d = targa_files_detail;
  assert(!omp_in_parallel());
  (void)cm_current_picture;
  (void)interactive;
  stream.Seek(0, TVXiostream::kFromStart);
  uint8_t head[d::kHeaderBytes];
  d::TgaHeader h;
  if (!read_exact(stream, head, d::kHeaderBytes) || d::parse_header(head, &h) != 0) {
    return Status::alert(kAlertTargaHeader);
  }
  if (!check_image_size(h.width, h.height)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  const uint32_t top = clear_top_byte ? 0u : 0xFF000000u;
  stream.Seek(d::kHeaderBytes + h.id_length, TVXiostream::kFromStart);
  std::vector<uint32_t> map;
  std::vector<uint8_t> in;
  std::vector<uint32_t> out;
  try {
    in.resize(size_t(h.width) * size_t(h.bytes));
    out.resize(size_t(h.width));
    if (h.map_type != 0 && h.map_length > 0) {
      // Every entry is kept; a map of a size no entry converts from is
      // skipped by its declared size so that the pixels start where they
      // should.
      const int32_t entry_bytes = (h.map_bits + 7) / 8;
      std::vector<uint8_t> bytes(size_t(h.map_length) * size_t(entry_bytes));
      if (!read_exact(stream, bytes.data(), int32_t(bytes.size()))) {
        return Status::alert(kAlertTargaHeader);
      }
      if (h.map_bits == 15 || h.map_bits == 16 || h.map_bits >= 24) {
        map.resize(size_t(h.map_length));
        for (int32_t i = 0; i < h.map_length; ++i) {
          const uint8_t* e = &bytes[size_t(i) * size_t(entry_bytes)];
          map[size_t(i)] = entry_bytes == 2
                               ? top | d::from_16(bw::platform::LoadLE16(e))
                               : top | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  Result<canvas*> made =
      make_reader_picture(h.height, h.width, path, reuse_canvas, 0x00FFFFFFu | top);
  if (!made.ok()) return made;
  canvas* const c = made.value();
  const bool alpha = (h.type & 7) == 2 && h.bytes == 4;
  begin_progress(localized_string_or(1, 115, "Opening Targa file"));
  {
    d::PixelSource source(stream, h.bytes, h.rle());
    TileRowWriter writer(colour_plane_of(c), 0, h.width);
    for (int32_t r = 0; r < h.height; ++r) {
      // Rows past the end of the data stay blank.
      if (!source.Row(in.data(), h.width)) {
        note_read_damage(damaged_file_status(r, h.height));
        break;
      }
      d::convert_row(h, in.data(), map, top, out.data());
      writer.Write((h.descriptor & 0x20) != 0 ? r : h.height - 1 - r, 0, h.width, out.data());
      update_progress(float(r) / float(h.height), false);
    }
  }
  end_progress();
  if (alpha) {
    // The alpha is the selection (bits 24-31 hold 255 - alpha) and a new
    // mask channel holding the alpha itself.
    if (Status alpha = add_alpha_channel_from_top_bytes(c, reuse_canvas); !alpha.ok()) return alpha;
    c->marquee_rect = QDRect{0, 0, int16_t(h.height), int16_t(h.width)};
    c->marquee_shown = 1;
  }
  c->resolution = 72.0f;
  return c;
}

Status write_targa_file(canvas* c, OutputTarget& output, bool with_alpha, bool with_extras,
                        const char* identifier) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = targa_files_detail;
  using bw::platform::StoreLE16;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  const int32_t w = c->width, h = c->height;
  const SavedTransparency alpha(c, with_alpha);
  const int32_t bytes = alpha.present() ? 4 : 3;
  const size_t id_length =
      identifier != nullptr ? std::min<size_t>(std::strlen(identifier), 255) : 0;
  if (!output.Begin(int64_t{w} * bytes * h + 44, d::kTypeTPIC, d::kCreator))
    return write_failed_status();
  uint8_t head[d::kHeaderBytes] = {};
  head[0] = uint8_t(id_length);
  head[2] = 2;
  StoreLE16(head + 12, uint16_t(w));
  StoreLE16(head + 14, uint16_t(h));
  head[16] = uint8_t(8 * bytes);
  // The alpha's bits, so that readers take the fourth byte as alpha.
  head[17] = bytes == 4 ? 8 : 0;
  std::vector<uint32_t> row;
  std::vector<uint8_t> out;
  try {
    row.resize(size_t(w));
    out.resize(size_t(w) * size_t(bytes));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  bool written = output.Write(head, sizeof head) && output.Write(identifier, id_length);
  begin_progress(localized_string_or(1, 138, "Saving Targa file"));
  reset_composite_cache();
  for (int32_t n = 0; n < h && written; ++n) {
    const auto y = int16_t(h - 1 - n);
    alpha.Row(y, int16_t(w), row.data());
    uint8_t* o = out.data();
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[size_t(x)];
      *o++ = uint8_t(p);
      *o++ = uint8_t(p >> 8);
      *o++ = uint8_t(p >> 16);
      if (bytes == 4) *o++ = uint8_t(255 - (p >> 24));
    }
    written = output.Write(out.data(), out.size());
    update_progress(float(n) / float(h), false);
  }
  return finish_raster_write(output, written);
}

void probe_targa_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  uint8_t head[targa_files_detail::kHeaderBytes];
  targa_files_detail::TgaHeader h;
  // The file has no signature: the probe takes only headers the reader
  // takes, with a colour-map type of 0 or 1 (other values are reserved and
  // start other formats' files).
  if (!read_exact(stream, head, sizeof head) || targa_files_detail::parse_header(head, &h) != 0 ||
      h.map_type > 1 || !check_image_size(h.width, h.height))
    return;
  *height = int16_t(h.height);
  *width = int16_t(h.width);
}
