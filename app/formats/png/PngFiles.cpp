#include "app/formats/png/PngFiles.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/DocumentColour.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadProfile.h"
#include "app/formats/ReadReport.h"
#include "app/formats/SavedTransparency.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "platform/os/colour_profiles.h"
#include "rip/Lists.h"
#include "rip/PicDB.h"

#include <png.h>

namespace {

constexpr uint32_t kTypePNG = 0x504E4766;     // 'PNGf'
constexpr uint32_t kPngCreator = 0x515A5043;  // 'QZPC'

// Module state, one file at a time: the progress and the last message.
struct PngState {
  png_structp progress_owner = nullptr;
  uint32_t rows_done = 0;
  uint32_t rows_total = 1;
  char message[256] = {0};
  std::string profile_name;
};
PngState& png_state() {
  static PngState s;
  return s;
}

// --- Codec callbacks (no C++ object crosses them) --------------------------

void png_fail(png_structp png, png_const_charp text) {
  std::snprintf(png_state().message, sizeof png_state().message, "%s", text != nullptr ? text : "");
  png_longjmp(png, 1);
}
void png_note(png_structp, png_const_charp text) {
  std::snprintf(png_state().message, sizeof png_state().message, "%s", text != nullptr ? text : "");
}

void png_read_callback(png_structp png, png_bytep data, png_size_t length) {
  auto* s = static_cast<TVXiostream*>(png_get_io_ptr(png));
  s->Read(data, static_cast<int32_t>(length));
  if (s->fail() || s->LastCount() != static_cast<int32_t>(length)) png_error(png, "Read error");
}

void png_write_callback(png_structp png, png_bytep data, png_size_t length) {
  auto* f = static_cast<OutputTarget*>(png_get_io_ptr(png));
  if (!f->Write(data, length)) png_error(png, "Write error");
}
void png_flush_callback(png_structp png) {
  if (static_cast<OutputTarget*>(png_get_io_ptr(png))->failed()) png_error(png, "Write error");
}

// Reports handled / total rows for the file that owns the progress, every
// 16th row: the bar moves in 201 steps, and each update also asks whether
// the user cancelled.
void png_row_progress(png_structp png, png_uint_32, int) {
  PngState& s = png_state();
  if (png != s.progress_owner) return;
  if (s.rows_done % 16 == 0)
    update_progress(static_cast<float>(s.rows_done) / static_cast<float>(s.rows_total));
  ++s.rows_done;
}

// What the reader learns from the header.
struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bit_depth;
  int colour_type;
  int channels;
  int interlace;
  int passes;
  bool has_alpha;
  bool has_trns;
  bool has_palette;
  png_size_t row_bytes;
};

// Reads the header chunks and asks for the transformations; false on a
// codec error.
bool read_png_header(png_structp png, png_infop info, PngHeader* h) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  png_set_read_status_fn(png, png_row_progress);
  h->width = png_get_image_width(png, info);
  h->height = png_get_image_height(png, info);
  h->bit_depth = png_get_bit_depth(png, info);
  h->colour_type = png_get_color_type(png, info);
  h->channels = png_get_channels(png, info);
  h->interlace = png_get_interlace_type(png, info);
  h->has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  h->has_palette = png_get_valid(png, info, PNG_INFO_PLTE) != 0;
  h->has_alpha = (h->colour_type & PNG_COLOR_MASK_ALPHA) != 0;
  // The codec takes one update of the row layout, after every
  // transformation was asked for.
  if (h->bit_depth > 8) png_set_strip_16(png);
  if (h->channels >= 3 && h->has_trns && !h->has_alpha) {
    // The colour key of an RGB image is its transparency, as an alpha of 0
    // or 255.
    png_set_tRNS_to_alpha(png);
    h->has_alpha = true;
  }
  if (h->channels >= 3) {
    if (!h->has_alpha) png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    // Layers keep 255 - alpha in the top byte.
    if (h->has_alpha) png_set_invert_alpha(png);
  }
  h->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  h->row_bytes = png_get_rowbytes(png, info);
  return true;
}

// Decodes the pixels into the rows; false when the codec failed part way
// (the rows read so far stay).
bool read_png_rows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

// One row of a file without interlacing into `row`; false on a codec error.
// The codec fills the row only once it is whole, so a failed row is left as
// it was.
bool read_png_row(png_structp png, png_bytep row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_row(png, row, nullptr);
  return true;
}
bool read_png_end(png_structp png) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_end(png, nullptr);
  return true;
}

// Sample x of n bits (most significant first) scaled to 0..255.
uint32_t sample_at(const uint8_t* row, uint32_t x, int bits) {
  uint32_t v;
  if (bits == 8) {
    v = row[x];
  } else {
    const uint32_t bit = x * uint32_t(bits);
    v = (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1u);
  }
  return v;
}
uint32_t scale_sample(uint32_t v, int bits) {
  if (bits >= 8) return v;
  return static_cast<uint32_t>(static_cast<double>(v) * 255.0 / double((1u << bits) - 1u) + 0.5);
}

const std::string& profile_name() {
  PngState& s = png_state();
  if (s.profile_name.empty()) {
    TVXStringUTF8 text;
    std::string name;
    if (lookup_string("Color Management", "PNG Chunk Name", &text) && text.UTF8CString() != nullptr)
      name = text.UTF8CString();
    // A keyword is 1..79 printable Latin-1 characters.
    bool ok = !name.empty() && name.size() <= 79;
    for (unsigned char ch : name) ok = ok && ch >= 32 && ch < 127;
    s.profile_name = ok ? name : "ICC Profile";
  }
  return s.profile_name;
}

// What the writer hands to the codec.
struct PngWriteJob {
  canvas* c;
  const SavedTransparency* alpha;
  const std::string* profile;
  const char* profile_name;
  uint32_t* row;
};

// The whole encoding, one composite row at a time; false on a codec error.
bool write_png_rows(png_structp png, png_infop info, PngWriteJob* job) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  canvas* c = job->c;
  const bool alpha = job->alpha->present();
  png_set_bgr(png);
  if (alpha) png_set_invert_alpha(png);
  png_set_write_status_fn(png, png_row_progress);
  // The header first: the codec checks the profile against the colour type.
  png_set_IHDR(png, info, static_cast<png_uint_32>(c->width), static_cast<png_uint_32>(c->height),
               8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Rounded, not truncated: 72 pixels per inch is 2834.65 per metre, and a
  // truncated 2834 reads back as 71.98.
  const auto ppm =
      static_cast<png_uint_32>(std::lround(static_cast<double>(c->resolution) / 0.0254));
  png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
  if (!job->profile->empty())
    png_set_iCCP(png, info, job->profile_name, PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(job->profile->data()),
                 static_cast<png_uint_32>(job->profile->size()));
  png_write_info(png, info);
  reset_composite_cache();
  for (int16_t y = 0; y < c->height; ++y) {
    job->alpha->Row(y, c->width, job->row);
    if (!alpha) set_row_top_byte(job->row, 255, c->width);
    png_write_row(png, reinterpret_cast<png_const_bytep>(job->row));
  }
  png_write_end(png, info);
  return true;
}

bool read_probe_header(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_read_info(png, info);
  return true;
}

// Frees the read structures when the scope ends.
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() {
    if (png_state().progress_owner == png) png_state().progress_owner = nullptr;
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

bool open_read_structs(TVXiostream& stream, ReadStructs* rs) {
  png_byte signature[8];
  stream.Read(signature, 8);
  if (stream.fail() || stream.LastCount() != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  rs->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_note);
  if (rs->png == nullptr) return false;
  rs->info = png_create_info_struct(rs->png);
  if (rs->info == nullptr) return false;
  // Profiles are taken as they are; a bad one is a warning, not a refusal.
  png_set_option(rs->png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  png_set_benign_errors(rs->png, 1);
  png_set_read_fn(rs->png, &stream, png_read_callback);
  png_set_sig_bytes(rs->png, 8);
  return true;
}

// How the decoded rows turn into pixels.
struct PngRowKind {
  bool colour = false;
  bool palette = false;
  bool grey_key = false;
  bool grey_alpha = false;
  int bits = 8;
  uint32_t key = 0x10000u;  // above every sample: no key
  uint32_t map[256] = {};
};

// The palette; with tRNS its entries carry their transparency, 255 - alpha,
// as a layer's pixels do.
void load_palette_map(png_structp png, png_infop info, const PngHeader& hd, uint32_t* map) {
  png_colorp plte = nullptr;
  int plte_count = 0;
  png_get_PLTE(png, info, &plte, &plte_count);
  png_bytep trans = nullptr;
  int trans_count = 0;
  if (hd.has_trns) png_get_tRNS(png, info, &trans, &trans_count, nullptr);
  for (int i = 0; i < plte_count && i < 256; ++i) {
    const uint32_t transparency = i < trans_count && trans != nullptr ? 255u - trans[i] : 0u;
    map[i] = transparency << 24 | uint32_t(plte[i].red) << 16 | uint32_t(plte[i].green) << 8 |
             plte[i].blue;
  }
}

uint32_t grey_key_of(png_structp png, png_infop info, const PngHeader& hd) {
  png_color_16p trans_colour = nullptr;
  if (png_get_tRNS(png, info, nullptr, nullptr, &trans_colour) == 0 || trans_colour == nullptr)
    return 0x10000u;
  return hd.bit_depth == 16 ? uint32_t(trans_colour->gray) >> 8 : trans_colour->gray;
}

void convert_png_row(const PngRowKind& k, const uint8_t* r, int32_t w, uint32_t* out) {
  if (k.colour) {
    std::memcpy(out, r, size_t(w) * 4);
  } else if (k.palette) {
    for (int32_t x = 0; x < w; ++x) out[x] = k.map[sample_at(r, uint32_t(x), k.bits)];
  } else if (k.grey_alpha) {
    for (int32_t x = 0; x < w; ++x)
      out[x] = uint32_t{r[2 * x]} * 0x010101u | uint32_t(255u - r[2 * x + 1]) << 24;
  } else {
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = sample_at(r, uint32_t(x), k.bits);
      out[x] = k.grey_key && v == k.key ? 0xFF000000u : scale_sample(v, k.bits) * 0x010101u;
    }
  }
}

}  // namespace

const char* png_last_message() {
  return png_state().message;
}

void reset_png_files_for_tests() {
  png_state() = PngState{};
}

void probe_png_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  assert(!omp_in_parallel());
  ReadStructs rs;
  if (!open_read_structs(stream, &rs) || !read_probe_header(rs.png, rs.info)) return;
  const png_uint_32 w = png_get_image_width(rs.png, rs.info);
  const png_uint_32 h = png_get_image_height(rs.png, rs.info);
  if (w > uint32_t(kMaxImageSide) || h > uint32_t(kMaxImageSide)) return;
  *height = static_cast<int16_t>(h);
  *width = static_cast<int16_t>(w);
}

Result<canvas*> read_png_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive) {
  assert(!omp_in_parallel());
  (void)clear_top_byte;
  ReadStructs rs;
  if (!open_read_structs(stream, &rs)) return unreadable_file_status();
  PngHeader hd{};
  if (!read_png_header(rs.png, rs.info, &hd)) return unreadable_file_status();
  // Sides beyond a document's are refused before anything is allocated.
  if (!check_image_size(hd.width, hd.height)) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  const bool colour = hd.channels >= 3;
  const bool palette = !colour && hd.has_palette;
  const bool grey_key = !colour && !palette && hd.has_trns;
  const bool grey_alpha = !colour && hd.channels == 2;
  const bool to_layer =
      (colour && hd.has_alpha) || grey_key || grey_alpha || (palette && hd.has_trns);
  const auto w = static_cast<int32_t>(hd.width), h = static_cast<int32_t>(hd.height);

  // Interlaced files need every row at once; the others are decoded a row
  // at a time straight into the picture, without a whole-image buffer.
  const bool whole_image = hd.passes > 1;
  std::vector<png_byte> bytes;
  std::vector<png_bytep> rows;
  std::vector<uint32_t> out;
  try {
    bytes.assign(hd.row_bytes * (whole_image ? hd.height : 1u), 0);
    if (whole_image) rows.resize(hd.height);
    out.assign(size_t(w), 0u);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  for (png_uint_32 y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + size_t(y) * hd.row_bytes;

  canvas* c = reuse_canvas ? reset_canvas(h, w, false)
                           : NewPicture(h, w, path != nullptr ? path : "", 0x00FFFFFFu, false);
  if (c == nullptr) return Status::alert(kAlertCannotCreatePicture);
  TilePicture* plane = colour_plane_of(c);
  if (reuse_canvas) {
    std::vector<uint32_t> white(size_t(w), 0x00FFFFFFu);
    for (int32_t y = 0; y < h; ++y) WritePictureRow(plane, y, 0, w, white.data());
  }
  int32_t dx = 0, dy = 0;
  if (to_layer) {
    layer* l = new_floater_at(c, 0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h), false,
                              false, 0xFF000000u, false, false, true);
    if (l == nullptr) {
      if (!reuse_canvas) release_picture(c);
      return Status::alert(kAlertOutOfMemory);
    }
    plane = colour_plane_of(l);
    dx = l->content_h;
    dy = l->content_v;
  }

  begin_progress(localized_string_or(400, 244, "Opening PNG"));
  PngState& s = png_state();
  s.progress_owner = rs.png;
  s.rows_done = 0;
  s.rows_total = hd.height * (hd.passes > 1 ? 3u : 2u);
  PngRowKind kind;
  kind.colour = colour;
  kind.palette = palette;
  kind.grey_key = grey_key;
  kind.grey_alpha = grey_alpha;
  kind.bits = hd.bit_depth > 8 ? 8 : hd.bit_depth;
  if (palette) load_palette_map(rs.png, rs.info, hd, kind.map);
  if (grey_key) kind.key = grey_key_of(rs.png, rs.info, hd);
  bool complete = true;
  // Rows decoded before a fault; an interlaced image is decoded whole, so
  // how far it got is not known by rows.
  int32_t rows_read = h;
  if (whole_image) complete = read_png_rows(rs.png, rows.data());
  if (!complete) rows_read = 0;
  // Colour rows come out of the codec as the picture's words.
  const bool direct = !whole_image && colour && hd.row_bytes == size_t(w) * 4;
  TileRowWriter writer(plane, dx, w);
  for (int32_t y = 0; y < h; ++y) {
    const png_bytep r = whole_image ? rows[size_t(y)]
                        : direct    ? reinterpret_cast<png_bytep>(out.data())
                                    : bytes.data();
    if (!whole_image && complete && !read_png_row(rs.png, r)) {
      // Rows past the fault read as zero bytes, as the interlaced ones do.
      complete = false;
      rows_read = y;
      std::memset(r, 0, hd.row_bytes);
    }
    if (!whole_image && !complete && y >= rows_read && colour) {
      // Zero samples with the codec's alpha filler (opaque on the canvas,
      // inverted transparent on a layer): black as opaque as the rows read,
      // or nothing on the layer.
      std::fill(out.begin(), out.end(), 0xFF000000u);
      writer.Write(y + dy, dx, w, out.data());
      png_row_progress(rs.png, png_uint_32(y), 0);
      continue;
    }
    if (!direct) convert_png_row(kind, r, w, out.data());
    writer.Write(y + dy, dx, w, out.data());
    png_row_progress(rs.png, png_uint_32(y), 0);
  }
  writer.Finish();
  if (!whole_image && complete) complete = read_png_end(rs.png);
  end_progress();
  s.progress_owner = nullptr;

  png_uint_32 x_ppm = 0, y_ppm = 0;
  int unit = 0;
  c->resolution = png_get_pHYs(rs.png, rs.info, &x_ppm, &y_ppm, &unit) != 0 && unit == 1
                      ? static_cast<float>(double(x_ppm) * 0.0254)
                      : 72.0f;
  // What could not be decoded stays blank, and the user is told.
  if (!complete)
    note_read_damage(whole_image ? damaged_file_status() : damaged_file_status(rows_read, h));
  // The canvas holds 8 bits a channel.
  if (hd.bit_depth > 8) note_read(reduced_samples_note());
  // A revert keeps the document's colour state; a new document takes the
  // file's profile as the settings decide.
  if (!reuse_canvas) {
    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 profile_size = 0;
    int compression = 0;
    if (png_get_iCCP(rs.png, rs.info, &name, &compression, &profile, &profile_size) == 0)
      profile_size = 0;
    if (Status decided =
            resolve_read_profile(c, profile, profile_size, path, cm_current_picture, interactive);
        !decided.ok()) {
      release_picture(c);
      return decided;
    }
  }
  return c;
}

Status write_png_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras) {
  assert(!omp_in_parallel());
  (void)with_extras;
  if (c == nullptr || c->width < 1 || c->height < 1) return Status::alert(kAlertNoPixels);
  std::string profile;
  if (const bw::platform::ColourProfile* p = document_source_profile(c);
      p == nullptr || !p->Save(&profile))
    profile.clear();
  if (!out.Begin(int64_t{c->width} * c->height * 2, kTypePNG, kPngCreator))
    return write_failed_status();
  std::vector<uint32_t> row(size_t(c->width), 0u);
  const SavedTransparency alpha(c, with_alpha);
  PngWriteJob job{c, &alpha, &profile, profile_name().c_str(), row.data()};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_note);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr) {
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    png_set_benign_errors(png, 1);
    png_set_write_fn(png, &out, png_write_callback, png_flush_callback);
    begin_progress(localized_string_or(400, 243, "Saving PNG"));
    PngState& s = png_state();
    s.progress_owner = png;
    s.rows_done = 0;
    s.rows_total = uint32_t(c->height);
    written = write_png_rows(png, info, &job);
    s.progress_owner = nullptr;
    end_progress();
  }
  if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  // A failed save leaves its output to be discarded; the previous file stays.
  if (!written || !out.Finish()) return write_failed_status();
  return Status::success();
}
