#include "platform/movie/movie_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace bw::platform {

namespace {

// The libraries print to standard error unless told not to; every failure
// here travels to the caller in words instead.
void quiet_libraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string library_error(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

struct FormatInput {
  AVFormatContext* context = nullptr;
  ~FormatInput() { avformat_close_input(&context); }
};

// Opens `path` and finds its main video track: its index, or a negative
// library code.
int open_video_input(const std::string& path, FormatInput* input, const AVCodec** decoder) {
  quiet_libraries();
  // Only the movie container is tried: left to guess, the libraries take
  // a still picture (PNG, JPEG) for a movie of one frame.
  const AVInputFormat* movie_format = av_find_input_format("mov");
  if (movie_format == nullptr) return AVERROR_DEMUXER_NOT_FOUND;
  int code = avformat_open_input(&input->context, path.c_str(), movie_format, nullptr);
  if (code < 0) return code;
  code = avformat_find_stream_info(input->context, nullptr);
  if (code < 0) return code;
  return av_find_best_stream(input->context, AVMEDIA_TYPE_VIDEO, -1, -1, decoder, 0);
}

}  // namespace

bool ProbeMovieFile(const std::string& path, MovieStreamInfo* info) {
  if (info == nullptr) return false;
  FormatInput input;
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
  AVPacket* packet = av_packet_alloc();
  if (packet == nullptr) return false;
  while (av_read_frame(input.context, packet) >= 0) {
    if (packet->stream_index == video && samples < INT32_MAX) {
      if (samples == 0) {
        first_dts = packet->dts;
        first_length = packet->duration;
      } else if (samples == 1 && first_dts != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE) {
        first_length = packet->dts - first_dts;
      }
      ++samples;
    }
    av_packet_unref(packet);
  }
  first_duration = av_rescale_q(first_length, time_base, AVRational{1, 600});
  av_packet_free(&packet);
  info->width = parameters->width;
  info->height = parameters->height;
  info->frame_count = samples;
  info->first_duration = int32_t(std::clamp<int64_t>(first_duration, 0, INT32_MAX));
  return true;
}

struct MovieFrameReader::State {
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
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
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
  auto state = std::make_unique<State>();
  const AVCodec* codec = nullptr;
  const int video = open_video_input(path, &state->input, &codec);
  auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (video < 0 || codec == nullptr)
    return refuse(video == AVERROR_DECODER_NOT_FOUND ? "no decoder for the movie's pictures"
                                                     : "not a movie with pictures");
  const AVCodecParameters* parameters = state->input.context->streams[video]->codecpar;
  if (parameters->width <= 0 || parameters->height <= 0) return refuse("the movie has no size");
  state->video = video;
  state->width = parameters->width;
  state->height = parameters->height;
  state->decoder = avcodec_alloc_context3(codec);
  state->packet = av_packet_alloc();
  state->frame = av_frame_alloc();
  if (state->decoder == nullptr || state->packet == nullptr || state->frame == nullptr)
    return refuse("out of memory");
  if (const int code = avcodec_parameters_to_context(state->decoder, parameters); code < 0)
    return refuse(library_error("decoder set-up", code));
  state->decoder->thread_count = 1;
  if (const int code = avcodec_open2(state->decoder, codec, nullptr); code < 0)
    return refuse(library_error("decoder", code));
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
  if (s.finished || pixels == nullptr) return false;
  for (;;) {
    const int received = avcodec_receive_frame(s.decoder, s.frame);
    if (received == 0) break;
    if (received == AVERROR_EOF) {
      s.finished = true;
      return false;
    }
    if (received != AVERROR(EAGAIN)) return s.fail(library_error("damaged picture", received));
    if (s.input_ended) return s.fail("the decoder stopped early");
    const int read = av_read_frame(s.input.context, s.packet);
    if (read < 0) {
      // The end of the file (or a cut-off one): what the decoder still
      // holds comes out next.
      s.input_ended = true;
      avcodec_send_packet(s.decoder, nullptr);
      continue;
    }
    if (s.packet->stream_index == s.video) {
      const int sent = avcodec_send_packet(s.decoder, s.packet);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        av_packet_unref(s.packet);
        return s.fail(library_error("damaged picture", sent));
      }
    }
    av_packet_unref(s.packet);
  }
  // A picture whose size or layout changed mid-movie is scaled to the size
  // the movie began with: every frame of a frame stack has one size.
  s.scaler = sws_getCachedContext(
      s.scaler, s.frame->width, s.frame->height, AVPixelFormat(s.frame->format), s.width, s.height,
      AV_PIX_FMT_RGB32, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) {
    av_frame_unref(s.frame);
    return s.fail("the movie's picture format cannot be converted");
  }
  uint8_t* rows[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
  int strides[4] = {s.width * 4, 0, 0, 0};
  sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, rows, strides);
  av_frame_unref(s.frame);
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

const AVCodec* encoder_for(MovieCompressor compressor) {
  switch (compressor) {
    case MovieCompressor::kH264:
      if (const AVCodec* c = avcodec_find_encoder_by_name("libx264")) return c;
      return avcodec_find_encoder(AV_CODEC_ID_H264);
    case MovieCompressor::kMotionJpeg:
      return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case MovieCompressor::kPng:
      return avcodec_find_encoder(AV_CODEC_ID_PNG);
    case MovieCompressor::kAnimation:
      return avcodec_find_encoder(AV_CODEC_ID_QTRLE);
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
  quiet_libraries();
  return encoder_for(compressor) != nullptr;
}

struct MovieFrameWriter::State {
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
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    if (output != nullptr) {
      output->pb = nullptr;
      avformat_free_context(output);
    }
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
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
      const int got = avcodec_receive_packet(encoder, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return fail(library_error("compressor", got));
      if (packet->duration == 0) packet->duration = encoding.frame_duration;
      av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(output, packet);
      av_packet_unref(packet);
      if (written < 0) return fail(library_error("writing the movie", written));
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
  quiet_libraries();
  auto refuse = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (sink == nullptr || width <= 0 || height <= 0) return refuse("no picture to write");
  const AVCodec* codec = encoder_for(encoding.compressor);
  if (codec == nullptr) return refuse("this system has no such compressor");
  auto state = std::make_unique<State>();
  State& s = *state;
  s.sink.sink = sink;
  s.encoding = encoding;
  s.encoding.frame_duration = std::max(encoding.frame_duration, 1);
  s.encoding.quality = std::clamp(encoding.quality, 0, 100);
  s.width = width;
  s.height = height;

  constexpr int kBufferBytes = 1 << 16;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return refuse("out of memory");
  s.io = avio_alloc_context(buffer, kBufferBytes, 1, &s.sink, nullptr, &sink_write, &sink_seek);
  if (s.io == nullptr) {
    av_free(buffer);
    return refuse("out of memory");
  }
  if (avformat_alloc_output_context2(&s.output, nullptr, "mov", nullptr) < 0 || s.output == nullptr)
    return refuse("no QuickTime movie writer on this system");
  s.output->pb = s.io;

  s.encoder = avcodec_alloc_context3(codec);
  s.frame = av_frame_alloc();
  s.packet = av_packet_alloc();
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
    av_dict_set_int(&options, "crf", factor, 0);
    av_dict_set(&options, "preset", "medium", 0);
  } else if (encoding.compressor == MovieCompressor::kMotionJpeg) {
    // The quantiser from 2 (best) to 31 (smallest).
    const int q = 2 + ((100 - s.encoding.quality) * 29 + 50) / 100;
    e.flags |= AV_CODEC_FLAG_QSCALE;
    e.global_quality = FF_QP2LAMBDA * q;
    e.color_range = AVCOL_RANGE_JPEG;
  }
  const int opened = avcodec_open2(&e, codec, &options);
  av_dict_free(&options);
  if (opened < 0) return refuse(library_error("compressor", opened));

  s.stream = avformat_new_stream(s.output, nullptr);
  if (s.stream == nullptr) return refuse("out of memory");
  if (const int code = avcodec_parameters_from_context(s.stream->codecpar, &e); code < 0)
    return refuse(library_error("compressor", code));
  s.stream->time_base = AVRational{1, 600};
  s.stream->avg_frame_rate = e.framerate;
  AVDictionary* format_options = nullptr;
  av_dict_set(&format_options, "video_track_timescale", "600", 0);
  const int header = avformat_write_header(s.output, &format_options);
  av_dict_free(&format_options);
  if (header < 0) {
    s.fail(library_error("writing the movie", header));
    return refuse(s.why);
  }
  s.header_written = true;

  s.frame->format = e.pix_fmt;
  s.frame->width = width;
  s.frame->height = height;
  if (const int code = av_frame_get_buffer(s.frame, 0); code < 0)
    return refuse(library_error("out of memory", code));
  s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height, e.pix_fmt,
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                            nullptr);
  if (s.scaler == nullptr) return refuse("the compressor's picture format cannot be made");
  return std::unique_ptr<MovieFrameWriter>(new MovieFrameWriter(std::move(state)));
}

bool MovieFrameWriter::Write(const uint32_t* pixels) {
  State& s = *state_;
  if (s.finished) return false;
  if (pixels == nullptr) return s.fail("no picture to write");
  if (const int code = av_frame_make_writable(s.frame); code < 0)
    return s.fail(library_error("out of memory", code));
  const uint8_t* rows[4] = {reinterpret_cast<const uint8_t*>(pixels), nullptr, nullptr, nullptr};
  const int strides[4] = {s.width * 4, 0, 0, 0};
  sws_scale(s.scaler, rows, strides, 0, s.height, s.frame->data, s.frame->linesize);
  s.frame->pts = s.frames * s.encoding.frame_duration;
  if (s.encoding.compressor == MovieCompressor::kMotionJpeg)
    s.frame->quality = s.encoder->global_quality;
  ++s.frames;
  const int sent = avcodec_send_frame(s.encoder, s.frame);
  if (sent < 0) return s.fail(library_error("compressor", sent));
  return s.drain();
}

bool MovieFrameWriter::Finish() {
  State& s = *state_;
  if (s.finished) return false;
  const int flushed = avcodec_send_frame(s.encoder, nullptr);
  if (flushed < 0 && flushed != AVERROR_EOF) return s.fail(library_error("compressor", flushed));
  if (!s.drain()) return false;
  const int trailer = av_write_trailer(s.output);
  avio_flush(s.io);
  if (trailer < 0 || s.sink.failed || s.io->error < 0)
    return s.fail(library_error("writing the movie", trailer < 0 ? trailer : AVERROR(EIO)));
  s.finished = true;
  return true;
}

}  // namespace bw::platform
