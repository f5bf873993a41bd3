#include "platform/os/colour_profiles.h"

#include "platform/os/endian.h"

#include <lcms2.h>

#include <ctime>
#include <vector>

namespace bw::platform {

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
  cmsHTRANSFORM h =
      cmsCreateTransform(s, TYPE_BGRA_8, t, TYPE_BGRA_8, static_cast<cmsUInt32Number>(intent),
                         cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOCACHE);
  if (h == nullptr) return nullptr;
  return std::unique_ptr<ColourTransform>(new ColourTransform(h));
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
  for (size_t r = 0; r < rows; ++r, p += row_bytes)
    cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), p, p, static_cast<cmsUInt32Number>(count));
}

uint32_t ColourTransform::ApplyToPixel(uint32_t pixel) const {
  uint8_t b[4];
  StoreLE32(b, pixel);
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), b, b, 1);
  return LoadLE32(b);
}

}  // namespace bw::platform
