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
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/ReadReport.h"
#include "app/formats/SavedTransparency.h"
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
bool write_sub_blocks(OutputTarget& file, std::vector<uint8_t>& pending, bool all) {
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

// A pixel the transparent colour stands for: less than half opaque.
bool transparent_pixel(uint32_t v) {
  return (v >> 24) > 127;
}

// The palette of the composite: the median cut of its colours at 5 bits a
// channel into `count` entries (entries an image of fewer colours leaves
// over stay black), and the table from any colour to its entry. Pixels the
// transparent colour stands for take no entry.
bool build_palette(canvas* c, const SavedTransparency& alpha, int32_t count, ColorTable* table,
                   bw::platform::Handle inverse, std::vector<uint32_t>& row) {
  if (!alloc_color_histogram(kHistogramBits)) return false;
  const int32_t w = c->width, h = c->height;
  for (int32_t y = 0; y < h; ++y) {
    alpha.Row(int16_t(y), int16_t(w), row.data());
    int32_t kept = w;
    if (alpha.present())
      kept = int32_t(std::remove_if(row.begin(), row.end(), transparent_pixel) - row.begin());
    add_to_color_histogram(row.data(), kept, kHistogramBits);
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

Status write_gif_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras) {
  namespace d = gif_files_detail;
  using bw::platform::StoreLE16;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  const GifSaveOptions& o = d::options();
  const int32_t w = c->width, h = c->height;
  const int16_t bits = std::clamp<int16_t>(o.colour_bits, 1, 8);
  const int32_t count = 1 << bits;
  const SavedTransparency alpha(c, with_alpha);
  // The last entry is the transparent colour's.
  const int32_t colours = alpha.present() ? count - 1 : count;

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
    return Status::alert(kAlertOutOfMemory);
  }
  if (inverse == nullptr) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (!out.Begin(int64_t{h} * w + 1024, d::kTypeGIF, d::kCreator)) return write_failed_status();

  begin_progress(localized_string_or(1, 405, "Saving GIF file"));
  reset_composite_cache();
  if (!d::build_palette(c, alpha, colours, table.get(), inverse, row)) {
    end_progress();  // the unfinished file goes with `file`
    return Status::alert(kAlertOutOfMemory);
  }

  // Screen, global colour table, image descriptor.
  std::vector<uint8_t> head;
  head.reserve(13 + 3 * size_t(count) + 8 + 11);
  const char* signature = o.interlace || alpha.present() ? "GIF89a" : "GIF87a";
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
    const bool colour = i < colours;
    head.push_back(colour ? uint8_t(rgb.red >> 8) : 0);
    head.push_back(colour ? uint8_t(rgb.green >> 8) : 0);
    head.push_back(colour ? uint8_t(rgb.blue >> 8) : 0);
  }
  if (alpha.present()) {
    // The graphic control: no delay, the transparent colour's index.
    const uint8_t control[8] = {0x21, 0xF9, 4, 0x01, 0, 0, uint8_t(count - 1), 0};
    head.insert(head.end(), control, control + 8);
  }
  uint8_t descriptor[10] = {0x2C};
  StoreLE16(descriptor + 5, uint16_t(w));
  StoreLE16(descriptor + 7, uint16_t(h));
  descriptor[9] = o.interlace ? 0x40 : 0;
  head.insert(head.end(), descriptor, descriptor + 10);
  const auto minimum = uint8_t(std::max<int16_t>(bits, 2));
  head.push_back(minimum);
  bool written = out.Write(head.data(), head.size());

  // The inverse table: the palette entry of each colour at 5 bits a channel.
  const auto* cells = reinterpret_cast<const uint8_t*>(*inverse) + kInverseCellsOffset;
  GifLzwEncoder encoder(minimum);
  for (size_t k = 0; k < order.size() && written; ++k) {
    const int32_t y = order[k];
    alpha.Row(int16_t(y), int16_t(w), row.data());
    for (int32_t x = 0; x < w; ++x)
      indices[size_t(x)] =
          alpha.present() && d::transparent_pixel(row[size_t(x)])
              ? uint8_t(count - 1)
              : uint8_t(cells[color_cell(row[size_t(x)], d::kHistogramBits)] & (count - 1));
    encoder.add(indices.data(), indices.size());
    written = d::write_sub_blocks(out, encoder.bytes(), false);
    update_progress(0.25f + 0.75f * float(k) / float(h), false);
  }
  if (written) {
    encoder.finish();
    const uint8_t tail[2] = {0x00, 0x3B};  // the block terminator, the trailer
    written = d::write_sub_blocks(out, encoder.bytes(), true) && out.Write(tail, 2);
  }
  return side_data_after_save(c, finish_raster_write(out, written), with_extras);
}

// --- Reader -----------------------------------------------------------------

GifLzwDecoder::GifLzwDecoder(int minimum_code_size, const uint8_t* data, size_t size)
    : minimum_(minimum_code_size), clear_(1 << minimum_code_size), data_(data), size_(size) {
  for (int32_t i = 0; i < clear_; ++i) suffix_[i] = uint8_t(i);
  reset_table();
}

void GifLzwDecoder::reset_table() {
  next_free_ = clear_ + 2;
  width_ = minimum_ + 1;
  previous_ = -1;
}

bool GifLzwDecoder::next_code(int32_t* code) {
  while (bit_count_ < width_) {
    if (at_ == size_) return false;
    bit_buffer_ |= uint32_t(data_[at_++]) << bit_count_;
    bit_count_ += 8;
  }
  *code = int32_t(bit_buffer_ & ((1u << width_) - 1));
  bit_buffer_ >>= width_;
  bit_count_ -= width_;
  return true;
}

GifLzwDecoder::Result GifLzwDecoder::read(uint8_t* out, size_t count, size_t* produced) {
  size_t n = 0;
  while (n < count) {
    if (!stack_.empty()) {
      out[n++] = stack_.back();
      stack_.pop_back();
      continue;
    }
    int32_t code = 0;
    if (ended_ || !next_code(&code)) {
      ended_ = true;
      break;
    }
    if (code == clear_) {
      reset_table();
      continue;
    }
    if (code == clear_ + 1) {
      ended_ = true;
      break;
    }
    const int32_t read_code = code;
    if (previous_ < 0) {
      // After a clear only the roots are known.
      if (code >= clear_) {
        *produced = n;
        return Result::kDamaged;
      }
      first_ = uint8_t(code);
      out[n++] = first_;
      previous_ = code;
      continue;
    }
    if (code > next_free_ || (code == next_free_ && next_free_ == 4096)) {
      *produced = n;
      return Result::kDamaged;
    }
    if (code == next_free_) {
      // The string being defined: the previous one and its own first index.
      stack_.push_back(first_);
      code = previous_;
    }
    while (code >= clear_) {
      stack_.push_back(suffix_[code]);
      code = prefix_[code];
    }
    first_ = uint8_t(code);
    stack_.push_back(first_);
    if (next_free_ < 4096) {
      prefix_[next_free_] = int16_t(previous_);
      suffix_[next_free_] = first_;
      ++next_free_;
      if (next_free_ == (1 << width_) && width_ < 12) ++width_;
    }
    previous_ = read_code;
  }
  *produced = n;
  return ended_ && stack_.empty() ? Result::kEnd : Result::kMore;
}

Result<canvas*> read_gif_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive) {
  using bw::platform::LoadLE16;
  assert(!omp_in_parallel());
  (void)cm_current_picture;
  (void)interactive;
  stream.Seek(0, TVXiostream::kFromStart);
  uint8_t screen[13];
  if (!read_exact(stream, screen, 13) || std::memcmp(screen, "GIF", 3) != 0) {
    return Status::alert(kAlertGifNotGif);
  }
  if (std::memcmp(screen + 3, "87a", 3) != 0 && std::memcmp(screen + 3, "89a", 3) != 0) {
    return Status::alert(kAlertGifVersion);
  }
  uint32_t colours[256] = {};
  auto read_table = [&stream, &colours](uint8_t packed) {
    const int32_t n = 1 << ((packed & 7) + 1);
    uint8_t rgb[768];
    if (!read_exact(stream, rgb, 3 * n)) return false;
    for (size_t i = 0; i < size_t(n); ++i)
      colours[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
  };
  if ((screen[10] & 0x80) != 0 && !read_table(screen[10])) {
    return Status::alert(kAlertGifNotGif);
  }
  // The blocks before the first image: graphic controls (the transparent
  // index), other extensions skipped.
  int32_t transparent = -1;
  for (;;) {
    uint8_t lead = 0;
    if (!read_exact(stream, &lead, 1) || (lead != 0x21 && lead != 0x2C)) {
      return Status::alert(kAlertGifNotGif);
    }
    if (lead == 0x2C) break;
    uint8_t label = 0;
    if (!read_exact(stream, &label, 1)) {
      return Status::alert(kAlertGifNotGif);
    }
    bool first = true;
    for (;;) {
      uint8_t size = 0, block[255];
      if (!read_exact(stream, &size, 1) || !read_exact(stream, block, size)) {
        return Status::alert(kAlertGifNotGif);
      }
      if (size == 0) break;
      if (first && label == 0xF9 && size >= 4 && (block[0] & 1) != 0) transparent = block[3];
      first = false;
    }
  }
  uint8_t descriptor[9];
  if (!read_exact(stream, descriptor, 9)) {
    return Status::alert(kAlertGifNotGif);
  }
  const int32_t w = int16_t(LoadLE16(descriptor + 4));
  const int32_t h = int16_t(LoadLE16(descriptor + 6));
  const bool interlaced = (descriptor[8] & 0x40) != 0;
  uint8_t minimum = 0;
  if (((descriptor[8] & 0x80) != 0 && !read_table(descriptor[8])) ||
      !read_exact(stream, &minimum, 1) || minimum < 1 || minimum > 8) {
    return Status::alert(kAlertGifNotGif);
  }
  if (!check_image_size(w, h)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  // The top byte: with a transparent colour the selection is its pixels.
  uint32_t pixels[256];
  for (int32_t i = 0; i < 256; ++i) {
    const bool top = transparent >= 0 ? i == transparent : !clear_top_byte;
    pixels[i] = (top ? 0xFF000000u : 0u) | colours[i];
  }
  std::vector<uint8_t> data, indices;
  std::vector<uint32_t> row;
  std::vector<int32_t> order;
  try {
    // The code data, its sub-blocks joined; a file cut short ends it.
    for (;;) {
      uint8_t size = 0, block[255];
      if (!read_exact(stream, &size, 1) || size == 0) break;
      stream.Read(block, size);
      const int32_t got = std::clamp<int32_t>(stream.LastCount(), 0, size);
      data.insert(data.end(), block, block + got);
      if (got < size) break;
    }
    indices.resize(size_t(w));
    row.resize(size_t(w));
    order = gif_files_detail::row_order(h, interlaced);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  // Rows the data does not reach are white, as opaque as the others.
  const uint32_t blank = 0x00FFFFFFu | (transparent < 0 && !clear_top_byte ? 0xFF000000u : 0u);
  Result<canvas*> made = make_reader_picture(int16_t(h), int16_t(w), path, reuse_canvas, blank);
  if (!made.ok()) return made;
  canvas* const c = made.value();
  if (transparent >= 0) {
    c->marquee_rect = QDRect{0, 0, int16_t(h), int16_t(w)};
    c->marquee_shown = 1;
  }
  begin_progress(localized_string_or(1, 406, "Opening GIF file"));
  GifLzwDecoder decoder(minimum, data.data(), data.size());
  bool damaged = false;
  {
    TileRowWriter writer(colour_plane_of(c), 0, w);
    for (size_t k = 0; k < order.size(); ++k) {
      size_t got = 0;
      const GifLzwDecoder::Result r = decoder.read(indices.data(), indices.size(), &got);
      if (r == GifLzwDecoder::Result::kDamaged) {
        damaged = true;
        break;
      }
      // Rows past the end of the data stay blank.
      if (got < indices.size()) {
        note_read_damage(damaged_file_status(int32_t(k), h));
        break;
      }
      for (int32_t x = 0; x < w; ++x) row[size_t(x)] = pixels[indices[size_t(x)]];
      writer.Write(order[k], 0, w, row.data());
      update_progress(float(k) / float(h), false);
    }
  }
  end_progress();
  if (damaged) {
    if (!reuse_canvas) release_picture(c);
    return Status::alert(kAlertGifDamaged);
  }
  // The transparent colour is the alpha too, for the saves that write it.
  if (transparent >= 0) {
    if (Status alpha = add_alpha_channel_from_top_bytes(c, reuse_canvas); !alpha.ok()) return alpha;
  }
  c->resolution = 72.0f;
  return c;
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
