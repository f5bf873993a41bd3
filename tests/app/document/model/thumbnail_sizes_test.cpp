// The thumbnail sizes read from the 'ThSz' resources, and the application's
// resource file that ships them.
#include "app/document/model/ThumbnailSizes.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

std::string Be32(int32_t v) {
  const uint32_t u = uint32_t(v);
  return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

class ThumbnailSizesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_resource_files_for_tests();
    reset_thumbnail_sizes_for_tests();
    InstallResourceFlippers();  // as start-up does
  }
  void TearDown() override {
    reset_resource_files_for_tests();
    reset_thumbnail_sizes_for_tests();
  }
  ResFileRefNum Open(const std::vector<bwtest::RawResource>& resources) {
    const std::string path = (bwtest::FreshDir("thsz") / "sizes.rsrc").string();
    bwtest::MakeRawResourceFile(path, resources);
    return OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
  }
};

TEST_F(ThumbnailSizesTest, ReadsBothSizesAndFallsBackToSmall) {
  struct Case {
    std::vector<bwtest::RawResource> resources;
    uint8_t layer, mask;
  };
  const Case cases[] = {
      {{{"ThSz", 1, Be32(3)}, {"ThSz", 2, Be32(0)}}, 3, 0},
      {{{"ThSz", 1, Be32(7)}, {"ThSz", 2, Be32(-1)}}, 1, 1},  // out of range
      {{{"ThSz", 1, Be32(0x03000000)}}, 1, 1},                // a value stored in the wrong order
      {{{"ThSz", 2, Be32(2)}}, 1, 2},                         // layer size missing
      {{{"ThSz", 1, std::string("\0\2", 2)}}, 1, 1},          // too short
  };
  for (const Case& c : cases) {
    reset_resource_files_for_tests();
    ASSERT_GT(Open(c.resources), 0);
    ThumbListSettings s;
    load_thumbnail_sizes(&s);
    EXPECT_EQ(layer_thumbnail_size(&s), c.layer);
    EXPECT_EQ(mask_thumbnail_size(&s), c.mask);
  }
  load_thumbnail_sizes(nullptr);  // nothing to fill
}

TEST_F(ThumbnailSizesTest, ApplicationResourcesShipSmallSizes) {
  const std::string path = (bwtest::SourceResources() / "Brushwerk.rsrc").string();
  ASSERT_GT(OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true), 0);
  const ThumbListSettings& s = thumbnail_list_settings();
  EXPECT_EQ(s.layer_size, 1);
  EXPECT_EQ(s.mask_size, 1);
  EXPECT_EQ(thumbnail_pixels(s.layer_size), 32);
  EXPECT_EQ(thumbnail_pixels(0), 14);
}

}  // namespace
