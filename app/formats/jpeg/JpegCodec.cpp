#include "app/formats/jpeg/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/TVXiostream.h"
#include "foundation/VXFile.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kJpegBufferBytes = 65536;
constexpr size_t kProfilePiece = 4096;
// The largest profile collected from one file (more is dropped).
constexpr size_t kMaxJpegProfileBytes = size_t{64} << 20;
// The most APP2 profile segments remembered for the order check.
constexpr int kMaxJpegSegments = 255;

// The standard error manager, the last message and the recovery point.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf recovery;
  char message[JMSG_LENGTH_MAX];
};

// The profile collected while the header is read, and the numbering of its
// segments in file order.
struct ProfileSink {
  uint8_t* data;
  size_t size;
  size_t capacity;
  int segments;
  bool consistent;
  uint8_t count;
};

struct SourceManager {
  jpeg_source_mgr pub;
  JpegInput input;
  JOCTET* buffer;
  boolean start_of_file;
  // The file ended: what the buffer holds now is a made-up end marker.
  bool ended;
};

struct DestinationManager {
  jpeg_destination_mgr pub;
  JpegOutput output;
  JOCTET* buffer;
};

}  // namespace

struct JpegCodecParts {
  jpeg_compress_struct* compressor;
  jpeg_decompress_struct* decompressor;
  ErrorManager* error;
  ProfileSink* sink;
  const uint8_t* profile;
  uint32_t profile_length;
  JpegInput input;
  JpegOutput output;
  // The adapters of a file or stream given to the open calls.
  IVXFile* file;
  TVXiostream* stream;
};

namespace {

// --- Error manager -------------------------------------------------------

[[noreturn]] void RaiseJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->recovery, 1);
}

// Messages are kept, never printed.
void KeepJpegMessage(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
}

ErrorManager* new_error_manager() {
  auto* err = static_cast<ErrorManager*>(std::calloc(1, sizeof(ErrorManager)));
  if (err == nullptr) return nullptr;
  jpeg_std_error(&err->pub);
  err->pub.error_exit = RaiseJpegError;
  err->pub.output_message = KeepJpegMessage;
  return err;
}

// --- Profile sink ----------------------------------------------------------

// Appends n bytes; n, or 0 when the sink or bytes are missing, n is not
// positive or memory is short.
long AppendToProfileSink(ProfileSink* sink, const uint8_t* bytes, long n) {
  if (sink == nullptr || bytes == nullptr || n <= 0) return 0;
  const auto k = static_cast<size_t>(n);
  if (k > kMaxJpegProfileBytes - sink->size) return 0;
  if (sink->size + k > sink->capacity) {
    size_t capacity = sink->capacity == 0 ? kProfilePiece : sink->capacity;
    while (capacity < sink->size + k) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(std::realloc(sink->data, capacity));
    if (grown == nullptr) return 0;
    sink->data = grown;
    sink->capacity = capacity;
  }
  std::memcpy(sink->data + sink->size, bytes, k);
  sink->size += k;
  return n;
}

void free_profile_sink(ProfileSink* sink) {
  if (sink == nullptr) return;
  std::free(sink->data);
  std::free(sink);
}

// Reads n bytes of the current segment through the source manager.
void read_source_bytes(j_decompress_ptr cinfo, uint8_t* out, size_t n) {
  jpeg_source_mgr* src = cinfo->src;
  while (n > 0) {
    if (src->bytes_in_buffer == 0) (*src->fill_input_buffer)(cinfo);
    size_t k = src->bytes_in_buffer < n ? src->bytes_in_buffer : n;
    std::memcpy(out, src->next_input_byte, k);
    src->next_input_byte += k;
    src->bytes_in_buffer -= k;
    out += k;
    n -= k;
  }
}

JpegCodecParts* parts_of(j_decompress_ptr cinfo) {
  return static_cast<JpegCodecParts*>(cinfo->client_data);
}

// The APP2 handler: "ICC_PROFILE\0", sequence, count, then the chunk.
boolean CollectProfileSegment(j_decompress_ptr cinfo) {
  uint8_t length_bytes[2];
  read_source_bytes(cinfo, length_bytes, 2);
  long remaining = (long{length_bytes[0]} << 8 | length_bytes[1]) - 2;
  if (remaining <= 13) {
    if (remaining > 0) (*cinfo->src->skip_input_data)(cinfo, remaining);
    return TRUE;
  }
  uint8_t head[14];
  read_source_bytes(cinfo, head, 14);
  remaining -= 14;
  ProfileSink* sink = parts_of(cinfo)->sink;
  if (std::memcmp(head, "ICC_PROFILE", 12) != 0 || sink == nullptr) {
    if (remaining > 0) (*cinfo->src->skip_input_data)(cinfo, remaining);
    return TRUE;
  }
  // Segments must come numbered 1, 2, ... with one count throughout.
  ++sink->segments;
  if (sink->segments == 1) sink->count = head[13];
  if (head[12] != sink->segments || head[13] != sink->count || sink->segments > kMaxJpegSegments)
    sink->consistent = false;
  // A segment cut short by the end of the file is not a profile: the bytes
  // read past the end are the source's made-up end markers.
  const auto* source = reinterpret_cast<const SourceManager*>(cinfo->src);
  uint8_t piece[kProfilePiece];
  while (remaining > 0 && !source->ended) {
    const long n = remaining < long{kProfilePiece} ? remaining : long{kProfilePiece};
    read_source_bytes(cinfo, piece, static_cast<size_t>(n));
    if (source->ended) break;
    if (AppendToProfileSink(sink, piece, n) != n) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    remaining -= n;
  }
  if (source->ended) sink->consistent = false;
  return TRUE;
}

// --- Source manager --------------------------------------------------------

void SourceStart(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  src->start_of_file = TRUE;
  src->ended = false;
  if (src->input.rewind != nullptr) src->input.rewind(src->input.context);
}

boolean SourceFill(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  uint32_t got = 0;
  const VXStatus status =
      src->input.read(src->input.context, src->buffer, uint32_t{kJpegBufferBytes}, &got);
  if (status != kVXNoErr && status != kVXErrEndOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  if (got == 0) {
    if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->ended = true;
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = got;
  src->start_of_file = FALSE;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (n > static_cast<long>(src->bytes_in_buffer)) {
    n -= static_cast<long>(src->bytes_in_buffer);
    SourceFill(cinfo);
  }
  src->next_input_byte += n;
  src->bytes_in_buffer -= static_cast<size_t>(n);
}

void SourceEnd(j_decompress_ptr) {}

void install_source(j_decompress_ptr cinfo, const JpegInput& input) {
  auto* src = static_cast<SourceManager*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
  src->ended = false;
  src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferBytes));
  src->input = input;
  src->pub.init_source = SourceStart;
  src->pub.fill_input_buffer = SourceFill;
  src->pub.skip_input_data = SourceSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = SourceEnd;
  src->pub.next_input_byte = nullptr;
  src->pub.bytes_in_buffer = 0;
  cinfo->src = &src->pub;
}

// --- Destination manager ---------------------------------------------------

void DestinationStart(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferBytes;
}

boolean DestinationFull(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  if (!dest->output.write(dest->output.context, dest->buffer, kJpegBufferBytes))
    ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferBytes;
  return TRUE;
}

void DestinationEnd(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  const size_t n = kJpegBufferBytes - dest->pub.free_in_buffer;
  if (n > 0 && !dest->output.write(dest->output.context, dest->buffer, n))
    ERREXIT(cinfo, JERR_FILE_WRITE);
  if (dest->output.flush != nullptr && !dest->output.flush(dest->output.context))
    ERREXIT(cinfo, JERR_FILE_WRITE);
}

void install_destination(j_compress_ptr cinfo, const JpegOutput& output) {
  auto* dest = static_cast<DestinationManager*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(DestinationManager)));
  dest->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferBytes));
  dest->output = output;
  dest->pub.init_destination = DestinationStart;
  dest->pub.empty_output_buffer = DestinationFull;
  dest->pub.term_destination = DestinationEnd;
  cinfo->dest = &dest->pub;
}

// --- Adapters of file objects and streams ----------------------------------

VXStatus FileRead(void* context, void* buffer, uint32_t count, uint32_t* actual) {
  return static_cast<IVXFile*>(context)->Read(buffer, count, actual);
}
VXStatus FileRewind(void* context) {
  return static_cast<IVXFile*>(context)->Seek(0, kVXSeekFromStart);
}
bool FileWrite(void* context, const void* data, size_t size) {
  uint32_t actual = 0;
  return static_cast<IVXFile*>(context)->Write(data, static_cast<uint32_t>(size), &actual) ==
             kVXNoErr &&
         actual == size;
}
bool FileFlush(void* context) {
  return static_cast<IVXFile*>(context)->Flush() == kVXNoErr;
}
bool StreamWrite(void* context, const void* data, size_t size) {
  auto* s = static_cast<TVXiostream*>(context);
  s->Write(data, static_cast<int32_t>(size));
  return !s->fail();
}
bool StreamFlush(void* context) {
  return !static_cast<TVXiostream*>(context)->fail();
}

VXStatus MemoryRead(void* context, void* buffer, uint32_t count, uint32_t* actual) {
  auto* m = static_cast<JpegMemoryInput*>(context);
  const size_t left = m->size - m->position;
  const size_t n = count < left ? count : left;
  if (n > 0) std::memcpy(buffer, m->data + m->position, n);
  m->position += n;
  *actual = static_cast<uint32_t>(n);
  return n < count ? kVXErrEndOfFile : kVXNoErr;
}
VXStatus MemoryRewind(void* context) {
  static_cast<JpegMemoryInput*>(context)->position = 0;
  return kVXNoErr;
}

// --- Handles ---------------------------------------------------------------

JpegCodecHandle* new_handle() {
  auto* h = static_cast<JpegCodecHandle*>(std::calloc(1, sizeof(JpegCodecHandle)));
  if (h == nullptr) return nullptr;
  h->parts = static_cast<JpegCodecParts*>(std::calloc(1, sizeof(JpegCodecParts)));
  if (h->parts != nullptr) h->parts->error = new_error_manager();
  if (h->parts == nullptr || h->parts->error == nullptr) {
    if (h->parts != nullptr) std::free(h->parts);
    std::free(h);
    return nullptr;
  }
  return h;
}

void free_handle(JpegCodecHandle* h) {
  free_profile_sink(h->parts->sink);
  std::free(h->parts->compressor);
  std::free(h->parts->decompressor);
  std::free(h->parts->error);
  std::free(h->parts);
  std::free(h);
}

// The set-up of a decoder, under its recovery point.
void start_decoder(JpegCodecHandle* h) {
  JpegCodecParts* p = h->parts;
  jpeg_decompress_struct* d = p->decompressor;
  if (setjmp(p->error->recovery) != 0) {
    h->failed = 1;
    return;
  }
  jpeg_create_decompress(d);
  d->client_data = p;
  install_source(d, p->input);
  p->sink = static_cast<ProfileSink*>(std::calloc(1, sizeof(ProfileSink)));
  if (p->sink == nullptr) ERREXIT(d, JERR_OUT_OF_MEMORY);
  p->sink->consistent = true;
  jpeg_set_marker_processor(d, JPEG_APP0 + 2, CollectProfileSegment);
  jpeg_read_header(d, TRUE);
  h->colour_space = d->jpeg_color_space;
  // Colour files come out as 32-bit pixels, grey ones as bytes.
  if (d->jpeg_color_space == JCS_RGB || d->jpeg_color_space == JCS_YCbCr)
    d->out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(d);
  h->width = d->output_width;
  h->height = d->output_height;
  h->row_bytes = d->output_width * static_cast<uint32_t>(d->output_components);
  h->components = static_cast<uint32_t>(d->num_components);
  h->density_unit = d->density_unit;
  h->x_density = d->X_density;
  h->progressive = d->progressive_mode != 0;
}

// The set-up of an encoder, under its recovery point.
void start_encoder(JpegCodecHandle* h, uint32_t width, uint32_t height, int32_t components,
                   int32_t colour_space, bool progressive, float quality, float smoothing,
                   int16_t density) {
  JpegCodecParts* p = h->parts;
  jpeg_compress_struct* c = p->compressor;
  if (setjmp(p->error->recovery) != 0) {
    h->failed = 1;
    return;
  }
  jpeg_create_compress(c);
  c->client_data = p;
  install_destination(c, p->output);
  c->image_width = width;
  c->image_height = height;
  if (components == 3 && colour_space == JCS_RGB) {
    // 32-bit pixels, the fourth byte ignored.
    c->input_components = 4;
    c->in_color_space = JCS_EXT_BGRX;
  } else {
    c->input_components = components;
    c->in_color_space = static_cast<J_COLOR_SPACE>(colour_space);
  }
  jpeg_set_defaults(c);
  const float percent = quality * 100.0f;
  jpeg_set_quality(c, static_cast<int>(percent), TRUE);
  c->smoothing_factor = static_cast<int>(smoothing * 100.0f);
  c->dct_method = JDCT_ISLOW;
  c->density_unit = 1;
  c->X_density = static_cast<UINT16>(density);
  c->Y_density = static_cast<UINT16>(density);
  c->optimize_coding = TRUE;
  if (progressive) jpeg_simple_progression(c);
  jpeg_start_compress(c, TRUE);
  // The profile after the JFIF segment, in chunks numbered 1..N of N.
  if (p->profile_length > 0 && p->profile != nullptr) {
    const uint32_t n = (p->profile_length + kJpegProfileChunk - 1) / kJpegProfileChunk;
    if (n > 255) ERREXIT(c, JERR_BAD_LENGTH);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t offset = i * kJpegProfileChunk;
      const uint32_t left = p->profile_length - offset;
      const uint32_t chunk = left < kJpegProfileChunk ? left : kJpegProfileChunk;
      jpeg_write_m_header(c, JPEG_APP0 + 2, chunk + 14);
      for (const char* t = "ICC_PROFILE"; *t != 0; ++t) jpeg_write_m_byte(c, *t);
      jpeg_write_m_byte(c, 0);
      jpeg_write_m_byte(c, static_cast<int>(i + 1));
      jpeg_write_m_byte(c, static_cast<int>(n));
      for (uint32_t k = 0; k < chunk; ++k) jpeg_write_m_byte(c, p->profile[offset + k]);
    }
  }
}

}  // namespace

JpegInput JpegMemoryInput::input() {
  return JpegInput{&MemoryRead, &MemoryRewind, this};
}

JpegCodecHandle* OpenJpegDecompressorOn(const JpegInput& input) {
  JpegCodecHandle* h = new_handle();
  if (h == nullptr) return nullptr;
  h->parts->input = input;
  h->parts->decompressor =
      static_cast<jpeg_decompress_struct*>(std::calloc(1, sizeof(jpeg_decompress_struct)));
  if (h->parts->decompressor == nullptr) {
    h->failed = 1;
    return h;
  }
  h->parts->decompressor->err = &h->parts->error->pub;
  start_decoder(h);
  return h;
}

JpegCodecHandle* OpenJpegDecompressor(IVXFile* file) {
  return OpenJpegDecompressorOn(JpegInput{&FileRead, &FileRewind, file});
}

int32_t ReadJpegRow(JpegCodecHandle* h, void* row) {
  if (h == nullptr || h->failed != 0 || h->parts->decompressor == nullptr) return 1;
  jpeg_decompress_struct* d = h->parts->decompressor;
  if (d->output_scanline >= d->output_height) return 1;
  if (setjmp(h->parts->error->recovery) != 0) {
    h->failed = 1;
    return 1;
  }
  JSAMPROW rows[1] = {static_cast<JSAMPROW>(row)};
  return jpeg_read_scanlines(d, rows, 1) == 1 ? 0 : 1;
}

bool GetJpegIccProfile(JpegCodecHandle* h, const uint8_t** bytes, uint32_t* length) {
  if (h == nullptr || bytes == nullptr || length == nullptr || h->parts->decompressor == nullptr)
    return false;
  const ProfileSink* sink = h->parts->sink;
  if (sink == nullptr || sink->size == 0 || !sink->consistent || sink->segments != sink->count)
    return false;
  *bytes = sink->data;
  *length = static_cast<uint32_t>(sink->size);
  return true;
}

bool JpegHadWarnings(const JpegCodecHandle* h) {
  return h != nullptr && h->parts->error->pub.num_warnings > 0;
}

const char* JpegLastMessage(const JpegCodecHandle* h) {
  return h != nullptr ? h->parts->error->message : "";
}

int32_t CloseJpegDecompressor(JpegCodecHandle* h) {
  if (h == nullptr) return 0;
  jpeg_decompress_struct* d = h->parts->decompressor;
  if (d != nullptr && d->err != nullptr && d->mem != nullptr) {
    const bool finish = h->failed == 0 && d->output_scanline >= d->output_height;
    if (finish) {
      if (setjmp(h->parts->error->recovery) == 0) jpeg_finish_decompress(d);
    }
    if (setjmp(h->parts->error->recovery) == 0) jpeg_destroy_decompress(d);
  }
  free_handle(h);
  return 0;
}

JpegCodecHandle* OpenJpegCompressorOn(const JpegOutput& output, uint32_t width, uint32_t height,
                                      int32_t components, int32_t colour_space, bool progressive,
                                      float quality, float smoothing, int16_t density,
                                      uint32_t profile_length, const uint8_t* profile) {
  JpegCodecHandle* h = new_handle();
  if (h == nullptr) return nullptr;
  h->parts->output = output;
  h->parts->profile = profile;
  h->parts->profile_length = profile_length;
  h->parts->compressor =
      static_cast<jpeg_compress_struct*>(std::calloc(1, sizeof(jpeg_compress_struct)));
  if (h->parts->compressor == nullptr || output.write == nullptr) {
    h->failed = 1;
    return h;
  }
  h->parts->compressor->err = &h->parts->error->pub;
  start_encoder(h, width, height, components, colour_space, progressive, quality, smoothing,
                density);
  return h;
}

JpegCodecHandle* OpenJpegCompressor(IVXFile* file, TVXiostream* stream, uint32_t width,
                                    uint32_t height, int32_t components, int32_t colour_space,
                                    bool progressive, float quality, float smoothing,
                                    int16_t density, uint32_t profile_length,
                                    const uint8_t* profile) {
  const JpegOutput output = file != nullptr     ? JpegOutput{&FileWrite, &FileFlush, file}
                            : stream != nullptr ? JpegOutput{&StreamWrite, &StreamFlush, stream}
                                                : JpegOutput{};
  return OpenJpegCompressorOn(output, width, height, components, colour_space, progressive, quality,
                              smoothing, density, profile_length, profile);
}

int32_t WriteJpegRow(JpegCodecHandle* h, const void* row) {
  if (h == nullptr || h->failed != 0 || h->parts->compressor == nullptr) return 1;
  jpeg_compress_struct* c = h->parts->compressor;
  if (c->next_scanline >= c->image_height) return 1;
  if (setjmp(h->parts->error->recovery) != 0) {
    h->failed = 1;
    return 1;
  }
  JSAMPROW rows[1] = {static_cast<JSAMPROW>(const_cast<void*>(row))};
  return jpeg_write_scanlines(c, rows, 1) == 1 ? 0 : 1;
}

bool CloseJpegCompressor(JpegCodecHandle* h) {
  if (h == nullptr) return false;
  jpeg_compress_struct* c = h->parts->compressor;
  if (c != nullptr && c->err != nullptr && c->mem != nullptr) {
    if (setjmp(h->parts->error->recovery) != 0) {
      h->failed = 1;
    } else if (h->failed == 0) {
      jpeg_finish_compress(c);
    }
    if (setjmp(h->parts->error->recovery) == 0) jpeg_destroy_compress(c);
  }
  // A failure while finishing (the last buffer not written) counts too.
  const bool trouble = h->parts->error->pub.num_warnings > 0 || h->failed != 0;
  free_handle(h);
  return trouble;
}
