#include "app/formats/pict/PictFiles.h"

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
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/SeamTypes.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/quickdraw/PictDecode.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/packbits.h"
#include "rip/PicDB.h"

namespace pict_files_detail {

using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

constexpr uint32_t kTypePICT = 0x50494354;  // 'PICT'
constexpr uint32_t kCreator = 0x515A5043;   // 'QZPC'
constexpr size_t kFileHeaderBytes = 512;
// The opening block: picture size through the first pixel map's transfer
// mode (file offsets 512-633).
constexpr size_t kOpeningBytes = 122;
// Where the DirectBitsRect record starts in the opening block, and its size
// (every later band repeats it).
constexpr size_t kBandHeaderAt = 52;
constexpr size_t kBandHeaderBytes = 70;
// The part of the opening block rewritten once the size is known: picture
// size, frame, version and the extended header.
constexpr size_t kRewrittenBytes = 40;
// PackBits chunks of a row, so that a strict reader's run limit holds.
constexpr size_t kChunkBytes = 127;
constexpr int32_t kBandPixels = 65536;
// Files read whole; a picture's pixel data is at most a few bytes a pixel,
// so the budget of the pixels themselves bounds it.
constexpr int64_t kReadChunk = int64_t{1} << 20;

inline void store_rect(uint8_t* p, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  StoreBE16(p, uint16_t(top));
  StoreBE16(p + 2, uint16_t(left));
  StoreBE16(p + 4, uint16_t(bottom));
  StoreBE16(p + 6, uint16_t(right));
}

// The opening block for a picture of height x width at `resolution` pixels
// per inch with bands of `band_rows` rows.
void build_opening(uint8_t* b, int32_t height, int32_t width, double resolution,
                   int32_t band_rows) {
  std::memset(b, 0, kOpeningBytes);
  // At a resolution below 72 the frame grows; it stays a rectangle that a
  // 16-bit coordinate holds (readers of this file go by the source
  // rectangle).
  const auto at72 = [resolution](int32_t n) {
    return int32_t(std::min(std::trunc(double(n) * 72.0 / resolution + 0.5), 32767.0));
  };
  const auto fixed = uint32_t(std::trunc(resolution * 65536.0 + 0.5));
  store_rect(b + 2, 0, 0, at72(height), at72(width));
  StoreBE16(b + 10, 0x0011);  // version
  StoreBE16(b + 12, 0x02FF);
  StoreBE16(b + 14, 0x0C00);  // extended header
  StoreBE16(b + 16, 0xFFFE);
  StoreBE32(b + 20, fixed);
  StoreBE32(b + 24, fixed);
  store_rect(b + 28, 0, 0, height, width);
  StoreBE16(b + 40, 0x0001);  // clip
  StoreBE16(b + 42, 10);
  store_rect(b + 44, 0, 0, height, width);
  uint8_t* m = b + kBandHeaderAt;
  StoreBE16(m, 0x009A);  // DirectBitsRect
  StoreBE32(m + 2, 0x000000FF);
  StoreBE16(m + 6, uint16_t(0x8000 | (4 * width)));
  store_rect(m + 8, 0, 0, band_rows, width);
  StoreBE16(m + 18, 4);  // pack type
  StoreBE32(m + 24, fixed);
  StoreBE32(m + 28, fixed);
  StoreBE16(m + 32, 16);  // direct pixels
  StoreBE16(m + 34, 32);
  StoreBE16(m + 36, 4);
  StoreBE16(m + 38, 8);
  store_rect(m + 52, 0, 0, band_rows, width);
  store_rect(m + 60, 0, 0, band_rows, width);
  StoreBE16(m + 68, 64);  // transfer mode
}

// Splits, packs and writes the rows, starting a new band when one is full.
// `Sink` is a file or a memory buffer, anything with Write(data, size).
template <class Sink>
class PictRowWriter {
 public:
  PictRowWriter(Sink& file, int32_t height, int32_t width, int32_t band_rows, uint8_t* opening)
      : file_(file),
        height_(height),
        width_(width),
        band_rows_(band_rows),
        band_end_(band_rows),
        opening_(opening) {}

  // The buffers; false when they cannot be had.
  bool Allocate() {
    try {
      planes_.resize(size_t(width_) * 4);
      packed_.resize(pict_packed_row_bound(width_));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  bool Write(const void* data, size_t size) {
    offset_ += size;
    return file_.Write(data, size);
  }
  bool PadToEven() {
    static const uint8_t zero = 0;
    return (offset_ & 1) == 0 || Write(&zero, 1);
  }
  uint64_t offset() const { return offset_; }

  bool Row(const uint32_t* row) {
    ++rows_written_;
    bool ok = Write(packed_.data(), pict_pack_row(row, width_, planes_.data(), packed_.data()));
    if (ok && rows_written_ == band_end_ && rows_written_ < height_) ok = StartBand();
    return ok;
  }

 private:
  bool StartBand() {
    if (!PadToEven()) return false;
    band_rows_ = std::min(band_rows_, height_ - rows_written_);
    band_end_ = rows_written_ + band_rows_;
    uint8_t* m = opening_ + kBandHeaderAt;
    StoreBE16(m + 12, uint16_t(band_rows_));                  // bounds bottom
    StoreBE16(m + 56, uint16_t(band_rows_));                  // source bottom
    store_rect(m + 60, rows_written_, 0, band_end_, width_);  // destination
    return Write(m, kBandHeaderBytes);
  }

  Sink& file_;
  int32_t height_, width_, band_rows_, band_end_;
  int32_t rows_written_ = 0;
  uint8_t* opening_;
  uint64_t offset_ = 0;
  std::vector<uint8_t> planes_, packed_;
};

// A picture built in memory (the clipboard's form: no file header).
struct MemorySink {
  std::vector<uint8_t>* out;
  bool Write(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    try {
      out->insert(out->end(), p, p + size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
};

// The whole stream into `out`: 0, or the alert that refuses it (73 for a
// file larger than any picture a document can hold needs, 11 when it cannot
// be held).
int16_t read_whole(TVXiostream& stream, std::vector<uint8_t>* out) {
  // Twice the pixel budget's bytes is more than a sound picture's pixel data
  // and opcodes take, however it is packed.
  const int64_t most = image_byte_budget() * 2 + (int64_t{16} << 20);
  stream.Seek(0, TVXiostream::kFromStart);
  out->clear();
  try {
    for (;;) {
      const size_t at = out->size();
      if (int64_t(at) > most) return kAlertCannotCreatePicture;
      out->resize(at + size_t(kReadChunk));
      stream.Read(out->data() + at, int32_t(kReadChunk));
      const int32_t got = std::max(stream.LastCount(), 0);
      out->resize(at + size_t(got));
      if (got < kReadChunk) return 0;
    }
  } catch (const std::bad_alloc&) {
    out->clear();
    return kAlertOutOfMemory;
  }
}

// The decoded picture as a document (the platform's decoder stands where
// the system's graphics importer drew the file), or why there is none.
Result<canvas*> import_pict_picture(const std::vector<uint8_t>& bytes, const char* path,
                                    bool reuse_canvas, bool* has_alpha, double* resolution) {
  *has_alpha = false;
  *resolution = 72.0;
  bw::platform::PictHeader header;
  if (!bw::platform::read_pict_header(bytes.data(), bytes.size(), &header)) {
    return Status::alert(kAlertPictDamaged, kVXErrGeneral, "not a picture file");
  }
  const int32_t height = header.bottom - header.top, width = header.right - header.left;
  if (!check_image_size(width, height)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  bw::platform::PictImage image;
  std::string why;
  if (!bw::platform::decode_pict(bytes.data(), bytes.size(), image_byte_budget() / 4, &image,
                                 &why)) {
    return Status::alert(kAlertPictDamaged, kVXErrGeneral, why);
  }
  if (image.h_resolution > 0) *resolution = image.h_resolution / 65536.0;
  Result<canvas*> made = make_reader_picture(height, width, path, reuse_canvas);
  if (!made.ok()) return made;
  canvas* const c = made.value();
  std::vector<uint32_t> row(static_cast<size_t>(width));
  TilePicture* plane = colour_plane_of(c);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = &image.argb[size_t(y) * size_t(width) * 4];
    for (int32_t x = 0; x < width; ++x, p += 4) {
      row[size_t(x)] = bw::platform::LoadBE32(p);
      if ((row[size_t(x)] >> 24) != 0) *has_alpha = true;
    }
    WritePictureRow(plane, y, 0, width, row.data());
  }
  return c;
}

}  // namespace pict_files_detail

size_t pict_packed_row_bound(int32_t width) {
  namespace d = pict_files_detail;
  const size_t bytes = size_t(std::max(width, 1)) * 4;
  const size_t chunks = (bytes + d::kChunkBytes - 1) / d::kChunkBytes;
  // Each chunk packs on its own, so each may grow by its own control bytes:
  // at 4,095 pixels that is more than 64 bytes a row.
  return chunks * bw::platform::packed_bits_bound(d::kChunkBytes) + 2;
}

size_t pict_pack_row(const uint32_t* row, int32_t width, uint8_t* planes, uint8_t* out) {
  namespace d = pict_files_detail;
  const auto w = size_t(width);
  for (size_t x = 0; x < w; ++x) {
    const uint32_t p = row[x];
    planes[x] = uint8_t(p >> 24);
    planes[w + x] = uint8_t(p >> 16);
    planes[2 * w + x] = uint8_t(p >> 8);
    planes[3 * w + x] = uint8_t(p);
  }
  const size_t bytes = 4 * w;
  if (bytes < 8) {
    std::memcpy(out, planes, bytes);
    return bytes;
  }
  const size_t count_bytes = bytes > 250 ? 2 : 1;
  size_t n = count_bytes;
  for (size_t at = 0; at < bytes; at += d::kChunkBytes)
    n += bw::platform::pack_bits(planes + at, std::min(d::kChunkBytes, bytes - at), out + n);
  const size_t count = n - count_bytes;
  if (count_bytes == 2)
    bw::platform::StoreBE16(out, uint16_t(count));
  else
    out[0] = uint8_t(count);
  return n;
}

Status write_pict_file(canvas* c, OutputTarget& out, bool with_extras) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = pict_files_detail;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  const int32_t w = c->width, h = c->height;
  if (w > kPictMaxWidth) {
    return Status::alert(kAlertPictTooWide);
  }
  const double resolution = c->resolution > 0.0f ? double(c->resolution) : 72.0;
  const int32_t band_rows = std::min(d::kBandPixels / w, h);
  uint8_t opening[d::kOpeningBytes];
  d::build_opening(opening, h, w, resolution, band_rows);
  mask_channel* channel = mask_channel_count(c) > 0 ? mask_channel_of(c->channels.next) : nullptr;
  TilePicture* mask = channel != nullptr ? channel->plane.GetPicture() : nullptr;
  std::vector<uint32_t> row;
  std::vector<uint8_t> alpha;
  try {
    row.resize(size_t(w));
    alpha.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (!out.Begin(int64_t{3} * w * h + 2048, d::kTypePICT, d::kCreator))
    return write_failed_status();
  d::PictRowWriter<OutputTarget> writer(out, h, w, band_rows, opening);
  if (!writer.Allocate()) {
    return Status::alert(kAlertOutOfMemory);
  }
  const std::vector<uint8_t> zeros(d::kFileHeaderBytes, 0);
  bool written = writer.Write(zeros.data(), zeros.size()) && writer.Write(opening, sizeof opening);
  begin_progress(localized_string_or(1, 35, "Saving file"));
  reset_composite_cache();
  CompositeRows rows(c, 0, int16_t(w), false, false, true);
  for (int32_t y = 0; y < h && written; ++y) {
    rows.Row(int16_t(y), row.data());
    // The first mask channel, as it is stored, is the alpha.
    if (mask != nullptr && GetPictureRowBytes(mask, int16_t(y), 0, int16_t(w), alpha.data(), false))
      for (int32_t x = 0; x < w; ++x)
        row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | uint32_t(alpha[size_t(x)]) << 24;
    written = writer.Row(row.data());
    update_progress(float(y) / float(h), false);
  }
  static const uint8_t kEnd[2] = {0x00, 0xFF};
  written = written && writer.PadToEven() && writer.Write(kEnd, sizeof kEnd);
  if (written) {
    // Only the low 16 bits of the size fit; readers go by the opcodes.
    bw::platform::StoreBE16(opening, uint16_t((writer.offset() - d::kFileHeaderBytes) & 0xFFFF));
    written = out.WriteAt(d::kFileHeaderBytes, opening, d::kRewrittenBytes);
  }
  return finish_raster_write(out, written);
}

Result<canvas*> read_pict_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive) {
  namespace d = pict_files_detail;
  assert(!omp_in_parallel());
  (void)clear_top_byte;
  (void)cm_current_picture;
  (void)interactive;
  std::vector<uint8_t> bytes;
  if (const int16_t refused = d::read_whole(stream, &bytes); refused != 0) {
    return Status::alert(refused);
  }
  bool has_alpha = false;
  double resolution = 72.0;
  Result<canvas*> imported =
      d::import_pict_picture(bytes, path, reuse_canvas, &has_alpha, &resolution);
  if (!imported.ok()) return imported;
  canvas* const c = imported.value();
  bytes = {};
  const int32_t w = c->width, h = c->height;
  if (has_alpha) {
    // The alpha becomes an unnamed mask channel; the canvas keeps top bytes
    // of 0.
    const Result<mask_channel*> mask = add_reader_mask_channel(c, reuse_canvas);
    if (!mask.ok()) return mask.status();
    mask_channel* const m = mask.value();
    std::vector<uint32_t> row(static_cast<size_t>(w));
    std::vector<uint8_t> alpha(static_cast<size_t>(w));
    TilePicture* plane = colour_plane_of(c);
    for (int32_t y = 0; y < h; ++y) {
      ReadPictureRow(plane, y, 0, w, row.data());
      for (int32_t x = 0; x < w; ++x) {
        alpha[size_t(x)] = uint8_t(row[size_t(x)] >> 24);
        row[size_t(x)] &= 0x00FFFFFFu;
      }
      write_channel_bytes(m, int16_t(y), 0, int16_t(w), alpha.data());
      WritePictureRow(plane, y, 0, w, row.data());
    }
  }
  c->resolution = float(resolution);
  c->marquee_rect = QDRect{0, 0, 0, 0};
  c->marquee_shown = 0;
  return c;
}

void probe_pict_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  // The header, and the extended header after it, lie in the first 552
  // bytes (from the start of a picture without a file header, the first
  // 40).
  uint8_t head[pict_files_detail::kFileHeaderBytes + pict_files_detail::kRewrittenBytes];
  stream.Seek(0, TVXiostream::kFromStart);
  stream.Read(head, int32_t(sizeof head));
  const auto got = size_t(std::max(stream.LastCount(), 0));
  bw::platform::PictHeader header;
  if (!bw::platform::read_pict_header(head, got, &header)) return;
  const int32_t h = header.bottom - header.top, w = header.right - header.left;
  if (!check_image_size(w, h)) return;
  *height = int16_t(h);
  *width = int16_t(w);
}

bool encode_pict_rows(int32_t height, int32_t width,
                      bool (*row)(void* context, int32_t y, uint32_t* pixels), void* context,
                      std::vector<uint8_t>* out) {
  namespace d = pict_files_detail;
  assert(!omp_in_parallel());
  out->clear();
  if (height <= 0 || width <= 0 || width > kPictMaxWidth || height > 32767 || row == nullptr)
    return false;
  const int32_t band_rows = std::min(d::kBandPixels / width, height);
  uint8_t opening[d::kOpeningBytes];
  d::build_opening(opening, height, width, 72.0, band_rows);
  std::vector<uint32_t> pixels;
  try {
    pixels.resize(size_t(width));
  } catch (const std::bad_alloc&) {
    return false;
  }
  d::MemorySink sink{out};
  d::PictRowWriter<d::MemorySink> writer(sink, height, width, band_rows, opening);
  bool written = writer.Allocate() && writer.Write(opening, sizeof opening);
  for (int32_t y = 0; y < height && written; ++y) {
    written = row(context, y, pixels.data());
    // The rows are opaque: readers that take the first plane as alpha must
    // not see them as clear.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    written = written && writer.Row(pixels.data());
  }
  static const uint8_t kEnd[2] = {0x00, 0xFF};
  written = written && writer.PadToEven() && writer.Write(kEnd, sizeof kEnd);
  if (!written) {
    out->clear();
    return false;
  }
  // Only the low 16 bits of the size fit; readers go by the opcodes.
  bw::platform::StoreBE16(out->data(), uint16_t(out->size() & 0xFFFF));
  return true;
}
