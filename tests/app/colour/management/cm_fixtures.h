// ICC profiles made at test time and holders that give heap profiles and
// worlds back with Release.
#pragma once

#include <lcms2.h>

#include <string>

#include "app/colour/management/CMProfiles.h"

namespace cm_fixtures {

inline std::string profile_bytes(cmsHPROFILE h) {
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(h, nullptr, &n);
  std::string bytes(n, '\0');
  cmsSaveProfileToMem(h, bytes.data(), &n);
  cmsCloseProfile(h);
  return bytes;
}

inline std::string srgb_bytes() {
  return profile_bytes(cmsCreate_sRGBProfile());
}

// A small printer profile: CMYK through a 2-point grid to Lab, each corner
// the Lab of its naive RGB.
inline std::string cmyk_bytes() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM to_lab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, 0, 0);
  cmsUInt16Number table[16 * 3];
  for (int i = 0; i < 16; ++i) {
    const double c = (i >> 3) & 1, m = (i >> 2) & 1, y = (i >> 1) & 1, k = i & 1;
    const double rgb[3] = {(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)};
    cmsCIELab lab_value;
    cmsDoTransform(to_lab, rgb, &lab_value, 1);
    cmsFloat2LabEncodedV2(&table[i * 3], &lab_value);
  }
  cmsDeleteTransform(to_lab);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsPipeline* a_to_b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsPipelineInsertStage(a_to_b, cmsAT_END, cmsStageAllocCLut16bit(nullptr, 2, 4, 3, table));
  cmsWriteTag(h, cmsSigAToB0Tag, a_to_b);
  cmsPipelineFree(a_to_b);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(name, "en", "US", L"Test CMYK");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  return profile_bytes(h);
}

struct Profile {
  ICMProfile* p = new_cm_profile();
  ~Profile() { p->Release(); }
  ICMProfile* operator->() const { return p; }
};

struct Transform {
  ICMTransform* t = new_cm_transform();
  ~Transform() { t->Release(); }
  ICMTransform* operator->() const { return t; }
};

// Standard RGB under another name.
inline std::string named_srgb_bytes(const wchar_t* name) {
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(text, "en", "US", name);
  cmsWriteTag(h, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  return profile_bytes(h);
}

}  // namespace cm_fixtures
