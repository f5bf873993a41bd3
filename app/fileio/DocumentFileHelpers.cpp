#include "app/fileio/DocumentFileHelpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

#include "app/databinding/FileTypes.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/fileio/DocumentPreview.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/registry/FormatRegistry.h"
#include "foundation/TVXiostream.h"
#include "platform/os/finderinfo.h"
#include "rip/PicDB.h"

namespace bw::fileio {
void abbreviate_string_middle(std::string* text, size_t maximum) {
  if (text == nullptr || text->size() <= maximum || maximum <= 3) return;
  const size_t back = (maximum - 3) / 2;
  const size_t front = maximum - back - 3;
  *text = text->substr(0, front) + "..." + text->substr(text->size() - back);
}

Status probe_file_type(const std::string& path, uint32_t* type) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EMFILE || error == ENFILE) return Status::alert(kAlertTooManyFiles, kVXErrIO);
    const size_t slash = path.find_last_of('/');
    return Status::keyed("Error Messages", "File could not be opened",
                         status_code_from_errno(error),
                         slash == std::string::npos ? path : path.substr(slash + 1));
  }
  bw::platform::FinderInfo info;
  uint32_t found = 0;
  if (bw::platform::ReadFinderInfo(path, &info) == 0) found = info.type;
  if (found == 0) Quarn::Brushwerk::DataBinding::file_type_from_extension(path, &found);
  ::close(fd);
  if (type != nullptr) *type = found;
  return Status::success();
}

namespace {

// The flattened picture reduced by the preview's steps to at most 512
// pixels on its longer side, coded as a JPEG file in memory.
bool encode_reduced_jpeg(canvas* document, float quality, float smoothing,
                         std::vector<uint8_t>* out) {
  const ImageFormat* jpeg = image_format_for_code(kSaveJpeg);
  if (document == nullptr || jpeg == nullptr || jpeg->save == nullptr || document->height <= 0 ||
      document->width <= 0)
    return false;
  int32_t scale = 1 << 16;
  const int32_t longest = std::max<int32_t>(document->height, document->width);
  if (longest > kCompositeJpegLongestSide)
    scale = int32_t((int64_t(kCompositeJpegLongestSide) << 16) / longest);
  int16_t height = 0, width = 0;
  reduced_size(document->height, document->width, &height, &width, &scale);
  if (height <= 0 || width <= 0) return false;
  std::vector<uint32_t> pixels;
  try {
    pixels.assign(size_t(height) * size_t(width), 0xFFFFFFFFu);
  } catch (const std::bad_alloc&) {
    return false;
  }
  composite_document_reduced(document, QDRect{0, 0, height, width},
                             PreviewPixelMap{pixels.data(), width, height, width}, scale);
  canvas* copy = NewPicture(height, width, "", 0xFFFFFFFFu, false);
  if (copy == nullptr) return false;
  TilePicture* plane = colour_plane_of(copy);
  for (int32_t v = 0; plane != nullptr && v < height; ++v)
    WritePictureRow(plane, v, 0, width, pixels.data() + size_t(v) * size_t(width));
  FormatSaveOptions into;
  into.quality = quality;
  into.smoothing = smoothing;
  MemoryOutputTarget bytes;
  const bool written = plane != nullptr && jpeg->save(*copy, bytes, into).ok();
  release_picture(copy);
  if (!written) return false;
  *out = bytes.bytes();
  return true;
}

}  // namespace

bool write_composite_jpeg(canvas* document, TVXiostream& out) {
  std::vector<uint8_t> file;
  if (!encode_reduced_jpeg(document, kCompositeJpegQuality, 0.0f, &file)) return false;
  out.Write(file.data(), int32_t(file.size()));
  return !out.fail();
}

bool write_preview_jpeg(canvas* document, std::vector<uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  return encode_reduced_jpeg(document, kPreviewJpegQuality, kPreviewJpegSmoothing, out);
}

}  // namespace bw::fileio
