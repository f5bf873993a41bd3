// The grid kept between runs: the 68-byte "CurrentGrid" record's stored
// form, and its trip through a resource file (a file without one keeps the
// defaults).
#include "app/document/view/GridRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/services/ResourceFileHelpers.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

namespace grid_record_test {
namespace {

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

TEST(GridRecord, StoredFormIsBigEndianFieldByField) {
  reset_grid_settings_for_tests();
  GridSettings& g = grid_settings();
  g.origin_h = 2.5f;
  g.thickness = 3.0f;
  g.colour = 0x00112233;
  g.type = kGridDots;
  g.units[2] = 4;
  g.perspective = 1;
  perspective_grid_record().spacing = 77;
  const auto b = encode_current_grid();
  EXPECT_EQ(LoadBE32(&b[0]), 0x40200000u);   // 2.5f
  EXPECT_EQ(LoadBE32(&b[8]), 0x41400000u);   // spacing x 12.0f
  EXPECT_EQ(LoadBE32(&b[16]), 0x40400000u);  // thickness 3.0f
  EXPECT_EQ(LoadBE32(&b[20]), 0x00112233u);
  EXPECT_EQ(LoadBE32(&b[24]), 0x00FFFFFFu);
  EXPECT_EQ(LoadBE16(&b[28]), 4);
  EXPECT_EQ(LoadBE16(&b[34]), 4);
  EXPECT_EQ(b[37], 1);  // the perspective grid is the one shown
  EXPECT_EQ(LoadBE16(&b[38]), 100);
  EXPECT_EQ(b[46], 1);
  EXPECT_EQ(LoadBE16(&b[50]), 77);
  EXPECT_EQ(LoadBE32(&b[56]), 0x008000FFu);
  EXPECT_EQ(int16_t(LoadBE16(&b[60])), -250);
  EXPECT_EQ(LoadBE32(&b[64]), 1u);

  // The flipper swaps exactly those fields: a host-order copy reads the
  // same values.
  auto host = b;
  FlipProgramResource(kFlipToHost, kGridSettingsType, int32_t(host.size()), host.data());
  int16_t spacing = 0;
  std::memcpy(&spacing, &host[50], 2);
  EXPECT_EQ(spacing, 77);
  uint32_t trailing = 0;
  std::memcpy(&trailing, &host[64], 4);
  EXPECT_EQ(trailing, 1u);

  reset_grid_settings_for_tests();
  decode_current_grid(b.data());
  EXPECT_FLOAT_EQ(grid_settings().origin_h, 2.5f);
  EXPECT_FLOAT_EQ(grid_settings().thickness, 3.0f);
  EXPECT_EQ(grid_settings().type, kGridDots);
  EXPECT_EQ(grid_settings().horizontal_colour, 0x00112233u);
  EXPECT_EQ(grid_settings().perspective, 1);
  EXPECT_EQ(grid_settings().shown, 0);
  EXPECT_EQ(perspective_grid_record().spacing, 77);
  reset_grid_settings_for_tests();
}

TEST(GridRecord, SavedGridComesBackFromTheFileAndAMissingOneKeepsDefaults) {
  const std::string name = ::testing::TempDir() + "grid_record_test.rsrc";
  std::remove(name.c_str());
  TVXStringUTF8 path;
  path.SetUTF8(name.c_str());
  ASSERT_TRUE(create_resource_file(path, 0x42575253, 0x3F3F3F3F));
  const int16_t file = open_or_create_resource_file(path, 0x42575253, 0x3F3F3F3F, false);
  ASSERT_GT(file, 0);
  reset_grid_settings_for_tests();
  EXPECT_FALSE(load_current_grid_from(file));
  EXPECT_FLOAT_EQ(grid_settings().spacing_h, 12.0f);

  grid_settings().spacing_h = 30.0f;
  grid_settings().background = 0x00000080;
  ASSERT_TRUE(save_current_grid_to(file));
  grid_settings().spacing_h = 5.0f;
  ASSERT_TRUE(save_current_grid_to(file));  // replaces, never adds a second
  EXPECT_EQ(count_resources(file, kGridSettingsType), 1);
  reset_grid_settings_for_tests();
  ASSERT_TRUE(load_current_grid_from(file));
  EXPECT_FLOAT_EQ(grid_settings().spacing_h, 5.0f);
  EXPECT_EQ(grid_settings().background, 0x00000080u);
  CloseResFile(file);
  std::remove(name.c_str());
  reset_grid_settings_for_tests();
}

}  // namespace
}  // namespace grid_record_test
