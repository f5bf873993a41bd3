#include "platform/colour_profiles.h"

#include "platform/endian.h"

#include <lcms2.h>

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
