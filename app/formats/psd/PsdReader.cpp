#include "app/formats/psd/PsdReader.h"

#include <omp.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "app/databinding/FeatureSwitches.h"
#include "app/document/model/Floater.h"
#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/PathConversion.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewOverlays.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/ImageSize.h"
#include "app/formats/ReadProfile.h"
#include "app/formats/ReadReport.h"
#include "app/formats/psd/PsdBlendKeys.h"
#include "app/formats/psd/PsdPaths.h"
#include "app/services/Alerts.h"
#include "app/services/Progress.h"
#include "app/services/StringTables.h"
#include "foundation/TVXiostream.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "platform/os/packbits.h"
#include "platform/os/text.h"
#include "platform/toolbox/modal_dialog.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

constexpr const char* kKeyDamaged = "Str#|1_31";
constexpr const char* kKeyMemory = "Str#|1_11";
constexpr uint32_t kPsdPaperResourceType = 0x4E455750;  // 'NEWP'
constexpr const char* kKeyMode = "Str#|1_33";
constexpr const char* kKeyCompression = "Str#|1_209";
constexpr const char* kSixteenBitKey = "16 bit Photoshop";
constexpr const char* kNotOpenedKey = "File could not be opened";
// Layer channels compressed with ZIP (codes 2 and 3), which other writers
// use by default: refused for what they are, not as damage.
constexpr const char* kLayerCompressionKey = "Photoshop Layer Compression";
constexpr uint16_t kCompressionZip = 2;
constexpr uint16_t kCompressionZipPredicted = 3;
constexpr int kMaxAlphaChannels = 32;
// Colour modes of the header.
constexpr uint16_t kModeGrey = 1;
constexpr uint16_t kModeRgb = 3;
constexpr uint16_t kModeCmyk = 4;
constexpr uint16_t kModeMultichannel = 7;
// Image resources read (type '8BIM').
constexpr uint16_t kResourceResolution = 1005;
constexpr uint16_t kResourceAlphaNames = 1006;
constexpr uint16_t kResourceDisplayInfo = 1007;
constexpr uint16_t kResourceGridGuides = 1032;
constexpr uint16_t kResourceIccProfile = 1039;
constexpr uint16_t kResourceUnicodeAlphaNames = 1045;
constexpr int kDisplayRecords = 32;
// A 'luni' block is taken up to this many UTF-16 units (a 512-byte block).
constexpr uint32_t kMaxUnicodeNameUnits = 254;

struct PsdReaderState {
  std::string last_failure;
  // The last answer to the paths question, which a read told to reuse it
  // takes instead of the question.
  int16_t paths_answer = 1;
};
PsdReaderState& reader_state() {
  static PsdReaderState s;
  return s;
}

// Reads of the file through one stream, bounded by the file's length. The
// stream is moved only when the next read is not where the last one ended.
class PsdCursor {
 public:
  explicit PsdCursor(TVXiostream& s) : s_(s) {
    s_.clear();
    size_ = s_.GetSize();
    if (s_.fail() || size_ < 0) size_ = 0;
    s_.clear();
  }
  int64_t size() const { return size_; }
  int64_t pos() const { return pos_; }
  bool ok() const { return ok_; }
  bool Seek(int64_t p) {
    if (p < 0 || p > size_) return ok_ = false;
    pos_ = p;
    return ok_;
  }
  bool Skip(int64_t n) { return n >= 0 && Seek(pos_ + n); }
  bool Read(void* d, int64_t n) {
    if (!ok_ || n < 0 || n > size_ - pos_) return ok_ = false;
    if (n == 0) return true;
    if (stream_at_ != pos_) s_.Seek(pos_, TVXiostream::kFromStart);
    s_.Read(d, int32_t(n));
    if (s_.fail() || s_.LastCount() != int32_t(n)) {
      stream_at_ = -1;
      return ok_ = false;
    }
    pos_ += n;
    stream_at_ = pos_;
    return true;
  }
  uint8_t U8() {
    uint8_t b[1] = {0};
    Read(b, 1);
    return b[0];
  }
  uint16_t U16() {
    uint8_t b[2] = {0, 0};
    Read(b, 2);
    return LoadBE16(b);
  }
  uint32_t U32() {
    uint8_t b[4] = {0, 0, 0, 0};
    Read(b, 4);
    return LoadBE32(b);
  }
  int32_t I32() { return int32_t(U32()); }

 private:
  TVXiostream& s_;
  int64_t size_ = 0;
  int64_t pos_ = 0;
  int64_t stream_at_ = -1;
  bool ok_ = true;
};

// UTF-16 units (host order) as UTF-8; unpaired surrogates become U+FFFD.
std::string utf8_from_utf16(const std::vector<uint16_t>& units) {
  // The text ends at the first zero unit.
  std::u16string text;
  for (uint16_t u : units) {
    if (u == 0) break;
    text.push_back(char16_t(u));
  }
  return bw::platform::UTF16ToUTF8Lenient(text.data(), text.size());
}

// A pascal string (system encoding) as a document name.
TVXStringUTF8 name_from_pascal(const uint8_t* p, size_t available) {
  unsigned char buf[256] = {0};
  const size_t n = available == 0 ? 0 : std::min<size_t>(p[0], available - 1);
  buf[0] = uint8_t(n);
  if (n > 0) std::memcpy(buf + 1, p + 1, n);
  TVXStringUTF8 s;
  s.AssignPascalString(buf);
  return s;
}

// One record of 1007: the display of an alpha channel.
struct DisplayInfo {
  uint16_t space = 0;
  uint16_t colour[4] = {0, 0, 0, 0};
  uint16_t opacity = 0;
  uint8_t kind = 0;
};

struct GuideRecord {
  int32_t position;  // 16.16
  bool vertical;
};

struct ChannelEntry {
  int16_t id;
  uint32_t length;
};

// What pass 0 learns of one layer record.
struct LayerRecord {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<ChannelEntry> channels;
  uint32_t key = 0;
  uint8_t opacity = 255;
  uint8_t flags = 0;
  bool has_mask = false;
  int32_t mtop = 0, mleft = 0, mbottom = 0, mright = 0;
  uint8_t mask_default = 0;
  uint8_t mask_flags = 0;
  bool has_transparency = false;   // a channel -1 or -2
  bool has_alpha_channel = false;  // a channel -1
  bool folder = false, divider = false;
  bool folder_open = false;
  TVXStringUTF8 name;
};

// The most bytes a packed row of `width` bytes may take: the row buffer of
// 32-bit pixels it is read into.
size_t packed_row_limit(int32_t width) {
  return size_t(width) * 4 + 16;
}

// One channel of a row-by-row read: where its next row starts and, for
// PackBits data, its row byte counts.
struct ChannelRows {
  int64_t pos = 0;
  bool packed = false;
  std::vector<uint16_t> counts;
};

// One channel of a layer record read into the pixels: its channel id
// (-1 transparency, -2 the layer mask, else the colour component).
struct RecordPlane {
  int16_t id;
  ChannelRows rows;
};

constexpr int16_t kChannelTransparency = -1;
constexpr int16_t kChannelLayerMask = -2;

// Puts one channel's row into the pixels of the row.
void merge_channel_row(int16_t id, uint16_t mode, const uint8_t* bytes, int32_t w, uint32_t* px,
                       std::vector<uint8_t>* cmyk_alpha) {
  const bool cmyk = mode == kModeCmyk;
  if (id == kChannelTransparency && cmyk) cmyk_alpha->resize(size_t(w));
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t v = bytes[x];
    uint32_t& d = px[x];
    if (id == kChannelTransparency) {
      if (cmyk) {
        (*cmyk_alpha)[size_t(x)] = uint8_t(v);
      } else {
        d = (d & 0x00FFFFFFu) | (255u - v) << 24;
      }
    } else if (cmyk) {
      const int shift = 24 - 8 * id;
      d = (d & ~(0xFFu << shift)) | (255u - v) << shift;
    } else if (mode == kModeRgb) {
      const int shift = 16 - 8 * id;
      d = (d & ~(0xFFu << shift)) | v << shift;
    } else {
      d = (d & 0xFF000000u) | v * 0x010101u;
    }
  }
}

// The gathered inks of a CMYK row as RGB pixels.
void cmyk_row_to_pixels(uint32_t* px, int32_t w, uint32_t start, bool alpha_seen,
                        const std::vector<uint8_t>& cmyk_alpha, const CMYKRowMatcher& matcher) {
  if (matcher.Active()) {
    matcher.Convert(px, w);
    for (int32_t x = 0; x < w; ++x)
      px[x] |=
          alpha_seen && !cmyk_alpha.empty() ? uint32_t(255u - cmyk_alpha[size_t(x)]) << 24 : start;
    return;
  }
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t d = px[x];
    const uint32_t k = d & 0xFF;
    const auto comp = [&](int shift) { return 255u - std::min(255u, ((d >> shift) & 0xFF) + k); };
    uint32_t top = start;
    if (alpha_seen && !cmyk_alpha.empty()) top = uint32_t(255u - cmyk_alpha[size_t(x)]) << 24;
    px[x] = top | comp(24) << 16 | comp(16) << 8 | comp(8);
  }
}

class PsdRead {
 public:
  PsdRead(TVXiostream& stream, const char* path, bool reuse_canvas, bool reuse_paths_answer,
          bool clear_top_byte, bool cm_current_picture, bool interactive)
      : in_(stream),
        path_(path != nullptr ? path : ""),
        reuse_canvas_(reuse_canvas),
        reuse_paths_answer_(reuse_paths_answer),
        clear_top_byte_(clear_top_byte),
        cm_current_picture_(cm_current_picture),
        interactive_(interactive) {
    list_init(&paths_);
  }

  ~PsdRead() { free_frisket_list(&paths_); }
  Result<canvas*> Run();

 private:
  // --- Failures: the first one is the read's answer; false.
  bool Fail(const char* what, Status why) {
    if (failed_) return false;
    failed_ = true;
    reader_state().last_failure = what;
    failure_ = std::move(why);
    return false;
  }
  bool FailKey(const char* key) {
    const std::string k = key;
    const size_t bar = k.find('|');
    return Fail(key, format_message_status(k.substr(0, bar).c_str(), k.substr(bar + 1).c_str(),
                                           std::string()));
  }
  bool FailText(const char* key, const std::string& detail) {
    return Fail(key, format_message_status(kErrorMessagesSection, key, detail));
  }
  bool FailAlert(int16_t alert) {
    return Fail(("alert " + std::to_string(alert)).c_str(), Status::alert(alert));
  }
  // The user declined or cancelled: no message.
  bool Quiet() {
    if (failed_) return false;
    failed_ = true;
    failure_ = Status::from_code(kVXErrUserCancelled);
    return false;
  }
  bool Damaged() { return FailKey(kKeyDamaged); }
  std::string FileName() const {
    const size_t slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
  }

  bool ReadHeader();
  bool ReadResources();
  bool ReadResource(uint32_t type, uint16_t id, int64_t size, const std::string& name);
  bool ReadLayerSectionHead();
  bool CheckMode();
  bool MakePicture();
  bool ScanLayers();
  bool ScanRecord(LayerRecord* r);
  bool BuildLayers();
  bool ReadRecordPixels(const LayerRecord& r, int64_t data_pos, layer* target);
  bool WriteRecordColour(const LayerRecord& r, std::vector<RecordPlane>* planes, int32_t w,
                         int32_t h, layer* target);
  bool WriteRecordMask(const LayerRecord& r, ChannelRows* rows, int32_t mw, int32_t mh,
                       LayerMask* m);
  bool ReadGroupRecord(const LayerRecord& r, std::vector<cruiser_group*>* open_groups);
  bool AddRecordLayer(const LayerRecord& r, int64_t record_data, bool groups_on,
                      const std::vector<cruiser_group*>& open_groups);
  bool ReadComposite();
  bool ReadAlphaChannels();
  bool OpenChannel(int64_t pos, int32_t rows, ChannelRows* ch);
  bool ReadRow(ChannelRows* ch, int32_t row, uint8_t* out, int32_t width);
  bool Progress();
  int16_t Ask(const char* key, int16_t default_answer);
  void Finish();

  PsdCursor in_;
  std::string path_;
  bool reuse_canvas_;
  bool reuse_paths_answer_;
  bool clear_top_byte_;
  bool cm_current_picture_;
  bool interactive_;
  // A new document's CMYK rows, matched into its profile when the settings
  // allow.
  CMYKRowMatcher cmyk_matcher_;
  bool failed_ = false;
  Status failure_;

  // Header.
  uint16_t channel_count_ = 0;
  int32_t height_ = 0, width_ = 0;
  uint16_t depth_ = 0, mode_ = 0;
  // Resources.
  bool has_resolution_ = false;
  uint32_t h_resolution_ = 0;
  uint16_t h_resolution_unit_ = 0;
  bool has_names_ = false, has_unicode_names_ = false;
  std::vector<uint8_t> names_;
  std::vector<uint16_t> unicode_names_;
  bool has_display_ = false;
  DisplayInfo display_[kDisplayRecords];
  int display_count_ = 0;
  std::vector<uint8_t> profile_;
  bool has_grid_ = false;
  int32_t grid_h_ = 0, grid_v_ = 0;
  std::vector<GuideRecord> guides_;
  // Outlines of the path resources, until the picture takes them.
  ListLinks paths_;
  // Layer section.
  int64_t layer_section_pos_ = 0;
  uint32_t layer_section_len_ = 0;
  uint32_t layer_info_len_ = 0;
  int16_t layer_count_ = 0;
  std::vector<LayerRecord> records_;
  int64_t channel_data_pos_ = 0;
  bool background_as_canvas_ = false;
  bool merged_transparency_ = false;
  bool lost_features_ = false;
  // Composite.
  uint16_t compression_ = 0;
  int64_t composite_pos_ = 0;
  int colour_channels_ = 1;
  int channels_read_ = 0;
  bool has_alpha_ = false;
  std::vector<ChannelRows> composite_;
  uint32_t paper_ = 0x00FFFFFF;
  canvas* picture_ = nullptr;
  std::vector<uint8_t> packed_;
};

// The paper colour of opened files: the big-endian word at offset 18 of the
// application's 'NEWP' 0 resource (read from that file alone), else the
// current paper colour.
uint32_t psd_paper_colour() {
  const int16_t app_file = engine_host_store().app_resource_file;
  if (app_file > 0) {
    const ResFileRefNum saved = CurResFile();
    UseResFile(app_file);
    bw::platform::Handle h =
        CurResFile() == app_file ? Get1Resource(kPsdPaperResourceType, 0) : nullptr;
    UseResFile(saved);
    if (h != nullptr) {
      uint32_t colour = 0;
      const bool whole = bw::platform::GetHandleSize(h) >= 22;
      if (whole) colour = LoadBE32(reinterpret_cast<const uint8_t*>(*h) + 18);
      ReleaseResource(h);
      if (whole) return colour;
    }
  }
  return current_paper_colour();
}

bool PsdRead::ReadHeader() {
  uint8_t h[26];
  if (!in_.Seek(0) || !in_.Read(h, 26)) return Damaged();
  if (LoadBE32(h) != FourCC("8BPS") || LoadBE16(h + 4) != 1) return Damaged();
  channel_count_ = LoadBE16(h + 12);
  const uint32_t height = LoadBE32(h + 14), width = LoadBE32(h + 18);
  depth_ = LoadBE16(h + 22);
  mode_ = LoadBE16(h + 24);
  // Sides beyond a document's are refused whole, before anything is made.
  if (!check_image_size(width, height)) return FailAlert(kAlertCannotCreatePicture);
  height_ = int32_t(height);
  width_ = int32_t(width);
  // Colour-mode data: skipped.
  const uint32_t mode_len = in_.U32();
  if (!in_.ok() || !in_.Skip(mode_len)) return Damaged();
  return true;
}

bool PsdRead::ReadResource(uint32_t type, uint16_t id, int64_t size, const std::string& name) {
  if (type != FourCC("8BIM")) return true;
  switch (id) {
    case kResourceResolution:
      if (size >= 16) {
        uint8_t b[16];
        if (!in_.Read(b, 16)) return Damaged();
        h_resolution_ = LoadBE32(b);
        h_resolution_unit_ = LoadBE16(b + 4);
        has_resolution_ = true;
      }
      return true;
    case kResourceAlphaNames:
      names_.resize(size_t(size));
      has_names_ = true;
      return in_.Read(names_.data(), size) || Damaged();
    case kResourceUnicodeAlphaNames: {
      std::vector<uint8_t> raw(static_cast<size_t>(size));
      if (!in_.Read(raw.data(), size)) return Damaged();
      unicode_names_.resize(size_t(size / 2));
      for (size_t i = 0; i < unicode_names_.size(); ++i)
        unicode_names_[i] = LoadBE16(raw.data() + 2 * i);
      has_unicode_names_ = true;
      return true;
    }
    case kResourceIccProfile:
      if (size > 0) {
        profile_.resize(size_t(size));
        if (!in_.Read(profile_.data(), size)) return Damaged();
      }
      return true;
    case kResourceDisplayInfo: {
      // The table holds 32 records; further records are not read.
      display_count_ = int(std::min<int64_t>(size / 14, kDisplayRecords));
      for (int i = 0; i < display_count_; ++i) {
        uint8_t b[14];
        if (!in_.Read(b, 14)) return Damaged();
        DisplayInfo& d = display_[i];
        d.space = LoadBE16(b);
        for (int k = 0; k < 4; ++k) d.colour[k] = LoadBE16(b + 2 + 2 * k);
        d.opacity = LoadBE16(b + 10);
        d.kind = b[12];
      }
      has_display_ = true;
      return true;
    }
    case kResourceGridGuides: {
      if (size < 16) return true;
      in_.U32();  // version
      grid_h_ = in_.I32() / 32;
      grid_v_ = in_.I32() / 32;
      const uint32_t count = in_.U32();
      if (!in_.ok()) return Damaged();
      has_grid_ = true;
      // No more guides than the resource holds.
      const uint64_t fits = uint64_t(size - 16) / 5;
      for (uint64_t i = 0; i < std::min<uint64_t>(count, fits); ++i) {
        const int32_t location = in_.I32();
        const uint8_t direction = in_.U8();
        if (!in_.ok()) return Damaged();
        // Guides beyond the largest canvas's reach are held at its edge.
        const double pixels = std::clamp(double(location / 32), -32767.0, 32767.0);
        // Rounded to the nearest: truncating -3 x 65536 + 0.5 would put a
        // guide left of the canvas a step inside its pixel.
        guides_.push_back(GuideRecord{int32_t(std::floor(pixels * 65536.0 + 0.5)), direction == 0});
      }
      return true;
    }
    default:
      if (id >= 2000 && id <= 2998) {
        // With the remembered answer taken, 2 ends the read at the first path
        // and 0 passes the paths over.
        if (reuse_paths_answer_ && reader_state().paths_answer == 2) return Quiet();
        std::vector<uint8_t> records(static_cast<size_t>(size));
        if (!in_.Read(records.data(), size)) return Damaged();
        if (reuse_paths_answer_ && reader_state().paths_answer == 0) return true;
        if (!read_psd_path_records(records.data(), records.size(), name, width_, height_, &paths_))
          return Damaged();
      }
      // Every other resource is skipped.
      return true;
  }
}

bool PsdRead::ReadResources() {
  const uint32_t len = in_.U32();
  if (!in_.ok()) return Damaged();
  const int64_t start = in_.pos();
  if (int64_t(len) > in_.size() - start) return Damaged();
  int64_t remaining = len;
  while (remaining > 0) {
    const uint32_t type = in_.U32();
    const uint16_t id = in_.U16();
    const uint8_t name_len = in_.U8();
    const int64_t name_field = (name_len + 1 + 1) & ~1;  // length byte and name, even
    std::string name(name_len, '\0');
    in_.Read(name.data(), name_len);
    in_.Skip(name_field - 1 - name_len);
    int64_t size = in_.U32();
    if (!in_.ok()) return Damaged();
    size = (size + 1) & ~int64_t{1};
    remaining -= 4 + 2 + name_field + 4 + size;
    if (remaining < 0) break;
    const int64_t data = in_.pos();
    if (!ReadResource(type, id, size, name)) return false;
    if (!in_.Seek(data + size)) return Damaged();
    if ((in_.pos() & 1) != 0 && !in_.Skip(1)) return Damaged();
    // Nothing after the thumbnail is read.
    if (id == 1036) break;
  }
  return in_.Seek(start + len) || Damaged();
}

bool PsdRead::ReadLayerSectionHead() {
  layer_section_pos_ = in_.pos();
  layer_section_len_ = in_.U32();
  if (!in_.ok()) return Damaged();
  if (layer_section_len_ >= 1) {
    layer_info_len_ = in_.U32();
    if (layer_info_len_ >= 1) layer_count_ = int16_t(in_.U16());
    if (!in_.ok()) return Damaged();
  }
  if (!in_.Seek(layer_section_pos_ + 4 + int64_t(layer_section_len_))) return Damaged();
  compression_ = in_.U16();
  if (!in_.ok()) return Damaged();
  if (compression_ > 1) return FailKey(kKeyCompression);
  composite_pos_ = in_.pos();
  return true;
}

bool PsdRead::CheckMode() {
  const bool accepted = mode_ == kModeGrey || mode_ == kModeRgb || mode_ == kModeMultichannel ||
                        (mode_ == kModeCmyk && feature_switch_on("ft_PhotoShop_CMYK"));
  if (!accepted || depth_ < 1) return FailKey(kKeyMode);
  if (depth_ > 8) return FailText(kSixteenBitKey, FileName());
  colour_channels_ = mode_ == kModeRgb ? 3 : mode_ == kModeCmyk ? 4 : 1;
  // A file with fewer channels than its colours has no composite to read.
  if (channel_count_ < colour_channels_) return Damaged();
  channels_read_ = std::min<int>(channel_count_, colour_channels_ + kMaxAlphaChannels);
  switch (mode_) {
    case kModeCmyk:
      has_alpha_ = channel_count_ >= 5;
      break;
    case kModeRgb:
      has_alpha_ = channel_count_ >= (layer_count_ < 0 ? 5 : 4);
      break;
    default:
      has_alpha_ = channel_count_ >= 2;
      break;
  }
  return true;
}

bool PsdRead::MakePicture() {
  paper_ = psd_paper_colour() & 0x00FFFFFFu;
  // Room for the row buffers and, for packed data, the count tables.
  int64_t room = int64_t(channels_read_ + 4) * width_ + 4096 + 128000;
  if (compression_ == 1) room += int64_t(channels_read_) * height_ * 2;
  if (!EnsureTileMemory(GetTileManager(), room)) return FailKey(kKeyMemory);
  const uint32_t fill = paper_ | 0xFF000000u;
  if (reuse_canvas_) {
    picture_ = reset_canvas(height_, width_, false);
    if (picture_ == nullptr) return FailKey(kKeyMemory);
    std::vector<uint32_t> row(size_t(width_), fill);
    TilePicture* plane = colour_plane_of(picture_);
    for (int32_t y = 0; y < height_; ++y) WritePictureRow(plane, y, 0, width_, row.data());
  } else {
    picture_ = NewPicture(height_, width_, path_.c_str(), fill, false);
    if (picture_ == nullptr) return FailAlert(kAlertCannotCreatePicture);
  }
  // Outlines become the picture's paths.
  while (!list_is_empty(&paths_)) {
    ListLinks* first = paths_.next;
    list_remove(first);
    append_frisket(&picture_->friskets, frisket_of(first));
  }
  // The paths become shapes below the file's layers, read next.
  if (reuse_paths_answer_ && !list_is_empty(&picture_->friskets))
    apply_paths_answer(picture_, reader_state().paths_answer);
  for (const GuideRecord& g : guides_) add_guide(picture_, g.position, g.vertical);
  if (!guides_.empty() && picture_->guides != nullptr) picture_->guides->shown = 1;
  if (has_resolution_) {
    // In double, as the writer converts back: a resolution in centimetres
    // comes back with the bits it went out with.
    const double r = double(h_resolution_) / 65536.0;
    picture_->resolution = float(h_resolution_unit_ == 2 ? r * 2.54 : r);
    picture_->resolution_settings[3] = h_resolution_unit_ == 2 ? 2 : 1;
  } else {
    picture_->resolution = 72.0f;
    picture_->resolution_settings[3] = 1;
  }
  if (mode_ == kModeCmyk && !reuse_canvas_)
    cmyk_matcher_.Prepare(picture_, profile_.data(), profile_.size(), path_.c_str(),
                          cm_current_picture_, interactive_);
  return true;
}

bool PsdRead::ScanRecord(LayerRecord* r) {
  r->top = in_.I32();
  r->left = in_.I32();
  r->bottom = in_.I32();
  r->right = in_.I32();
  const uint16_t n = in_.U16();
  if (!in_.ok()) return Damaged();
  // Each entry needs six bytes of the file.
  if (int64_t(n) * 6 > in_.size() - in_.pos()) return Damaged();
  r->channels.reserve(n);
  for (uint16_t i = 0; i < n; ++i) {
    ChannelEntry e{int16_t(in_.U16()), in_.U32()};
    if (e.id == -1) r->has_alpha_channel = true;
    if (e.id == -1 || e.id == -2) r->has_transparency = true;
    r->channels.push_back(e);
  }
  if (in_.U32() != FourCC("8BIM") || !in_.ok()) return Damaged();
  r->key = in_.U32();
  r->opacity = in_.U8();
  in_.U8();  // clipping
  r->flags = in_.U8();
  in_.U8();  // filler
  const uint32_t extra = in_.U32();
  if (!in_.ok()) return Damaged();
  const int64_t end = in_.pos() + extra;
  if (end > in_.size()) return Damaged();
  const uint32_t mask_len = in_.U32();
  if (!in_.ok()) return Damaged();
  if (mask_len >= 1) {
    const int64_t mask_start = in_.pos();
    if (mask_len < 18) return Damaged();
    r->mtop = in_.I32();
    r->mleft = in_.I32();
    r->mbottom = in_.I32();
    r->mright = in_.I32();
    r->mask_default = in_.U8();
    r->mask_flags = in_.U8();
    r->has_mask = true;
    if (!in_.Seek(mask_start + mask_len)) return Damaged();
  } else {
    r->mtop = r->top;
    r->mleft = r->left;
    r->mbottom = r->bottom;
    r->mright = r->right;
  }
  const uint32_t ranges = in_.U32();
  if (!in_.ok() || !in_.Skip(ranges)) return Damaged();
  uint8_t name[256] = {0};
  name[0] = in_.U8();
  in_.Read(name + 1, name[0]);
  in_.Skip(((name[0] + 1 + 3) & ~3) - (name[0] + 1));
  if (!in_.ok()) return Damaged();
  r->name = name_from_pascal(name, sizeof name);
  int block = 0;
  while (in_.pos() < end) {
    if (in_.U32() != FourCC("8BIM")) return Damaged();
    const uint32_t key = in_.U32();
    const uint32_t len = in_.U32();
    if (!in_.ok()) return Damaged();
    const int64_t data = in_.pos();
    if (int64_t(len) > in_.size() - data) return Damaged();
    if (key == FourCC("luni")) {
      const uint32_t count = len >= 4 ? in_.U32() : 0;
      // The count is a full 32-bit word: a count past 65,535 is bounded by the
      // units present, never wrapped to a short (which would cut the name).
      const uint32_t units =
          std::min<uint32_t>({count, (len >= 4 ? len - 4 : 0) / 2, kMaxUnicodeNameUnits});
      std::vector<uint16_t> text(units);
      for (uint32_t i = 0; i < units; ++i) text[i] = in_.U16();
      if (!in_.ok()) return Damaged();
      r->name.AssignUTF8(utf8_from_utf16(text).c_str());
    } else if (block == 0) {
      if (key != FourCC("lrFX") && key != FourCC("tySh")) lost_features_ = true;
    } else if (key == FourCC("lsct") && len >= 4) {
      const uint32_t type = in_.U32();
      if (type == 1 || type == 2) {
        r->folder = true;
        r->folder_open = type == 1;
      } else if (type == 3) {
        r->divider = true;
      }
    }
    if (!in_.Seek(data + len)) return Damaged();
    ++block;
  }
  if (in_.pos() != end) return FailText(kNotOpenedKey, path_);
  return true;
}

bool PsdRead::ScanLayers() {
  if (!in_.Seek(layer_section_pos_ + 10)) return Damaged();
  const int count = layer_count_ < 0 ? -int(layer_count_) : layer_count_;
  merged_transparency_ = layer_count_ < 0;
  background_as_canvas_ = count > 0;
  // Every record takes at least 34 bytes of the file.
  if (int64_t(count) * 34 > in_.size() - in_.pos()) return Damaged();
  records_.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    if (!ScanRecord(&records_[size_t(i)])) return false;
    if (i == 0 && records_[0].has_alpha_channel) {
      background_as_canvas_ = false;
      merged_transparency_ = true;
    }
  }
  channel_data_pos_ = in_.pos();
  if (lost_features_) {
    // Batch work (numbered frames, script playback) takes the default and
    // goes on.
    const int16_t answer = interactive_ ? Ask(kPsdLostFeaturesKey, 1) : 1;
    if (answer != 1) return Quiet();
  }
  return true;
}

int16_t PsdRead::Ask(const char* key, int16_t default_answer) {
  bw::platform::Alert alert;
  alert.kind = bw::platform::AlertKind::kCaution;
  alert.default_item = 1;
  TVXStringUTF8 text;
  const std::string k = key;
  const size_t bar = k.find('|');
  std::string message = k;
  if (lookup_string(k.substr(0, bar).c_str(), k.substr(bar + 1).c_str(), &text) &&
      text.UTF8CString() != nullptr)
    message = text.UTF8CString();
  bw::platform::AlertItem ok{1, bw::platform::kAlertButtonItem, "OK", true};
  bw::platform::AlertItem cancel{2, bw::platform::kAlertButtonItem, "Cancel", false};
  bw::platform::AlertItem body{3, bw::platform::kAlertStaticTextItem, message, false};
  alert.items = {ok, cancel, body};
  const int16_t answer = bw::platform::RunAlert(alert);
  return answer == 0 ? default_answer : answer;
}

bool PsdRead::OpenChannel(int64_t pos, int32_t rows, ChannelRows* ch) {
  if (!in_.Seek(pos)) return Damaged();
  const uint16_t compression = in_.U16();
  if (!in_.ok()) return Damaged();
  if (compression == kCompressionZip || compression == kCompressionZipPredicted)
    return FailText(kLayerCompressionKey, std::string());
  if (compression > 1) return Damaged();
  ch->packed = compression == 1;
  ch->counts.clear();
  if (ch->packed) {
    if (int64_t(rows) * 2 > in_.size() - in_.pos()) return Damaged();
    ch->counts.resize(size_t(rows));
    for (int32_t y = 0; y < rows; ++y) ch->counts[size_t(y)] = in_.U16();
    if (!in_.ok()) return Damaged();
  }
  ch->pos = in_.pos();
  return true;
}

bool PsdRead::ReadRow(ChannelRows* ch, int32_t row, uint8_t* out, int32_t width) {
  if (!in_.Seek(ch->pos)) return Damaged();
  if (!ch->packed) {
    if (!in_.Read(out, width)) return Damaged();
    ch->pos += width;
    return true;
  }
  const uint16_t n = ch->counts[size_t(row)];
  // The format bounds a packed row by the reader's row buffer of 32-bit
  // pixels, not by the tightest packing: writers pad rows with no-op bytes
  // or split literal runs, and their files are sound.
  if (n > packed_row_limit(width)) return Damaged();
  if (packed_.size() < n) packed_.resize(n);
  if (!in_.Read(packed_.data(), n)) return Damaged();
  if (bw::platform::unpack_bits(packed_.data(), n, out, size_t(width)) < 0) return Damaged();
  ch->pos += n;
  return true;
}

bool PsdRead::Progress() {
  if (in_.size() <= 0) return true;
  const float fraction = std::min(1.0f, float(double(in_.pos()) / double(in_.size())));
  if (update_progress(fraction)) return Quiet();
  return true;
}

// The channels of one record, row by row side by side: colour and
// transparency over the record's rectangle, the layer mask over the mask
// rectangle.
bool PsdRead::ReadRecordPixels(const LayerRecord& r, int64_t data_pos, layer* target) {
  // Edges beyond the 16-bit picture coordinates (damaged records, which
  // the layers refuse afterwards) give an empty side, so no row buffer is
  // sized from them.
  const auto side = [](int32_t from, int32_t to) {
    const auto fits = [](int32_t v) { return v >= -32768 && v <= 32767; };
    return fits(from) && fits(to) && to > from ? to - from : int32_t(0);
  };
  const int32_t w = side(r.left, r.right), h = side(r.top, r.bottom);
  const int32_t mw = side(r.mleft, r.mright), mh = side(r.mtop, r.mbottom);
  std::vector<RecordPlane> planes;
  int64_t pos = data_pos;
  bool mask_plane = false;
  ChannelRows mask;
  const int max_id = mode_ == kModeRgb ? 2 : mode_ == kModeCmyk ? 3 : 0;
  for (const ChannelEntry& e : r.channels) {
    const int64_t here = pos;
    pos += e.length;
    if (e.id < kChannelLayerMask || e.id > max_id) continue;
    if (e.id == kChannelLayerMask) {
      if (target == nullptr || target->mask_entry == nullptr) return FailKey(kKeyMemory);
      if (mw <= 0 || mh <= 0) continue;
      if (!OpenChannel(here, mh, &mask)) return false;
      mask_plane = true;
      continue;
    }
    if (w <= 0 || h <= 0) continue;
    RecordPlane p{e.id, {}};
    if (!OpenChannel(here, h, &p.rows)) return false;
    planes.push_back(std::move(p));
  }
  if (!WriteRecordColour(r, &planes, w, h, target)) return false;
  return !mask_plane || WriteRecordMask(r, &mask, mw, mh, target->mask_entry);
}

bool PsdRead::WriteRecordColour(const LayerRecord& r, std::vector<RecordPlane>* planes, int32_t w,
                                int32_t h, layer* target) {
  picture* owner = target != nullptr ? static_cast<picture*>(target) : picture_;
  TilePicture* plane = colour_plane_of(owner);
  if (planes->empty() || plane == nullptr) return true;
  const bool cmyk = mode_ == kModeCmyk;
  const int32_t plane_w = owner->width, plane_h = owner->height;
  // Where record pixel (0, row) lands in the plane.
  const int32_t ox = target != nullptr ? r.left - target->origin_h : r.left;
  const int32_t oy = target != nullptr ? r.top - target->origin_v : r.top;
  // Layers without a transparency channel are opaque; the canvas keeps
  // the top byte of its composite.
  const uint32_t start = target == nullptr && !clear_top_byte_ ? 0xFF000000u : 0u;
  std::vector<uint8_t> bytes(static_cast<size_t>(w));
  std::vector<uint32_t> px(static_cast<size_t>(w));
  std::vector<uint8_t> cmyk_alpha;
  const int32_t x0 = std::max(0, -ox), x1 = std::min<int32_t>(w, plane_w - ox);
  for (int32_t y = 0; y < h; ++y) {
    // CMYK rows gather the inks (255 - the file's byte), none at first.
    std::fill(px.begin(), px.end(), cmyk ? 0u : start);
    bool alpha_seen = false;
    for (RecordPlane& p : *planes) {
      if (!ReadRow(&p.rows, y, bytes.data(), w)) return false;
      merge_channel_row(p.id, mode_, bytes.data(), w, px.data(), &cmyk_alpha);
      alpha_seen = alpha_seen || p.id == kChannelTransparency;
    }
    if (cmyk) cmyk_row_to_pixels(px.data(), w, start, alpha_seen, cmyk_alpha, cmyk_matcher_);
    const int32_t py = oy + y;
    if (py >= 0 && py < plane_h && x1 > x0)
      WritePictureRow(plane, py, ox + x0, x1 - x0, px.data() + x0);
    if ((y & 63) == 0 && !Progress()) return false;
  }
  return true;
}

bool PsdRead::WriteRecordMask(const LayerRecord& r, ChannelRows* rows, int32_t mw, int32_t mh,
                              LayerMask* m) {
  const QDRect origin = channel_origin(m);
  std::vector<uint8_t> bytes(static_cast<size_t>(mw));
  const int32_t ox = r.mleft - origin.left, oy = r.mtop - origin.top;
  const int32_t x0 = std::max(0, -ox), x1 = std::min<int32_t>(mw, m->width - ox);
  for (int32_t y = 0; y < mh; ++y) {
    if (!ReadRow(rows, y, bytes.data(), mw)) return false;
    const int32_t py = oy + y;
    if (py >= 0 && py < m->height && x1 > x0)
      write_channel_bytes(m, int16_t(py), int16_t(ox + x0), int16_t(x1 - x0), bytes.data() + x0);
  }
  return true;
}

// A group's divider opens it, its folder record (above its layers) closes it.
bool PsdRead::ReadGroupRecord(const LayerRecord& r, std::vector<cruiser_group*>* open_groups) {
  if (r.divider) {
    cruiser_group* g = new_layer_group();
    if (g == nullptr) return FailKey(kKeyMemory);
    g->nesting_depth = int16_t(open_groups->size() + 2);
    if (psd_flags_hidden(r.flags)) g->flags |= kFloaterHidden;
    append_child(open_groups->empty() ? static_cast<cruiser_group*>(picture_) : open_groups->back(),
                 g);
    open_groups->push_back(g);
  } else if (!open_groups->empty()) {
    cruiser_group* g = open_groups->back();
    if (psd_flags_hidden(r.flags))
      g->flags |= kFloaterHidden;
    else
      g->flags &= ~kFloaterHidden;
    g->name = r.name;
    g->expanded = r.folder_open ? 1 : 0;
    open_groups->pop_back();
  }
  return true;
}

bool PsdRead::AddRecordLayer(const LayerRecord& r, int64_t record_data, bool groups_on,
                             const std::vector<cruiser_group*>& open_groups) {
  const QDRect picture_bounds{0, 0, int16_t(height_), int16_t(width_)};
  const auto fits16 = [](int32_t v) { return v >= -32768 && v <= 32767; };
  QDRect rect = picture_bounds;
  if (r.left < r.right && r.top < r.bottom) {
    if (!fits16(r.top) || !fits16(r.left) || !fits16(r.bottom) || !fits16(r.right) ||
        !layer_span_fits(r.left, r.right) || !layer_span_fits(r.top, r.bottom))
      return Damaged();
    rect = QDRect{int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
  }
  layer* l = new_layer_for_rect(picture_, rect, 0xFF000000u);
  if (l == nullptr) return FailAlert(kAlertLayerFailed);
  l->kind = kFloaterPixel;
  l->bounds = rect;
  l->origin_h = int16_t(rect.left - l->content_h);
  l->origin_v = int16_t(rect.top - l->content_v);
  l->layer_opacity = psd_opacity_from_byte(r.opacity);
  l->composite_method = psd_method_for_blend_key(r.key, l->composite_method);
  if (psd_flags_hidden(r.flags)) l->flags |= kFloaterHidden;
  l->masking_options[0] = 0;
  l->masking_options[1] = 1;
  l->nesting_depth =
      groups_on && !open_groups.empty() ? open_groups.back()->nesting_depth : int16_t(1);
  l->name = r.name;
  append_child(open_groups.empty() ? static_cast<cruiser_group*>(picture_) : open_groups.back(), l);
  if (r.has_mask) {
    if (!fits16(r.mtop) || !fits16(r.mleft) || !fits16(r.mbottom) || !fits16(r.mright))
      return Damaged();
    const QDRect mrect{int16_t(r.mtop), int16_t(r.mleft), int16_t(r.mbottom), int16_t(r.mright)};
    if (!create_layer_mask(l, mrect, picture_bounds, r.mask_default))
      return FailAlert(kAlertLayerMaskFailed);
    l->mask_entry->state_flag = psd_mask_first_flag(r.mask_flags);
    l->mask_entry->enabled = psd_mask_enabled_flag(r.mask_flags);
  }
  return ReadRecordPixels(r, record_data, l);
}

bool PsdRead::BuildLayers() {
  const bool groups_on = feature_switch_on("ft_PhotoShop_Group");
  std::vector<cruiser_group*> open_groups;
  int64_t data_pos = channel_data_pos_;
  for (size_t i = 0; i < records_.size(); ++i) {
    reserve_tile_memory();
    const LayerRecord& r = records_[i];
    const int64_t record_data = data_pos;
    for (const ChannelEntry& e : r.channels) data_pos += e.length;
    bool ok = true;
    if (i == 0 && background_as_canvas_)
      ok = ReadRecordPixels(r, record_data, nullptr);
    else if (groups_on && psd_flags_section(r.flags) && (r.folder || r.divider))
      ok = ReadGroupRecord(r, &open_groups);
    else
      ok = AddRecordLayer(r, record_data, groups_on, open_groups);
    if (!ok) return false;
  }
  // A divider on top never closed its group.
  if (!records_.empty() && groups_on && psd_flags_section(records_.back().flags) &&
      records_.back().divider)
    return FailAlert(kAlertLayerFailed);
  return true;
}

bool PsdRead::ReadComposite() {
  reserve_tile_memory();
  // The channel starts: after the count tables when packed.
  composite_.assign(size_t(channels_read_), ChannelRows{});
  if (!in_.Seek(composite_pos_)) return Damaged();
  if (compression_ == 1) {
    const int64_t table = int64_t(channel_count_) * height_ * 2;
    if (table > in_.size() - composite_pos_) return Damaged();
    int64_t data = composite_pos_ + table;
    for (int c = 0; c < channels_read_; ++c) {
      ChannelRows& ch = composite_[size_t(c)];
      ch.packed = true;
      ch.counts.resize(size_t(height_));
      if (!in_.Seek(composite_pos_ + int64_t(c) * height_ * 2)) return Damaged();
      int64_t sum = 0;
      for (int32_t y = 0; y < height_; ++y) sum += ch.counts[size_t(y)] = in_.U16();
      if (!in_.ok()) return Damaged();
      ch.pos = data;
      data += sum;
    }
  } else {
    for (int c = 0; c < channels_read_; ++c)
      composite_[size_t(c)].pos = composite_pos_ + int64_t(c) * height_ * width_;
  }
  const bool has_layers = layer_section_len_ >= 1 && layer_info_len_ >= 1 && !records_.empty();
  // The merged image is not read when the layers give the picture; a file
  // that ends before it does is cut short all the same.
  int64_t composite_end = composite_pos_ + int64_t(channels_read_) * height_ * width_;
  if (compression_ == 1 && !composite_.empty()) {
    const ChannelRows& last = composite_.back();
    composite_end = std::accumulate(last.counts.begin(), last.counts.end(), last.pos);
  }
  if (has_layers && composite_end > in_.size())
    note_read_damage(
        damaged_file_status("(it ends inside its merged image; the layers are whole)"));
  TilePicture* plane = colour_plane_of(picture_);
  std::vector<uint32_t> px(static_cast<size_t>(width_));
  if (has_layers && merged_transparency_) {
    // The merged image holds the layers' transparency: the canvas is paper.
    if (!background_as_canvas_) {
      std::fill(px.begin(), px.end(), paper_ | 0xFF000000u);
      for (int32_t y = 0; y < height_; ++y) WritePictureRow(plane, y, 0, width_, px.data());
    }
    return true;
  }
  // The bottom layer's pixels are the canvas.
  if (has_layers && background_as_canvas_) return true;
  const uint32_t top = clear_top_byte_ ? 0u : 0xFF000000u;
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(colour_channels_),
                                         std::vector<uint8_t>(static_cast<size_t>(width_)));
  for (int32_t y = 0; y < height_; ++y) {
    for (int c = 0; c < colour_channels_; ++c)
      if (!ReadRow(&composite_[size_t(c)], y, rows[size_t(c)].data(), width_)) return false;
    for (int32_t x = 0; x < width_; ++x) {
      const size_t i = size_t(x);
      if (mode_ == kModeRgb) {
        px[i] = top | uint32_t(rows[0][i]) << 16 | uint32_t(rows[1][i]) << 8 | rows[2][i];
      } else if (mode_ == kModeCmyk) {
        const uint32_t k = 255u - rows[3][i];
        const auto comp = [&](int c) { return 255u - std::min(255u, (255u - rows[c][i]) + k); };
        px[i] = top | comp(0) << 16 | comp(1) << 8 | comp(2);
      } else {
        px[i] = top | uint32_t(rows[0][i]) * 0x010101u;
      }
    }
    WritePictureRow(plane, y, 0, width_, px.data());
    if ((y & 63) == 0 && !Progress()) return false;
  }
  return true;
}

bool PsdRead::ReadAlphaChannels() {
  if (!has_alpha_) return true;
  size_t name_at = 0, unicode_at = 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(width_));
  for (int i = 0; i + colour_channels_ < channels_read_; ++i) {
    // The next names of 1006 and 1045, empty where the copies end.
    TVXStringUTF8 name;
    std::string unicode;
    if (has_unicode_names_ && unicode_at + 2 <= unicode_names_.size()) {
      const uint32_t count =
          uint32_t(unicode_names_[unicode_at]) << 16 | unicode_names_[unicode_at + 1];
      unicode_at += 2;
      const size_t n = std::min<size_t>(count, unicode_names_.size() - unicode_at);
      unicode = utf8_from_utf16(
          std::vector<uint16_t>(unicode_names_.begin() + std::ptrdiff_t(unicode_at),
                                unicode_names_.begin() + std::ptrdiff_t(unicode_at + n)));
      unicode_at += n;
    }
    TVXStringUTF8 pascal;
    if (has_names_ && name_at < names_.size()) {
      pascal = name_from_pascal(names_.data() + name_at, names_.size() - name_at);
      name_at += size_t(names_[name_at]) + 1;
    }
    if (merged_transparency_ && i == 0) continue;
    if (!unicode.empty())
      name.AssignUTF8(unicode.c_str());
    else if (pascal.UTF8CString() != nullptr && pascal.UTF8CString()[0] != 0)
      name = pascal;
    mask_channel* m = add_mask_channel(picture_, picture_, name);
    if (m == nullptr) return FailKey(kKeyMemory);
    if (new_channel_entry(picture_, nullptr, kChannelMask, m->name, m) == nullptr)
      return FailKey(kKeyMemory);
    if (has_display_ && i < display_count_) {
      const DisplayInfo& d = display_[i];
      m->view_masked = d.kind == 0 ? 1 : 0;
      const double o = double(d.opacity) * 65536.0 / 100.0;
      m->opacity = o < 1.0 ? 0 : o >= 65536.0 ? 65535 : uint16_t(o);
      m->colour = 0xFF000000u | uint32_t(d.colour[0] / 257) << 16 |
                  uint32_t(d.colour[1] / 257) << 8 | uint32_t(d.colour[2] / 257);
    }
    ChannelRows& ch = composite_[size_t(colour_channels_ + i)];
    reserve_tile_memory();
    for (int32_t y = 0; y < height_; ++y) {
      if (!ReadRow(&ch, y, bytes.data(), width_)) return false;
      write_channel_bytes(m, int16_t(y), 0, int16_t(width_), bytes.data());
      if ((y & 63) == 0 && !Progress()) return false;
    }
    reserve_tile_memory();
  }
  return true;
}

void PsdRead::Finish() {
  reserve_tile_memory();
  picture_->marquee_shown = 0;
  picture_->marquee_rect = QDRect{0, 0, int16_t(height_), int16_t(width_)};
  picture_->paper_colour = paper_;
  // The user's grid changes only when the file carries one.
  if (has_grid_) {
    grid_settings().spacing_h = float(grid_h_);
    grid_settings().spacing_v = float(grid_v_);
  }
}

Result<canvas*> PsdRead::Run() {
  reader_state().last_failure.clear();
  bool ok = ReadHeader() && ReadResources() && ReadLayerSectionHead() && CheckMode();
  if (ok) {
    begin_progress(localized_string_or(1, 34, "Opening the file"));
    const bool layers = layer_section_len_ >= 1 && layer_info_len_ >= 1;
    ok = (!layers || ScanLayers()) && MakePicture() && (!layers || BuildLayers()) &&
         ReadComposite() && ReadAlphaChannels();
    end_progress();
  }
  if (!ok) {
    // What was made before the failure goes; a reused canvas stays the
    // caller's.
    if (picture_ != nullptr && !reuse_canvas_) release_picture(picture_);
    // A step that stops without a refusal was stopped by the user's answer.
    return failure_.ok() ? Status::from_code(kVXErrUserCancelled) : failure_;
  }
  Finish();
  // Grey and multichannel images keep no profile; a revert keeps the
  // document's colour state.
  if (mode_ == kModeRgb && !reuse_canvas_) {
    if (Status decided = resolve_read_profile(picture_, profile_.data(), profile_.size(),
                                              path_.c_str(), cm_current_picture_, interactive_);
        !decided.ok()) {
      release_picture(picture_);
      return decided;
    }
  }
  return picture_;
}

}  // namespace

Result<canvas*> read_photoshop_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                                    bool reuse_paths_answer, bool clear_top_byte,
                                    bool cm_current_picture, bool interactive) {
  assert(!omp_in_parallel());
  PsdRead read(stream, path, reuse_canvas, reuse_paths_answer, clear_top_byte, cm_current_picture,
               interactive);
  return read.Run();
}

Result<canvas*> read_psd_for_dispatch(TVXiostream& stream, const char* path, bool reuse_canvas,
                                      bool clear_top_byte, bool cm_current_picture,
                                      bool interactive) {
  return read_photoshop_file(stream, path, reuse_canvas, false, clear_top_byte, cm_current_picture,
                             interactive);
}

Result<canvas*> read_psd_reusing_paths_answer(TVXiostream& stream, const char* path,
                                              bool reuse_canvas, bool clear_top_byte,
                                              bool cm_current_picture, bool interactive) {
  return read_photoshop_file(stream, path, reuse_canvas, true, clear_top_byte, cm_current_picture,
                             interactive);
}

int16_t& psd_paths_answer() {
  return reader_state().paths_answer;
}

void probe_photoshop_file(TVXiostream& stream, int16_t* height, int16_t* width) {
  assert(!omp_in_parallel());
  *height = 0;
  *width = 0;
  uint8_t h[26];
  stream.Read(h, 26);
  if (stream.fail() || stream.LastCount() != 26) return;
  if (LoadBE32(h) != FourCC("8BPS") || LoadBE16(h + 4) != 1) return;
  const uint32_t rows = LoadBE32(h + 14), columns = LoadBE32(h + 18);
  if (!check_image_size(columns, rows)) return;
  *height = int16_t(rows);
  *width = int16_t(columns);
}

const char* psd_last_failure() {
  return reader_state().last_failure.c_str();
}

void reset_psd_reader_for_tests() {
  reader_state() = PsdReaderState{};
}
