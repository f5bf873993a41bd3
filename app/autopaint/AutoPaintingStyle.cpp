#include "app/autopaint/AutoPaintingStyle.h"

#include <algorithm>
#include <cstring>

#include "platform/os/endian.h"

namespace bw::autopaint {

namespace {

using bw::platform::LoadLE16;
using bw::platform::LoadLE32;
using bw::platform::StoreLE16;
using bw::platform::StoreLE32;

// Offsets of the stored smart-stroke style.
constexpr size_t kPassCountOffset = 0;
constexpr size_t kPassSmoothingAt = 4;
constexpr size_t kPassAvgLengthAt = 84;
constexpr size_t kPassMinLengthAt = 164;
constexpr size_t kPassMaxLengthAt = 244;
constexpr size_t kPassRandLengthAt = 324;
constexpr size_t kPassSamplingAt = 404;
constexpr size_t kPassGradientAt = 484;
constexpr size_t kPassDetailsAt = 564;
constexpr size_t kPassLoopsAt = 644;
constexpr size_t kPassCategoryAt = 724;
constexpr size_t kPassVariantAt = 5844;
constexpr size_t kPassBrushSizeAt = 10964;
constexpr size_t kPassColorAt = 11044;
static_assert(kPassColorAt + size_t{8} * kMaxSmartPasses == kSmartStrokeStyleBytes);

constexpr int32_t kPi = 205888;

using Longs = int32_t[kMaxSmartPasses];
constexpr std::pair<size_t, Longs SmartStrokeStyle::*> kPassLongArrays[] = {
    {kPassSmoothingAt, &SmartStrokeStyle::smoothing},
    {kPassAvgLengthAt, &SmartStrokeStyle::avgLength},
    {kPassMinLengthAt, &SmartStrokeStyle::minLength},
    {kPassMaxLengthAt, &SmartStrokeStyle::maxLength},
    {kPassRandLengthAt, &SmartStrokeStyle::randLength},
    {kPassSamplingAt, &SmartStrokeStyle::sampling},
    {kPassGradientAt, &SmartStrokeStyle::gradientThreshold},
    {kPassDetailsAt, &SmartStrokeStyle::detailsThreshold},
    {kPassLoopsAt, &SmartStrokeStyle::loops},
    {kPassBrushSizeAt, &SmartStrokeStyle::brushSize},
};

}  // namespace

AutoPaintingStyle fallback_style() {
  AutoPaintingStyle s;
  s.strokeMode = 2;
  s.smartStrokeDetail = kFixedOne;
  s.randomness = 52429;
  s.randomPressure = s.randomLength = s.randomRotation = true;
  s.pressure = 55706;
  s.length = 49152;
  s.rotation = kPi;
  s.brushSize = 49152;
  s.strokeCount = kFixedOne;
  return s;
}

AutoPaintingStyle base_style() {
  AutoPaintingStyle s;
  s.strokeMode = 2;
  s.smartStrokeDetail = 26214;
  s.shape = 12;
  s.randomness = s.pressure = s.length = s.brushSize = s.strokeCount = 26214;
  s.rotation = 164692;
  return s;
}

SmartStrokeStyle builtin_smart_stroke_style() {
  struct Pass {
    int32_t avg;
    int32_t details;
    int32_t loops;
  };
  constexpr Pass kPasses[] = {{2, kFixedOne, 1}, {3, kFixedOne, 1}, {4, 49152, 1},
                              {5, 42598, 2},     {5, 39322, 4},     {5, 36045, 7},
                              {5, 34406, 11},    {5, kFixedOne, 16}};
  SmartStrokeStyle s;
  s.passCount = int16_t(std::size(kPasses));
  for (size_t i = 0; i < std::size(kPasses); ++i) {
    s.smoothing[i] = 4 * kFixedOne;
    s.avgLength[i] = kPasses[i].avg * kFixedOne;
    s.minLength[i] = 2 * kFixedOne;
    s.maxLength[i] = 8 * kFixedOne;
    s.randLength[i] = kFixedOne / 4;
    s.sampling[i] = kFixedOne / 4;
    s.gradientThreshold[i] = 15 * kFixedOne;
    s.detailsThreshold[i] = kPasses[i].details;
    s.loops[i] = kPasses[i].loops * kFixedOne;
    s.brushSize[i] = 0;
    s.color[i] = SmartStrokeColor{1, 2};
  }
  return s;
}

size_t utf8_prefix_length(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  // Back over continuation bytes to the start of the character that would
  // be cut.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

void copy_name_field(char* field, size_t size, std::string_view name) {
  if (field == nullptr || size == 0) return;
  const size_t n = utf8_prefix_length(name, size - 1);
  std::memcpy(field, name.data(), n);
  std::memset(field + n, 0, size - n);
}

void copy_brush_name(char (&field)[kBrushNameBytes], std::string_view name) {
  copy_name_field(field, kBrushNameBytes, name);
}

void encode_smart_stroke_style(const SmartStrokeStyle& style, uint8_t* out) {
  std::memset(out, 0, kSmartStrokeStyleBytes);
  StoreLE16(out + kPassCountOffset, uint16_t(style.passCount));
  for (const auto& [at, field] : kPassLongArrays)
    for (size_t i = 0; i < size_t{kMaxSmartPasses}; ++i)
      StoreLE32(out + at + 4 * i, uint32_t((style.*field)[i]));
  for (size_t i = 0; i < size_t{kMaxSmartPasses}; ++i) {
    std::memcpy(out + kPassCategoryAt + kBrushNameBytes * i, style.category[i], kBrushNameBytes);
    std::memcpy(out + kPassVariantAt + kBrushNameBytes * i, style.variant[i], kBrushNameBytes);
    out[kPassColorAt + 8 * i] = style.color[i].mode;
    StoreLE32(out + kPassColorAt + 8 * i + 4, uint32_t(style.color[i].value));
  }
}

void decode_smart_stroke_style(const uint8_t* in, SmartStrokeStyle* style) {
  SmartStrokeStyle& s = *style;
  s.passCount = std::clamp<int16_t>(int16_t(LoadLE16(in + kPassCountOffset)), 0, kMaxSmartPasses);
  for (const auto& [at, field] : kPassLongArrays)
    for (size_t i = 0; i < size_t{kMaxSmartPasses}; ++i)
      (s.*field)[i] = int32_t(LoadLE32(in + at + 4 * i));
  for (size_t i = 0; i < size_t{kMaxSmartPasses}; ++i) {
    std::memcpy(s.category[i], in + kPassCategoryAt + kBrushNameBytes * i, kBrushNameBytes);
    std::memcpy(s.variant[i], in + kPassVariantAt + kBrushNameBytes * i, kBrushNameBytes);
    s.category[i][kBrushNameBytes - 1] = 0;
    s.variant[i][kBrushNameBytes - 1] = 0;
    s.color[i].mode = in[kPassColorAt + 8 * i];
    s.color[i].value = int32_t(LoadLE32(in + kPassColorAt + 8 * i + 4));
  }
}

}  // namespace bw::autopaint
