#include "app/formats/jpeg/JpegFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

#include "app/document/compositing/CompositeRows.h"
#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadReport.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFile.h"
#include "platform/os/colour_profiles.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

namespace {

constexpr uint32_t kTypeJPEG = 0x4A504547;     // 'JPEG'
constexpr uint32_t kJpegCreator = 0x515A5043;  // 'QZPC'
constexpr int16_t kFailed = 3;

struct JpegFilesState {
  JpegSaveOptions options;
  bool clear_top_byte = false;
};
JpegFilesState& jpeg_state() {
  static JpegFilesState s;
  return s;
}

const char* last_component(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// A file object open for reading, released with the holder.
bool open_for_reading(const char* path, TVXFileHolder* holder) {
  if (path == nullptr) return false;
  CreateVXFile(holder);
  IVXFile* f = holder->get();
  if (f == nullptr) return false;
  TVXStringUTF8 p;
  p.AssignUTF8(path);
  return f->SetAccessMode(kVXAccessRead) == kVXNoErr && f->SetFullPath(p, false) == kVXNoErr &&
         f->Open() == kVXNoErr;
}

// Closes the decoder when the scope ends.
struct DecoderCloser {
  JpegCodecHandle* h;
  ~DecoderCloser() { CloseJpegDecompressor(h); }
};

bool colour_space_supported(const JpegCodecHandle* h) {
  return h->colour_space == kJpegColourGrey || h->colour_space == kJpegColourRGB ||
         h->colour_space == kJpegColourYCbCr;
}

void progress_begin(int16_t entry, const char* fallback) {
  begin_progress(localized_string_or(1, entry, fallback));
}
// Every 16th row: the bar moves in 201 steps, and each update also asks
// whether the user cancelled, which costs more than decoding a short row.
void progress_update(int32_t y, int32_t height) {
  if (y % 16 != 0) return;
  // A request to cancel is not honoured: the file is read or written whole.
  update_progress(static_cast<float>(y) / static_cast<float>(height));
}
void progress_end() {
  end_progress();
}

// The output of a save.
bool TargetWrite(void* context, const void* data, size_t size) {
  return static_cast<OutputTarget*>(context)->Write(data, size);
}

// The document's own profile, when it has one.
std::string embeddable_profile(canvas* c) {
  std::string bytes;
  if (const bw::platform::ColourProfile* profile = document_source_profile(c);
      profile == nullptr || !profile->Save(&bytes))
    bytes.clear();
  return bytes;
}

// Encodes the composite of `c` through an open encoder; false when a row
// was refused.
bool encode_composite(JpegCodecHandle* h, canvas* c, bool progress) {
  const int16_t w = c->width;
  std::vector<uint32_t> row(static_cast<size_t>(w), 0u);
  if (progress) progress_begin(443, "Saving JPEG");
  reset_composite_cache();
  CompositeRows rows(c, 0, w, false, false, true);
  bool ok = true;
  for (int16_t y = 0; y < c->height && ok; ++y) {
    if (progress) progress_update(y, c->height);
    rows.Row(y, row.data());
    ok = WriteJpegRow(h, row.data()) == 0;
  }
  if (progress) progress_end();
  return ok;
}

// The whole save of a document to an output, with the options given: a
// success, or why not.
Status encode_document(const JpegOutput& out, canvas* c, const JpegSaveOptions& o, bool progress) {
  if (c == nullptr || c->width < 1 || c->height < 1)
    return Status::alert(kAlertWriteFailed, kVXErrIO);
  const std::string profile = embeddable_profile(c);
  const auto density = static_cast<int16_t>(c->resolution > 0 ? c->resolution : 72.0f);
  JpegCodecHandle* h = OpenJpegCompressorOn(
      out, static_cast<uint32_t>(c->width), static_cast<uint32_t>(c->height), 3, kJpegColourRGB,
      o.progressive, o.quality, o.smoothing, density, static_cast<uint32_t>(profile.size()),
      reinterpret_cast<const uint8_t*>(profile.data()));
  if (h == nullptr) return Status::alert(kAlertWriteFailed, kVXErrIO);
  Status result;
  if (h->failed != 0 || !encode_composite(h, c, progress)) result = write_failed_status();
  const int32_t failed = h->failed;
  // The encoder's own message says more than that the write failed.
  if (CloseJpegCompressor(h)) result = jpeg_error_status(failed, kJpegEncodingErrorKey, nullptr);
  return result;
}

// Writes rows made by `fill` into a new file at `path` at the brush-data
// options, leaving the shared options as they were.
template <typename Fill>
int16_t write_brush_jpeg(const std::string& path, int32_t width, int32_t height, Fill fill) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return kFailed;
  std::unique_ptr<FileOutputTarget> file = FileOutputTarget::Open(path);
  if (file == nullptr || !file->Begin(int64_t{width} * height, kTypeJPEG, kJpegCreator))
    return kFailed;
  JpegCodecHandle* h =
      OpenJpegCompressorOn(JpegOutput{&TargetWrite, nullptr, file.get()}, uint32_t(width),
                           uint32_t(height), 3, kJpegColourRGB, false, 1.0f, 0.0f, 72, 0, nullptr);
  if (h == nullptr) return kFailed;
  std::vector<uint32_t> row(static_cast<size_t>(width), 0u);
  bool ok = h->failed == 0;
  for (int32_t y = 0; y < height && ok; ++y) {
    fill(y, row.data());
    ok = WriteJpegRow(h, row.data()) == 0;
  }
  const int32_t failed = h->failed;
  if (CloseJpegCompressor(h)) {
    jpeg_error_alert(failed, kJpegEncodingErrorKey, nullptr);
    ok = false;
  }
  return ok && file->Commit() == 0 ? 0 : kFailed;
}

// Reads every row of a decoder as 32-bit pixels (grey g x 0x010101, colour
// with the top byte 0) or as grey bytes.
int16_t read_brush_jpeg(const char* path, int32_t* height, int32_t* width,
                        std::vector<uint32_t>* pixels, std::vector<uint8_t>* grey) {
  TVXFileHolder file;
  if (!open_for_reading(path, &file)) return 1;
  JpegCodecHandle* h = OpenJpegDecompressor(file.get());
  if (h == nullptr) return 1;
  DecoderCloser closer{h};
  if (h->failed != 0) return 1;
  if (!colour_space_supported(h)) {
    jpeg_error_alert(0, kJpegCmykKey, nullptr);
    return 1;
  }
  if (!check_image_size(h->width, h->height)) return 1;
  const bool is_grey = h->colour_space == kJpegColourGrey;
  std::vector<uint8_t> row(h->row_bytes);
  const size_t w = h->width;
  if (pixels != nullptr) pixels->assign(w * h->height, 0u);
  if (grey != nullptr) grey->assign(w * h->height, 0u);
  for (uint32_t y = 0; y < h->height; ++y) {
    if (ReadJpegRow(h, row.data()) != 0) {
      if (pixels != nullptr) pixels->clear();
      if (grey != nullptr) grey->clear();
      return 1;
    }
    for (size_t x = 0; x < w; ++x) {
      uint32_t r, g, b;
      if (is_grey) {
        r = g = b = row[x];
      } else {
        b = row[4 * x];
        g = row[4 * x + 1];
        r = row[4 * x + 2];
      }
      if (pixels != nullptr) (*pixels)[y * w + x] = r << 16 | g << 8 | b;
      if (grey != nullptr)
        (*grey)[y * w + x] = static_cast<uint8_t>(is_grey ? r : (30 * r + 59 * g + 11 * b) / 100);
    }
  }
  *height = static_cast<int32_t>(h->height);
  *width = static_cast<int32_t>(h->width);
  return 0;
}

bool append_bytes(void* context, const void* data, size_t size) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(context);
  const auto* from = static_cast<const uint8_t*>(data);
  bytes->insert(bytes->end(), from, from + size);
  return true;
}

}  // namespace

int16_t jpeg_quality_preset(float quality) {
  for (int16_t i = 3; i > 0; --i)
    if (quality <= kJpegPresetQualities[i]) return int16_t(kJpegPresetFirstItem + i);
  return kJpegPresetFirstItem;
}

void set_jpeg_options(float quality, float smoothing, bool progressive) {
  JpegSaveOptions& o = jpeg_save_options();
  o.quality = quality;
  o.smoothing = smoothing;
  o.progressive = progressive;
  o.ncsa_map = o.cern_map = o.client_side_map = false;
}

Status jpeg_round_trip_rows(canvas* c, const JpegSaveOptions& options, int32_t top, int32_t height,
                            int32_t left, int32_t width, std::vector<uint32_t>* out) {
  if (out == nullptr) return Status::alert(kAlertWriteFailed, kVXErrIO);
  out->clear();
  std::vector<uint8_t> coded;
  try {
    if (Status encoded =
            encode_document(JpegOutput{&append_bytes, nullptr, &coded}, c, options, false);
        !encoded.ok())
      return encoded;
    out->assign(size_t(std::max(0, width)) * size_t(std::max(0, height)), 0u);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory, kVXErrMemoryFull);
  }
  JpegMemoryInput memory{coded.data(), coded.size(), 0};
  JpegCodecHandle* h = OpenJpegDecompressorOn(memory.input());
  if (h == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrMemoryFull);
  DecoderCloser closer{h};
  if (h->failed != 0 || h->colour_space == kJpegColourGrey)
    return jpeg_error_status(h->failed, kJpegDecodingErrorKey, nullptr);
  std::vector<uint8_t> row(h->row_bytes);
  for (int32_t y = 0; y < top + height && y < int32_t(h->height); ++y) {
    if (ReadJpegRow(h, row.data()) != 0)
      return jpeg_error_status(h->failed, kJpegDecodingErrorKey, nullptr);
    if (y < top) continue;
    for (int32_t x = 0; x < width && left + x < int32_t(h->width); ++x) {
      const uint8_t* p = &row[4 * size_t(left + x)];
      (*out)[size_t(y - top) * size_t(width) + size_t(x)] =
          uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  return Status::success();
}

JpegSaveOptions& jpeg_save_options() {
  return jpeg_state().options;
}
void set_jpeg_clear_top_byte(bool clear) {
  jpeg_state().clear_top_byte = clear;
}
bool jpeg_clear_top_byte() {
  return jpeg_state().clear_top_byte;
}
void reset_jpeg_files_for_tests() {
  jpeg_state() = JpegFilesState{};
}

Status jpeg_error_status(int32_t code, const char* key, const char* path) {
  std::string detail;
  if (code != 0) {
    detail = std::to_string(code);
    if (path != nullptr) detail += std::string(", ") + last_component(path);
  }
  return format_message_status(kErrorMessagesSection, key, detail);
}

void jpeg_error_alert(int32_t code, const char* key, const char* path) {
  report_failure(jpeg_error_status(code, key, path));
}

Result<canvas*> decode_jpeg_input(const JpegInput& input, const char* path, bool reuse_canvas,
                                  bool cm_current_picture, bool interactive) {
  assert(!omp_in_parallel());
  // The collected profile is checked and kept with the handle; no colour
  // policy decides on it yet.
  (void)cm_current_picture;
  (void)interactive;
  JpegCodecHandle* h = OpenJpegDecompressorOn(input);
  if (h == nullptr) return Status::alert(kAlertOutOfMemory, kVXErrNoMemory);
  DecoderCloser closer{h};
  if (h->failed != 0) return jpeg_error_status(1, kJpegDecodingErrorKey, path);
  if (!colour_space_supported(h)) return jpeg_error_status(0, kJpegCmykKey, nullptr);
  // Sides beyond a document's are refused before anything is allocated.
  if (!check_image_size(h->width, h->height)) return Status::alert(kAlertCannotCreatePicture);
  const bool is_grey = h->colour_space == kJpegColourGrey;
  std::vector<uint8_t> row;
  std::vector<uint32_t> pixels;
  try {
    if (is_grey || h->row_bytes != size_t(h->width) * 4) row.assign(h->row_bytes, 0);
    pixels.assign(h->width, 0u);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  const auto height = static_cast<int32_t>(h->height), width = static_cast<int32_t>(h->width);
  canvas* c = reuse_canvas ? reset_canvas(height, width, false)
                           : NewPicture(height, width, path != nullptr ? path : "", 0, false);
  if (c == nullptr) return Status::alert(kAlertCannotCreatePicture);
  progress_begin(444, "Opening JPEG");
  const uint32_t top = jpeg_clear_top_byte() ? 0u : 0xFF000000u;
  // Colour rows are decoded into the pixel row itself; the top byte is set
  // as the row goes into the tiles.
  const bool direct = !is_grey && h->row_bytes == size_t(width) * 4;
  void* decoded = direct ? static_cast<void*>(pixels.data()) : row.data();
  TileRowWriter writer(colour_plane_of(c), 0, width);
  // The codec warns once its data runs out and makes up the rows after.
  int32_t rows_read = JpegHadWarnings(h) ? 0 : height;
  for (int32_t y = 0; y < height; ++y) {
    progress_update(y, height);
    if (ReadJpegRow(h, decoded) != 0) {
      writer.Finish();
      progress_end();
      if (!reuse_canvas) release_picture(c);
      return jpeg_error_status(h->failed, kJpegDecodingErrorKey, path);
    }
    if (rows_read == height && JpegHadWarnings(h)) rows_read = y;
    if (is_grey) {
      for (int32_t x = 0; x < width; ++x) pixels[size_t(x)] = uint32_t{row[size_t(x)]} * 0x010101u;
      writer.Write(y, 0, width, pixels.data());
    } else {
      if (!direct) std::memcpy(pixels.data(), row.data(), size_t(width) * 4);
      writer.Write(y, 0, width, pixels.data(), 0x00FFFFFFu, top);
    }
  }
  writer.Finish();
  progress_end();
  if (h->density_unit == 1 && h->x_density > 0)
    c->resolution = static_cast<float>(h->x_density);
  else if (h->density_unit == 2 && h->x_density > 0)
    c->resolution = static_cast<float>(h->x_density * 2.54);
  c->resolution_settings[3] = 1;
  // A file cut short decodes as if it ended there: the document opens with
  // what was there, and the file is noted as damaged. A progressive file's
  // scans cover every row, so how far it got is not a count of rows.
  if (JpegHadWarnings(h))
    note_read_damage(h->progressive ? damaged_file_status()
                                    : damaged_file_status(rows_read, height));
  return c;
}

Result<canvas*> decode_jpeg_file(const char* path, bool reuse_canvas, bool cm_current_picture,
                                 bool interactive) {
  TVXFileHolder file;
  if (!open_for_reading(path, &file))
    return Status::keyed(kErrorMessagesSection, "File could not be opened", kVXErrIO,
                         path != nullptr ? path : "");
  IVXFile* f = file.get();
  const JpegInput input{
      [](void* ctx, void* buf, uint32_t n, uint32_t* got) {
        return static_cast<IVXFile*>(ctx)->Read(buf, n, got);
      },
      [](void* ctx) { return static_cast<IVXFile*>(ctx)->Seek(0, kVXSeekFromStart); }, f};
  return decode_jpeg_input(input, path, reuse_canvas, cm_current_picture, interactive);
}

Result<canvas*> read_jpeg_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive) {
  (void)stream;
  set_jpeg_clear_top_byte(clear_top_byte);
  return decode_jpeg_file(path, reuse_canvas, cm_current_picture, interactive);
}

Status write_jpeg_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras) {
  (void)with_alpha;
  (void)with_extras;
  assert(!omp_in_parallel());
  if (c == nullptr || c->width < 1 || c->height < 1)
    return Status::alert(kAlertWriteFailed, kVXErrIO);
  if (!out.Begin(int64_t{c->width} * c->height / 4 + 4096, kTypeJPEG, kJpegCreator))
    return write_failed_status();
  Status encoded =
      encode_document(JpegOutput{&TargetWrite, nullptr, &out}, c, jpeg_save_options(), true);
  if (encoded.ok() && !out.Finish()) encoded = write_failed_status();
  return encoded;
}

void read_jpeg_dimensions(const char* path, int16_t* height, int16_t* width) {
  TVXFileHolder file;
  if (!open_for_reading(path, &file)) return;
  JpegCodecHandle* h = OpenJpegDecompressor(file.get());
  if (h == nullptr) return;
  DecoderCloser closer{h};
  if (h->failed != 0 || h->width > uint32_t(kMaxImageSide) || h->height > uint32_t(kMaxImageSide))
    return;
  *height = static_cast<int16_t>(h->height);
  *width = static_cast<int16_t>(h->width);
}

void probe_jpeg_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  const JpegInput input{[](void* ctx, void* buf, uint32_t n, uint32_t* got) -> VXStatus {
                          auto* s = static_cast<TVXiostream*>(ctx);
                          s->clear();
                          s->Read(buf, static_cast<int32_t>(n));
                          const int32_t k = s->LastCount();
                          *got = k > 0 ? static_cast<uint32_t>(k) : 0u;
                          return *got < n ? kVXErrEndOfFile : kVXNoErr;
                        },
                        [](void* ctx) -> VXStatus {
                          auto* s = static_cast<TVXiostream*>(ctx);
                          s->clear();
                          s->Seek(0, TVXiostream::kFromStart);
                          return kVXNoErr;
                        },
                        &stream};
  JpegCodecHandle* h = OpenJpegDecompressorOn(input);
  if (h == nullptr) return;
  DecoderCloser closer{h};
  if (h->failed != 0 || h->width > uint32_t(kMaxImageSide) || h->height > uint32_t(kMaxImageSide))
    return;
  *height = static_cast<int16_t>(h->height);
  *width = static_cast<int16_t>(h->width);
}

int16_t write_grey_jpeg_file(const std::string& path, int32_t width, int32_t height,
                             const uint8_t* grey) {
  if (grey == nullptr) return kFailed;
  return write_brush_jpeg(path, width, height, [&](int32_t y, uint32_t* row) {
    const uint8_t* g = grey + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) row[x] = uint32_t{g[x]} * 0x01010101u;
  });
}

int16_t write_colour_jpeg_file(const std::string& path, int32_t width, int32_t height,
                               const uint32_t* pixels) {
  if (pixels == nullptr) return kFailed;
  return write_brush_jpeg(path, width, height, [&](int32_t y, uint32_t* row) {
    std::memcpy(row, pixels + size_t(y) * size_t(width), size_t(width) * 4);
  });
}

int16_t read_colour_jpeg_file(const std::string& path, int32_t* height, int32_t* width,
                              std::vector<uint32_t>* pixels) {
  return read_brush_jpeg(path.c_str(), height, width, pixels, nullptr);
}

int16_t read_grey_jpeg_file(const std::string& path, int32_t* height, int32_t* width,
                            std::vector<uint8_t>* grey) {
  return read_brush_jpeg(path.c_str(), height, width, nullptr, grey);
}
