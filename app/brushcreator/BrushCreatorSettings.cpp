#include "app/brushcreator/BrushCreatorSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

namespace Quarn::Brushwerk::BrushCreator {

namespace {

constexpr uint32_t kSettingsType = bw::platform::FourCC("BLSE");
constexpr size_t kCategoryOffset = 112;
constexpr size_t kVariantOffset = 176;
constexpr uint8_t kNameLimit = 63;

Status damaged(const std::string& why) {
  return Status::from_code(kVXErrParameter, "Brush Creator settings ('BLSE' 0): " + why);
}

}  // namespace

std::vector<uint8_t> encode_brush_creator_settings(const BrushCreatorSettings& s) {
  using bw::platform::StoreBE16;
  using bw::platform::StoreBE32;
  std::vector<uint8_t> out(kBrushCreatorSettingsBytes, 0);
  uint8_t* p = out.data();
  StoreBE32(p + 0, uint32_t(s.version));
  StoreBE32(p + 4, uint32_t(s.tab));
  bw::platform::StoreBEFloat(p + 8, s.randomizer_amount);
  StoreBE16(p + 12, uint16_t(s.bounds.top));
  StoreBE16(p + 14, uint16_t(s.bounds.left));
  StoreBE16(p + 16, uint16_t(s.bounds.bottom));
  StoreBE16(p + 18, uint16_t(s.bounds.right));
  StoreBE32(p + 20, s.background_colour);
  const int32_t count = std::clamp(s.panel_count, 0, kStrokeDesignerPanelSlots);
  StoreBE32(p + 24, uint32_t(count));
  for (int32_t i = 0; i < count; ++i)
    StoreBE32(p + 28 + 4 * size_t(i), uint32_t(s.panels[size_t(i)]));
  StoreBE32(p + 108, uint32_t(s.shown_panel));
  std::copy(s.category.begin(), s.category.end(), p + kCategoryOffset);
  std::copy(s.variant.begin(), s.variant.end(), p + kVariantOffset);
  return out;
}

Status decode_brush_creator_settings(const uint8_t* bytes, size_t size, BrushCreatorSettings* out,
                                     bool* found) {
  using bw::platform::LoadBE16;
  using bw::platform::LoadBE32;
  if (found != nullptr) *found = false;
  if (out == nullptr) return Status::from_code(kVXErrParameter);
  if (bytes == nullptr || size != kBrushCreatorSettingsBytes)
    return damaged(std::to_string(size) + " bytes, not " +
                   std::to_string(kBrushCreatorSettingsBytes));
  BrushCreatorSettings s;
  s.version = int32_t(LoadBE32(bytes));
  if (s.version < kBrushCreatorSettingsVersion) return Status::success();
  s.tab = int32_t(LoadBE32(bytes + 4));
  if (s.tab < 0 || s.tab > 2) return damaged("tab " + std::to_string(s.tab) + " is not 0 to 2");
  s.randomizer_amount = bw::platform::LoadBEFloat(bytes + 8);
  s.bounds = QDRect{int16_t(LoadBE16(bytes + 12)), int16_t(LoadBE16(bytes + 14)),
                    int16_t(LoadBE16(bytes + 16)), int16_t(LoadBE16(bytes + 18))};
  s.background_colour = LoadBE32(bytes + 20) & 0x00FFFFFFu;
  s.panel_count = int32_t(LoadBE32(bytes + 24));
  if (s.panel_count < 0 || s.panel_count > kStrokeDesignerPanelSlots)
    return damaged("panel count " + std::to_string(s.panel_count) + " is not 0 to 20");
  for (int32_t i = 0; i < s.panel_count; ++i)
    s.panels[size_t(i)] = int32_t(LoadBE32(bytes + 28 + 4 * size_t(i)));
  s.shown_panel = int32_t(LoadBE32(bytes + 108));
  if (bytes[kCategoryOffset] > kNameLimit || bytes[kVariantOffset] > kNameLimit)
    return damaged("a transposer name is longer than 63 bytes");
  std::copy_n(bytes + kCategoryOffset, kSettingsNameBytes, s.category.begin());
  std::copy_n(bytes + kVariantOffset, kSettingsNameBytes, s.variant.begin());
  *out = s;
  if (found != nullptr) *found = true;
  return Status::success();
}

Status read_brush_creator_settings(int16_t file, BrushCreatorSettings* out, bool* found) {
  if (found != nullptr) *found = false;
  TVXResourceMap* map = file >= 0 ? ResourceMapOf(file) : nullptr;
  if (map == nullptr) return Status::success();
  TVXResource* r = nullptr;
  if (map->Get(kSettingsType, kBrushCreatorSettingsId, &r, true) != kVXNoErr || r == nullptr)
    return Status::success();
  std::vector<uint8_t> bytes;
  if (r->Data() != nullptr) {
    const auto* data = static_cast<const uint8_t*>(r->Data());
    bytes.assign(data, data + r->Size());
  }
  r->Release();
  return decode_brush_creator_settings(bytes.data(), bytes.size(), out, found);
}

Status write_brush_creator_settings(int16_t file, const BrushCreatorSettings& s) {
  const std::vector<uint8_t> bytes = encode_brush_creator_settings(s);
  int16_t id = kBrushCreatorSettingsId;
  if (!write_resource_bytes(file, uint32_t(bytes.size()), bytes.data(), kSettingsType, &id,
                            "Brush Creator Settings", true))
    return Status::from_code(kVXErrIO, "Brush Creator settings ('BLSE' 0)");
  return Status::success();
}

}  // namespace Quarn::Brushwerk::BrushCreator
