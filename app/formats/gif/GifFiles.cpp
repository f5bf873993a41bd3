#include "app/formats/gif/GifFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/formats/DocumentSideData.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/TypedOutputFile.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/services/PixelMaps.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "platform/endian.h"
#include "platform/memory.h"
#include "rip/PicDB.h"

namespace gif_files_detail {

constexpr uint32_t kTypeGIF = 0x47494666;  // 'GIFf'
constexpr uint32_t kCreator = 0x515A5043;  // 'QZPC'
constexpr int16_t kHistogramBits = 5;
constexpr int32_t kLargestCode = 4096;
constexpr size_t kSubBlock = 255;

GifSaveOptions& options() {
  static GifSaveOptions o;
  return o;
}

// The rows in the order they are written.
std::vector<int32_t> row_order(int32_t height, bool interlace) {
  std::vector<int32_t> rows;
  rows.reserve(size_t(height));
  if (!interlace) {
    for (int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int32_t kStart[4] = {0, 4, 2, 1};
  constexpr int32_t kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// Writes every full sub-block of `pending` (all of it, the last one shorter,
// when `all`), each with its size byte.
bool write_sub_blocks(TypedOutputFile& file, std::vector<uint8_t>& pending, bool all) {
  size_t at = 0;
  bool written = true;
  while (written && (pending.size() - at >= kSubBlock || (all && at < pending.size()))) {
    const size_t n = std::min(kSubBlock, pending.size() - at);
    const auto size = uint8_t(n);
    written = file.Write(&size, 1) && file.Write(pending.data() + at, n);
    at += n;
  }
  pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
  return written;
}

// The palette of the composite: the median cut of its colours at 5 bits a
// channel into `count` entries (entries an image of fewer colours leaves
// over stay black), and the table from any colour to its entry.
bool build_palette(canvas* c, int32_t count, ColorTable* table, bw::platform::Handle inverse,
                   std::vector<uint32_t>& row) {
  if (!alloc_color_histogram(kHistogramBits)) return false;
  const int32_t w = c->width, h = c->height;
  for (int32_t y = 0; y < h; ++y) {
    composite_layer_row(c, int16_t(y), 0, int16_t(w), row.data(), false, false, true);
    add_to_color_histogram(row.data(), w, kHistogramBits);
    update_progress(float(y) / float(h) / 4.0f, false);
  }
  for (int32_t i = 0; i < 256; ++i) table->table[i].value = int16_t(i);
  table->size = int16_t(count - 1);
  const bool cut = median_cut_palette(table, 0, int16_t(count), kHistogramBits);
  free_color_histogram();
  return cut && build_inverse_table(table, inverse, kHistogramBits);
}

}  // namespace gif_files_detail

GifSaveOptions& gif_save_options() {
  return gif_files_detail::options();
}

void reset_gif_files_for_tests() {
  gif_files_detail::options() = GifSaveOptions{};
}

// --- LZW --------------------------------------------------------------------

GifLzwEncoder::GifLzwEncoder(int minimum_code_size)
    : minimum_(std::clamp(minimum_code_size, 2, 8)),
      clear_(1 << minimum_),
      keys_(size_t(kHashSize)),
      codes_(size_t(kHashSize)) {
  reset_table();
  // Every image starts with a clear code.
  emit(clear_);
}

void GifLzwEncoder::reset_table() {
  std::fill(keys_.begin(), keys_.end(), 0);
  next_free_ = clear_ + 2;
  width_ = minimum_ + 1;
}

void GifLzwEncoder::emit(int32_t code) {
  bit_buffer_ |= uint32_t(code) << bit_count_;
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    out_.push_back(uint8_t(bit_buffer_));
    bit_buffer_ >>= 8;
    bit_count_ -= 8;
  }
}

int32_t GifLzwEncoder::find(int32_t prefix, uint8_t symbol) const {
  const int32_t key = (prefix << 8 | symbol) + 1;
  auto slot = int32_t(uint32_t(key) * 2654435761u % uint32_t(kHashSize));
  while (keys_[size_t(slot)] != 0) {
    if (keys_[size_t(slot)] == key) return slot;
    if (++slot == kHashSize) slot = 0;
  }
  return -1 - slot;  // the free slot where it would go
}

void GifLzwEncoder::add(const uint8_t* indices, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t symbol = indices[i];
    if (current_ < 0) {
      current_ = symbol;
      continue;
    }
    const int32_t slot = find(current_, symbol);
    if (slot >= 0) {
      current_ = codes_[size_t(slot)];
      continue;
    }
    emit(current_);
    if (next_free_ < gif_files_detail::kLargestCode) {
      const int32_t free_slot = -1 - slot;
      keys_[size_t(free_slot)] = (current_ << 8 | symbol) + 1;
      codes_[size_t(free_slot)] = int16_t(next_free_);
      ++next_free_;
      // The reader adds its entry one code later, so it widens when its
      // count reaches 2^width; the next code here is read after that.
      if (next_free_ > (1 << width_) && width_ < 12) ++width_;
    } else {
      emit(clear_);
      reset_table();
    }
    current_ = symbol;
  }
}

void GifLzwEncoder::finish() {
  if (current_ >= 0) {
    emit(current_);
    // The reader adds an entry for that code before it reads the end code.
    if (next_free_ == (1 << width_) && width_ < 12) ++width_;
  }
  emit(clear_ + 1);
  if (bit_count_ > 0) out_.push_back(uint8_t(bit_buffer_));
  bit_buffer_ = 0;
  bit_count_ = 0;
  current_ = -1;
}

// --- Writer -----------------------------------------------------------------

int16_t write_gif_file(canvas* c, bool with_extras) {
  namespace d = gif_files_detail;
  using bw::platform::StoreLE16;
  assert(!omp_in_parallel());
  if (!begin_raster_write(c)) return 1;
  const GifSaveOptions& o = d::options();
  const int32_t w = c->width, h = c->height;
  const int16_t bits = std::clamp<int16_t>(o.colour_bits, 1, 8);
  const int32_t count = 1 << bits;

  std::vector<uint32_t> row;
  std::vector<uint8_t> indices, pending;
  std::vector<int32_t> order;
  auto table = std::make_unique<ColorTable>();
  bw::platform::Handle inverse = bw::platform::NewHandleClear(20000);
  struct HandleGuard {
    bw::platform::Handle h;
    ~HandleGuard() {
      if (h != nullptr) bw::platform::DisposeHandle(h);
    }
  } guard{inverse};
  try {
    row.resize(size_t(w));
    indices.resize(size_t(w));
    order = d::row_order(h, o.interlace);
  } catch (const std::bad_alloc&) {
    show_format_alert(kAlertOutOfMemory);
    return 1;
  }
  if (inverse == nullptr) {
    show_format_alert(kAlertOutOfMemory);
    return 1;
  }
  std::unique_ptr<TypedOutputFile> file =
      OpenTypedOutputFile(document_file_path(c), int64_t{h} * w + 1024, d::kTypeGIF, d::kCreator);
  if (file == nullptr) return 1;

  begin_progress(localized_string_or(1, 405, "Saving GIF file"));
  reset_composite_cache();
  if (!d::build_palette(c, count, table.get(), inverse, row)) {
    end_progress();  // the unfinished file goes with `file`
    show_format_alert(kAlertOutOfMemory);
    return 1;
  }

  // Screen, global colour table, image descriptor.
  std::vector<uint8_t> head;
  head.reserve(13 + 3 * size_t(count) + 11);
  const char* signature = o.interlace ? "GIF89a" : "GIF87a";
  head.insert(head.end(), signature, signature + 6);
  uint8_t screen[7] = {};
  StoreLE16(screen, uint16_t(w));
  StoreLE16(screen + 2, uint16_t(h));
  screen[4] = uint8_t(0xF8 + (bits - 1));
  screen[5] = 0;
  screen[6] = 0x31;
  head.insert(head.end(), screen, screen + 7);
  for (int32_t i = 0; i < count; ++i) {
    const bw::platform::RGBColor16& rgb = table->table[i].rgb;
    head.push_back(uint8_t(rgb.red >> 8));
    head.push_back(uint8_t(rgb.green >> 8));
    head.push_back(uint8_t(rgb.blue >> 8));
  }
  uint8_t descriptor[10] = {0x2C};
  StoreLE16(descriptor + 5, uint16_t(w));
  StoreLE16(descriptor + 7, uint16_t(h));
  descriptor[9] = o.interlace ? 0x40 : 0;
  head.insert(head.end(), descriptor, descriptor + 10);
  const auto minimum = uint8_t(std::max<int16_t>(bits, 2));
  head.push_back(minimum);
  bool written = file->Write(head.data(), head.size());

  // The inverse table: the palette entry of each colour at 5 bits a channel.
  const auto* cells = reinterpret_cast<const uint8_t*>(*inverse) + kInverseCellsOffset;
  GifLzwEncoder encoder(minimum);
  for (size_t k = 0; k < order.size() && written; ++k) {
    const int32_t y = order[k];
    composite_layer_row(c, int16_t(y), 0, int16_t(w), row.data(), false, false, true);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = row[size_t(x)];
      const uint32_t cell = (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
      indices[size_t(x)] = uint8_t(cells[cell] & (count - 1));
    }
    encoder.add(indices.data(), indices.size());
    written = d::write_sub_blocks(*file, encoder.bytes(), false);
    update_progress(0.25f + 0.75f * float(k) / float(h), false);
  }
  if (written) {
    encoder.finish();
    const uint8_t tail[2] = {0x00, 0x3B};  // the block terminator, the trailer
    written = d::write_sub_blocks(*file, encoder.bytes(), true) && file->Write(tail, 2);
  }
  return side_data_after_save(c, finish_raster_write(*file, written), with_extras);
}

// --- Probe ------------------------------------------------------------------

void probe_gif_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  uint8_t screen[13];
  if (!read_exact(stream, screen, 13) || std::memcmp(screen, "GIF8", 4) != 0 ||
      (screen[4] != '7' && screen[4] != '9') || screen[5] != 'a')
    return;
  if ((screen[10] & 0x80) != 0) stream.Seek(3 << ((screen[10] & 7) + 1), TVXiostream::kFromCurrent);
  // A damaged file cannot make this loop forever: every step reads at least
  // one byte, and a read past the end stops it.
  for (;;) {
    uint8_t lead = 0;
    if (!read_exact(stream, &lead, 1)) return;
    if (lead == 0x2C) {
      uint8_t descriptor[9];
      if (!read_exact(stream, descriptor, 9)) return;
      const int32_t w = bw::platform::LoadLE16(descriptor + 4);
      const int32_t h = bw::platform::LoadLE16(descriptor + 6);
      if (!check_image_size(w, h)) return;
      *width = int16_t(w);
      *height = int16_t(h);
      return;
    }
    if (lead != 0x21) return;
    uint8_t label = 0;
    if (!read_exact(stream, &label, 1)) return;
    for (;;) {
      uint8_t size = 0;
      if (!read_exact(stream, &size, 1)) return;
      if (size == 0) break;
      stream.Seek(size, TVXiostream::kFromCurrent);
    }
  }
}
