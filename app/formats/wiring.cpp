#include "app/formats/wiring.h"

#include "app/document/commands/EditCommands.h"
#include "app/document/seams/FormatSeams.h"
#include "app/fileio/FormatHooks.h"
#include "app/formats/ImageSize.h"
#include "app/formats/TiffReader.h"
#include "app/formats/TiffWriter.h"
#include "platform/clipboard.h"
#include "platform/pdf_image.h"
#include "platform/seams.h"

namespace {

// A clipboard layer as TIFF (its alpha as the fourth sample) or PDF.
bool encode_native_picture(const RgbaImage& image, uint32_t flavor, std::vector<uint8_t>* out) {
  if (flavor == bw::platform::kFlavorPDF)
    return bw::platform::EncodeImagePDF(image.width, image.height, image.rgba.data(), out);
  if (flavor != bw::platform::kFlavorTIFF ||
      image.rgba.size() != size_t(image.width) * size_t(image.height) * 4u)
    return false;
  TiffEncodeJob job;
  job.width = image.width;
  job.height = image.height;
  job.samples = 4;
  job.row = [&image](int32_t y, uint32_t* row) {
    const uint8_t* p = image.rgba.data() + size_t(y) * size_t(image.width) * 4u;
    for (int32_t x = 0; x < image.width; ++x, p += 4)
      row[x] = uint32_t(255 - p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  out->clear();
  TiffMemorySink sink(out);
  return encode_tiff(job, sink);
}

}  // namespace

void install_formats_services() {
  DocumentFormatServices formats;
  formats.encode_native_picture = &encode_native_picture;
  bw::seams::install(formats);
  bw::seams::install(ImageFormatServices{&read_tiff_file, &write_tiff_file, &probe_tiff_file});
  // Only TIFF of the image formats is built: the area marks itself wired
  // when it provides everything the document model asks of it.
}

void reset_formats_for_tests() {
  reset_image_size_for_tests();
}
