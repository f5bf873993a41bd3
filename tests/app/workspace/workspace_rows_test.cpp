// How workspace elements draw their rows and previews in the workspace
// dialog: a library item through its selector's picture, the visibility
// icons, the view modes, and the empty preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceElements.h"
#include "app/workspace/WorkspaceSeams.h"
#include "app/workspace/WorkspaceTree.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/cg/context.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace {

namespace cg = bw::platform::cg;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Scaled pictures are filtered: a colour near the pure one.
bool reddish(uint32_t p) {
  return (p >> 16 & 0xFF) > 200 && (p & 0xFF) < 60 && (p >> 8 & 0xFF) < 60;
}
bool bluish(uint32_t p) {
  return (p & 0xFF) > 200 && (p >> 16 & 0xFF) < 60 && (p >> 8 & 0xFF) < 60;
}

// What the fake selector answers for "paper" items (and the fake image
// portfolio list for "image" items): "Known" has a picture of two pixels
// side by side (red, blue) or stacked (red over blue).
bool g_stacked = false;
int32_t fake_picture(const char* tag, const char* name, cg::ArgbImage* picture) {
  if (std::string(tag) != "paper" && std::string(tag) != "image") return kNoLibrarySelector;
  if (std::string(name) != "Known") return kLibraryItemNotListed;
  *picture = cg::MakeArgbImage(g_stacked ? 1 : 2, g_stacked ? 2 : 1);
  picture->pixels = {kRed, kBlue};
  return kLibraryItemPictured;
}

class WorkspaceRows : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = bwtest::OpenShippedResourceFile();
    ASSERT_GT(resources_, 0);
    WorkspaceShellServices shell;
    shell.library_item_picture = &fake_picture;
    bw::seams::install(shell);
    g_stacked = false;
  }
  void TearDown() override {
    bw::seams::clear<WorkspaceShellServices>();
    if (resources_ > 0) CloseResFile(resources_);
  }
  // A context painted green, so that what is not drawn shows.
  static void paint_green(cg::Context& c, int32_t w, int32_t h) {
    c.SetRGBFillColor(0, 1, 0, 1);
    c.FillRect(0, 0, w, h);
  }
  static std::vector<uint32_t> square(const cg::Context& c, const WorkspaceRowRect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) out.push_back(c.PixelAt(x, y));
    return out;
  }
  ResFileRefNum resources_ = 0;
};

TEST(WorkspacePicture, DecodesTheStoredPixelsWithTheirTransparencyTurnedToAlpha) {
  // 1 x 2: an opaque red pixel over a clear one.
  const std::vector<uint8_t> good{0, 0, 0, 0, 0, 2, 0, 1, 0x00, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF};
  const cg::ArgbImage image = DecodeWorkspacePicture(good.data(), good.size());
  ASSERT_EQ(image.width, 1);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(image.pixels[1] >> 24, 0u);
  const std::vector<uint8_t> short_bytes(good.begin(), good.end() - 1);
  const std::vector<uint8_t> no_area{0, 0, 0, 0, 0, 0, 0, 4};
  EXPECT_TRUE(DecodeWorkspacePicture(short_bytes.data(), short_bytes.size()).IsEmpty());
  EXPECT_TRUE(DecodeWorkspacePicture(no_area.data(), no_area.size()).IsEmpty());
  EXPECT_TRUE(DecodeWorkspacePicture(nullptr, 0).IsEmpty());
}

TEST_F(WorkspaceRows, AnItemRowIsItsSelectorsCellWithTheVisibilityIconAtTheRight) {
  const WorkspaceRowRect row{0, 0, 200, 21};
  CWSMListElement known("paper", "Known");
  const WorkspaceRowRect eye = known.VisibilitySquare(row);

  cg::Context shown(200, 21);
  paint_green(shown, 200, 21);
  known.DrawRow(shown, row, false);
  // The picture fills a square at the left: its left half red, right half blue.
  EXPECT_TRUE(reddish(shown.PixelAt(5, 10)));
  EXPECT_TRUE(bluish(shown.PixelAt(18, 10)));
  EXPECT_EQ(shown.PixelAt(150, 10), kWhite);  // the cell's background
  EXPECT_EQ(shown.PixelAt(0, 0), kGreen);     // the row inset by 1
  EXPECT_FALSE(known.IsHighlighted());

  cg::Context hidden(200, 21);
  paint_green(hidden, 200, 21);
  known.SetVisible(false);
  known.DrawRow(hidden, row, true);
  EXPECT_TRUE(known.IsHighlighted());
  EXPECT_NE(hidden.PixelAt(150, 10), kWhite);  // the highlight's fill
  // The icons are pictures 128 and 129, and differ.
  EXPECT_NE(square(shown, eye), square(hidden, eye));
  EXPECT_FALSE(LoadWorkspacePicture(kShownIconPicture).IsEmpty());
  EXPECT_FALSE(LoadWorkspacePicture(kHiddenIconPicture).IsEmpty());

  // An item its selector does not list gets no cell, only the icon.
  CWSMListElement unknown("paper", "Gone");
  cg::Context none(200, 21);
  paint_green(none, 200, 21);
  unknown.DrawRow(none, row, false);
  EXPECT_EQ(none.PixelAt(5, 10), kGreen);
  EXPECT_EQ(none.PixelAt(150, 10), kGreen);
  const std::vector<uint32_t> icon = square(none, eye);
  EXPECT_TRUE(std::any_of(icon.begin(), icon.end(), [](uint32_t p) { return p != kGreen; }));

  // A kind no selector draws gets the plain row.
  CWSMListElement variant("variant", "Round");
  cg::Context plain(200, 21);
  paint_green(plain, 200, 21);
  variant.DrawRow(plain, row, false);
  EXPECT_EQ(plain.PixelAt(150, 10), kWhite);
}

TEST_F(WorkspaceRows, APreviewFollowsTheElementsViewModeAndStandsUpright) {
  const WorkspaceRowRect area{0, 0, 40, 40};
  CWSMListElement known("paper", "Known");

  // 0: fitted, proportions kept: a 2 x 1 picture becomes 40 x 20, centred.
  cg::Context fitted(40, 40);
  known.DrawPreview(fitted, area);
  EXPECT_TRUE(reddish(fitted.PixelAt(10, 20)));
  EXPECT_TRUE(bluish(fitted.PixelAt(30, 20)));
  EXPECT_EQ(fitted.PixelAt(20, 5), kWhite);

  // 1: at its own size in the middle.
  known.CycleViewMode();
  cg::Context own(40, 40);
  known.DrawPreview(own, area);
  EXPECT_EQ(own.PixelAt(19, 19), kRed);
  EXPECT_EQ(own.PixelAt(20, 19), kBlue);
  EXPECT_EQ(own.PixelAt(18, 19), kWhite);
  EXPECT_EQ(own.PixelAt(19, 20), kWhite);

  // 2: repeated from the top-left; a stacked picture keeps red on top.
  known.CycleViewMode();
  g_stacked = true;
  cg::Context tiled(40, 40);
  known.DrawPreview(tiled, area);
  EXPECT_EQ(tiled.PixelAt(0, 0), kRed);
  EXPECT_EQ(tiled.PixelAt(0, 1), kBlue);
  EXPECT_EQ(tiled.PixelAt(39, 38), kRed);
  EXPECT_EQ(tiled.PixelAt(39, 39), kBlue);
  known.CycleViewMode();
  EXPECT_EQ(known.GetViewMode(), 0);

  // An item its selector lacks draws nothing.
  CWSMListElement gone("paper", "Gone");
  cg::Context nothing(40, 40);
  paint_green(nothing, 40, 40);
  gone.DrawPreview(nothing, area);
  EXPECT_EQ(nothing.PixelAt(20, 20), kGreen);
}

// A portfolio item's preview is its list's picture of a named row: at its
// own size, doubled, stretched; centred; an area of the picture's own size
// is filled in every mode.
TEST_F(WorkspaceRows, APortfolioItemsPreviewFollowsItsListsModes) {
  const WorkspaceRowRect area{0, 0, 40, 40};
  CWSMListElement image("image", "Known");
  struct Case {
    uint32_t red_at[2], blue_at[2], white_at[2];
  } cases[] = {
      {{19, 19}, {20, 19}, {18, 19}},  // 0: own size, centred
      {{18, 20}, {21, 19}, {17, 19}},  // 1: doubled to 4 x 2, centred
      {{0, 0}, {39, 39}, {0, 0}},      // 2: stretched over the area
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(image.GetViewMode()));
    cg::Context c(40, 40);
    paint_green(c, 40, 40);
    image.DrawPreview(c, area);
    EXPECT_EQ(c.PixelAt(k.red_at[0], k.red_at[1]), kRed);
    EXPECT_EQ(c.PixelAt(k.blue_at[0], k.blue_at[1]), kBlue);
    if (image.GetViewMode() != 2) {
      EXPECT_EQ(c.PixelAt(k.white_at[0], k.white_at[1]), kWhite);
      EXPECT_EQ(c.PixelAt(20, 21), kWhite);
    }
    // Of its own size it fills the area as it is.
    cg::Context fit(2, 1);
    image.DrawPreview(fit, {0, 0, 2, 1});
    EXPECT_EQ(fit.PixelAt(0, 0), kRed);
    EXPECT_EQ(fit.PixelAt(1, 0), kBlue);
    image.CycleViewMode();
  }

  // Its row is the list's row: the picture at the left, the icon at the right.
  cg::Context row(200, 35);
  paint_green(row, 200, 35);
  image.DrawRow(row, {0, 0, 200, 35}, false);
  EXPECT_TRUE(reddish(row.PixelAt(8, 17)));
  EXPECT_TRUE(bluish(row.PixelAt(28, 17)));
  EXPECT_EQ(row.PixelAt(150, 17), kWhite);

  // An image the list lacks draws nothing.
  CWSMListElement gone("image", "Gone");
  cg::Context nothing(40, 40);
  paint_green(nothing, 40, 40);
  gone.DrawPreview(nothing, area);
  EXPECT_EQ(nothing.PixelAt(20, 20), kGreen);
}

TEST_F(WorkspaceRows, AGroupsPreviewIsTheEmptyPictureCentredOnWhite) {
  std::unique_ptr<CWSMElement> papers = MakeWorkspaceGroup("papers");
  const cg::ArgbImage empty = LoadWorkspacePng(kNoPreviewPicture);
  ASSERT_FALSE(empty.IsEmpty());
  const int32_t side = 100;
  cg::Context c(side, side);
  paint_green(c, side, side);
  papers->DrawPreview(c, {0, 0, side, side});
  EXPECT_EQ(c.PixelAt(0, 0), kGreen);  // inset by 1
  EXPECT_EQ(c.PixelAt(1, 1), kWhite);
  const int32_t left = (side - empty.width) / 2, top = (side - empty.height) / 2;
  for (int32_t y = 0; y < empty.height; y += 7)
    for (int32_t x = 0; x < empty.width; x += 5)
      EXPECT_EQ(c.PixelAt(left + x, top + y), empty.At(x, y)) << x << "," << y;
}

}  // namespace
