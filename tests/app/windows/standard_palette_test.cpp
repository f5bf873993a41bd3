// The docked standard palette in its toolbox window: sizes from the display
// and the aspect ratio, the outline width, the grips and body of the hit
// test, the fixed greys, the drawn frame and its cache across a live resize.
#include "app/windows/mac/StandardPalettePeer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/databinding/SharedNames.h"
#include "app/windows/WindowTypes.h"
#include "app/windows/mac/CustomWindowPeer.h"
#include "platform/toolbox/display.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;
namespace bp = bw::platform;

namespace standard_palette_test {
namespace {

using Attributes = std::map<std::string, std::string>;

void UseDisplay(int32_t width, int32_t height) {
  bp::DisplayInfo d;
  d.bounds = {0, 0, width, height};
  d.work_area = d.bounds;
  d.main = true;
  bp::SetHeadlessDisplays({d});
}

class StandardPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { UseDisplay(1440, 900); }

  std::unique_ptr<fw::Mac::CustomWindow> Make(Attributes attributes) {
    attributes["type"] = "StandardPalette";
    if (attributes.count("default-aspect-ratio") == 0) attributes["default-aspect-ratio"] = "4";
    auto window = std::make_unique<fw::Mac::CustomWindow>(nullptr);
    window->ReadLayoutAttributes(attributes);
    window->ResolveUnsetBounds();
    window->Create();
    window->ApplyInitialState();
    window->Notify(db::kEventApplicationLoaded);
    return window;
  }
  static fw::Mac::StandardPalette* Palette(fw::Mac::CustomWindow& window) {
    return dynamic_cast<fw::Mac::StandardPalette*>(window.GetType());
  }
  static fw::Point Centre(const bp::cg::CGRect& r) {
    return {static_cast<int32_t>(r.origin.x + r.size.width / 2),
            static_cast<int32_t>(r.origin.y + r.size.height / 2)};
  }

  fw::TypeCreator<fw::Mac::StandardPalette> creator_{"StandardPalette"};
};

TEST_F(StandardPaletteTest, SizesFollowTheDisplayTheDockAndTheLimit) {
  struct Case {
    const char* dock;
    const char* ratio;
    const char* limit;
    ut::Size maximum;
  };
  const Case cases[] = {
      {"top", "4", "", {1296, 324}},
      {"top", "4", "maximum:800", {800, 200}},
      // Along the height for a side dock: 0.9 of 900, capped.
      {"left", "0.25", "", {202, 810}},
      {"right", "0.25", "maximum:800", {200, 800}},
  };
  for (const Case& c : cases) {
    auto window = Make({{"dock", c.dock}, {"default-aspect-ratio", c.ratio}, {"limit", c.limit}});
    const ut::Size m = Palette(*window)->GetMaximumSize();
    EXPECT_EQ(m.x, c.maximum.x) << c.dock << " " << c.limit;
    EXPECT_EQ(m.y, c.maximum.y) << c.dock << " " << c.limit;
    // The platform window has the maximum size.
    EXPECT_EQ(window->GetBounds().width, c.maximum.x);
  }
}

TEST_F(StandardPaletteTest, ADefaultSmallerThanTheMinimumAnswersTheMinimum) {
  auto window = Make({{"dock", "top"}, {"scale", "default:0.2 minimum:0.3"}});
  fw::Mac::StandardPalette* palette = Palette(*window);
  const ut::Size minimum = palette->GetMinimumSize();
  EXPECT_EQ(minimum.x, 432);
  EXPECT_EQ(minimum.y, 108);
  const ut::Size answered = palette->GetDefaultSize();
  EXPECT_EQ(answered.x, 432);
  EXPECT_EQ(answered.y, 108);
}

TEST_F(StandardPaletteTest, OutlineWidthFollowsTheDisplayHeight) {
  for (const auto& [height, width] : {std::pair{900, 4.0f}, {1200, 6.0f}, {768, 3.0f}}) {
    UseDisplay(1440, height);
    auto window = Make({{"dock", "top"}});
    EXPECT_EQ(Palette(*window)->GetFrameWidth(), width) << height;
  }
}

TEST_F(StandardPaletteTest, GripsBodyAndShadowAnswerTheirParts) {
  struct Case {
    const char* dock;
    const char* ratio;
    int8_t gripA, gripB;
  };
  for (const Case& c :
       {Case{"left", "0.25", 3, 2}, Case{"right", "0.25", 3, 2}, Case{"top", "4", 1, 4}}) {
    auto window = Make({{"dock", c.dock}, {"default-aspect-ratio", c.ratio}});
    fw::Mac::StandardPalette* palette = Palette(*window);
    palette->GetLocalBounds();
    EXPECT_EQ(palette->HitTest(Centre(palette->GetGripA())), c.gripA) << c.dock;
    EXPECT_EQ(palette->HitTest(Centre(palette->GetGripB())), c.gripB) << c.dock;
    EXPECT_EQ(palette->HitTest(Centre(palette->GetShapeRect())), fw::kPartBody) << c.dock;
    // Between the body and the outline's far side lies the outline and its
    // shadow: no part there.
    const bp::cg::CGRect& outline = palette->GetOutlineRect();
    const bp::cg::CGRect& body = palette->GetShapeRect();
    const fw::Point below{Centre(body).x,
                          static_cast<int32_t>(outline.origin.y + outline.size.height + 2)};
    EXPECT_EQ(palette->HitTest(below), fw::kPartNone) << c.dock;
  }
}

TEST_F(StandardPaletteTest, UndockedOrBottomDockedPalettesHaveNoHitAreas) {
  for (const char* dock : {"", "bottom"}) {
    auto window = Make({{"dock", dock}, {"x", "10"}, {"y", "10"}});
    fw::Mac::StandardPalette* palette = Palette(*window);
    palette->GetLocalBounds();
    EXPECT_EQ(palette->HitTest({20, 20}), fw::kPartNone) << dock;
    EXPECT_EQ(palette->HitTest({0, 0}), fw::kPartNone) << dock;
  }
}

TEST_F(StandardPaletteTest, BackgroundAndForegroundAreOpaqueFixedGreys) {
  auto window = Make({{"dock", "top"}});
  ut::DrawingTraits* traits = window->GetDrawingTraits();
  ASSERT_NE(traits, nullptr);
  const ut::ColorARGB fallback{1, 2, 3, 4};
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kBackground, fallback),
            (ut::ColorARGB{255, 216, 216, 216}));
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kForeground, fallback),
            (ut::ColorARGB{255, 63, 63, 63}));
  traits->SetColor(ut::DrawingTraits::kFrame, {255, 9, 9, 9});
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kFrame, fallback), (ut::ColorARGB{255, 9, 9, 9}));
  // As any element's own traits without a colour of their own answer.
  ut::DrawingTraits plain(nullptr);
  EXPECT_EQ(traits->GetColor(ut::DrawingTraits::kSelected, fallback),
            plain.GetColor(ut::DrawingTraits::kSelected, fallback));
}

TEST_F(StandardPaletteTest, TheDrawnFrameIsALightSlabWithADarkOutlineAndASoftShadow) {
  auto window = Make({{"dock", "top"}});
  window->Show();
  fw::Mac::StandardPalette* palette = Palette(*window);
  const bp::cg::Context* canvas = window->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  ASSERT_EQ(palette->RenderCount(), 1u);
  const fw::Point body = Centre(palette->GetShapeRect());
  // Grey 0.85 and grey 0.25, opaque (within the drawing layer's rounding).
  const auto grey = [](uint32_t pixel) { return pixel & 0xFF; };
  const uint32_t slab = canvas->PixelAt(body.x, body.y);
  EXPECT_EQ(slab >> 24, 255u);
  EXPECT_NEAR(grey(slab), 217, 1);
  const bp::cg::CGRect& outline = palette->GetOutlineRect();
  const auto edge = static_cast<int32_t>(outline.origin.y + outline.size.height);
  const uint32_t ink = canvas->PixelAt(body.x, edge);
  EXPECT_EQ(ink >> 24, 255u);
  EXPECT_NEAR(grey(ink), 64, 1);
  // Below it the shadow: translucent black.
  const uint32_t shadow = canvas->PixelAt(body.x, edge + 6);
  EXPECT_GT(shadow >> 24, 0u);
  EXPECT_LT(shadow >> 24, 128u);
  EXPECT_EQ(shadow & 0xFFFFFF, 0u);
  // Far outside the palette nothing is drawn.
  EXPECT_EQ(canvas->PixelAt(0, window->GetBounds().height - 1), 0u);
}

TEST_F(StandardPaletteTest, ALiveResizeReusesTheFrameAndItsEndRendersItOnce) {
  auto window = Make({{"dock", "top"}, {"aspect", "fixed"}});
  window->Show();
  fw::Mac::StandardPalette* palette = Palette(*window);
  ASSERT_EQ(palette->RenderCount(), 1u);
  const fw::Point grip = Centre(palette->GetGripA());
  window->MouseDown(grip);
  ASSERT_TRUE(window->IsResizing());
  const int32_t widthBefore = window->GetContentWidth();
  for (int32_t step = 0; step < 100; ++step)
    window->MouseDraggedBy({grip.x + step % 30, grip.y}, 1, 0);
  EXPECT_NE(window->GetContentWidth(), widthBefore);
  EXPECT_EQ(palette->RenderCount(), 1u);
  EXPECT_TRUE(palette->HasFrameImage());
  window->MouseUp({grip.x + 29, grip.y});
  EXPECT_FALSE(window->IsResizing());
  EXPECT_EQ(palette->RenderCount(), 2u);
  // A redraw with nothing changed uses the cache.
  window->Invalidate();
  EXPECT_EQ(palette->RenderCount(), 2u);
}

}  // namespace
}  // namespace standard_palette_test
