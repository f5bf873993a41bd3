#include "platform/toolbox/cg/picture_codecs.h"

#include <png.h>

// libjpeg's header wants the standard types declared first.
#include <cstdio>
//
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <memory>

#include "platform/os/forks.h"
#include "platform/os/paths.h"

namespace bw::platform::cg {

namespace {

struct JpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf recovery;
};

[[noreturn]] void leave_jpeg(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->recovery, 1);
}

void keep_jpeg_quiet(j_common_ptr) {}

// Everything the decoder changes after the jump point lives here, behind a
// pointer that itself never changes, so nothing is lost to the jump.
struct JpegWork {
  jpeg_decompress_struct info{};
  JpegFailure failure{};
  std::vector<uint8_t> row;
  ArgbImage image;
  bool created = false;
};

}  // namespace

ArgbImage DecodePngBytes(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&png, data, size) == 0) return {};
  if (png.width < 1 || png.height < 1 || png.width > kMaxPictureSide ||
      png.height > kMaxPictureSide) {
    png_image_free(&png);
    return {};
  }
  png.format = PNG_FORMAT_ARGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return {};
  }
  ArgbImage image = MakeArgbImage(int32_t(png.width), int32_t(png.height));
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint8_t* p = &bytes[i * 4];
    image.pixels[i] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  }
  png_image_free(&png);
  return image;
}

ArgbImage DecodeJpegBytes(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 3 || data[0] != 0xFF || data[1] != 0xD8) return {};
  const auto work = std::make_unique<JpegWork>();
  jpeg_decompress_struct* info = &work->info;
  info->err = jpeg_std_error(&work->failure.manager);
  work->failure.manager.error_exit = leave_jpeg;
  work->failure.manager.output_message = keep_jpeg_quiet;
  if (setjmp(work->failure.recovery) != 0) {
    if (work->created) jpeg_destroy_decompress(info);
    return {};
  }
  jpeg_create_decompress(info);
  work->created = true;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  jpeg_read_header(info, TRUE);
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  if (info->output_components != 3 || info->output_width < 1 || info->output_height < 1 ||
      info->output_width > kMaxPictureSide || info->output_height > kMaxPictureSide) {
    jpeg_destroy_decompress(info);
    return {};
  }
  work->image = MakeArgbImage(int32_t(info->output_width), int32_t(info->output_height));
  work->row.resize(size_t(info->output_width) * 3);
  while (info->output_scanline < info->output_height) {
    const size_t y = info->output_scanline;
    JSAMPROW rows[1] = {work->row.data()};
    if (jpeg_read_scanlines(info, rows, 1) != 1) break;
    uint32_t* out = &work->image.pixels[y * info->output_width];
    for (size_t x = 0; x < info->output_width; ++x) {
      const uint8_t* p = &work->row[x * 3];
      out[x] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  jpeg_finish_decompress(info);
  jpeg_destroy_decompress(info);
  return std::move(work->image);
}

bool EncodePngBytes(const ArgbImage& image, std::vector<uint8_t>* out) {
  if (image.IsEmpty() || out == nullptr) return false;
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t p = image.pixels[i];
    rgba[i * 4] = uint8_t(p >> 16);
    rgba[i * 4 + 1] = uint8_t(p >> 8);
    rgba[i * 4 + 2] = uint8_t(p);
    rgba[i * 4 + 3] = uint8_t(p >> 24);
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return false;
  }
  out->resize(size);
  const bool written =
      png_image_write_to_memory(&png, out->data(), &size, 0, rgba.data(), 0, nullptr) != 0;
  png_image_free(&png);
  if (!written) return false;
  out->resize(size);
  return true;
}

int16_t ExportImageAsPNG(const ArgbImage& image, const std::string& path) {
  std::vector<uint8_t> png;
  if (path.empty() || !EncodePngBytes(image, &png)) return kParamErr;
  if (!IsFolderPath(FolderOfPath(path))) return kDirNFErr;
  if (WriteFileAtomically(path, png.data(), png.size())) return kNoErr;
  const int16_t err = OSErrFromErrno(errno);
  return err != kNoErr ? err : kIOErr;
}

}  // namespace bw::platform::cg
