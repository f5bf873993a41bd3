#include "app/autopaint/AutoPaintingSettings.h"

#include <algorithm>
#include <cstring>

#include "platform/os/endian.h"

namespace bw::autopaint {

namespace {

using bw::platform::LoadBE32;
using bw::platform::LoadLE16;
using bw::platform::LoadLE32;
using bw::platform::StoreBE32;
using bw::platform::StoreLE16;
using bw::platform::StoreLE32;

constexpr size_t kCategoryAt = 0;
constexpr size_t kVariantAt = 256;
constexpr size_t kCopySourceAt = 512;
constexpr size_t kSmartStrokesAt = 513;
constexpr size_t kUseSmartSettingsAt = 514;
constexpr size_t kSmartStrokeStyleAt = 516;
constexpr size_t kSmartStrokeDetailAt = 520;
constexpr size_t kSmartStyleAt = 524;
constexpr size_t kCustomStrokesAt = 11728;
constexpr size_t kStrokeNameAt = 11729;
constexpr size_t kStrokeIndexAt = 11830;
constexpr size_t kRandomnessAt = 11832;
constexpr size_t kRandomPressureAt = 11836;
constexpr size_t kPressureAt = 11840;
constexpr size_t kRandomLengthAt = 11844;
constexpr size_t kLengthAt = 11848;
constexpr size_t kRandomRotationAt = 11852;
constexpr size_t kRotationAt = 11856;
constexpr size_t kBrushSizeAt = 11860;
constexpr size_t kSpeedAt = 11864;
constexpr size_t kStrokeCountAt = 11868;
static_assert(kSmartStyleAt + kSmartStrokeStyleBytes == kCustomStrokesAt);
static_assert(kStrokeCountAt + 4 == kAutoPaintSettingsBytes);

// The six slider values, stored big-endian.
constexpr std::pair<size_t, int32_t AutoPaintingSettings::*> kSettingsBigEndian[] = {
    {kRandomnessAt, &AutoPaintingSettings::randomness},
    {kPressureAt, &AutoPaintingSettings::pressure},
    {kLengthAt, &AutoPaintingSettings::length},
    {kRotationAt, &AutoPaintingSettings::rotation},
    {kBrushSizeAt, &AutoPaintingSettings::brushSize},
    {kSpeedAt, &AutoPaintingSettings::speed},
};
constexpr std::pair<size_t, bool AutoPaintingSettings::*> kSettingsFlags[] = {
    {kCopySourceAt, &AutoPaintingSettings::copySource},
    {kSmartStrokesAt, &AutoPaintingSettings::smartStrokes},
    {kUseSmartSettingsAt, &AutoPaintingSettings::useSmartSettings},
    {kCustomStrokesAt, &AutoPaintingSettings::customStrokes},
    {kRandomPressureAt, &AutoPaintingSettings::randomPressure},
    {kRandomLengthAt, &AutoPaintingSettings::randomLength},
    {kRandomRotationAt, &AutoPaintingSettings::randomRotation},
};

}  // namespace

void InitDefaultAutoPaintingSettings(AutoPaintingSettings* settings) {
  if (settings != nullptr) *settings = AutoPaintingSettings{};
}

void set_stroke_mode(AutoPaintingSettings* settings, int16_t mode) {
  if (mode < kStrokeModeCopySource || mode > kStrokeModeCustom) return;
  settings->copySource = mode == kStrokeModeCopySource;
  settings->smartStrokes = mode == kStrokeModeSmart;
  settings->useSmartSettings = mode == kStrokeModeSmart;
  settings->customStrokes = mode == kStrokeModeCustom;
}

std::string stroke_name_text(const AutoPaintingSettings& settings) {
  const size_t n = std::min<size_t>(settings.strokeName[0], kStrokeNameLimit);
  return std::string(reinterpret_cast<const char*>(settings.strokeName + 1), n);
}

void set_stroke_name(AutoPaintingSettings* settings, std::string_view text) {
  const size_t n = utf8_prefix_length(text, kStrokeNameLimit);
  std::memset(settings->strokeName, 0, sizeof settings->strokeName);
  settings->strokeName[0] = uint8_t(n);
  std::memcpy(settings->strokeName + 1, text.data(), n);
}

void encode_autopaint_settings(const AutoPaintingSettings& s, uint8_t* out) {
  std::memset(out, 0, kAutoPaintSettingsBytes);
  std::memcpy(out + kCategoryAt, s.category, kBrushNameBytes);
  std::memcpy(out + kVariantAt, s.variant, kBrushNameBytes);
  for (const auto& [at, field] : kSettingsFlags) out[at] = (s.*field) ? 1 : 0;
  StoreLE16(out + kSmartStrokeStyleAt, uint16_t(s.smartStrokeStyle));
  StoreLE32(out + kSmartStrokeDetailAt, uint32_t(s.smartStrokeDetail));
  encode_smart_stroke_style(s.smartStyle, out + kSmartStyleAt);
  std::memcpy(out + kStrokeNameAt, s.strokeName, sizeof s.strokeName);
  StoreLE16(out + kStrokeIndexAt, uint16_t(s.strokeIndex));
  for (const auto& [at, field] : kSettingsBigEndian) StoreBE32(out + at, uint32_t(s.*field));
  StoreLE32(out + kStrokeCountAt, uint32_t(s.strokeCount));
}

bool decode_autopaint_settings(const uint8_t* in, size_t size, AutoPaintingSettings* settings) {
  if (in == nullptr || settings == nullptr || size != kAutoPaintSettingsBytes) return false;
  AutoPaintingSettings& s = *settings;
  std::memcpy(s.category, in + kCategoryAt, kBrushNameBytes);
  std::memcpy(s.variant, in + kVariantAt, kBrushNameBytes);
  s.category[kBrushNameBytes - 1] = 0;
  s.variant[kBrushNameBytes - 1] = 0;
  for (const auto& [at, field] : kSettingsFlags) s.*field = in[at] != 0;
  s.smartStrokeStyle = int16_t(LoadLE16(in + kSmartStrokeStyleAt));
  s.smartStrokeDetail = int32_t(LoadLE32(in + kSmartStrokeDetailAt));
  decode_smart_stroke_style(in + kSmartStyleAt, &s.smartStyle);
  std::memcpy(s.strokeName, in + kStrokeNameAt, sizeof s.strokeName);
  s.strokeName[0] = uint8_t(std::min<size_t>(s.strokeName[0], kStrokeNameLimit));
  s.strokeIndex = int16_t(LoadLE16(in + kStrokeIndexAt));
  for (const auto& [at, field] : kSettingsBigEndian) s.*field = int32_t(LoadBE32(in + at));
  s.strokeCount = int32_t(LoadLE32(in + kStrokeCountAt));
  return true;
}

}  // namespace bw::autopaint
