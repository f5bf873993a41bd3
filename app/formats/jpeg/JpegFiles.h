// JPEG files: documents opened from and saved as JPEG, the encoder into a
// stream for the save-options preview, the image size of a file, and the
// brush library's grey and colour companion images. All coding goes
// through the codec handles (JpegCodec.h); saves go through a temporary file
// that replaces the target only when everything was written.
//
// Main thread only; the save options and the top-byte switch are
// module-level state with a reset for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/formats/jpeg/JpegCodec.h"
#include "app/services/Status.h"

class TVXiostream;
class OutputTarget;
class canvas;

// The shared save options of the JPEG save-options dialog.
struct JpegSaveOptions {
  float quality = 0.65f;
  float smoothing = 0.0f;
  bool progressive = false;
  // The image-map switches of the save dialog.
  bool ncsa_map = false;
  bool cern_map = false;
  bool client_side_map = false;
};
JpegSaveOptions& jpeg_save_options();
// The quality presets of the options dialog, by item: 3 is 1.0, 4 0.8,
// 5 0.65, 6 0.25. The preset of a quality: 6 up to 0.25, 5 up to 0.65, 4 up
// to 0.8, else 3, so that a preset's own value selects it.
inline constexpr int16_t kJpegPresetFirstItem = 3;
inline constexpr float kJpegPresetQualities[4] = {1.0f, 0.8f, 0.65f, 0.25f};
int16_t jpeg_quality_preset(float quality);
// A plug-in's request: the three settings, the image maps off.
void set_jpeg_options(float quality, float smoothing, bool progressive);
// The composite as a save with `options` would store it, decoded again,
// so that a preview shows the compression's artefacts: rows [top, top +
// height) and columns [left, left + width) as 0x00RRGGBB. Coded in memory;
// why not: message 11 when memory is refused, the codec's text otherwise.
Status jpeg_round_trip_rows(canvas* c, const JpegSaveOptions& options, int32_t top, int32_t height,
                            int32_t left, int32_t width, std::vector<uint32_t>* out);
// The top byte of decoded colour pixels: 0 when set, else 255.
void set_jpeg_clear_top_byte(bool clear);
bool jpeg_clear_top_byte();
void reset_jpeg_files_for_tests();

// Texts of the "Error Messages" section.
inline constexpr const char* kJpegDecodingErrorKey = "JPEG Decoding Error";
inline constexpr const char* kJpegEncodingErrorKey = "JPEG Encoding Error";
inline constexpr const char* kJpegCmykKey = "JPEG CMYK Not Supported";

// The "Error Messages" text of `key` with a detail: empty for code 0, else
// the code and, with a path, ", " and its last component; the writer
// reports it (jpeg_error_alert).
Status jpeg_error_status(int32_t code, const char* key, const char* path);
void jpeg_error_alert(int32_t code, const char* key, const char* path);

// Opens a JPEG document (`path` names the new document), or says why not:
// the decoder's text, the file that could not be opened, message 73 when
// the picture cannot be made. A file cut short opens with its rows, noted
// as damaged (app/formats/ReadReport.h).
Result<canvas*> decode_jpeg_file(const char* path, bool reuse_canvas, bool cm_current_picture,
                                 bool interactive);
Result<canvas*> decode_jpeg_input(const JpegInput& input, const char* path, bool reuse_canvas,
                                  bool cm_current_picture, bool interactive);
// The open dispatch's entry: sets the top-byte switch, then reads the file
// at `path` (the stream is not used).
Result<canvas*> read_jpeg_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive);

// The save dispatch's entry: the composite of the document's visible layers
// into `out` with the shared options; a success, or why not.
Status write_jpeg_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras);

// The size of the JPEG at `path`; the outputs unchanged when it cannot be
// opened or decoded.
void read_jpeg_dimensions(const char* path, int16_t* height, int16_t* width);
// The probe entry over a stream: the caller presets 0 x 0.
void probe_jpeg_file(TVXiostream& stream, int16_t* height, int16_t* width);

// Brush-data images at quality 100, baseline, no smoothing, 72 ppi, no
// profile; the user's save options are kept. 0, or 3 on failure.
int16_t write_grey_jpeg_file(const std::string& path, int32_t width, int32_t height,
                             const uint8_t* grey);
int16_t write_colour_jpeg_file(const std::string& path, int32_t width, int32_t height,
                               const uint32_t* pixels);
// 0 with the pixels (grey as g x 0x010101; colour with the top byte 0), or
// 1 on failure.
int16_t read_colour_jpeg_file(const std::string& path, int32_t* height, int32_t* width,
                              std::vector<uint32_t>* pixels);
// 0 with grey bytes (colour as (30 R + 59 G + 11 B) / 100), or 1.
int16_t read_grey_jpeg_file(const std::string& path, int32_t* height, int32_t* width,
                            std::vector<uint8_t>* grey);
