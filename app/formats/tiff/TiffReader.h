// Reading TIFF files: baseline TIFF 6.0 in both byte orders; bilevel, 4, 6
// and 8-bit grey, 4 and 8-bit palette, RGB and CMYK (behind the
// "ft_TIFF_CMYK" switch) with an alpha sample; contiguous or three separate
// planes in strips; no compression, LZW (with the horizontal predictor),
// PackBits, ThunderScan and one-dimensional fax coding.
//
// The first full-resolution image of the file is read (reduced-resolution
// and transparency-mask images are passed over). Every refusal shows its
// numbered alert and answers null.
//
// Main thread only; one file at a time, all state lives for one call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/formats/tiff/TiffStrips.h"
#include "app/services/Status.h"

class TVXiostream;
class canvas;

// Opens the file as a new document (or, with `reuse_canvas`, in the current
// canvas emptied to the file's size), or why not (a cancelled read answers
// kVXErrUserCancelled). `clear_top_byte` gives pixels without alpha a top
// byte of 0 instead of 255.
Result<canvas*> read_tiff_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive);

// The size of the image read_tiff_file would open; 0 x 0 when the stream is
// not a TIFF file or holds no full-resolution image.
void probe_tiff_file(TVXiostream& stream, int16_t* height, int16_t* width);

// What read_tiff_file takes from the chosen image file directory.
struct TiffImageInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t photometric = 0;
  uint16_t compression = 1;
  uint16_t samples_per_pixel = 1;
  uint16_t bits_per_sample = 1;
  uint16_t planar = 1;
  uint16_t predictor = 1;
  // Pixels per inch from XResolution (0 when absent or unusable) and
  // whether the file gave it per centimetre.
  uint32_t resolution = 0;
  bool centimetres = false;
  // Flags derived from the tags.
  bool colour = false;
  bool extra_samples = false;
  // The alpha sample is associated: the colour samples were multiplied by
  // it, and the reader divides them again.
  bool associated_alpha = false;
  bool cmyk = false;
  std::vector<uint8_t> icc_profile;
};

// The pixel decoder of one TIFF image: opens the file, checks the image, and
// gives its rows top to bottom as 32-bit pixels 0xTTRRGGBB; T is 255 minus
// the alpha sample with `extra_samples`, else the fill byte.
class CMYKRowMatcher;

class TiffImageReader {
 public:
  explicit TiffImageReader(TVXiostream& stream);
  ~TiffImageReader();
  TiffImageReader(const TiffImageReader&) = delete;
  TiffImageReader& operator=(const TiffImageReader&) = delete;

  // Reads the header and the directory and checks the image; 0 when it can
  // be decoded, else the alert that refuses it (a caution about extra
  // samples is shown through the alert service and reading goes on). The
  // CMYK switch is read here.
  int16_t Open(bool clear_top_byte);
  // For a refusal by text (CMYK while CMYK reading is off): Open answers -1.
  static constexpr int16_t kRefusedCmyk = -1;
  // For a file that ends before what its directory points at (where the
  // check that failed would blame something else): Open answers -2.
  static constexpr int16_t kCutShort = -2;

  // Sets up the strip buffers (false: memory short) for reading rows.
  bool Prepare();
  // The next row (width pixels); false once a strip failed to decode.
  bool ReadRow(uint32_t* out);
  // Whether a read went past the end of the file (a row that failed so is
  // a file cut short, not a coding fault).
  bool cut_short() const;
  // The rows decoded whole before a compressed strip ran out of data (its
  // remaining rows are zero), or -1 when every strip was whole.
  int32_t rows_decoded() const;

  const TiffImageInfo& info() const { return info_; }
  // CMYK rows go through `matcher` (not owned; kept until the last row)
  // when it is active.
  void MatchCMYKRows(const CMYKRowMatcher* matcher);

 private:
  int16_t OpenImage(bool clear_top_byte);
  struct State;
  std::unique_ptr<State> s_;
  TiffImageInfo info_;
};
