#include "app/formats/tiff/TiffReader.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/formats/tiff/TiffPixelRows.h"

#include <omp.h>
#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <new>
#include <string>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/MaskChannels.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/ReadProfile.h"
#include "app/formats/ReadReport.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXFile.h"
#include "rip/PicDB.h"

namespace {

constexpr uint16_t kTagNewSubfileType = 254;
constexpr uint16_t kTagSubfileType = 255;
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagPlanar = 284;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr uint16_t kTagPredictor = 317;
constexpr uint16_t kTagColorMap = 320;
constexpr uint16_t kTagExtraSamples = 338;
// The extra sample's meaning: alpha the colour samples are multiplied by.
constexpr uint32_t kExtraAssociatedAlpha = 1;
constexpr uint16_t kTagIccProfile = 34675;

constexpr uint16_t kCompressionNone = 1;
constexpr uint16_t kCompressionCcitt = 2;
constexpr uint16_t kCompressionLzw = 5;
constexpr uint16_t kCompressionDeflate = 8;
// The number Deflate had before it was registered; writers still use it.
constexpr uint16_t kCompressionDeflateOld = 32946;
constexpr uint16_t kCompressionPackBits = 32773;
constexpr uint16_t kCompressionThunderScan = 32809;
constexpr uint16_t kCompression32865 = 32865;

constexpr uint16_t kTypeByte = 1;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeSignedByte = 6;
constexpr uint16_t kTypeSignedShort = 8;

constexpr uint16_t kPhotometricWhiteIsZero = 0;
constexpr uint16_t kPhotometricBlackIsZero = 1;
constexpr uint16_t kPhotometricRgb = 2;
constexpr uint16_t kPhotometricPalette = 3;
constexpr uint16_t kPhotometricMask = 4;
constexpr uint16_t kPhotometricSeparated = 5;

constexpr uint16_t kPlanarChunky = 1;
constexpr uint16_t kPlanarSeparate = 2;
constexpr uint16_t kPredictorHorizontal = 2;
constexpr uint32_t kUnitCentimetre = 3;

// A damaged chain may point back at itself; the walk ends after this many
// directories or at the first one seen twice.
constexpr int kMaxDirectories = 64;
// The largest embedded profile taken.
constexpr uint32_t kMaxProfileBytes = 64u << 20;
constexpr int kMaxPlanes = 3;
// More samples a pixel than any image kind read here can carry.
constexpr uint16_t kMaxSamples = 16;

// One directory entry: tag, type, count and the four bytes of its value
// field as they stand in the file.
struct Entry {
  bool present = false;
  uint16_t type = 0;
  uint32_t count = 0;
  uint8_t value[4] = {0, 0, 0, 0};
};

// The file: its size, its byte order and bounded reads.
class TiffSource {
 public:
  explicit TiffSource(TVXiostream& s) : s_(s) {
    const int32_t size = s_.GetSize();
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    // A file held in memory is read in place: its strips are decoded where
    // they stand instead of being copied out first.
    if (auto* memory = dynamic_cast<TVXstrstream*>(&s_);
        memory != nullptr && memory->Start() != nullptr)
      memory_ = reinterpret_cast<const uint8_t*>(memory->Start());
    // A file read from disk: strips are read from the file into the
    // reader's buffer, not through the stream's buffer, which would copy
    // every byte once more. Only for a file opened without writing, whose
    // stream buffer holds nothing the file does not.
    if (auto* disk = dynamic_cast<TVXfstream*>(&s_); disk != nullptr && disk->File() != nullptr) {
      uint8_t mode = 0;
      disk->File()->GetAccessMode(mode);
      if ((mode & TVXiostream::kWrite) == 0) file_ = disk->File();
    }
  }
  uint64_t size() const { return size_; }
  // The `n` bytes at `offset` in place, for a file held in memory; null for
  // any other stream or when they do not lie inside the file.
  const uint8_t* View(uint64_t offset, size_t n) const {
    if (memory_ == nullptr || offset > size_ || n > size_ - offset) return nullptr;
    return memory_ + offset;
  }
  // `n` bytes at `offset`; false when any of them lies beyond the end of the
  // file or the stream fails.
  bool Read(uint64_t offset, void* out, size_t n) {
    if (offset > size_ || n > size_ - offset) {
      past_end = true;
      return false;
    }
    if (n == 0) return true;
    s_.clear();
    s_.Seek(static_cast<int64_t>(offset), TVXiostream::kFromStart);
    if (s_.fail()) return false;
    s_.Read(out, static_cast<int32_t>(n));
    return !s_.fail() && s_.LastCount() == static_cast<int32_t>(n);
  }
  // The same for a whole strip: straight from the file where it can be.
  bool ReadStrip(uint64_t offset, void* out, size_t n) {
    if (file_ == nullptr || offset > size_ || n > size_ - offset || n == 0 || n > UINT32_MAX)
      return Read(offset, out, n);
    uint32_t got = 0;
    const VXStatus status =
        file_->ReadAt(static_cast<uint32_t>(offset), out, static_cast<uint32_t>(n), &got);
    return (status == kVXNoErr || status == kVXErrEndOfFile) && got == n;
  }
  bool big_endian = false;
  // Set once something the file points at lies beyond its end: the file
  // was cut short, whatever the check that then fails.
  bool past_end = false;
  uint16_t U16(const uint8_t* p) const {
    return big_endian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t U32(const uint8_t* p) const {
    return big_endian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                      : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // The scalar in an entry's value field, by its type.
  uint32_t Scalar(const Entry& e) const {
    switch (e.type) {
      case kTypeByte:
      case kTypeSignedByte:
        return e.value[0];
      case kTypeShort:
      case kTypeSignedShort:
        return U16(e.value);
      default:
        return U32(e.value);
    }
  }
  // Element `i` of a SHORT or LONG array entry; false when it cannot be read.
  bool Element(const Entry& e, uint32_t i, uint32_t* out) {
    const uint32_t size = e.type == kTypeShort ? 2 : e.type == kTypeLong ? 4 : 0;
    if (size == 0 || i >= e.count) return false;
    uint8_t bytes[4];
    if (uint64_t{e.count} * size <= 4) {
      std::memcpy(bytes, e.value + i * size, size);
    } else if (!Read(uint64_t{U32(e.value)} + uint64_t{i} * size, bytes, size)) {
      return false;
    }
    *out = size == 2 ? U16(bytes) : U32(bytes);
    return true;
  }
  // The first `n` elements of an array entry.
  bool Array(const Entry& e, uint32_t n, std::vector<uint32_t>* out) {
    const uint32_t size = e.type == kTypeShort ? 2 : e.type == kTypeLong ? 4 : 0;
    if (size == 0 || n > e.count) return false;
    try {
      out->resize(n);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (uint64_t{e.count} * size <= 4) {
      for (uint32_t i = 0; i < n; ++i) (*out)[i] = size == 2 ? U16(e.value + 2 * i) : U32(e.value);
      return true;
    }
    std::vector<uint8_t> bytes;
    try {
      bytes.resize(size_t{n} * size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (!Read(U32(e.value), bytes.data(), bytes.size())) return false;
    for (uint32_t i = 0; i < n; ++i)
      (*out)[i] = size == 2 ? U16(bytes.data() + 2 * i) : U32(bytes.data() + 4 * i);
    return true;
  }

 private:
  TVXiostream& s_;
  uint64_t size_ = 0;
  const uint8_t* memory_ = nullptr;
  IVXFile* file_ = nullptr;
};

// The tags of one directory, with their defaults.
struct Directory {
  uint32_t new_subfile_type = 0;
  uint32_t subfile_type = 1;
  Entry width, height, bits, compression, photometric, strip_offsets, samples, rows_per_strip,
      strip_byte_counts, x_resolution, planar, unit, predictor, colour_map, icc, extra;
  bool full_resolution() const { return subfile_type == 1 && (new_subfile_type & 5) == 0; }
};

Entry* entry_for(Directory* d, uint16_t tag) {
  switch (tag) {
    case kTagImageWidth:
      return &d->width;
    case kTagImageLength:
      return &d->height;
    case kTagBitsPerSample:
      return &d->bits;
    case kTagCompression:
      return &d->compression;
    case kTagPhotometric:
      return &d->photometric;
    case kTagStripOffsets:
      return &d->strip_offsets;
    case kTagSamplesPerPixel:
      return &d->samples;
    case kTagRowsPerStrip:
      return &d->rows_per_strip;
    case kTagStripByteCounts:
      return &d->strip_byte_counts;
    case kTagXResolution:
      return &d->x_resolution;
    case kTagPlanar:
      return &d->planar;
    case kTagResolutionUnit:
      return &d->unit;
    case kTagPredictor:
      return &d->predictor;
    case kTagColorMap:
      return &d->colour_map;
    case kTagIccProfile:
      return &d->icc;
    case kTagExtraSamples:
      return &d->extra;
    default:
      return nullptr;
  }
}

// Reads the header and walks the directory chain to the first
// full-resolution image. 0, or alert 40 (not TIFF) or 36 (no image).
int16_t find_directory(TiffSource& src, Directory* out) {
  uint8_t header[8];
  if (!src.Read(0, header, 8)) return kAlertTiffNotTiff;
  if (header[0] == 'I' && header[1] == 'I')
    src.big_endian = false;
  else if (header[0] == 'M' && header[1] == 'M')
    src.big_endian = true;
  else
    return kAlertTiffNotTiff;
  if (src.U16(header + 2) != 42) return kAlertTiffNotTiff;
  uint32_t offset = src.U32(header + 4);
  std::vector<uint32_t> seen;
  while (offset != 0 && static_cast<int>(seen.size()) < kMaxDirectories &&
         std::find(seen.begin(), seen.end(), offset) == seen.end()) {
    seen.push_back(offset);
    uint8_t count_bytes[2];
    if (!src.Read(offset, count_bytes, 2)) break;
    const uint16_t count = src.U16(count_bytes);
    std::vector<uint8_t> entries(size_t{count} * 12 + 4);
    if (!src.Read(uint64_t{offset} + 2, entries.data(), entries.size())) break;
    Directory d;
    for (uint16_t i = 0; i < count; ++i) {
      const uint8_t* p = entries.data() + size_t{i} * 12;
      const uint16_t tag = src.U16(p);
      Entry e;
      e.present = true;
      e.type = src.U16(p + 2);
      e.count = src.U32(p + 4);
      std::memcpy(e.value, p + 8, 4);
      if (tag == kTagNewSubfileType)
        d.new_subfile_type = src.Scalar(e);
      else if (tag == kTagSubfileType)
        d.subfile_type = src.Scalar(e);
      else if (Entry* slot = entry_for(&d, tag))
        *slot = e;
    }
    if (d.full_resolution()) {
      *out = d;
      return 0;
    }
    offset = src.U32(entries.data() + size_t{count} * 12);
  }
  return kAlertTiffNoImage;
}

// A tag's value (the first element of an array), or `fallback` when absent
// or unreadable.
uint32_t value_of(TiffSource& src, const Entry& e, uint32_t fallback) {
  if (!e.present) return fallback;
  if (e.count <= 1) return src.Scalar(e);
  uint32_t v = fallback;
  return src.Element(e, 0, &v) ? v : fallback;
}

// Colour multiplied by its alpha back to the colour itself (top byte 255 -
// alpha), rounded; colour under no alpha stays.
void unpremultiply_row(uint32_t* row, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t v = row[x], alpha = 255u - (v >> 24);
    if (alpha == 0 || alpha == 255) continue;
    uint32_t out = v & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = std::min(255u, (((v >> shift) & 255u) * 255u + alpha / 2) / alpha);
      out |= c << shift;
    }
    row[x] = out;
  }
}

bool feature_on(const char* name) {
  return feature_switch_on(name);
}

void read_image_info(TiffSource& src, const Directory& d, TiffImageInfo* out) {
  TiffImageInfo& in = *out;
  in.width = value_of(src, d.width, 0);
  in.height = value_of(src, d.height, 0);
  in.bits_per_sample = static_cast<uint16_t>(value_of(src, d.bits, 1));
  in.compression = static_cast<uint16_t>(value_of(src, d.compression, 1));
  in.photometric = static_cast<uint16_t>(value_of(src, d.photometric, 0));
  in.samples_per_pixel = static_cast<uint16_t>(value_of(src, d.samples, 1));
  in.planar = static_cast<uint16_t>(value_of(src, d.planar, 1));
  in.predictor = static_cast<uint16_t>(value_of(src, d.predictor, 1));
  in.associated_alpha = value_of(src, d.extra, 0) == kExtraAssociatedAlpha;

  // Resolution: the integer quotient of XResolution.
  if (d.x_resolution.present) {
    uint8_t r[8];
    if (src.Read(src.U32(d.x_resolution.value), r, 8)) {
      const uint32_t den = src.U32(r + 4);
      in.resolution = den == 0 ? 0 : src.U32(r) / den;
    }
  }
  in.centimetres = value_of(src, d.unit, 2) == kUnitCentimetre;
}

int16_t check_compression(const TiffImageInfo& in) {
  switch (in.compression) {
    case kCompressionNone:
    case kCompressionCcitt:
    case kCompressionPackBits:
      return 0;
    case kCompressionThunderScan:
      // The codec makes 4-bit grey samples: any other layout would have its
      // rows written past their buffers.
      if (in.bits_per_sample != 4 || in.samples_per_pixel != 1) return kAlertTiffCompression;
      return 0;
    case kCompressionLzw:
    case kCompressionDeflate:
    case kCompressionDeflateOld:
      return in.predictor > kPredictorHorizontal ? kAlertTiffCompression : int16_t(0);
    case kCompression32865:
      return kAlertTiffCompression32865;
    default:
      return kAlertTiffCompression;
  }
}

int16_t read_profile(TiffSource& src, const Directory& d, TiffImageInfo* in) {
  if (!d.icc.present || d.icc.count == 0) return 0;
  // A profile that does not lie inside the file is damage, one beyond the
  // cap cannot be taken.
  const uint32_t n = d.icc.count;
  if (n > kMaxProfileBytes) return kAlertOutOfMemory;
  try {
    in->icc_profile.resize(n);
  } catch (const std::bad_alloc&) {
    return kAlertOutOfMemory;
  }
  if (!src.Read(src.U32(d.icc.value), in->icc_profile.data(), n)) return kAlertTiffDecode;
  return 0;
}

int16_t check_bits_per_sample(const TiffImageInfo& in) {
  const uint16_t bps = in.bits_per_sample;
  if (in.photometric == kPhotometricPalette) {
    if (bps != 4 && bps != 8) return kAlertTiffBitsPerSample;
  } else if (in.colour || in.extra_samples) {
    if (bps != 8) return kAlertTiffBitsPerSample;
  } else if (bps != 1 && bps != 4 && bps != 6 && bps != 8) {
    return kAlertTiffBitsPerSample;
  }
  return 0;
}

// The image kind, its sample layout and its planes; 0 when they can be read.
int16_t check_layout(const TiffImageInfo& in) {
  const uint16_t photometric = in.photometric, spp = in.samples_per_pixel;
  if (photometric == kPhotometricSeparated && !feature_on("ft_TIFF_CMYK"))
    return TiffImageReader::kRefusedCmyk;
  if (photometric == kPhotometricMask || photometric > kPhotometricSeparated)
    return kAlertTiffPhotometric;
  if (const int16_t alert = check_bits_per_sample(in); alert != 0) return alert;
  // RGB and CMYK with too few samples, and grey or palette images with
  // several samples a pixel, would be read as something else: refused.
  if ((photometric == kPhotometricRgb && spp < 3) ||
      (photometric == kPhotometricSeparated && spp < 4) || spp > kMaxSamples ||
      (photometric <= kPhotometricBlackIsZero && spp != 1) ||
      (photometric == kPhotometricPalette && spp != 1))
    return kAlertTiffBitsPerSample;

  // Separate planes: RGB as three planes; anything else is refused.
  if (in.planar == kPlanarSeparate ? !(photometric == kPhotometricRgb && spp == 3)
                                   : in.planar != kPlanarChunky)
    return kAlertTiffPlanar;
  return 0;
}

}  // namespace

struct TiffImageReader::State {
  explicit State(TVXiostream& s) : src(s) {}
  TiffSource src;
  Directory dir;
  uint8_t fill_byte = 255;
  uint32_t fill_word = 0xFF000000u;
  bool white_is_zero = false;
  bool palette = false;
  bool lzw_predictor = false;
  // PackBits RGB rows are unpacked and converted in one pass.
  bool packbits_rgb = false;
  int planes = 1;
  uint32_t bytes_per_row = 0;       // per plane
  uint32_t decoded_row_length = 0;  // per plane
  uint32_t rows_per_strip = 0;
  uint32_t strips_per_plane = 0;
  bool single_strip = false;
  std::vector<uint32_t> offsets;  // plane p strip s at p * strips_per_plane + s
  std::vector<uint32_t> counts;
  uint32_t colour_map[256] = {};
  uint8_t grey[256] = {};
  // Buffers.
  std::vector<uint8_t> compressed[kMaxPlanes];
  std::vector<uint8_t> decoded[kMaxPlanes];
  std::vector<uint8_t> row[kMaxPlanes];
  // The samples of the current row of each plane: its row buffer, or the
  // row in place in a file held in memory.
  const uint8_t* row_data[kMaxPlanes] = {};
  std::unique_ptr<tiff_lzw_table> lzw;
  // Strip cursor.
  int64_t strip = -1;
  uint32_t strip_rows = 0;
  uint32_t rows_taken = 0;
  uint64_t file_position[kMaxPlanes] = {};
  size_t read_position[kMaxPlanes] = {};
  tiff_input_window window[kMaxPlanes];
  bool decode_error = false;
  // The rows before the first strip that ended early; -1 for none.
  int32_t rows_whole = -1;

  uint64_t strip_bytes(int plane, uint32_t s) const {
    if (single_strip) {
      const uint32_t off = offsets[static_cast<size_t>(plane)];
      return off < src.size() ? src.size() - off : 0;
    }
    return counts[static_cast<size_t>(plane) * strips_per_plane + s];
  }
  // The flags the tags give, with the caution about extra samples.
  void TakeLayout(TiffImageInfo* in);
  // The palette and the grey levels; 0 or the alert.
  int16_t LoadSampleTables(const TiffImageInfo& in);
  // Row lengths, strips and their places; 0 or the alert.
  int16_t PlanStrips(const TiffImageInfo& in);
  bool LoadStrip(uint16_t compression, uint32_t height);
  bool DecodeRow(uint16_t compression, uint32_t width);
  void PredictRow(const TiffImageInfo& in);
  void ConvertRow(const TiffImageInfo& in, uint32_t* out) const;
  // Matches CMYK rows when set; else they are converted by the inks alone.
  const CMYKRowMatcher* cmyk_matcher = nullptr;
  void ConvertGreyRow(const TiffImageInfo& in, uint32_t* out) const;
};

void TiffImageReader::State::TakeLayout(TiffImageInfo* info) {
  TiffImageInfo& in = *info;
  const uint16_t photometric = in.photometric, spp = in.samples_per_pixel;
  const bool rgb = photometric == kPhotometricRgb, separated = photometric == kPhotometricSeparated;
  lzw_predictor = (in.compression == kCompressionLzw || in.compression == kCompressionDeflate ||
                   in.compression == kCompressionDeflateOld) &&
                  in.predictor == kPredictorHorizontal;
  in.cmyk = separated;
  in.colour = (rgb && spp == 3) || photometric == kPhotometricPalette || (separated && spp == 4);
  // Palette images carry no alpha sample: they get no mask channel.
  in.extra_samples = (rgb && spp >= 4) || (separated && spp >= 5);
  if (in.extra_samples && ((rgb && spp >= 5) || (separated && spp >= 6)))
    note_read(extra_channels_dropped_note());
  white_is_zero = photometric == kPhotometricWhiteIsZero;
  palette = photometric == kPhotometricPalette;
}

int16_t TiffImageReader::State::LoadSampleTables(const TiffImageInfo& in) {
  const uint16_t bps = in.bits_per_sample;
  if (palette) {
    // 2^bits entries of each component, the high byte taken.
    const uint32_t n = 1u << bps;
    uint8_t map[3 * 256 * 2];
    if (!dir.colour_map.present || dir.colour_map.count < 3 * n ||
        !src.Read(src.U32(dir.colour_map.value), map, 3 * n * 2))
      return kAlertTiffDecode;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = src.U16(map + 2 * i) >> 8, g = src.U16(map + 2 * (n + i)) >> 8,
                     b = src.U16(map + 2 * (2 * n + i)) >> 8;
      colour_map[i] = r << 16 | g << 8 | b | fill_word;
    }
  }
  const int levels = bps == 1 ? 2 : bps == 4 ? 16 : bps == 6 ? 64 : 256;
  for (int i = 0; i < 256; ++i) grey[i] = static_cast<uint8_t>(std::min(255, i * 256 / levels));
  return 0;
}

int16_t TiffImageReader::State::PlanStrips(const TiffImageInfo& in) {
  const Directory& d = dir;
  bytes_per_row = static_cast<uint32_t>((uint64_t{in.width} * in.bits_per_sample + 7) / 8);
  if (planes > 1)
    decoded_row_length = bytes_per_row;
  else if (in.extra_samples)
    decoded_row_length = bytes_per_row * in.samples_per_pixel;
  else if (in.photometric == kPhotometricRgb)
    decoded_row_length = bytes_per_row * 3;
  else if (in.cmyk)
    decoded_row_length = bytes_per_row * 4;
  else
    decoded_row_length = bytes_per_row;
  if (!d.strip_offsets.present || d.strip_offsets.count == 0) return kAlertTiffDecode;
  const uint32_t rps_tag = value_of(src, d.rows_per_strip, 0xFFFFFFFFu);
  if (d.strip_offsets.count == 1) {
    // One strip holds the whole image and runs to the end of the file.
    single_strip = true;
    rows_per_strip = in.height;
    strips_per_plane = 1;
  } else {
    rows_per_strip = rps_tag == 0 || rps_tag >= in.height ? in.height : rps_tag;
    strips_per_plane = (in.height + rows_per_strip - 1) / rows_per_strip;
  }
  const uint32_t needed = strips_per_plane * static_cast<uint32_t>(planes);
  if (single_strip && planes > 1) return kAlertTiffDecode;
  if (!src.Array(d.strip_offsets, needed, &offsets)) return kAlertTiffDecode;
  if (in.compression != kCompressionNone && !single_strip &&
      !src.Array(d.strip_byte_counts, needed, &counts))
    return kAlertTiffDecode;
  // Every strip lies inside the file: the buffers are sized by them.
  for (uint32_t i = 0; i < needed; ++i) {
    if (offsets[i] > src.size() || (!counts.empty() && counts[i] > src.size() - offsets[i])) {
      src.past_end = true;
      return kAlertTiffDecode;
    }
  }
  return 0;
}

TiffImageReader::TiffImageReader(TVXiostream& stream) : s_(std::make_unique<State>(stream)) {}
TiffImageReader::~TiffImageReader() = default;

void TiffImageReader::MatchCMYKRows(const CMYKRowMatcher* matcher) {
  s_->cmyk_matcher = matcher != nullptr && matcher->Active() ? matcher : nullptr;
}

int16_t TiffImageReader::Open(bool clear_top_byte) {
  const int16_t alert = OpenImage(clear_top_byte);
  // A file too short for its header is no TIFF file at all.
  return alert != 0 && alert != kRefusedCmyk && alert != kAlertTiffNotTiff && s_->src.past_end
             ? kCutShort
             : alert;
}

bool TiffImageReader::cut_short() const {
  return s_->src.past_end;
}

int32_t TiffImageReader::rows_decoded() const {
  return s_->rows_whole;
}

int16_t TiffImageReader::OpenImage(bool clear_top_byte) {
  State& s = *s_;
  TiffImageInfo& in = info_;
  s.fill_byte = clear_top_byte ? 0 : 255;
  s.fill_word = uint32_t{s.fill_byte} << 24;
  if (const int16_t alert = find_directory(s.src, &s.dir); alert != 0) return alert;
  read_image_info(s.src, s.dir, &in);
  if (const int16_t alert = check_compression(in); alert != 0) return alert;
  if (const int16_t alert = read_profile(s.src, s.dir, &in); alert != 0) return alert;
  s.TakeLayout(&in);
  if (const int16_t alert = check_layout(in); alert != 0) return alert;
  s.planes = in.planar == kPlanarSeparate ? 3 : 1;
  s.packbits_rgb = in.compression == kCompressionPackBits && s.planes == 1 &&
                   in.photometric == kPhotometricRgb && !in.extra_samples;
  if (!check_image_size(in.width, in.height)) return kAlertCannotCreatePicture;
  if (const int16_t alert = s.LoadSampleTables(in); alert != 0) return alert;
  return s.PlanStrips(in);
}

bool TiffImageReader::Prepare() {
  State& s = *s_;
  const TiffImageInfo& in = info_;
  try {
    uint64_t largest = 0;
    if (in.compression != kCompressionNone)
      for (int p = 0; p < s.planes; ++p)
        for (uint32_t i = 0; i < s.strips_per_plane; ++i)
          largest = std::max(largest, s.strip_bytes(p, i));
    for (int p = 0; p < s.planes; ++p) {
      s.row[p].assign(s.decoded_row_length + 8u, 0);
      if (in.compression != kCompressionNone) s.compressed[p].resize(largest);
      if (in.compression == kCompressionLzw)
        s.decoded[p].resize(uint64_t{s.rows_per_strip} * s.decoded_row_length + 2000);
      else if (in.compression == kCompressionDeflate || in.compression == kCompressionDeflateOld)
        s.decoded[p].resize(uint64_t{s.rows_per_strip} * s.decoded_row_length);
    }
    if (in.compression == kCompressionLzw) s.lzw = std::make_unique<tiff_lzw_table>();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  s.strip = -1;
  s.strip_rows = 0;
  s.rows_taken = 0;
  s.decode_error = false;
  return true;
}

bool TiffImageReader::State::LoadStrip(uint16_t compression, uint32_t height) {
  ++strip;
  const auto index = static_cast<uint32_t>(strip);
  strip_rows = index + 1 < strips_per_plane || strips_per_plane == 1
                   ? std::min(rows_per_strip, height)
                   : (height - 1) % rows_per_strip + 1;
  rows_taken = 0;
  for (int p = 0; p < planes; ++p) {
    const uint32_t offset = offsets[static_cast<size_t>(p) * strips_per_plane + index];
    if (compression == kCompressionNone) {
      file_position[p] = offset;
      continue;
    }
    const uint64_t n = strip_bytes(p, index);
    const uint8_t* strip_data = src.View(offset, n);
    if (strip_data == nullptr) {
      if (!src.ReadStrip(offset, compressed[p].data(), n)) return false;
      strip_data = compressed[p].data();
    }
    if (compression == kCompressionLzw || compression == kCompressionDeflate ||
        compression == kCompressionDeflateOld) {
      size_t produced = 0;
      if (compression == kCompressionLzw
              ? !tiff_lzw_decode_strip(lzw.get(), strip_data, n, decoded[p].data(),
                                       decoded[p].size(), &produced)
              : !tiff_inflate_strip(strip_data, n, decoded[p].data(), decoded[p].size(), &produced))
        return false;
      // A strip that ends early leaves its missing rows zero.
      std::fill(decoded[p].begin() + static_cast<ptrdiff_t>(produced), decoded[p].end(), 0);
      const auto whole = static_cast<uint32_t>(produced / std::max(decoded_row_length, 1u));
      if (whole < strip_rows && rows_whole < 0)
        rows_whole = static_cast<int32_t>(index * rows_per_strip + whole);
      read_position[p] = 0;
    } else {
      tiff_set_input(&window[p], strip_data, n);
    }
  }
  return true;
}

bool TiffImageReader::State::DecodeRow(uint16_t compression, uint32_t width) {
  ++rows_taken;
  for (int p = 0; p < planes; ++p) {
    uint8_t* out = row[p].data();
    switch (compression) {
      case kCompressionNone:
        // Samples changed in place are copied out first.
        if (const uint8_t* in_place =
                white_is_zero ? nullptr : src.View(file_position[p], decoded_row_length))
          row_data[p] = in_place;
        else if (!src.Read(file_position[p], out, decoded_row_length))
          return false;
        file_position[p] += decoded_row_length;
        break;
      case kCompressionLzw:
      case kCompressionDeflate:
      case kCompressionDeflateOld:
        std::memcpy(out, decoded[p].data() + read_position[p], decoded_row_length);
        read_position[p] += decoded_row_length;
        break;
      case kCompressionPackBits:
        if (!tiff_packbits_row(&window[p], out, decoded_row_length)) return false;
        break;
      case kCompressionThunderScan:
        if (!tiff_thunderscan_row(&window[p], out, static_cast<int32_t>(width))) return false;
        break;
      default:
        if (!tiff_ccitt_row(&window[p], out, decoded_row_length, static_cast<int32_t>(width)))
          return false;
        break;
    }
  }
  return true;
}

bool TiffImageReader::ReadRow(uint32_t* out) {
  State& s = *s_;
  const TiffImageInfo& in = info_;
  const uint32_t width = in.width;
  if (s.decode_error) {
    std::fill(out, out + width, 0x00FFFFFFu);
    return false;
  }
  for (int p = 0; p < s.planes; ++p) s.row_data[p] = s.row[p].data();
  if (s.rows_taken >= s.strip_rows) {
    if (s.strip + 1 >= static_cast<int64_t>(s.strips_per_plane)) {
      for (int p = 0; p < s.planes; ++p) std::fill(s.row[p].begin(), s.row[p].end(), 255);
    } else if (!s.LoadStrip(in.compression, in.height)) {
      s.decode_error = true;
    }
  }
  if (!s.decode_error && s.rows_taken < s.strip_rows) {
    if (s.packbits_rgb) {
      ++s.rows_taken;
      tiff_input_window& w = s.window[0];
      const int64_t used =
          tiff_pixel_rows::packbits_rgb_row(w.position, static_cast<size_t>(w.end - w.position),
                                            s.row[0].data(), width, s.fill_byte, out);
      if (used >= 0) {
        w.position += used;
        return true;
      }
      s.decode_error = true;
    } else if (!s.DecodeRow(in.compression, width)) {
      s.decode_error = true;
    }
  }
  if (s.decode_error) {
    std::fill(out, out + width, 0x00FFFFFFu);
    return false;
  }

  if (s.lzw_predictor) s.PredictRow(in);
  if (s.white_is_zero)
    for (uint32_t i = 0; i < s.decoded_row_length; ++i)
      s.row[0][i] = static_cast<uint8_t>(~s.row[0][i]);
  s.ConvertRow(in, out);
  if (in.associated_alpha && in.extra_samples && !in.cmyk) unpremultiply_row(out, in.width);
  return true;
}

void TiffImageReader::State::PredictRow(const TiffImageInfo& in) {
  const uint32_t stride = planes > 1                          ? 1
                          : in.extra_samples                  ? in.samples_per_pixel
                          : in.cmyk                           ? 4
                          : in.photometric == kPhotometricRgb ? 3
                                                              : 1;
  for (int p = 0; p < planes; ++p) {
    uint8_t* r = row[p].data();
    const uint32_t pixels = decoded_row_length / stride;
    tiff_pixel_rows::predict_row(r, pixels, stride);
    for (uint32_t i = pixels * stride; i < decoded_row_length; ++i)
      if (i >= stride) r[i] = static_cast<uint8_t>(r[i] + r[i - stride]);
  }
}

namespace {
uint32_t rgb_of(uint32_t red, uint32_t green, uint32_t blue) {
  return red << 16 | green << 8 | blue;
}
// The four bytes at p as one number, the first byte highest. The row
// buffers hold 8 bytes past the row, so the last pixel may read on.
uint32_t bytes_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}
}  // namespace

void TiffImageReader::State::ConvertRow(const TiffImageInfo& in, uint32_t* out) const {
  const uint32_t width = in.width, spp = in.samples_per_pixel;
  const uint8_t* r = row_data[0];
  const uint32_t fill = fill_word;
  if (planes > 1) {
    tiff_pixel_rows::planes_row(r, row_data[1], row_data[2], width, fill_byte, out);
  } else if (in.cmyk && cmyk_matcher != nullptr) {
    const uint32_t step = in.extra_samples ? spp : 4;
    for (uint32_t x = 0; x < width; ++x) out[x] = bytes_at(r + size_t(x) * step);
    cmyk_matcher->Convert(out, static_cast<int32_t>(width));
    for (uint32_t x = 0; x < width; ++x)
      out[x] |= in.extra_samples ? uint32_t{255u - r[size_t(x) * step + 4]} << 24 : fill;
  } else if (in.cmyk) {
    const uint32_t step = in.extra_samples ? spp : 4;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* px = r + x * step;
      const auto ink = [&](int i) { return 255u - std::min(255u, uint32_t{px[i]} + px[3]); };
      uint32_t v = rgb_of(ink(0), ink(1), ink(2)) | fill;
      if (in.extra_samples) v = (v & 0x00FFFFFFu) | uint32_t{255u - px[4]} << 24;
      out[x] = v;
    }
  } else if (in.extra_samples && spp == 4) {
    tiff_pixel_rows::rgba_row(r, width, out);
  } else if (in.extra_samples) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t v = bytes_at(r + size_t(x) * spp);
      out[x] = v >> 8 | (255u - (v & 255u)) << 24;
    }
  } else if (in.photometric == kPhotometricRgb) {
    tiff_pixel_rows::rgb_row(r, width, fill_byte, out);
  } else if (palette) {
    if (in.bits_per_sample == 8) {
      for (uint32_t x = 0; x < width; ++x) out[x] = colour_map[r[x]];
    } else {
      for (uint32_t x = 0; x < width; ++x)
        out[x] = colour_map[(x & 1) == 0 ? r[x >> 1] >> 4 : r[x >> 1] & 15];
    }
  } else {
    ConvertGreyRow(in, out);
  }
}

void TiffImageReader::State::ConvertGreyRow(const TiffImageInfo& in, uint32_t* out) const {
  const uint32_t width = in.width;
  const uint8_t* r = row_data[0];
  const uint32_t fill = fill_word;
  const auto level = [&](uint32_t v) { return v * 0x010101u | fill; };
  const uint16_t bps = in.bits_per_sample;
  if (bps == 8) {
    tiff_pixel_rows::grey_row(r, width, fill_byte, out);
  } else if (bps == 6) {
    // Four samples in three bytes; the second byte is read only for a
    // sample that runs into it, so the last one never reads past the row.
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t bit = 6 * x, at = bit / 8, shift = bit % 8;
      const uint32_t pair = uint32_t{r[at]} << 8 | (shift > 2 ? r[at + 1] : 0u);
      out[x] = level(grey[(pair >> (10 - shift)) & 63u]);
    }
  } else if (bps == 4) {
    for (uint32_t x = 0; x < width; ++x)
      out[x] = level(grey[(x & 1) == 0 ? r[x >> 1] >> 4 : r[x >> 1] & 15]);
  } else {
    for (uint32_t x = 0; x < width; ++x)
      out[x] = (r[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0x00FFFFFFu | fill : fill;
  }
}

void probe_tiff_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  assert(!omp_in_parallel());
  *height = 0;
  *width = 0;
  TiffSource src(stream);
  Directory d;
  if (find_directory(src, &d) != 0) return;
  const uint32_t w = value_of(src, d.width, 0), h = value_of(src, d.height, 0);
  // Sizes no document can have are given as 0 x 0 rather than cut short.
  if (w > static_cast<uint32_t>(kMaxImageSide) || h > static_cast<uint32_t>(kMaxImageSide)) return;
  *height = static_cast<int16_t>(h);
  *width = static_cast<int16_t>(w);
}

Result<canvas*> read_tiff_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive) {
  assert(!omp_in_parallel());
  TiffImageReader reader(stream);
  const int16_t alert = reader.Open(clear_top_byte);
  if (alert == TiffImageReader::kRefusedCmyk) {
    return format_message_status(kErrorMessagesSection, kTiffCmykNotSupportedKey,
                                 path != nullptr ? path : "");
  }
  if (alert == TiffImageReader::kCutShort) {
    return damaged_file_status("(it ends before the image its directory names)");
  }
  if (alert != 0) {
    return Status::alert(alert);
  }
  const TiffImageInfo& in = reader.info();
  std::vector<uint32_t> row;
  try {
    row.resize(in.width);
  } catch (const std::bad_alloc&) {
    return Status::alert(kAlertOutOfMemory);
  }
  if (!reader.Prepare()) {
    return Status::alert(kAlertOutOfMemory);
  }
  const auto h = static_cast<int32_t>(in.height), w = static_cast<int32_t>(in.width);
  canvas* c = reuse_canvas ? reset_canvas(h, w, false)
                           : NewPicture(h, w, path != nullptr ? path : "", 0, true);
  if (c == nullptr) {
    return Status::alert(kAlertCannotCreatePicture);
  }
  // A new document's CMYK rows are matched into its profile when the
  // settings allow; a revert keeps the document's colour state.
  CMYKRowMatcher cmyk;
  const std::vector<uint8_t>& profile = in.icc_profile;
  if (in.cmyk && !reuse_canvas &&
      cmyk.Prepare(c, profile.data(), profile.size(), path, cm_current_picture, interactive))
    reader.MatchCMYKRows(&cmyk);
  // The alpha sample goes into a new mask channel of the document.
  mask_channel* alpha = nullptr;
  std::vector<uint8_t> alpha_row;
  if (in.extra_samples) {
    alpha = add_mask_channel(c, c, TVXStringUTF8());
    if (alpha == nullptr ||
        new_channel_entry(c, nullptr, kChannelMask, alpha->name, alpha) == nullptr) {
      if (reuse_canvas) {
        if (alpha != nullptr) delete_mask_channel(c, alpha);
      } else {
        release_picture(c);
      }
      return Status::alert(kAlertOutOfMemory);
    }
    alpha_row.resize(static_cast<size_t>(w));
  }
  begin_progress(localized_string_or(1, 27, "Opening"));
  TilePicture* plane = colour_plane_of(c);
  bool failed = false, cancelled = false;
  int32_t rows_read = 0;
  for (int32_t y = 0; y < h; ++y, ++rows_read) {
    if (!reader.ReadRow(row.data())) {
      failed = true;
      break;
    }
    if (alpha != nullptr) {
      // Bits 24-31 hold 255 - alpha: the channel keeps the alpha itself.
      for (int32_t x = 0; x < w; ++x)
        alpha_row[static_cast<size_t>(x)] =
            static_cast<uint8_t>(255u - (row[static_cast<size_t>(x)] >> 24));
      write_channel_bytes(alpha, static_cast<int16_t>(y), 0, static_cast<int16_t>(w),
                          alpha_row.data());
      set_row_top_byte(row.data(), 0, static_cast<int16_t>(w));
    }
    WritePictureRow(plane, y, 0, w, row.data());
    if (update_progress(static_cast<float>(y) / static_cast<float>(h))) {
      cancelled = true;
      break;
    }
  }
  end_progress();
  if (failed || cancelled) {
    if (!reuse_canvas) release_picture(c);
    if (cancelled) return Status::from_code(kVXErrUserCancelled);
    if (reader.cut_short())
      return damaged_file_status("(its image data breaks off at row " + std::to_string(rows_read) +
                                 " of " + std::to_string(h) + ")");
    return Status::alert(kAlertTiffDecode);
  }
  // A compressed strip that ended early left zero rows after it.
  if (reader.rows_decoded() >= 0) note_read_damage(damaged_file_status(reader.rows_decoded(), h));
  c->resolution = in.resolution == 0 ? kDefaultResolution
                  : in.centimetres   ? static_cast<float>(in.resolution * 2.54)
                                     : static_cast<float>(in.resolution);
  c->resolution_settings[3] = in.centimetres ? 2 : 1;
  if (in.extra_samples) {
    c->marquee_rect = QDRect{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
    c->marquee_shown = 0;
  }
  // Grey and palette images keep no profile.
  if (in.photometric == kPhotometricRgb && !reuse_canvas) {
    if (Status decided = resolve_read_profile(c, profile.data(), profile.size(), path,
                                              cm_current_picture, interactive);
        !decided.ok()) {
      release_picture(c);
      return decided;
    }
  }
  return c;
}
