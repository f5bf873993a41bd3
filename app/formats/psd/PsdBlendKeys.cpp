#include "app/formats/psd/PsdBlendKeys.h"

#include "platform/os/endian.h"

namespace {

using bw::platform::FourCC;

struct KeyMethod {
  uint32_t key;
  int16_t method;
};

constexpr KeyMethod kReadTable[] = {
    {FourCC("norm"), 8},  {FourCC("diss"), 9},  {FourCC("mul "), 11}, {FourCC("scrn"), 12},
    {FourCC("over"), 13}, {FourCC("sLit"), 14}, {FourCC("hLit"), 15}, {FourCC("dark"), 17},
    {FourCC("lite"), 18}, {FourCC("diff"), 19}, {FourCC("hue "), 21}, {FourCC("sat "), 22},
    {FourCC("colr"), 23}, {FourCC("lum "), 24},
};

// Indexed by method 0..24; 0 marks the methods with no key of their own.
constexpr uint32_t kWriteTable[25] = {
    FourCC("norm"),
    0,
    FourCC("colr"),
    FourCC("norm"),
    FourCC("mul "),
    FourCC("lite"),
    FourCC("norm"),
    0,
    FourCC("norm"),
    FourCC("diss"),
    0,
    FourCC("mul "),
    FourCC("scrn"),
    FourCC("over"),
    FourCC("sLit"),
    FourCC("hLit"),
    0,
    FourCC("dark"),
    FourCC("lite"),
    FourCC("diff"),
    0,
    FourCC("hue "),
    FourCC("sat "),
    FourCC("colr"),
    FourCC("lum "),
};

}  // namespace

int16_t psd_method_for_blend_key(uint32_t key, int16_t current) {
  for (const KeyMethod& k : kReadTable)
    if (k.key == key) return k.method;
  return current;
}

uint32_t psd_blend_key_for_method(int16_t method, bool wet_area) {
  if (method == 1) return wet_area ? FourCC("mul ") : FourCC("dark");
  if (method < 0 || method > 24 || kWriteTable[method] == 0) return FourCC("norm");
  return kWriteTable[method];
}

uint8_t psd_record_flags(PsdRecordKind kind, bool hidden) {
  const uint8_t base = kind == PsdRecordKind::kBackground ? 0x29
                       : kind == PsdRecordKind::kSection  ? 0x38
                                                          : 0x28;
  return uint8_t(base | (hidden ? 0x02 : 0x00));
}
