// ICC profiles made at test time and holders that give heap profiles and
// worlds back with Release.
#pragma once

#include <lcms2.h>

#include <algorithm>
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

// A printer profile that goes both ways, as proofing needs it: CMYK to Lab
// and Lab to CMYK through 9-point grids, by the naive inks of standard RGB.
inline std::string proof_cmyk_bytes() {
  struct Worlds {
    cmsHTRANSFORM to_lab, to_rgb;
  };
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  Worlds w{cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, 0, 0),
           cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, 0, 0)};
  const auto inks_to_lab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* worlds = static_cast<const Worlds*>(cargo);
    const double k = in[3] / 65535.0;
    const double rgb[3] = {(1 - in[0] / 65535.0) * (1 - k), (1 - in[1] / 65535.0) * (1 - k),
                           (1 - in[2] / 65535.0) * (1 - k)};
    cmsCIELab value;
    cmsDoTransform(worlds->to_lab, rgb, &value, 1);
    cmsFloat2LabEncodedV2(out, &value);
    return 1;
  };
  const auto lab_to_inks = [](const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
    const auto* worlds = static_cast<const Worlds*>(cargo);
    cmsCIELab value;
    cmsLabEncoded2FloatV2(&value, in);
    double rgb[3];
    cmsDoTransform(worlds->to_rgb, &value, rgb, 1);
    double c = 1 - rgb[0], m = 1 - rgb[1], y = 1 - rgb[2];
    const double k = std::min({c, m, y, 1.0});
    const double rest = k < 1 ? 1 - k : 1;
    const double inks[4] = {(c - k) / rest, (m - k) / rest, (y - k) / rest, k};
    for (int i = 0; i < 4; ++i)
      out[i] = cmsUInt16Number(std::clamp(inks[i], 0.0, 1.0) * 65535.0 + 0.5);
    return 1;
  };
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 2.1);
  cmsSetDeviceClass(h, cmsSigOutputClass);
  cmsSetColorSpace(h, cmsSigCmykData);
  cmsSetPCS(h, cmsSigLabData);
  cmsPipeline* a_to_b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* forward = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(forward, inks_to_lab, &w, 0);
  cmsPipelineInsertStage(a_to_b, cmsAT_END, forward);
  cmsPipeline* b_to_a = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* back = cmsStageAllocCLut16bit(nullptr, 9, 3, 4, nullptr);
  cmsStageSampleCLut16bit(back, lab_to_inks, &w, 0);
  cmsPipelineInsertStage(b_to_a, cmsAT_END, back);
  for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
    cmsWriteTag(h, tag, a_to_b);
  for (cmsTagSignature tag : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag})
    cmsWriteTag(h, tag, b_to_a);
  cmsPipelineFree(a_to_b);
  cmsPipelineFree(b_to_a);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetWide(name, "en", "US", L"Proof CMYK");
  cmsWriteTag(h, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  cmsDeleteTransform(w.to_lab);
  cmsDeleteTransform(w.to_rgb);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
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
