#include "platform/os/colour_profiles.h"

#include "platform/os/endian.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace bw::platform {

namespace colour_profiles_detail {

std::atomic<bool> g_tables_enabled{true};

// 1.14 fixed point: 1.0 is 0x4000.
constexpr int32_t kOne14 = 0x4000;

int32_t ToFixed14(double v) {
  return static_cast<int32_t>(std::floor(v * kOne14 + 0.5));
}

// What a matrix-shaper RGB profile gives to the tables: its three curves
// (owned by the profile) and its colorant matrix, device to XYZ.
struct RgbShaper {
  const cmsToneCurve* curves[3] = {};
  double matrix[3][3] = {};
};

bool HasLookupTables(cmsHPROFILE h) {
  static constexpr cmsTagSignature kTables[] = {
      cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
      cmsSigBToA2Tag, cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag, cmsSigDToB3Tag,
      cmsSigBToD0Tag, cmsSigBToD1Tag, cmsSigBToD2Tag, cmsSigBToD3Tag};
  for (cmsTagSignature t : kTables)
    if (cmsIsTag(h, t)) return true;
  return false;
}

// False for anything but an RGB profile made of curves and colorants
// alone: a profile with lookup tables is matched through them by the engine.
bool ReadRgbShaper(cmsHPROFILE h, RgbShaper* out) {
  if (h == nullptr || cmsGetColorSpace(h) != cmsSigRgbData || cmsGetPCS(h) != cmsSigXYZData)
    return false;
  if (!cmsIsMatrixShaper(h) || HasLookupTables(h)) return false;
  static constexpr cmsTagSignature kColorants[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                                   cmsSigBlueColorantTag};
  static constexpr cmsTagSignature kCurves[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag,
                                                cmsSigBlueTRCTag};
  for (int c = 0; c < 3; ++c) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(h, kColorants[c]));
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(h, kCurves[c]));
    if (xyz == nullptr || curve == nullptr) return false;
    out->matrix[0][c] = xyz->X;
    out->matrix[1][c] = xyz->Y;
    out->matrix[2][c] = xyz->Z;
    out->curves[c] = curve;
  }
  return true;
}

bool Invert(const double m[3][3], double inv[3][3]) {
  const double a = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double b = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * a + m[0][1] * b + m[0][2] * c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-9) return false;
  inv[0][0] = a / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = b / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = c / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return true;
}

// A 16-bit code to 8 bits, rounded.
int32_t Code16To8(int32_t v) {
  return int32_t((int64_t{v} * 65281 + 8388608) >> 24);
}

}  // namespace colour_profiles_detail

void set_colour_tables_enabled(bool on) {
  colour_profiles_detail::g_tables_enabled.store(on, std::memory_order_relaxed);
}

void reset_colour_profiles_for_tests() {
  set_colour_tables_enabled(true);
}

// The tables of a transform between two matrix-shaper RGB profiles, and
// where the channels sit in the words it reads and writes.
struct ColourTransform::Shaper {
  // The source's curves at the 256 codes, 1.14.
  std::array<std::array<int32_t, 256>, 3> in{};
  // Source device to target device, linear, 1.14 (row c gives channel c).
  int32_t matrix[3][3] = {};
  // The target's inverse curves at 0 .. 1.0 in 1.14 steps, as 8-bit codes.
  std::array<std::vector<uint8_t>, 3> out;
  // With a joined matrix of the identity: each channel through the source's
  // curve and the target's inverse at once, code to code.
  bool joined = false;
  std::array<std::array<uint8_t, 256>, 3> direct{};
  int shift[3] = {};     // red, green, blue
  uint32_t carried = 0;  // the bits of the byte carried through

  // Null when either profile is not a plain matrix-shaper or the target's
  // matrix has no inverse.
  static std::unique_ptr<Shaper> Build(cmsHPROFILE source, cmsHPROFILE target, int red_shift,
                                       int green_shift, int blue_shift, int carried_shift);
  bool Join(const colour_profiles_detail::RgbShaper& source,
            const colour_profiles_detail::RgbShaper& target);
  void SetLayout(int red_shift, int green_shift, int blue_shift, int carried_shift);
  void Match(const uint8_t* from, uint8_t* to, size_t count) const;
};

std::unique_ptr<ColourTransform::Shaper> ColourTransform::Shaper::Build(
    cmsHPROFILE source, cmsHPROFILE target, int red_shift, int green_shift, int blue_shift,
    int carried_shift) {
  using namespace colour_profiles_detail;
  RgbShaper s, t;
  if (!ReadRgbShaper(source, &s) || !ReadRgbShaper(target, &t)) return nullptr;
  double inv[3][3];
  if (!Invert(t.matrix, inv)) return nullptr;
  auto shaper = std::make_unique<Shaper>();
  double off_identity = 0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int k = 0; k < 3; ++k) v += inv[r][k] * s.matrix[k][c];
      // Beyond this no pair of real profiles goes, and the row sums stay
      // far inside 64 bits.
      if (!std::isfinite(v) || std::fabs(v) > 64.0) return nullptr;
      off_identity = std::max(off_identity, std::fabs(v - (r == c ? 1.0 : 0.0)));
      shaper->matrix[r][c] = ToFixed14(v);
    }
  }
  // A joined matrix that rounds to the identity in 1.14 would only lose
  // precision in the step between the curves: they are joined instead.
  if (off_identity < 0.5 / kOne14) {
    if (!shaper->Join(s, t)) return nullptr;
    shaper->SetLayout(red_shift, green_shift, blue_shift, carried_shift);
    return shaper;
  }
  for (int c = 0; c < 3; ++c) {
    // Curves the three channels share are sampled once.
    int same = -1;
    for (int k = 0; k < c; ++k)
      if (s.curves[k] == s.curves[c]) same = k;
    if (same >= 0) {
      shaper->in[size_t(c)] = shaper->in[size_t(same)];
    } else {
      for (int i = 0; i < 256; ++i) {
        const double v = cmsEvalToneCurveFloat(s.curves[c], float(i) / 255.0f);
        shaper->in[size_t(c)][size_t(i)] = ToFixed14(std::clamp(v, 0.0, 1.0));
      }
    }
    same = -1;
    for (int k = 0; k < c; ++k)
      if (t.curves[k] == t.curves[c]) same = k;
    if (same >= 0) {
      shaper->out[size_t(c)] = shaper->out[size_t(same)];
      continue;
    }
    cmsToneCurve* reverse = cmsReverseToneCurve(t.curves[c]);
    if (reverse == nullptr) return nullptr;
    std::vector<uint8_t>& out = shaper->out[size_t(c)];
    out.resize(kOne14 + 1);
    for (int32_t j = 0; j <= kOne14; ++j) {
      const double v = cmsEvalToneCurveFloat(reverse, float(j) / float(kOne14));
      const auto code16 = int32_t(std::floor(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5));
      out[size_t(j)] = uint8_t(Code16To8(code16));
    }
    cmsFreeToneCurve(reverse);
  }
  shaper->SetLayout(red_shift, green_shift, blue_shift, carried_shift);
  return shaper;
}

void ColourTransform::Shaper::SetLayout(int red_shift, int green_shift, int blue_shift,
                                        int carried_shift) {
  shift[0] = red_shift;
  shift[1] = green_shift;
  shift[2] = blue_shift;
  carried = 0xFFu << carried_shift;
}

bool ColourTransform::Shaper::Join(const colour_profiles_detail::RgbShaper& s,
                                   const colour_profiles_detail::RgbShaper& t) {
  using colour_profiles_detail::Code16To8;
  joined = true;
  for (int c = 0; c < 3; ++c) {
    cmsToneCurve* reverse = cmsReverseToneCurve(t.curves[c]);
    if (reverse == nullptr) return false;
    for (int i = 0; i < 256; ++i) {
      const double linear =
          std::clamp(double(cmsEvalToneCurveFloat(s.curves[c], float(i) / 255.0f)), 0.0, 1.0);
      const double v = cmsEvalToneCurveFloat(reverse, float(linear));
      const auto code16 = int32_t(std::floor(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5));
      direct[size_t(c)][size_t(i)] = uint8_t(Code16To8(code16));
    }
    cmsFreeToneCurve(reverse);
  }
  return true;
}

void ColourTransform::Shaper::Match(const uint8_t* from, uint8_t* to, size_t count) const {
  using colour_profiles_detail::kOne14;
  const int rs = shift[0], gs = shift[1], bs = shift[2];
  const int32_t* ir = in[0].data();
  const int32_t* ig = in[1].data();
  const int32_t* ib = in[2].data();
  if (joined) {
    const uint8_t *dr = direct[0].data(), *dg = direct[1].data(), *db = direct[2].data();
    for (size_t i = 0; i < count; ++i) {
      uint32_t w;
      std::memcpy(&w, from + 4 * i, 4);
      const uint32_t result = (w & carried) | (uint32_t(dr[(w >> rs) & 0xFF]) << rs) |
                              (uint32_t(dg[(w >> gs) & 0xFF]) << gs) |
                              (uint32_t(db[(w >> bs) & 0xFF]) << bs);
      std::memcpy(to + 4 * i, &result, 4);
    }
    return;
  }
  // Everything in locals: the stores go through byte pointers, which may
  // alias the tables as far as the compiler knows.
  const uint8_t *orr = out[0].data(), *og = out[1].data(), *ob = out[2].data();
  const int64_t m00 = matrix[0][0], m01 = matrix[0][1], m02 = matrix[0][2];
  const int64_t m10 = matrix[1][0], m11 = matrix[1][1], m12 = matrix[1][2];
  const int64_t m20 = matrix[2][0], m21 = matrix[2][1], m22 = matrix[2][2];
  const uint32_t keep = carried;
  auto clamp14 = [](int64_t v) { return size_t(v < 0 ? 0 : (v > kOne14 ? kOne14 : v)); };
  for (size_t i = 0; i < count; ++i) {
    uint32_t w;
    std::memcpy(&w, from + 4 * i, 4);
    const int64_t r = ir[(w >> rs) & 0xFF], g = ig[(w >> gs) & 0xFF], b = ib[(w >> bs) & 0xFF];
    const size_t x = clamp14((m00 * r + m01 * g + m02 * b + 0x2000) >> 14);
    const size_t y = clamp14((m10 * r + m11 * g + m12 * b + 0x2000) >> 14);
    const size_t z = clamp14((m20 * r + m21 * g + m22 * b + 0x2000) >> 14);
    const uint32_t result =
        (w & keep) | (uint32_t(orr[x]) << rs) | (uint32_t(og[y]) << gs) | (uint32_t(ob[z]) << bs);
    std::memcpy(to + 4 * i, &result, 4);
  }
}

ColourTransform::ColourTransform(void* handle, bool reads_cmyk)
    : handle_(handle), reads_cmyk_(reads_cmyk) {}

ColourProfile::~ColourProfile() {
  if (handle_ != nullptr) cmsCloseProfile(static_cast<cmsHPROFILE>(handle_));
}

std::unique_ptr<ColourProfile> ColourProfile::FromMemory(const void* data, size_t size) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return nullptr;
  cmsHPROFILE h = cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size));
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourProfile>(new ColourProfile(h));
}

std::unique_ptr<ColourProfile> ColourProfile::FromFile(const std::string& path) {
  cmsHPROFILE h = cmsOpenProfileFromFile(path.c_str(), "r");
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourProfile>(new ColourProfile(h));
}

std::unique_ptr<ColourProfile> ColourProfile::StandardRGB() {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourProfile>(new ColourProfile(h));
}

std::unique_ptr<ColourProfile> ColourProfile::GammaRGB(double gamma) {
  if (!(gamma > 0)) return nullptr;
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {
      {0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  if (curve == nullptr) return nullptr;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourProfile>(new ColourProfile(h));
}

std::string ColourProfile::Description() const {
  auto h = static_cast<cmsHPROFILE>(handle_);
  const cmsUInt32Number n = cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", nullptr, 0);
  if (n == 0) return {};
  std::vector<char> buf(n);
  cmsGetProfileInfoASCII(h, cmsInfoDescription, "en", "US", buf.data(), n);
  return std::string(buf.data());
}

std::wstring ColourProfile::WideDescription() const {
  auto h = static_cast<cmsHPROFILE>(handle_);
  const cmsUInt32Number n = cmsGetProfileInfo(h, cmsInfoDescription, "en", "US", nullptr, 0);
  if (n < sizeof(wchar_t)) return {};
  std::vector<wchar_t> buf(n / sizeof(wchar_t) + 1, L'\0');
  cmsGetProfileInfo(h, cmsInfoDescription, "en", "US", buf.data(), n);
  return std::wstring(buf.data());
}

uint32_t ColourProfile::ColourSpace() const {
  return static_cast<uint32_t>(cmsGetColorSpace(static_cast<cmsHPROFILE>(handle_)));
}

uint32_t ColourProfile::DeviceClass() const {
  return static_cast<uint32_t>(cmsGetDeviceClass(static_cast<cmsHPROFILE>(handle_)));
}

bool ColourProfile::CreationDate(int fields[6]) const {
  for (int i = 0; i < 6; ++i) fields[i] = 0;
  struct tm when {};
  if (!cmsGetHeaderCreationDateTime(static_cast<cmsHPROFILE>(handle_), &when)) return false;
  fields[0] = when.tm_year + 1900;
  fields[1] = when.tm_mon + 1;
  fields[2] = when.tm_mday;
  fields[3] = when.tm_hour;
  fields[4] = when.tm_min;
  fields[5] = when.tm_sec;
  return true;
}

bool ColourProfile::Save(std::string* out) const {
  cmsUInt32Number n = 0;
  auto h = static_cast<cmsHPROFILE>(handle_);
  if (!cmsSaveProfileToMem(h, nullptr, &n) || n == 0) return false;
  out->resize(n);
  return cmsSaveProfileToMem(h, out->data(), &n) != 0;
}

ColourTransform::~ColourTransform() {
  if (handle_ != nullptr) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

std::unique_ptr<ColourTransform> ColourTransform::Create(const ColourProfile& source,
                                                         const ColourProfile& target,
                                                         RenderingIntent intent) {
  auto s = static_cast<cmsHPROFILE>(source.handle());
  auto t = static_cast<cmsHPROFILE>(target.handle());
  if (cmsGetColorSpace(s) != cmsSigRgbData || cmsGetColorSpace(t) != cmsSigRgbData) return nullptr;
  // Memory order B, G, R, then the top byte, carried through as is.
  if (auto tables = TablesFor(s, t, intent, 16, 8, 0, 24)) {
    std::unique_ptr<ColourTransform> made(new ColourTransform(nullptr));
    made->shaper_ = std::move(tables);
    return made;
  }
  cmsHTRANSFORM h =
      cmsCreateTransform(s, TYPE_BGRA_8, t, TYPE_BGRA_8, static_cast<cmsUInt32Number>(intent),
                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourTransform>(new ColourTransform(h));
}

std::unique_ptr<ColourTransform::Shaper> ColourTransform::TablesFor(void* source, void* target,
                                                                    RenderingIntent intent, int r,
                                                                    int g, int b, int carried) {
  // Absolute colorimetry scales by the media whites, which the tables leave
  // out; every other intent of a matrix-shaper profile is its colorants.
  const bool colorants = intent == RenderingIntent::kPerceptual ||
                         intent == RenderingIntent::kRelativeColorimetric ||
                         intent == RenderingIntent::kSaturation;
  if (!colorants || !colour_profiles_detail::g_tables_enabled.load(std::memory_order_relaxed))
    return nullptr;
  return Shaper::Build(static_cast<cmsHPROFILE>(source), static_cast<cmsHPROFILE>(target), r, g, b,
                       carried);
}

std::unique_ptr<ColourTransform> ColourTransform::CreateMatching(const ColourProfile& source,
                                                                 const ColourProfile& target,
                                                                 RenderingIntent intent,
                                                                 const ColourProfile* proof,
                                                                 RenderingIntent proof_intent) {
  auto s = static_cast<cmsHPROFILE>(source.handle());
  auto t = static_cast<cmsHPROFILE>(target.handle());
  if (s == nullptr || t == nullptr) return nullptr;
  if (proof != nullptr && proof->handle() == nullptr) return nullptr;
  const bool cmyk = cmsGetColorSpace(s) == cmsSigCmykData;
  if (!cmyk && cmsGetColorSpace(s) != cmsSigRgbData) return nullptr;
  if (cmsGetColorSpace(t) != cmsSigRgbData) return nullptr;
  // Memory order A, R, G, B.
  if (!cmyk && proof == nullptr) {
    if (auto tables = TablesFor(s, t, intent, 8, 16, 24, 0)) {
      std::unique_ptr<ColourTransform> made(new ColourTransform(nullptr));
      made->shaper_ = std::move(tables);
      return made;
    }
  }
  // CMYK words have no spare byte to carry; the caller sets the top byte.
  // No cache: display rows are matched from several threads at once.
  cmsUInt32Number flags = cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE;
  if (!cmyk) flags |= cmsFLAGS_COPY_ALPHA;
  const cmsUInt32Number in_format = cmyk ? TYPE_CMYK_8 : TYPE_ARGB_8;
  cmsHTRANSFORM h;
  if (proof != nullptr) {
    h = cmsCreateProofingTransform(
        s, in_format, t, TYPE_ARGB_8, static_cast<cmsHPROFILE>(proof->handle()),
        static_cast<cmsUInt32Number>(intent), static_cast<cmsUInt32Number>(proof_intent),
        flags | cmsFLAGS_SOFTPROOFING);
  } else {
    h = cmsCreateTransform(s, in_format, t, TYPE_ARGB_8, static_cast<cmsUInt32Number>(intent),
                           flags);
  }
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourTransform>(new ColourTransform(h, cmyk));
}

void ColourTransform::Match(const void* source, void* target, size_t count) const {
  auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(target);
  if (shaper_ != nullptr) {
    shaper_->Match(from, to, count);
    return;
  }
  // lcms counts pixels in 32 bits.
  constexpr size_t kChunk = size_t{1} << 30;
  while (count > 0) {
    const size_t n = count < kChunk ? count : kChunk;
    cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), from, to, static_cast<cmsUInt32Number>(n));
    from += n * 4;
    to += n * 4;
    count -= n;
  }
}

void ColourTransform::ApplyToPixels(void* pixels, size_t row_bytes, size_t rows) const {
  if (pixels == nullptr || row_bytes < 4) return;
  auto* p = static_cast<uint8_t*>(pixels);
  const size_t count = row_bytes / 4;
  if (shaper_ != nullptr) {
    for (size_t r = 0; r < rows; ++r, p += row_bytes) shaper_->Match(p, p, count);
    return;
  }
  for (size_t r = 0; r < rows; ++r, p += row_bytes)
    cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), p, p, static_cast<cmsUInt32Number>(count));
}

uint32_t ColourTransform::ApplyToPixel(uint32_t pixel) const {
  uint8_t b[4];
  StoreLE32(b, pixel);
  if (shaper_ != nullptr) {
    shaper_->Match(b, b, 1);
    return LoadLE32(b);
  }
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), b, b, 1);
  return LoadLE32(b);
}

}  // namespace bw::platform
