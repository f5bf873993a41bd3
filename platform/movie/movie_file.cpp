#include "platform/movie/movie_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/os/loaded_library.h"

namespace bw::platform {

namespace {

// The codec libraries are loaded when the first movie is probed, read or
// written, not linked: they and the eighty-odd libraries they pull in would
// otherwise be mapped (some 15 MB resident) in every run of every program.
// Each is asked for by the major version of the headers built against, so
// a function has the type its declaration gives it.
enum MovieLibrary : int { kUtil, kScale, kCodec, kFormat, kMovieLibraryCount };

std::array<std::string, kMovieLibraryCount> default_library_names() {
  return {"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
          "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
          "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
          "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)};
}

// Every function used here, with the library that has it.
#define BW_MOVIE_FUNCTIONS(X)                \
  X(kUtil, av_dict_free)                     \
  X(kUtil, av_dict_set)                      \
  X(kUtil, av_dict_set_int)                  \
  X(kUtil, av_frame_alloc)                   \
  X(kUtil, av_frame_free)                    \
  X(kUtil, av_frame_get_buffer)              \
  X(kUtil, av_frame_make_writable)           \
  X(kUtil, av_frame_unref)                   \
  X(kUtil, av_free)                          \
  X(kUtil, av_freep)                         \
  X(kUtil, av_log_set_level)                 \
  X(kUtil, av_malloc)                        \
  X(kUtil, av_rescale_q)                     \
  X(kUtil, av_strerror)                      \
  X(kScale, sws_freeContext)                 \
  X(kScale, sws_getCachedContext)            \
  X(kScale, sws_getContext)                  \
  X(kScale, sws_scale)                       \
  X(kCodec, av_packet_alloc)                 \
  X(kCodec, av_packet_free)                  \
  X(kCodec, av_packet_rescale_ts)            \
  X(kCodec, av_packet_unref)                 \
  X(kCodec, avcodec_alloc_context3)          \
  X(kCodec, avcodec_find_encoder)            \
  X(kCodec, avcodec_find_encoder_by_name)    \
  X(kCodec, avcodec_free_context)            \
  X(kCodec, avcodec_open2)                   \
  X(kCodec, avcodec_parameters_from_context) \
  X(kCodec, avcodec_parameters_to_context)   \
  X(kCodec, avcodec_receive_frame)           \
  X(kCodec, avcodec_receive_packet)          \
  X(kCodec, avcodec_send_frame)              \
  X(kCodec, avcodec_send_packet)             \
  X(kFormat, av_find_best_stream)            \
  X(kFormat, av_find_input_format)           \
  X(kFormat, av_interleaved_write_frame)     \
  X(kFormat, av_read_frame)                  \
  X(kFormat, av_write_trailer)               \
  X(kFormat, avformat_alloc_output_context2) \
  X(kFormat, avformat_close_input)           \
  X(kFormat, avformat_find_stream_info)      \
  X(kFormat, avformat_free_context)          \
  X(kFormat, avformat_new_stream)            \
  X(kFormat, avformat_open_input)            \
  X(kFormat, avformat_write_header)          \
  X(kFormat, avio_alloc_context)             \
  X(kFormat, avio_context_free)              \
  X(kFormat, avio_flush)

struct Libraries {
  // Empty once every library and function was found; otherwise why not, and
  // no function may be called.
  std::string why;
// A member named as the function, of the type its declaration gives it (a
// declarator: the name cannot be parenthesised).
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define BW_MOVIE_FUNCTION_POINTER(library, name) decltype(&::name) name = nullptr;
  BW_MOVIE_FUNCTIONS(BW_MOVIE_FUNCTION_POINTER)
#undef BW_MOVIE_FUNCTION_POINTER
};

Libraries load_libraries(const std::array<std::string, kMovieLibraryCount>& names) {
  constexpr const char* kWhat = "movie libraries";
  Libraries av;
  void* handles[kMovieLibraryCount] = {};
  auto fail = [&] {
    for (void* handle : handles) close_library(handle);
    return std::move(av);
  };
  for (int i = 0; i < kMovieLibraryCount; ++i) {
    handles[i] = open_library(names[size_t(i)], kWhat, &av.why);
    if (handles[i] == nullptr) return fail();
  }
#define BW_MOVIE_FUNCTION_LOOKUP(library, name)                                                \
  if (!find_library_function(handles[library], names[size_t(library)], #name, kWhat, &av.name, \
                             &av.why))                                                         \
    return fail();
  BW_MOVIE_FUNCTIONS(BW_MOVIE_FUNCTION_LOOKUP)
#undef BW_MOVIE_FUNCTION_LOOKUP
  // The libraries print to standard error unless told not to; every
  // failure here travels to the caller in words instead.
  av.av_log_set_level(AV_LOG_QUIET);
  return av;
}

struct LibraryState {
  // The libraries' names, changed only under the loads' lock.
  std::array<std::string, kMovieLibraryCount> names = default_library_names();
  LoadedOnce<Libraries> loads;
};

LibraryState& library_state() {
  static LibraryState state;
  return state;
}

// The libraries, loaded by the first call of any thread; `why` non-empty
// when they cannot be used.
const Libraries& libraries() {
  LibraryState& state = library_state();
  return state.loads.get([&state] { return load_libraries(state.names); });
}

std::string library_error(const Libraries& av, const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av.av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

struct FormatInput {
  const Libraries& av;
  AVFormatContext* context = nullptr;
  ~FormatInput() { av.avformat_close_input(&context); }
};

// Opens `path` and finds its main video track: its index, or a negative
// library code.
int open_video_input(const std::string& path, FormatInput* input, const AVCodec** decoder) {
  const Libraries& av = input->av;
  // Only the movie container is tried: left to guess, the libraries take
  // a still picture (PNG, JPEG) for a movie of one frame.
  const AVInputFormat* movie_format = av.av_find_input_format("mov");
  if (movie_format == nullptr) return AVERROR_DEMUXER_NOT_FOUND;
  int code = av.avformat_open_input(&input->context, path.c_str(), movie_format, nullptr);
  if (code < 0) return code;
  code = av.avformat_find_stream_info(input->context, nullptr);
  if (code < 0) return code;
  return av.av_find_best_stream(input->context, AVMEDIA_TYPE_VIDEO, -1, -1, decoder, 0);
}

}  // namespace

bool MovieLibrariesAvailable(std::string* why) {
  const Libraries& av = libraries();
  if (why != nullptr) *why = av.why;
  return av.why.empty();
}

void SetMovieLibraryNamesForTests(const std::vector<std::string>& names) {
  LibraryState& state = library_state();
  state.loads.reload([&] {
    state.names = default_library_names();
    for (size_t i = 0; i < std::min(names.size(), state.names.size()); ++i)
      state.names[i] = names[i];
  });
}

bool ProbeMovieFile(const std::string& path, MovieStreamInfo* info) {
  if (info == nullptr) return false;
  const Libraries& av = libraries();
  if (!av.why.empty()) return false;
  FormatInput input{av};
  const int video = open_video_input(path, &input, nullptr);
  if (video < 0) return false;
  const AVCodecParameters* parameters = input.context->streams[video]->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0) return false;
  // The samples are counted, not taken from the header: many files leave
  // the count out or get it wrong.
  // The first sample lasts until the second is decoded (samples come in
  // decoding order); a movie of one sample says its length itself.
  int32_t samples = 0;
  int64_t first_dts = AV_NOPTS_VALUE, first_length = 0, first_duration = 0;
  const AVRational time_base = input.context->streams[video]->time_base;
  AVPacket* packet = av.av_packet_alloc();
  if (packet == nullptr) return false;
  while (av.av_read_frame(input.context, packet) >= 0) {
    if (packet->stream_index == video && samples < INT32_MAX) {
      if (samples == 0) {
        first_dts = packet->dts;
        first_length = packet->duration;
      } else if (samples == 1 && first_dts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE) {
        first_length = packet->dts - first_dts;
      }
      ++samples;
    }
    av.av_packet_unref(packet);
  }
  first_duration = av.av_rescale_q(first_length, time_base, AVRational{1, 600});
  av.av_packet_free(&packet);
  info->width = parameters->width;
  info->height = parameters->height;
  info->frame_count = samples;
  info->first_duration = int32_t(std::clamp<int64_t>(first_duration, 0, INT32_MAX));
  return true;
}

struct MovieFrameReader::State {
  explicit State(const Libraries& libraries) : av(libraries), input{libraries} {}
  const Libraries& av;
  FormatInput input;
  AVCodecContext* decoder = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int video = -1;
  int32_t width = 0, height = 0;
  bool input_ended = false;
  bool finished = false;
  bool failed = false;
  std::string why;

  ~State() {
    av.sws_freeContext(scaler);
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.avcodec_free_context(&decoder);
  }

  bool fail(std::string reason) {
    failed = true;
    finished = true;
    why = std::move(reason);
    return false;
  }
};

MovieFrameReader::MovieFrameReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieFrameReader::~MovieFrameReader() = default;

std::unique_ptr<MovieFrameReader> MovieFrameReader::Open(const std::string& path,
                                                         std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  const Libraries& av = libraries();
  if (!av.why.empty()) return refuse(av.why);
  auto state = std::make_unique<State>(av);
  const AVCodec* codec = nullptr;
  const int video = open_video_input(path, &state->input, &codec);
  if (video < 0 || codec == nullptr)
    return refuse(video == AVERROR_DECODER_NOT_FOUND ? "no decoder for the movie's pictures"
                                                     : "not a movie with pictures");
  const AVCodecParameters* parameters = state->input.context->streams[video]->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0) return refuse("the movie has no size");
  state->video = video;
  state->width = parameters->width;
  state->height = parameters->height;
  state->decoder = av.avcodec_alloc_context3(codec);
  state->packet = av.av_packet_alloc();
  state->frame = av.av_frame_alloc();
  if (state->decoder == nullptr || state->packet == nullptr || state->frame == nullptr)
    return refuse("out of memory");
  if (const int code = av.avcodec_parameters_to_context(state->decoder, parameters); code < 0)
    return refuse(library_error(av, "decoder set-up", code));
  state->decoder->thread_count = 1;
  if (const int code = av.avcodec_open2(state->decoder, codec, nullptr); code < 0)
    return refuse(library_error(av, "decoder", code));
  return std::unique_ptr<MovieFrameReader>(new MovieFrameReader(std::move(state)));
}

int32_t MovieFrameReader::width() const {
  return state_->width;
}
int32_t MovieFrameReader::height() const {
  return state_->height;
}
bool MovieFrameReader::failed() const {
  return state_->failed;
}
const std::string& MovieFrameReader::why() const {
  return state_->why;
}

bool MovieFrameReader::Next(uint32_t* pixels) {
  State& s = *state_;
  const Libraries& av = s.av;
  if (s.finished || pixels == nullptr) return false;
  for (;;) {
    const int received = av.avcodec_receive_frame(s.decoder, s.frame);
    if (received == 0) break;
    if (received == AVERROR_EOF) {
      s.finished = true;
      return false;
    }
    if (received != AVERROR(EAGAIN)) return s.fail(library_error(av, "damaged picture", received));
    if (s.input_ended) return s.fail("the decoder stopped early");
    const int read = av.av_read_frame(s.input.context, s.packet);
    if (read < 0) {
      // The end of the file (or a cut-off one): what the decoder still
      // holds comes out next.
      s.input_ended = true;
      av.avcodec_send_packet(s.decoder, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.video) {
      const int sent = av.avcodec_send_packet(s.decoder, s.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av.av_packet_unref(s.packet);
        return s.fail(library_error(av, "damaged picture", sent));
      }
    }
    av.av_packet_unref(s.packet);
  }
  // A picture whose size or layout changed mid-movie is scaled to the size
  // the movie began with: every frame of a frame stack has one size.
  s.scaler = av.sws_getCachedContext(
      s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format), s.width, s.height,
      AV_PIX_FMT_RGB32, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) {
    av.av_frame_unref(s.frame);
    return s.fail("the movie's picture format cannot be converted");
  }
  uint8_t* rows[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  int strides[4] = {s.width * 4, 0, 0, 0};
  av.sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, rows, strides);
  av.av_frame_unref(s.frame);
  const size_t count = size_t(s.width) * size_t(s.height);
  for (size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
  return true;
}

namespace {

// The writer's place in its sink: the format writes in order and seeks back
// to fill in sizes once they are known.
struct SinkPosition {
  MovieSink* sink = nullptr;
  int64_t position = 0;
  int64_t size = 0;
  bool failed = false;
};

int sink_write(void* opaque, uint8_t* data, int count) {
  auto* sink = static_cast<SinkPosition*>(opaque);
  if (count < 0 || sink->position > sink->size ||
      !sink->sink->PutAt(sink->position, data, size_t(count))) {
    sink->failed = true;
    return AVERROR(EIO);
  }
  sink->position += count;
  sink->size = std::max(sink->size, sink->position);
  return count;
}

int64_t sink_seek(void* opaque, int64_t offset, int whence) {
  auto* sink = static_cast<SinkPosition*>(opaque);
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return sink->size;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += sink->position;
      break;
    case SEEK_END:
      offset += sink->size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  sink->position = offset;
  return offset;
}

const AVCodec* encoder_for(const Libraries& av, MovieCompressor compressor) {
  switch (compressor) {
    case MovieCompressor::kH264:
      if (const AVCodec* c = av.avcodec_find_encoder_by_name("libx264")) return c;
      return av.avcodec_find_encoder(AV_CODEC_ID_H264);
    case MovieCompressor::kMotionJpeg:
      return av.avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case MovieCompressor::kPng:
      return av.avcodec_find_encoder(AV_CODEC_ID_PNG);
    case MovieCompressor::kAnimation:
      return av.avcodec_find_encoder(AV_CODEC_ID_QTRLE);
  }
  return nullptr;
}

// Chroma halved where the sides allow it (what players expect); an odd side
// keeps full chroma so no row or column is lost.
AVPixelFormat encoder_pixels(MovieCompressor compressor, int32_t width, int32_t height) {
  const bool even = width % 2 == 0 && height % 2 == 0;
  switch (compressor) {
    case MovieCompressor::kH264:
      return even ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    case MovieCompressor::kMotionJpeg:
      return even ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUVJ444P;
    case MovieCompressor::kPng:
    case MovieCompressor::kAnimation:
      return AV_PIX_FMT_RGB24;
  }
  return AV_PIX_FMT_NONE;
}

}  // namespace

bool MovieCompressorAvailable(MovieCompressor compressor) {
  const Libraries& av = libraries();
  return av.why.empty() && encoder_for(av, compressor) != nullptr;
}

struct MovieFrameWriter::State {
  explicit State(const Libraries& libraries) : av(libraries) {}
  const Libraries& av;
  SinkPosition sink;
  AVIOContext* io = nullptr;
  AVFormatContext* output = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* stream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  MovieEncoding encoding;
  int32_t width = 0, height = 0;
  int64_t frames = 0;
  bool header_written = false;
  bool finished = false;
  std::string why;

  ~State() {
    av.sws_freeContext(scaler);
    av.av_frame_free(&frame);
    av.av_packet_free(&packet);
    av.avcodec_free_context(&encoder);
    if (output != nullptr) {
      output->pb = nullptr;
      av.avformat_free_context(output);
    }
    if (io != nullptr) av.av_freep(&io->buffer);
    av.avio_context_free(&io);
  }

  bool fail(std::string reason) {
    if (sink.failed) reason = "the movie's file could not be written";
    why = std::move(reason);
    finished = true;
    return false;
  }

  // Every packet the encoder has ready goes into the file.
  bool drain() {
    for (;;) {
      const int got = av.avcodec_receive_packet(encoder, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return fail(library_error(av, "compressor", got));
      if (packet->duration == 0) packet->duration = encoding.frame_duration;
      av.av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av.av_interleaved_write_frame(output, packet);
      av.av_packet_unref(packet);
      if (written < 0) return fail(library_error(av, "writing the movie", written));
    }
  }
};

MovieFrameWriter::MovieFrameWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieFrameWriter::~MovieFrameWriter() = default;
const std::string& MovieFrameWriter::why() const {
  return state_->why;
}

std::unique_ptr<MovieFrameWriter> MovieFrameWriter::Create(MovieSink* sink, int32_t width,
                                                           int32_t height,
                                                           const MovieEncoding& encoding,
                                                           std::string* why) {
  auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (sink == nullptr || width <= 0 || height <= 0) return refuse("no picture to write");
  const Libraries& av = libraries();
  if (!av.why.empty()) return refuse(av.why);
  const AVCodec* codec = encoder_for(av, encoding.compressor);
  if (codec == nullptr) return refuse("this system has no such compressor");
  auto state = std::make_unique<State>(av);
  State& s = *state;
  s.sink.sink = sink;
  s.encoding = encoding;
  s.encoding.frame_duration = std::max(encoding.frame_duration, 1);
  s.encoding.quality = std::clamp(encoding.quality, 0, 100);
  s.width = width;
  s.height = height;

  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av.av_malloc(kBufferBytes));
  if (buffer == nullptr) return refuse("out of memory");
  s.io = av.avio_alloc_context(buffer, kBufferBytes, 1, &s.sink, nullptr, &sink_write, &sink_seek);
  if (s.io == nullptr) {
    av.av_free(buffer);
    return refuse("out of memory");
  }
  if (av.avformat_alloc_output_context2(&s.output, nullptr, "mov", nullptr) < 0 ||
      s.output == nullptr)
    return refuse("no QuickTime movie writer on this system");
  s.output->pb = s.io;

  s.encoder = av.avcodec_alloc_context3(codec);
  s.frame = av.av_frame_alloc();
  s.packet = av.av_packet_alloc();
  if (s.encoder == nullptr || s.frame == nullptr || s.packet == nullptr)
    return refuse("out of memory");
  AVCodecContext& e = *s.encoder;
  e.width = width;
  e.height = height;
  e.pix_fmt = encoder_pixels(encoding.compressor, width, height);
  e.time_base = AVRational{1, 600};
  e.framerate = AVRational{600, s.encoding.frame_duration};
  e.thread_count = 1;
  if (encoding.key_frame_rate > 0) e.gop_size = encoding.key_frame_rate;
  if (s.output->oformat->flags & AVFMT_GLOBALHEADER) e.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  if (encoding.compressor == MovieCompressor::kH264) {
    // Quality 100 is near-exact (rate factor 10), 0 the smallest (45).
    const int factor = 45 - (s.encoding.quality * 35 + 50) / 100;
    av.av_dict_set_int(&options, "crf", factor, 0);
    av.av_dict_set(&options, "preset", "medium", 0);
  } else if (encoding.compressor == MovieCompressor::kMotionJpeg) {
    // The quantiser from 2 (best) to 31 (smallest).
    const int q = 2 + ((100 - s.encoding.quality) * 29 + 50) / 100;
    e.flags |= AV_CODEC_FLAG_QSCALE;
    e.global_quality = FF_QP2LAMBDA * q;
    e.color_range = AVCOL_RANGE_JPEG;
  }
  const int opened = av.avcodec_open2(&e, codec, &options);
  av.av_dict_free(&options);
  if (opened < 0) return refuse(library_error(av, "compressor", opened));

  s.stream = av.avformat_new_stream(s.output, nullptr);
  if (s.stream == nullptr) return refuse("out of memory");
  if (const int code = av.avcodec_parameters_from_context(s.stream->codecpar, &e); code < 0)
    return refuse(library_error(av, "compressor", code));
  s.stream->time_base = AVRational{1, 600};
  s.stream->avg_frame_rate = e.framerate;
  AVDictionary* format_options = nullptr;
  av.av_dict_set(&format_options, "video_track_timescale", "600", 0);
  const int header = av.avformat_write_header(s.output, &format_options);
  av.av_dict_free(&format_options);
  if (header < 0) {
    s.fail(library_error(av, "writing the movie", header));
    return refuse(s.why);
  }
  s.header_written = true;

  s.frame->format = e.pix_fmt;
  s.frame->width = width;
  s.frame->height = height;
  if (const int code = av.av_frame_get_buffer(s.frame, 0); code < 0)
    return refuse(library_error(av, "out of memory", code));
  s.scaler = av.sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height, e.pix_fmt,
                               SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                               nullptr, nullptr);
  if (s.scaler == nullptr) return refuse("the compressor's picture format cannot be made");
  return std::unique_ptr<MovieFrameWriter>(new MovieFrameWriter(std::move(state)));
}

bool MovieFrameWriter::Write(const uint32_t* pixels) {
  State& s = *state_;
  const Libraries& av = s.av;
  if (s.finished) return false;
  if (pixels == nullptr) return s.fail("no picture to write");
  if (const int code = av.av_frame_make_writable(s.frame); code < 0)
    return s.fail(library_error(av, "out of memory", code));
  const uint8_t* rows[4] = {reinterpret_cast<const uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int strides[4] = {s.width * 4, 0, 0, 0};
  av.sws_scale(s.scaler, rows, strides, 0, s.height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.frames * s.encoding.frame_duration;
  if (s.encoding.compressor == MovieCompressor::kMotionJpeg)
    s.frame->quality = s.encoder->global_quality;
  ++s.frames;
  const int sent = av.avcodec_send_frame(s.encoder, s.frame);
  if (sent < 0) return s.fail(library_error(av, "compressor", sent));
  return s.drain();
}

bool MovieFrameWriter::Finish() {
  State& s = *state_;
  const Libraries& av = s.av;
  if (s.finished) return false;
  const int flushed = av.avcodec_send_frame(s.encoder, nullptr);
  if (flushed < 0 && flushed != AVERROR_EOF)
    return s.fail(library_error(av, "compressor", flushed));
  if (!s.drain()) return false;
  const int trailer = av.av_write_trailer(s.output);
  av.avio_flush(s.io);
  if (trailer < 0 || s.sink.failed || s.io->error < 0)
    return s.fail(library_error(av, "writing the movie", trailer < 0 ? trailer : AVERROR(EIO)));
  s.finished = true;
  return true;
}

}  // namespace bw::platform

#undef BW_MOVIE_FUNCTIONS
