#include "app/formats/gif/GifFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/RasterFileSupport.h"
#include "app/formats/ReadReport.h"
#include "app/formats/SavedTransparency.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/services/PixelMaps.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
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

// A save's palette: 2^bits entries, the first `colours` of them made by the
// colour reduction or the colour set, the last the transparent colour when
// there is one; and the inverse table at 5 bits a channel.
struct GifPalette {
  GifPalette();
  ~GifPalette();
  GifPalette(const GifPalette&) = delete;
  GifPalette& operator=(const GifPalette&) = delete;
  std::unique_ptr<ColorTable> table;
  bw::platform::Handle inverse = nullptr;
  int32_t count = 0;
  int32_t colours = 0;
};

bool uses_colour_set(const GifSaveOptions& o, size_t set_colours) {
  return gif_uses_colour_set(o.colour_bits, o.use_colour_set, set_colours);
}

// The composite rows a save writes and which of their pixels the
// transparent colour stands for: with the document's transparency (a save
// with alpha) those less than half opaque; else, with the transparency
// setting, those whose selection byte reaches the threshold's top byte.
class GifRows {
 public:
  GifRows(canvas* c, bool with_alpha, const GifSaveOptions& o)
      : document_(c),
        alpha_(c, with_alpha),
        selection_(!alpha_.present() && o.transparency),
        threshold_(o.transparency_threshold >> 24) {}
  // The rows of a movie's frame as the file holds it, read into `frame`.
  GifRows(canvas* c, picture* frame, const GifSaveOptions& o)
      : document_(c),
        frame_(frame),
        alpha_(c, false),
        selection_(o.transparency),
        threshold_(o.transparency_threshold >> 24) {}
  bool transparency() const { return alpha_.present() || selection_; }
  void Row(int32_t y, uint32_t* row) const {
    if (frame_ != nullptr) {
      ReadPictureRow(colour_plane_of(frame_), y, 0, frame_->width, row);
    } else if (selection_) {
      // Not opaque: the picture's top bytes are its selection.
      composite_layer_row(document_, int16_t(y), 0, int16_t(document_->width), row, false, false,
                          false);
    } else {
      alpha_.Row(int16_t(y), int16_t(document_->width), row);
    }
  }
  bool transparent(uint32_t v) const {
    if (alpha_.present()) return (v >> 24) > 127;
    return selection_ && (v >> 24) >= threshold_;
  }

 private:
  canvas* document_;
  picture* frame_ = nullptr;
  SavedTransparency alpha_;
  bool selection_;
  uint32_t threshold_;
};

// A layer a movie's frames are read into, so that the document (and what
// is painted on its current frame) stays as it is.
struct FramePicture {
  explicit FramePicture(const FrameStack* fs)
      : frame(new_layer(fs->header.height, fs->header.width, 0xFFFFFFFFu)) {}
  ~FramePicture() {
    if (frame != nullptr) release_picture(frame);
  }
  FramePicture(const FramePicture&) = delete;
  FramePicture& operator=(const FramePicture&) = delete;
  picture* frame;
};

// The bits of a save: from the colour set's size when the set makes the
// palette (stored back into the settings), else 1 to 8.
int16_t save_bits(GifSaveOptions& o, size_t set_colours) {
  const int16_t bits = gif_palette_bits(o.colour_bits, o.use_colour_set, set_colours);
  if (uses_colour_set(o, set_colours)) o.colour_bits = bits;
  return bits;
}

void set_entry(ColorTable* table, int32_t i, uint32_t rgb) {
  table->table[i].rgb = {uint16_t(((rgb >> 16) & 0xFF) * 257), uint16_t(((rgb >> 8) & 0xFF) * 257),
                         uint16_t((rgb & 0xFF) * 257)};
}

// The histogram begin_gif_histogram gathers, kept aside between calls.
KeptColorHistogram& accumulated() {
  static KeptColorHistogram h;
  return h;
}

GifPalette::GifPalette() : table(std::make_unique<ColorTable>()) {
  inverse = bw::platform::NewHandleClear(20000);
  for (int32_t i = 0; i < 256; ++i) table->table[i].value = int16_t(i);
}

GifPalette::~GifPalette() {
  if (inverse != nullptr) bw::platform::DisposeHandle(inverse);
}

// The rows' colours into the histogram, the transparent pixels left out.
void add_rows_to_histogram(const GifRows& rows, int32_t w, int32_t h, std::vector<uint32_t>& row,
                           float progress_start, float progress_span) {
  for (int32_t y = 0; y < h; ++y) {
    rows.Row(y, row.data());
    int32_t kept = w;
    if (rows.transparency())
      kept = int32_t(std::remove_if(row.begin(), row.begin() + w,
                                    [&rows](uint32_t v) { return rows.transparent(v); }) -
                     row.begin());
    add_to_color_histogram(row.data(), kept, kHistogramBits);
    update_progress(progress_start + progress_span * float(y) / float(h), false);
  }
}

// The picture's colours; of a movie, those of every frame, so that the
// files written of its frames one by one share one palette. The frames
// are read aside; the current one is the document as it stands, unless
// `frames_from_file` (the animated writer, which has written it back).
bool build_gif_palette_from_picture(canvas* c, const GifRows& rows, GifPalette* p,
                                    std::vector<uint32_t>& row, const GifSaveOptions& o,
                                    bool frames_from_file) {
  if (!alloc_color_histogram(kHistogramBits)) return false;
  const int32_t w = c->width, h = c->height;
  FrameStack* fs = c->frame_stack;
  bool read = true;
  if (fs == nullptr || fs->header.frame_count == 0) {
    add_rows_to_histogram(rows, w, h, row, 0.0f, 0.25f);
  } else {
    const FramePicture frame(fs);
    read = frame.frame != nullptr;
    const GifRows frame_rows(c, frame.frame, o);
    const int32_t count = fs->header.frame_count;
    const int32_t shown = frames_from_file ? -1 : fs->current_frame;
    const float span = 0.25f / float(count + (shown == count ? 1 : 0));
    for (int32_t f = 0; f < count && read; ++f) {
      if (f == shown) {
        add_rows_to_histogram(rows, w, h, row, span * float(f), span);
      } else if (frame_stack_read_frame(fs, f, frame.frame)) {
        add_rows_to_histogram(frame_rows, w, h, row, span * float(f), span);
      }
    }
    // The new frame after the last is the document alone.
    if (read && shown == count) add_rows_to_histogram(rows, w, h, row, span * float(count), span);
  }
  const bool cut =
      read && median_cut_palette(p->table.get(), 0, int16_t(p->colours), kHistogramBits);
  free_color_histogram();
  return cut;
}

void build_gif_palette_from_color_set(GifPalette* p, const std::vector<uint32_t>& colours) {
  for (int32_t i = 0; i < p->count; ++i)
    set_entry(p->table.get(), i, size_t(i) < colours.size() ? colours[size_t(i)] : 0);
}

bool build_gif_palette_from_histogram(GifPalette* p) {
  give_color_histogram(std::move(accumulated()));
  const bool cut = median_cut_palette(p->table.get(), 0, int16_t(p->colours), kHistogramBits);
  accumulated() = take_color_histogram();
  return cut;
}

// The palette of a save: the colour set, the accumulated histogram or the
// picture's own colours, the transparent colour last, and the table from
// any colour to its entry. The inverse table leaves the transparent entry
// out, so that no opaque pixel of that colour turns transparent.
bool build_gif_palette(canvas* c, const GifRows& rows, const GifSaveOptions& o,
                       const std::vector<uint32_t>& set, GifPalette* p, std::vector<uint32_t>& row,
                       bool animated = false) {
  if (p->inverse == nullptr) return false;
  p->colours = rows.transparency() ? p->count - 1 : p->count;
  bool built = true;
  if (uses_colour_set(o, set.size())) {
    build_gif_palette_from_color_set(p, set);
  } else if (!animated && o.accumulated_histogram_present && o.use_accumulated_histogram) {
    built = build_gif_palette_from_histogram(p);
  } else {
    built = build_gif_palette_from_picture(c, rows, p, row, o, animated);
  }
  if (!built) return false;
  if (rows.transparency()) {
    uint32_t main = 0, background = 0xFFFFFF;
    current_colours(&main, &background);
    set_entry(p->table.get(), p->count - 1,
              o.grey_transparent_colour ? 0xC0C0C0u : background & 0xFFFFFFu);
  }
  p->table->size = int16_t(std::max(p->colours, 1) - 1);
  const bool inverse = build_inverse_table(p->table.get(), p->inverse, kHistogramBits);
  p->table->size = int16_t(p->count - 1);
  return inverse;
}

}  // namespace gif_files_detail

GifSaveOptions& gif_save_options() {
  return gif_files_detail::options();
}

namespace gif_files_detail {
GifAnimationOptionsDialog& animation_dialog() {
  static GifAnimationOptionsDialog dialog = nullptr;
  return dialog;
}
}  // namespace gif_files_detail

void set_gif_animation_options_dialog(GifAnimationOptionsDialog dialog) {
  gif_files_detail::animation_dialog() = dialog;
}

GifAnimationOptionsDialog gif_animation_options_dialog() {
  return gif_files_detail::animation_dialog();
}

void reset_gif_files_for_tests() {
  gif_files_detail::options() = GifSaveOptions{};
  gif_files_detail::accumulated() = KeptColorHistogram{};
  gif_files_detail::animation_dialog() = nullptr;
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

namespace gif_files_detail {

void put_le16(std::vector<uint8_t>& to, uint16_t v) {
  to.push_back(uint8_t(v & 0xFF));
  to.push_back(uint8_t(v >> 8));
}

// The signature, the logical screen and the global colour table.
void write_gif_screen(std::vector<uint8_t>& to, int32_t w, int32_t h, const GifPalette& p,
                      bool version_89a) {
  const char* signature = version_89a ? "GIF89a" : "GIF87a";
  to.insert(to.end(), signature, signature + 6);
  put_le16(to, uint16_t(w));
  put_le16(to, uint16_t(h));
  int32_t bits = 1;
  while ((1 << bits) < p.count) ++bits;
  // A global table of 2^bits entries, colour resolution 8, sorted.
  to.push_back(uint8_t(0xF8 + (bits - 1)));
  to.push_back(0);     // background index
  to.push_back(0x31);  // aspect
  for (int32_t i = 0; i < p.count; ++i) {
    const bw::platform::RGBColor16& rgb = p.table->table[i].rgb;
    to.push_back(uint8_t(rgb.red >> 8));
    to.push_back(uint8_t(rgb.green >> 8));
    to.push_back(uint8_t(rgb.blue >> 8));
  }
}

void write_gif_graphic_control(std::vector<uint8_t>& to, uint8_t disposal, uint16_t delay,
                               int32_t transparent_index) {
  const bool transparent = transparent_index >= 0;
  to.insert(to.end(), {0x21, 0xF9, 0x04});
  to.push_back(uint8_t(((disposal & 7) << 2) | (transparent ? 1 : 0)));
  put_le16(to, delay);
  to.push_back(transparent ? uint8_t(transparent_index) : 0);
  to.push_back(0);
}

void write_gif_image_descriptor(std::vector<uint8_t>& to, int32_t w, int32_t h, bool interlace) {
  to.insert(to.end(), {0x2C, 0, 0, 0, 0});
  put_le16(to, uint16_t(w));
  put_le16(to, uint16_t(h));
  to.push_back(interlace ? 0x40 : 0);
}

void write_gif_loop_block(std::vector<uint8_t>& to, uint16_t loop_count) {
  static constexpr char kApplication[] = "NETSCAPE2.0";
  to.insert(to.end(), {0x21, 0xFF, 0x0B});
  to.insert(to.end(), kApplication, kApplication + 11);
  to.insert(to.end(), {0x03, 0x01});
  put_le16(to, loop_count);
  to.push_back(0);
}

// The buffers of one image's data, made before the file is begun so that a
// refusal writes nothing.
struct GifImageBuffers {
  std::vector<uint32_t> row;
  std::vector<uint8_t> indices;
  int32_t height = 0;
};

bool make_image_buffers(int32_t w, int32_t h, GifImageBuffers* b) {
  b->height = h;
  try {
    b->row.resize(size_t(w));
    b->indices.resize(size_t(w));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The minimum code size byte, the code data in sub-blocks (255 bytes but
// the last) and the block terminator. The passes are the interlace passes
// or one over every row; with dither each pass walks every row from the
// top, so that the error diffusion sees the rows in order and a row gets
// the same indices interlaced or not. `done` rows of `total` were written
// before (the frames of an animation) for the progress. False when a
// write failed, or with `out_of_memory` when the dither was refused.
bool write_gif_image_data(OutputTarget& out, const GifRows& rows, const GifPalette& p,
                          const GifSaveOptions& o, GifImageBuffers& b, int64_t done, int64_t total,
                          bool* out_of_memory) {
  const int32_t w = int32_t(b.row.size());
  const int32_t h = b.height;
  int32_t bits = 1;
  while ((1 << bits) < p.count) ++bits;
  const auto minimum = uint8_t(std::max(bits, 2));
  if (!out.Write(&minimum, 1)) return false;
  const auto* cells = reinterpret_cast<const uint8_t*>(*p.inverse) + kInverseCellsOffset;
  const auto last = uint8_t(p.count - 1);
  const bool transparency = rows.transparency();
  auto map_row = [&](int32_t y) {
    rows.Row(y, b.row.data());
    if (o.dither) {
      dither_row(b.row.data(), b.indices.data(), w);
      for (uint8_t& v : b.indices) v &= last;
    } else {
      for (int32_t x = 0; x < w; ++x)
        b.indices[size_t(x)] = uint8_t(cells[color_cell(b.row[size_t(x)], kHistogramBits)] & last);
    }
    if (transparency)
      for (int32_t x = 0; x < w; ++x)
        if (rows.transparent(b.row[size_t(x)])) b.indices[size_t(x)] = last;
  };
  GifLzwEncoder encoder(minimum);
  bool written = true;
  int32_t encoded = 0;
  auto encode = [&]() {
    encoder.add(b.indices.data(), b.indices.size());
    written = write_sub_blocks(out, encoder.bytes(), false);
    ++encoded;
    update_progress(0.25f + 0.75f * float(done + encoded) / float(total), false);
  };
  struct Pass {
    int32_t start, step;
  };
  static constexpr Pass kInterlaced[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
  static constexpr Pass kPlain[1] = {{0, 1}};
  const Pass* passes = o.interlace ? kInterlaced : kPlain;
  const int pass_count = o.interlace ? 4 : 1;
  for (int i = 0; i < pass_count && written; ++i) {
    const Pass pass = passes[i];
    if (pass.start >= h) continue;
    if (o.dither && !begin_dither(w, p.table.get(), p.inverse)) {
      *out_of_memory = true;
      return false;
    }
    int32_t next = pass.start;
    for (int32_t y = o.dither ? 0 : pass.start; next < h && written;
         y += o.dither ? 1 : pass.step) {
      map_row(y);
      if (y == next) {
        encode();
        next += pass.step;
      }
    }
    if (o.dither) end_dither();
  }
  if (!written) return false;
  encoder.finish();
  const uint8_t terminator = 0;
  return write_sub_blocks(out, encoder.bytes(), true) && out.Write(&terminator, 1);
}

}  // namespace gif_files_detail

Status write_gif_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras) {
  (void)with_extras;  // the save transaction prepares the side data
  namespace d = gif_files_detail;
  assert(!omp_in_parallel());
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  GifSaveOptions& o = d::options();
  const int32_t w = c->width, h = c->height;
  const std::vector<uint32_t> set = gif_colour_set_colours();
  const int16_t bits = d::save_bits(o, set.size());
  const d::GifRows rows(c, with_alpha, o);
  d::GifPalette palette;
  palette.count = 1 << bits;
  d::GifImageBuffers buffers;
  if (!d::make_image_buffers(w, h, &buffers) || palette.inverse == nullptr) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (!out.Begin(int64_t{h} * w + 1024, d::kTypeGIF, d::kCreator)) return write_failed_status();

  begin_progress(localized_string_or(1, 405, "Saving GIF file"));
  reset_composite_cache();
  if (!d::build_gif_palette(c, rows, o, set, &palette, buffers.row)) {
    end_progress();  // the unfinished file goes with `out`
    return Status::alert(kAlertOutOfMemory);
  }
  std::vector<uint8_t> head;
  d::write_gif_screen(head, w, h, palette, rows.transparency() || o.interlace);
  if (rows.transparency()) d::write_gif_graphic_control(head, 0, 0, palette.count - 1);
  d::write_gif_image_descriptor(head, w, h, o.interlace);
  bool out_of_memory = false;
  bool written = out.Write(head.data(), head.size()) &&
                 d::write_gif_image_data(out, rows, palette, o, buffers, 0, h, &out_of_memory);
  if (out_of_memory) {
    end_progress();
    return Status::alert(kAlertOutOfMemory);
  }
  const uint8_t trailer = 0x3B;
  written = written && out.Write(&trailer, 1);
  return finish_raster_write(out, written);
}

Status write_animated_gif(canvas* c, OutputTarget& out) {
  namespace d = gif_files_detail;
  assert(!omp_in_parallel());
  FrameStack* fs = c != nullptr ? c->frame_stack : nullptr;
  if (fs == nullptr) return Status::from_code(kVXErrParameter);
  if (Status started = begin_raster_write(c); !started.ok()) return started;
  // The document's last changes go into the file first; a frame that
  // cannot be written gives no file at all.
  if (Status committed = commit_frame_stack_frame(fs); !committed.ok()) return committed;
  const int32_t frames = fs->header.frame_count;
  if (frames < 1) return Status::alert(kAlertNoPixels);
  GifSaveOptions& o = d::options();
  const int32_t w = fs->header.width, h = fs->header.height;
  const std::vector<uint32_t> set = gif_colour_set_colours();
  const int16_t bits = d::save_bits(o, set.size());
  const d::FramePicture frame(fs);
  d::GifPalette palette;
  palette.count = 1 << bits;
  d::GifImageBuffers buffers;
  if (frame.frame == nullptr || !d::make_image_buffers(w, h, &buffers) ||
      palette.inverse == nullptr)
    return Status::alert(kAlertOutOfMemory);
  const d::GifRows rows(c, frame.frame, o);
  if (!out.Begin(int64_t{h} * w * frames + 1024, d::kTypeGIF, d::kCreator))
    return write_failed_status();
  begin_progress(localized_string_or(1, 405, "Saving GIF file"));
  if (!d::build_gif_palette(c, rows, o, set, &palette, buffers.row, true)) {
    end_progress();
    return Status::alert(kAlertGifEncoder);
  }
  std::vector<uint8_t> head;
  d::write_gif_screen(head, w, h, palette, true);
  if (o.loop) d::write_gif_loop_block(head, o.loop_count);
  bool written = out.Write(head.data(), head.size());
  bool out_of_memory = false;
  for (int32_t f = 0; f < frames && written; ++f) {
    if (!frame_stack_read_frame(fs, f, frame.frame)) {
      end_progress();
      return Status::alert(kAlertFileDamaged, kVXErrIO, frame_stack_file_name(fs));
    }
    head.clear();
    d::write_gif_graphic_control(head, o.disposal_method, o.frame_delay,
                                 rows.transparency() ? palette.count - 1 : -1);
    d::write_gif_image_descriptor(head, w, h, o.interlace);
    written = out.Write(head.data(), head.size()) &&
              d::write_gif_image_data(out, rows, palette, o, buffers, int64_t{f} * h,
                                      int64_t{frames} * h, &out_of_memory);
  }
  if (out_of_memory) {
    end_progress();
    return Status::alert(kAlertOutOfMemory);
  }
  const uint8_t trailer = 0x3B;
  written = written && out.Write(&trailer, 1);
  return finish_raster_write(out, written);
}

// --- Plug-in entries ----------------------------------------------------------

void set_gif_options(const GifPluginOptions& options) {
  GifSaveOptions& o = gif_files_detail::options();
  o.colour_bits = options.bits;
  o.use_colour_set = options.bits == 9;
  o.dither = options.dither;
  o.transparency = options.transparency;
  o.grey_transparent_colour = options.grey_transparent_colour;
  o.interlace = options.interlace;
  o.use_accumulated_histogram = options.use_accumulated_histogram;
  o.transparency_threshold = GifSaveOptions{}.transparency_threshold;
  o.loop = false;
  o.ncsa_map = o.cern_map = o.client_side_map = false;
}

void begin_gif_histogram() {
  namespace d = gif_files_detail;
  KeptColorHistogram other = take_color_histogram();
  const bool made = alloc_color_histogram(d::kHistogramBits);
  d::accumulated() = take_color_histogram();
  give_color_histogram(std::move(other));
  // Without memory the flag stays off and the saves use their own colours.
  d::options().accumulated_histogram_present = made;
}

int32_t add_picture_to_gif_histogram(canvas* picture) {
  namespace d = gif_files_detail;
  if (picture == nullptr || !d::options().accumulated_histogram_present) return -1;
  std::vector<uint32_t> row;
  try {
    row.resize(size_t(std::max<int16_t>(picture->width, 1)));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  KeptColorHistogram other = take_color_histogram();
  give_color_histogram(std::move(d::accumulated()));
  begin_progress(localized_string_or(1, 405, "Saving GIF file"));
  reset_composite_cache();
  const SavedTransparency composite(picture, false);
  for (int32_t y = 0; y < picture->height; ++y) {
    composite.Row(int16_t(y), picture->width, row.data());
    add_to_color_histogram(row.data(), picture->width, d::kHistogramBits);
    update_progress(float(y) / float(picture->height) / 4.0f, false);
  }
  end_progress();
  d::accumulated() = take_color_histogram();
  give_color_histogram(std::move(other));
  return 0;
}

void end_gif_histogram() {
  gif_files_detail::accumulated() = KeptColorHistogram{};
  gif_files_detail::options().accumulated_histogram_present = false;
}

// --- Palette size ------------------------------------------------------------

// From the block the colour area shares with the brush engine: entries of
// 28 bytes, the colour at 4.
std::vector<uint32_t> gif_colour_set_colours() {
  constexpr size_t kEntryBytes = 28;
  const engine_host_variables& host = engine_host_store();
  std::vector<uint32_t> colours;
  if (host.colour_set == nullptr || *host.colour_set == nullptr) return colours;
  colours.resize(size_t(std::max<int16_t>(host.colour_set_index, 0)));
  for (size_t i = 0; i < colours.size(); ++i)
    std::memcpy(&colours[i], *host.colour_set + i * kEntryBytes + 4, sizeof(uint32_t));
  return colours;
}

bool gif_uses_colour_set(int16_t bits, bool use_colour_set, size_t set_colours) {
  return (use_colour_set || bits == 9) && set_colours > 1;
}

int16_t gif_palette_bits(int16_t bits, bool use_colour_set, size_t set_colours) {
  if (!gif_uses_colour_set(bits, use_colour_set, set_colours))
    return std::clamp<int16_t>(bits, 1, 8);
  // 2 colours take 1 bit; more take at least 2, since 3 do not fit in 2.
  int16_t set_bits = 1;
  while (set_bits < 8 && (size_t{1} << set_bits) < set_colours) ++set_bits;
  return set_bits;
}

// --- Palette preview ----------------------------------------------------------

int32_t gif_preview_palette_size(const GifPreviewSettings& s, size_t set_colours) {
  return 1 << gif_palette_bits(s.bits, s.use_colour_set, set_colours);
}

Status map_gif_preview_rows(canvas* c, const GifPreviewSettings& s, int32_t top, int32_t height,
                            int32_t left, int32_t width, std::vector<uint32_t>* out) {
  namespace d = gif_files_detail;
  if (c == nullptr || c->width < 1 || c->height < 1) return Status::alert(kAlertNoPixels);
  GifSaveOptions o = d::options();
  o.colour_bits = s.bits;
  o.use_colour_set = s.use_colour_set;
  o.dither = s.dither;
  o.transparency = s.transparency;
  o.grey_transparent_colour = s.grey_transparent_colour;
  o.transparency_threshold = s.transparency_threshold;
  const std::vector<uint32_t> set = gif_colour_set_colours();
  reset_composite_cache();
  const d::GifRows rows(c, false, o);
  d::GifPalette p;
  p.count = gif_preview_palette_size(s, set.size());
  const int32_t w = c->width;
  top = std::clamp<int32_t>(top, 0, c->height);
  left = std::clamp<int32_t>(left, 0, w);
  height = std::clamp<int32_t>(height, 0, c->height - top);
  width = std::clamp<int32_t>(width, 0, w - left);
  std::vector<uint32_t> row;
  std::vector<uint8_t> indices;
  try {
    row.resize(size_t(w));
    indices.resize(size_t(w));
    out->assign(size_t(width) * size_t(height), 0);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  }
  if (!d::build_gif_palette(c, rows, o, set, &p, row))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  if (s.dither && !begin_dither(w, p.table.get(), p.inverse))
    return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  std::vector<uint32_t> colours(size_t(p.count));
  for (int32_t i = 0; i < p.count; ++i) {
    const auto& rgb = p.table->table[i].rgb;
    colours[size_t(i)] =
        uint32_t(rgb.red >> 8) << 16 | uint32_t(rgb.green >> 8) << 8 | rgb.blue >> 8;
  }
  const auto* cells = reinterpret_cast<const uint8_t*>(*p.inverse) + kInverseCellsOffset;
  const auto last = uint8_t(p.count - 1);
  for (int32_t y = top; y < top + height; ++y) {
    rows.Row(y, row.data());
    if (s.dither) {
      dither_row(row.data(), indices.data(), w);
    } else {
      for (int32_t x = 0; x < w; ++x)
        indices[size_t(x)] = cells[color_cell(row[size_t(x)], d::kHistogramBits)];
    }
    uint32_t* to = out->data() + size_t(y - top) * size_t(width);
    for (int32_t x = left; x < left + width; ++x) {
      uint8_t index = uint8_t(indices[size_t(x)] & last);
      const bool transparent = rows.transparent(row[size_t(x)]);
      if (transparent) index = last;
      uint32_t colour = colours[index];
      if (transparent && (y % 8 == 0 || x % 8 == 0)) colour = (colour >> 1) & 0x7F7F7F;
      to[x - left] = colour;
    }
  }
  if (s.dither) end_dither();
  return Status::success();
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
