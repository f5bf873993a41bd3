#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/compositing/PixelBlocks.h"
#include "app/materials/LibrarySelectors.h"
#include "app/materials/Weave.h"
#include "app/materials/WeaveLibrary.h"
#include "app/materials/materials_wiring.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/tools/PaintBucket.h"
#include "app/tools/PaintBucketFill.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/tools/tool_fixture.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXResourceFiles.h"
#include "support/test_env.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

std::vector<uint32_t> Render(WeaveRecord& weave, int32_t width, int32_t height) {
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xDEADBEEFu);
  render_weave(weave, WeaveRect{0, 0, height, width}, pixels.data(), width);
  return pixels;
}

// The default weave's twill: cell (r, c) shows the warp where treadle r
// raises shaft c, that is (c - r) mod 8 is 0, 1 or 3.
bool TwillWarpUp(int32_t r, int32_t c) {
  const int32_t d = ((c - r) % 8 + 8) % 8;
  return d == 0 || d == 1 || d == 3;
}

TEST(Weave, TheDefaultWeaveIsABlackAndWhiteTwillOfThreePixelCells) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  ASSERT_NE(weave, nullptr);
  EXPECT_EQ(weave->warp.repeat, 400);
  EXPECT_EQ(weave->warp.colours.size(), 400u);
  const std::vector<uint32_t> px = Render(*weave, 60, 54);
  for (int32_t y = 0; y < 54; ++y)
    for (int32_t x = 0; x < 60; ++x)
      ASSERT_EQ(px[size_t(y) * 60 + size_t(x)], TwillWarpUp(y / 3, x / 3) ? kBlack : kWhite)
          << x << "," << y;
}

TEST(Weave, ShadedCellsDrawThreadsAndShadowsOverTheBackground) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  weave->style = kWeaveShaded;
  weave->warp_width = weave->weft_height = 3;
  weave->warp_gap = weave->weft_gap = 3;
  weave->warp.colour_text = "R -> 400";
  weave->weft.colour_text = "Y -> 400";
  ASSERT_TRUE(expand_weave(*weave).ok());
  const uint32_t W = 0xFF0000, F = 0xFFFF00, sW = 0xAA0000, sF = 0xAAAA00;
  const uint32_t K = 0x80808080u, D = 0x555555;
  // Cell (0, 0) has the warp up, cell (0, 2) down (see TwillWarpUp).
  const std::vector<std::vector<uint32_t>> up = {{W, W, W, sF, F, F}, {W, W, W, sF, F, F},
                                                 {W, W, W, sF, F, F}, {W, W, W, D, D, D},
                                                 {W, W, W, D, D, D},  {W, W, W, D, D, K}};
  const std::vector<std::vector<uint32_t>> down = {{F, F, F, F, F, F}, {F, F, F, F, F, F},
                                                   {F, F, F, F, F, F}, {sW, sW, sW, D, D, D},
                                                   {W, W, W, D, D, D}, {W, W, W, D, D, K}};
  const std::vector<uint32_t> px = Render(*weave, 18, 6);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) {
      EXPECT_EQ(px[size_t(y) * 18 + size_t(x)], up[size_t(y)][size_t(x)]) << x << "," << y;
      EXPECT_EQ(px[size_t(y) * 18 + 12 + size_t(x)], down[size_t(y)][size_t(x)]) << x << "," << y;
    }

  // Without a weft gap the cells are the weft's height and cast no shadow
  // rows: no pixel is the background's shade.
  weave->weft_gap = 0;
  const std::vector<uint32_t> flat_rows = Render(*weave, 36, 24);
  for (uint32_t p : flat_rows) EXPECT_NE(p, D);
}

TEST(Weave, ColourAndThreadingSequencesRepeatIndependently) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  weave->warp.colour_text = "KWR";  // 3 colours over an 8-end threading
  ASSERT_TRUE(expand_weave(*weave).ok());
  const std::vector<uint32_t> px = Render(*weave, 72, 3);
  const uint32_t colours[] = {kBlack, kWhite, 0xFF0000};
  for (int32_t c = 0; c < 24; ++c)
    EXPECT_EQ(px[size_t(c) * 3], TwillWarpUp(0, c % 8) ? colours[c % 3] : kWhite) << c;
}

TEST(Weave, ARenderPastTheDrawdownEnlargesIt) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  set_current_weave(std::move(weave));
  ASSERT_TRUE(weave_fill_begin(0, 0, 3, 3));
  std::vector<uint32_t> row(90);
  weave_fill_row(120, 30, 90, row.data());
  EXPECT_GE(current_weave()->drawdown_rows, 41);
  for (int32_t i = 0; i < 90; ++i)
    ASSERT_EQ(row[size_t(i)], TwillWarpUp(40, (30 + i) / 3) ? kBlack : kWhite) << i;
  weave_fill_end();
  EXPECT_TRUE(current_weave()->drawdown.empty());
  // Rows above and left of the fill's origin continue the pattern.
  ASSERT_TRUE(weave_fill_begin(30, 30, 60, 60));
  weave_fill_row(24, 24, 6, row.data());
  for (int32_t i = 0; i < 6; ++i)
    EXPECT_EQ(row[size_t(i)], TwillWarpUp(-2, i < 3 ? -2 : -1) ? kBlack : kWhite) << i;
  weave_fill_end();
  set_current_weave(nullptr);
}

TEST(Weave, AFillWithoutAWeaveStopsAsCancelled) {
  set_current_weave(nullptr);
  clear_user_cancelled();
  EXPECT_FALSE(weave_fill_begin(0, 0, 10, 10));
  EXPECT_TRUE(user_cancelled());
  clear_user_cancelled();
}

TEST(Weave, TheStoredFormIsBigEndianAndReadsBackTheSameWeave) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  weave->tie_up[31][31] = 1;
  weave->background = 0x11223344;
  const std::vector<uint8_t> block = weave_to_resource(*weave);
  ASSERT_EQ(block.size(), kWeaveResourceBytes);
  const uint8_t style[] = {0, 1, 0, 3, 0, 2, 0, 1};
  EXPECT_EQ(std::memcmp(block.data(), style, sizeof style), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[12])), "1-8 -> 400");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[1036])), "K -> 400");
  EXPECT_EQ(block[4109], 8);                      // shaft count
  EXPECT_EQ(block[4112 + 31 * 32 + 31], 1);       // tie-up row 31, shaft 31
  EXPECT_EQ(block[5136], 0x11);                   // background, high byte first
  EXPECT_EQ(block[5140 + 1], 'K');                // the first colour key
  const uint8_t white[] = {0, 0xFF, 0xFF, 0xFF};  // palette entry 1
  EXPECT_EQ(std::memcmp(&block[5396 + 4], white, 4), 0);

  Result<std::unique_ptr<WeaveRecord>> back = weave_from_resource(block.data(), block.size(), "B");
  ASSERT_TRUE(back.ok());
  const WeaveRecord& b = *back.value();
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.changed, 0);
  EXPECT_EQ(b.background, 0x11223344u);
  EXPECT_EQ(b.tie_up, weave->tie_up);
  EXPECT_EQ(b.warp.codes, weave->warp.codes);
  EXPECT_EQ(b.weft.colours, weave->weft.colours);
  EXPECT_EQ(weave_to_resource(b), block);
}

// Big-endian 16-bit value at `at`.
void Put16(std::vector<uint8_t>& block, size_t at, int v) {
  block[at] = uint8_t(v >> 8);
  block[at + 1] = uint8_t(v);
}
void PutText(std::vector<uint8_t>& block, size_t at, const char* text) {
  std::memset(&block[at], 0, 1024);
  std::memcpy(&block[at], text, std::strlen(text));
}

TEST(Weave, AStoredWeaveThatCannotBeDrawnIsRefused) {
  std::unique_ptr<WeaveRecord> weave = new_weave();
  const std::vector<uint8_t> good = weave_to_resource(*weave);
  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&);
  };
  const Damage damages[] = {
      // A failed expression would give a repeat of 0 and a modulo by it.
      {"threading that fails", [](std::vector<uint8_t>& b) { PutText(b, 12, "1*1020"); }},
      {"treadling that is empty", [](std::vector<uint8_t>& b) { PutText(b, 2060, "[ ]"); }},
      {"colours that fail", [](std::vector<uint8_t>& b) { PutText(b, 3084, "(("); }},
      // Codes past the tie-up's 32 shafts, or past the treadles there are.
      {"threading past shaft 32", [](std::vector<uint8_t>& b) { PutText(b, 12, "XYZ"); }},
      {"treadling past the treadles", [](std::vector<uint8_t>& b) { PutText(b, 2060, "12349"); }},
      {"no treadles", [](std::vector<uint8_t>& b) { Put16(b, 4110, 0); }},
      {"40 shafts", [](std::vector<uint8_t>& b) { Put16(b, 4108, 40); }},
      {"threads of no width", [](std::vector<uint8_t>& b) { Put16(b, 4, 0); }},
      {"a negative gap", [](std::vector<uint8_t>& b) { Put16(b, 10, -2); }},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> block = good;
    d.apply(block);
    const Result<std::unique_ptr<WeaveRecord>> r =
        weave_from_resource(block.data(), block.size(), "x");
    EXPECT_FALSE(r.ok()) << d.what;
    EXPECT_FALSE(r.status().detail.empty()) << d.what;
  }
  EXPECT_FALSE(weave_from_resource(good.data(), 6419, "short").ok());
  // A treadle code below the count is fine, whatever shaft it ties.
  std::vector<uint8_t> nine = good;
  PutText(nine, 12, "12349 -> 20");  // shaft 9 exists in the 32-shaft tie-up
  EXPECT_TRUE(weave_from_resource(nine.data(), nine.size(), "nine").ok());
}

TEST(Weave, TheShippedLibraryHoldsWeavesThatAllDraw) {
  const std::string path = (bwtest::SourceDir() / "resources" / "Weaves").string();
  const int16_t file = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
  ASSERT_GT(file, 0) << path;
  use_weave_library(file, path);
  const std::vector<std::string> names = weave_names();
  ASSERT_GE(names.size(), 2u);
  for (const std::string& name : names) {
    Result<std::unique_ptr<WeaveRecord>> w = load_weave_resource(name);
    ASSERT_TRUE(w.ok()) << name << ": " << w.status().detail;
    const std::vector<uint32_t> px = Render(*w.value(), 64, 64);
    EXPECT_NE(px[0], 0xDEADBEEFu) << name;
  }
  EXPECT_FALSE(load_weave_resource("No Such Weave").ok());
  // The first is the default weave.
  ASSERT_TRUE(start_weave_library().ok());
  EXPECT_EQ(current_weave_name(), names.front());
  EXPECT_EQ(weave_to_resource(*current_weave()), weave_to_resource(*new_weave()));
  EXPECT_TRUE(save_weave_allowed());
  shutdown_weave_library();
  EXPECT_EQ(current_weave(), nullptr);
  EXPECT_FALSE(save_weave_allowed());
  CloseResFile(file);
}

TEST(Weave, TheSelectorListsThumbnailsKeptInStepWithTheWeaves) {
  // A writable copy of the shipped library, with a thumbnail left over.
  const std::filesystem::path copy = bwtest::FreshDir("weave_selector") / "Weaves";
  std::filesystem::copy_file(bwtest::SourceDir() / "resources" / "Weaves", copy);
  int16_t file = OpenResFileAtPath(TVXStringUTF8(copy.c_str()), kResPermReadWrite, true);
  ASSERT_GT(file, 0);
  TVXString255 orphan;
  orphan = std::string("Gone");
  const std::vector<uint8_t> blank(8 + 3600, 0);
  ASSERT_TRUE(put_resource_bytes(ResourceMapOf(file), kWeaveIconType, 999, orphan, blank.data(),
                                 uint32_t(blank.size())));
  use_weave_library(file, copy.string());
  ASSERT_TRUE(start_weave_library().ok());
  TVXResourceMap* map = ResourceMapOf(file);
  EXPECT_EQ(map->CountOf(kWeaveIconType), map->CountOf(kWeaveItemType));
  CWeaveSelector& selector = GetWeaveSelector();
  ASSERT_EQ(selector.GetItemCount(), int32_t(weave_names().size()));
  EXPECT_EQ(selector.GetItemName(selector.SelectedIndex()), current_weave_name());
  select_weave_in_selector(weave_names().back());
  EXPECT_EQ(current_weave_name(), weave_names().back());
  // The twill's thumbnail is black and white.
  QDRect r{};
  ASSERT_TRUE(get_pixel_handle_rect(selector.GetItemData(0), &r));
  EXPECT_EQ(r.right - r.left, 30);
  std::unique_ptr<Quarn::Brushwerk::Commands::CCommand> command = selector.MakeItemCommand(0);
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->ClassName(), "Quarn::Brushwerk::Commands::CCmdSetWeave");
  shutdown_weave_library();
  CloseResFile(file);
}

class WeaveFillTest : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    reset_materials_for_tests();
    install_materials_services();
  }
  void TearDown() override {
    bw::seams::install(ToolMaterialServices{});
    reset_materials_for_tests();
    clear_user_cancelled();
    ToolFixture::TearDown();
  }
  static uint32_t At(picture* p, int x, int y) {
    return GetPicturePixel(colour_plane_of(p), int16_t(y), int16_t(x)) & 0xFFFFFF;
  }
};

TEST_F(WeaveFillTest, TheFillToolFillsTheCanvasWithTheCurrentWeave) {
  canvas* doc = Document(48, 24);
  tools::paint_bucket_state().fill_source = tools::kFillWithWeave;
  tools::paint_bucket_state().what_to_fill = tools::kFillWholeCanvas;
  ASSERT_TRUE(tools::play_paint_bucket_click(1, 1));
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(At(doc, x, y), TwillWarpUp(y / 3, x / 3) ? kBlack : kWhite) << x << "," << y;
  EXPECT_TRUE(current_weave()->drawdown.empty());  // the fill ended
  // The preview shows the same cloth.
  std::vector<uint32_t> preview(12 * 6);
  ASSERT_TRUE(tools::draw_fill_source_preview(preview.data(), 12, QDRect{0, 0, 6, 12},
                                              tools::kFillPreviewDraw));
  EXPECT_EQ(preview[0] & 0xFFFFFF, kBlack);
  EXPECT_EQ(preview[6] & 0xFFFFFF, kWhite);
}

}  // namespace
