#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "BrushEngine/host/BrushVariant.h"

namespace {

bool all_zero(const uint8_t* bytes, size_t n) {
  return std::all_of(bytes, bytes + n, [](uint8_t b) { return b == 0; });
}

brush_variant plugin_variant(int32_t dab_type, uint32_t pen_control_flags) {
  brush_variant v;
  v.dab_type = dab_type;
  v.pen_control_flags = pen_control_flags;
  std::memset(v.identifier, 'b', sizeof v.identifier);
  v.res_type = 0x42525348;
  std::memset(v.private_data, 0x5A, sizeof v.private_data);
  std::memset(v.pf_identifier, 'f', sizeof v.pf_identifier);
  v.pf_res_type = 0x464C5452;
  std::memset(v.pf_private_data, 0x3C, sizeof v.pf_private_data);
  return v;
}

// Each identity set survives only below dab type 5 with its own bit.
TEST(BrushVariantTest, StalePluginIdentityIsClearedSetBySet) {
  struct Case {
    int32_t dab_type;
    uint32_t flags;
    bool keeps_brush;
    bool keeps_layer;
  };
  const Case cases[] = {
      {5, kPenControlPluginBrush | kPenControlPluginFloater, false, false},
      {3, kPenControlPluginBrush, true, false},
      {3, kPenControlPluginFloater, false, true},
      {4, kPenControlPluginBrush | kPenControlPluginFloater, true, true},
      {0, 0, false, false},
      {-1, kPenControlPluginBrush, true, false},
  };
  for (const Case& c : cases) {
    brush_variant v = plugin_variant(c.dab_type, c.flags);
    const brush_variant before = v;
    clear_stale_plugin_identity(&v);
    SCOPED_TRACE(c.dab_type);
    EXPECT_EQ(all_zero(v.identifier, sizeof v.identifier), !c.keeps_brush);
    EXPECT_EQ(v.res_type, c.keeps_brush ? before.res_type : 0u);
    EXPECT_EQ(all_zero(v.private_data, sizeof v.private_data), !c.keeps_brush);
    EXPECT_EQ(all_zero(v.pf_identifier, sizeof v.pf_identifier), !c.keeps_layer);
    EXPECT_EQ(v.pf_res_type, c.keeps_layer ? before.pf_res_type : 0u);
    EXPECT_EQ(all_zero(v.pf_private_data, sizeof v.pf_private_data), !c.keeps_layer);
    EXPECT_EQ(v.pen_control_flags, c.flags);
  }
}

TEST(BrushVariantTest, EmptyRecordsCopiesAndHelpers) {
  brush_variant v;
  EXPECT_TRUE(variant_is_empty(v));
  v.radius = 12.0f;
  v.variant_name[0] = 3;
  std::memcpy(v.variant_name + 1, "Ink", 3);
  EXPECT_FALSE(variant_is_empty(v));
  brush_variant copy;
  copy_brush_variant(&copy, &v);
  EXPECT_EQ(std::memcmp(copy.variant_name, v.variant_name, sizeof v.variant_name), 0);
  EXPECT_EQ(copy.radius, 12.0f);
  copy_brush_variant(&copy, &copy);  // same record: nothing happens
  EXPECT_EQ(copy.radius, 12.0f);
  v.radius = 0.0f;
  EXPECT_TRUE(variant_is_empty(v));

  EXPECT_EQ(sqrt_float(2.25f), 1.5f);
  EXPECT_EQ(mean_float(1.0f, 2.0f), 1.5f);
}

}  // namespace
