#include "app/formats/formats_wiring.h"

#include "app/document/model/EditCommands.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/FormatSeams.h"
#include "app/formats/ImageSize.h"
#include "app/formats/MovieCloneSource.h"
#include "app/formats/OutputTarget.h"
#include "app/formats/ReadReport.h"
#include "app/formats/bmp/BmpFormat.h"
#include "app/formats/framestack/FrameStackFiles.h"
#include "app/formats/gif/GifFiles.h"
#include "app/formats/gif/GifFormat.h"
#include "app/formats/jpeg/JpegFiles.h"
#include "app/formats/jpeg/JpegFormat.h"
#include "app/formats/pcx/PcxFormat.h"
#include "app/formats/pict/PictFiles.h"
#include "app/formats/pict/PictFormat.h"
#include "app/formats/png/PngFiles.h"
#include "app/formats/png/PngFormat.h"
#include "app/formats/psd/PsdFormat.h"
#include "app/formats/psd/PsdReader.h"
#include "app/formats/quantize/ColorQuantizer.h"
#include "app/formats/registry/FormatRegistry.h"
#include "app/formats/targa/TargaFormat.h"
#include "app/formats/tiff/TiffFormat.h"
#include "app/formats/tiff/TiffWriter.h"
#include "platform/os/pdf_image.h"
#include "platform/os/seams.h"
#include "platform/toolbox/clipboard.h"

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
  // The image formats, one registration each.
  register_image_format(tiff_image_format());
  register_image_format(png_image_format());
  register_image_format(psd_image_format());
  register_image_format(jpeg_image_format());
  register_image_format(bmp_image_format());
  register_image_format(pcx_image_format());
  register_image_format(targa_image_format());
  register_image_format(gif_image_format());
  register_image_format(pict_image_format());
  // A movie's frame stack goes with its document.
  document_released.connect(&frame_stack_document_released);
  DocumentFormatServices formats;
  formats.encode_native_picture = &encode_native_picture;
  bw::seams::install(formats);
  // Layers pasted as pictures and copied as pictures.
  DocumentQuickDrawServices quickdraw;
  quickdraw.draw_pict = &draw_pict_band;
  quickdraw.encode_pict = &encode_pict_rows;
  bw::seams::install(quickdraw);
}

void reset_formats_for_tests() {
  reset_formatregistry_for_tests();
  reset_file_output_for_tests();
  reset_image_size_for_tests();
  reset_jpeg_files_for_tests();
  reset_gif_files_for_tests();
  reset_frame_stacks_for_tests();
  reset_png_files_for_tests();
  reset_quantizer_for_tests();
  reset_psd_reader_for_tests();
  reset_movie_clone_source_for_tests();
  reset_pict_drawing_for_tests();
  reset_read_report_for_tests();
}
