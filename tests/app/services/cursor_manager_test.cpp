#include "app/services/CursorManager.h"
#include "app/services/ServiceSeams.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/cursor.h"
#include "resource_files.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <map>

namespace bp = bw::platform;

namespace {

std::map<int32_t, int> g_plain_loads;
std::map<int32_t, int> g_colour_loads;

// Plain cursors exist for ids 100-199, colour cursors for 128-135.
std::unique_ptr<PlainCursor> fake_plain(int32_t id) {
  ++g_plain_loads[id];
  if (id < 100 || id > 199) return nullptr;
  auto c = std::make_unique<PlainCursor>();
  c->data[0] = static_cast<uint16_t>(id);
  return c;
}

std::unique_ptr<ColorCursor> fake_colour(int32_t id) {
  ++g_colour_loads[id];
  if (id < 128 || id > 135) return nullptr;
  auto c = std::make_unique<ColorCursor>();
  c->plain.data[0] = static_cast<uint16_t>(id);
  c->plain.mask[0] = 0xC000;
  c->has_pixel_map = true;
  c->pixel_size = 8;
  c->row_bytes = 16;
  c->pixels.assign(16 * 16, 0);
  c->pixels[1] = 1;
  // Entries: white, black, red, and a last (never examined) black.
  c->table = {{0, 0xFFFF, 0xFFFF, 0xFFFF}, {1, 0, 0, 0}, {2, 0xFFFF, 0, 0}, {3, 0, 0, 0}};
  c->size_field = 3;
  return c;
}

// The feedback hides the cursor manager asks of the tools.
int g_hides = 0;

class Cursors : public ::testing::Test {
 protected:
  void SetUp() override {
    g_plain_loads.clear();
    g_colour_loads.clear();
    GetCursorCache()->SetLoaders(CursorLoaders{&fake_plain, &fake_colour});
  }
};

TEST_F(Cursors, MissingPlainCursorsAreAskedForOnceColourOnesEveryTime) {
  SetCursorById(50, false, nullptr);
  SetCursorById(50, false, nullptr);
  EXPECT_EQ(g_plain_loads[50], 1);
  EXPECT_EQ(bp::CurrentCursorId(), 50);
  EXPECT_EQ(bp::CurrentCursorImage().data[0], bp::StandardArrowCursor().data[0]);
  SetCursorById(150, true, nullptr);
  SetCursorById(150, true, nullptr);
  EXPECT_EQ(g_colour_loads[150], 2);
  EXPECT_EQ(g_plain_loads[150], 1);  // the fall-back: the plain cursor of the id
  EXPECT_EQ(bp::CurrentCursorImage().data[0], 150);
  // The arrow never touches the loaders.
  set_arrow_cursor();
  EXPECT_EQ(g_plain_loads.count(-1), 0u);
  EXPECT_EQ(bp::CurrentCursorId(), -1);
}

TEST_F(Cursors, PlainIsShownUnlessColourIsAsked) {
  SetCursorById(130, false, nullptr);
  EXPECT_TRUE(bp::CurrentCursorImage().argb.empty());
  EXPECT_EQ(g_colour_loads[130], 0);
  const uint32_t tint = 0x00FF00;
  SetCursorById(130, true, &tint);
  ASSERT_EQ(bp::CurrentCursorImage().argb.size(), 256u);
  EXPECT_EQ(bp::CurrentCursorImage().argb[1], 0xFF00FF00u);  // entry 1 tinted green
}

TEST_F(Cursors, FrozenCursorChangesNothing) {
  g_hides = 0;
  bw::seams::install(ServicesToolServices{[] { ++g_hides; }});
  set_wait_cursor();
  EXPECT_EQ(g_hides, 1);
  set_cursor_frozen(true);
  const uint32_t changes = bp::CursorChangeCount();
  set_arrow_cursor();
  EXPECT_EQ(bp::CursorChangeCount(), changes);
  EXPECT_EQ(bp::CurrentCursorId(), kWatchCursorId);
  EXPECT_EQ(g_hides, 1);
  set_cursor_frozen(false);
  SetCursorById(kBrushOutlineCursorId, false, nullptr);
  EXPECT_EQ(g_hides, 1);  // the outline cursor leaves the feedback up
  set_arrow_cursor();
  EXPECT_EQ(g_hides, 2);
  bw::seams::install(ServicesToolServices{});
}

TEST_F(Cursors, TintRecoloursTheFirstEntryThatIsNotWhite) {
  ColorCursor* c = GetCursorCache()->GetColorCursor(128);
  ASSERT_NE(c, nullptr);
  tint_color_cursor(c, 0xFFFFFF);
  EXPECT_EQ(c->table[1].red, 0xFFFF);  // entry 1 is white now
  tint_color_cursor(c, 0x00FF00);
  EXPECT_EQ(c->table[2].red, 0);
  EXPECT_EQ(c->table[2].green, 0xFFFF);
  tint_color_cursor(c, 0x0000FF);  // 0-2 white or done: the last entry stays
  tint_color_cursor(c, 0xFFFFFF);
  tint_color_cursor(c, 0x123456);
  EXPECT_EQ(c->table[3].blue, 0);
  // A one-entry table (size field 0) and a cursor without a pixel map.
  ColorCursor single;
  single.has_pixel_map = true;
  single.size_field = 0;
  single.table = {{0, 0, 0, 0}};
  tint_color_cursor(&single, 0xFF0000);
  EXPECT_EQ(single.table[0].red, 0);
  ColorCursor bare;
  bare.size_field = 2;
  bare.table = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  tint_color_cursor(&bare, 0xFF0000);
  EXPECT_EQ(bare.table[0].red, 0);
}

std::string be32(uint32_t v) {
  return svctest::be16(int(v >> 16)) + svctest::be16(int(v & 0xFFFF));
}

// A 4-bit colour cursor: the header, the pixel map at 96, 16 rows of 8
// bytes at 146 and a three-entry colour table at 274 (white, black, red).
std::string colour_cursor_resource(uint32_t table_offset = 274) {
  std::string b = svctest::be16(0x8001) + be32(96) + be32(146) + std::string(10, '\0');
  b += svctest::be16(0x1234) + std::string(30, '\0');  // one-bit image: first row marked
  b += svctest::be16(0xFFFF) + std::string(30, '\0');  // mask: first row
  b += svctest::be16(1) + svctest::be16(2) + std::string(8, '\0');
  std::string map = be32(0) + svctest::be16(0x8000 | 8) + std::string(8, '\0');
  map += std::string(16, '\0') + svctest::be16(0) + svctest::be16(4) + std::string(8, '\0');
  map += be32(table_offset) + be32(0);
  b += map;
  std::string pixels(128, '\0');
  pixels[0] = char(0x12);  // pixel 0 is entry 1, pixel 1 entry 2
  b += pixels;
  b += be32(0) + svctest::be16(0) + svctest::be16(2);
  for (int e = 0; e < 3; ++e) {
    const uint16_t rgb[3][3] = {{0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0}, {0xFFFF, 0, 0}};
    b += svctest::be16(e) + svctest::be16(rgb[e][0]) + svctest::be16(rgb[e][1]) +
         svctest::be16(rgb[e][2]);
  }
  return b;
}

TEST(CursorResources, ColourCursorsAreReadAndTinted) {
  const auto dir = bwtest::FreshDir("cursors");
  svctest::MakeResourceFile(
      (dir / "c.rsrc").string(),
      {{"crsr", 128, colour_cursor_resource()},
       {"crsr", 129, colour_cursor_resource(5000)},
       {"CURS", 129, std::string(64, '\x11') + svctest::be16(3) + svctest::be16(4)}});
  TVXStringUTF8 path;
  path.SetUTF8((dir / "c.rsrc").c_str());
  ASSERT_GT(OpenResFileAtPath(path, kResPermRead, true), 0);
  const uint32_t tint = 0x00FF00;
  SetCursorById(128, true, &tint);
  const bp::CursorImage& image = bp::CurrentCursorImage();
  EXPECT_EQ(image.data[0], 0x1234);
  EXPECT_EQ(image.hot_v, 1);
  EXPECT_EQ(image.hot_h, 2);
  ASSERT_EQ(image.argb.size(), 256u);
  EXPECT_EQ(image.argb[0], 0xFF00FF00u);  // entry 1, tinted
  EXPECT_EQ(image.argb[1], 0xFFFF0000u);  // entry 2, the last, untouched
  EXPECT_EQ(image.argb[16], 0u);          // outside the mask
  // A colour table beyond the resource: damaged, so the plain cursor shows.
  SetCursorById(129, true, nullptr);
  EXPECT_TRUE(bp::CurrentCursorImage().argb.empty());
  EXPECT_EQ(bp::CurrentCursorImage().data[0], 0x1111);
  EXPECT_EQ(bp::CurrentCursorImage().hot_h, 4);
}

}  // namespace
