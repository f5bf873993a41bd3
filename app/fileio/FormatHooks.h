// What the open dispatch, the save path and the format probe of the document
// files need of the image formats: one reader, writer and probe per format,
// in a table the image formats area installs with one bw::seams::install(...)
// from its install_formats_services(). A member left null means that format
// is not in this process: the dispatch refuses the file as of an unknown
// format. Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"

class TVXiostream;
class canvas;

struct ImageFormatServices {
  // TIFF: the reader (stream over the whole file, path, reuse_canvas,
  // clear_top_byte, cm_current_picture, interactive) gives the new document
  // or null after its alert; the writer (document, with_alpha, with_extras)
  // answers 0 or 1 after its alert; the probe gives the size or 0 x 0.
  canvas* (*read_tiff_file)(TVXiostream& stream, const char* path, bool reuse_canvas,
                            bool clear_top_byte, bool cm_current_picture,
                            bool interactive) = nullptr;
  int16_t (*write_tiff_file)(canvas* c, bool with_alpha, bool with_extras) = nullptr;
  void (*probe_tiff_file)(TVXiostream& stream, int16_t* height, int16_t* width) = nullptr;
  // PNG and JPEG: the same three entries with the same meanings (the JPEG
  // reader opens the file by its path).
  canvas* (*read_png_file)(TVXiostream& stream, const char* path, bool reuse_canvas,
                           bool clear_top_byte, bool cm_current_picture,
                           bool interactive) = nullptr;
  int16_t (*write_png_file)(canvas* c, bool with_alpha, bool with_extras) = nullptr;
  void (*probe_png_file)(TVXiostream& stream, int16_t* height, int16_t* width) = nullptr;
  canvas* (*read_jpeg_file)(TVXiostream& stream, const char* path, bool reuse_canvas,
                            bool clear_top_byte, bool cm_current_picture,
                            bool interactive) = nullptr;
  int16_t (*write_jpeg_file)(canvas* c, bool with_alpha, bool with_extras) = nullptr;
  void (*probe_jpeg_file)(TVXiostream& stream, int16_t* height, int16_t* width) = nullptr;
  // "psd": the reader (the paths question asked afresh) and the probe.
  canvas* (*read_psd_file)(TVXiostream& stream, const char* path, bool reuse_canvas,
                           bool clear_top_byte, bool cm_current_picture,
                           bool interactive) = nullptr;
  void (*probe_psd_file)(TVXiostream& stream, int16_t* height, int16_t* width) = nullptr;
  // The JPEG writer's quality (0-1) for the saves that follow, as the save
  // dialog chose it.
  void (*set_jpeg_quality)(float quality) = nullptr;
  // The composite of the document's visible layers as a JPEG file into a
  // stream at the quality and smoothing given (0-1); 0, or 3 after a failure.
  int16_t (*encode_jpeg_to_stream)(TVXiostream& stream, canvas* c, float quality,
                                   float smoothing) = nullptr;
};
BW_SEAM_TABLE(ImageFormatServices, read_tiff_file, write_tiff_file, probe_tiff_file, read_png_file,
              write_png_file, probe_png_file, read_jpeg_file, write_jpeg_file, probe_jpeg_file,
              read_psd_file, probe_psd_file, set_jpeg_quality, encode_jpeg_to_stream)
inline const ImageFormatServices& image_format_services() {
  return bw::seams::current<ImageFormatServices>();
}
