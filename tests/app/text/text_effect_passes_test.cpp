// The effect passes of a placement over a fake whose text is one solid
// rectangle: which sets are drawn, the cached blur pictures and their state
// bytes, the inner-shadow knock-out and composite, the layer passes, and
// the blur margin.
#include <gtest/gtest.h>

#include <vector>

#include "fake_placement.h"
#include "rip/Blurs.h"

namespace text_effect_passes_test {

using fake_placement::Buffer;
using fake_placement::Coverage;
using fake_placement::kIdentity;
using fake_placement::RectPlacement;

constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr uint32_t kRed = 0x00FF0000u;
constexpr uint32_t kBlue = 0x000000FFu;
const IntRect kWhole{0, 0, 200, 100};

TEST(TextEffectPasses, OpacityZeroDrawsNothingOfThatSet) {
  struct Case {
    float text_opacity;
    float shadow_opacity;
    float text_blur;
    int text_calls;
    int shadow_calls;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0, 0},
      {0.0f, 0.0f, 2.0f, 0, 0},
      {0.0f, 1.0f, 0.0f, 0, 1},  // the drop shadow alone
      {1.0f, 0.0f, 0.0f, 1, 0},
  };
  for (const Case& c : cases) {
    RectPlacement p(DTRect{20, 20, 60, 50}, kRed);
    p.SetShadowOn(1);
    p.SetShadowOnly(1);
    p.UpdateShadowFlags();
    p.SetTextOpacity(c.text_opacity);
    p.SetShadowOpacity(c.shadow_opacity);
    p.SetTextBlur(c.text_blur);
    Buffer out(200, 100, kWhite);
    EXPECT_TRUE(p.RenderEffects(out.view, kWhole, kIdentity, false));
    EXPECT_EQ(p.text_calls, c.text_calls) << c.text_opacity << " " << c.shadow_opacity;
    EXPECT_EQ(p.shadow_calls, c.shadow_calls) << c.text_opacity << " " << c.shadow_opacity;
    if (c.text_opacity == 0.0f && c.shadow_opacity == 0.0f) {
      EXPECT_EQ(p.coverage_calls, 0);
      EXPECT_EQ(out.pixels, std::vector<uint32_t>(200 * 100, kWhite));
    }
  }
}

TEST(TextEffectPasses, UnblurredSetsAreDrawnDirectlyWithoutAPicture) {
  RectPlacement p(DTRect{20, 20, 60, 50}, kRed);
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowFill(kBlue);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.TextPicture(), nullptr);
  EXPECT_EQ(p.ShadowPicture(), nullptr);
  EXPECT_EQ(out.At(30, 30) & 0xFFFFFF, kRed);
  EXPECT_EQ(out.At(62, 52) & 0xFFFFFF, kBlue);  // the shadow, shifted by (4, 4)
}

TEST(TextEffectPasses, ABlurredTextIsCompositedFromItsBlurredPicture) {
  RectPlacement p(DTRect{40, 30, 80, 60}, kRed);
  p.SetTextBlur(4.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  EXPECT_EQ(p.text_calls, 0);
  EXPECT_EQ(p.coverage_calls, 1);
  ASSERT_NE(p.TextPicture(), nullptr);
  // The bounds grown by the blur's spread on every side.
  const int32_t m = blur_margin(4 << 16);
  const IntRect area = p.TextPictureArea();
  EXPECT_EQ(area.left, 40 - m);
  EXPECT_EQ(area.top, 30 - m);
  EXPECT_EQ(area.right, 80 + m);
  EXPECT_EQ(area.bottom, 60 + m);
  EXPECT_EQ(p.TextState(), 0);
  // Solid inside, soft at the edge, spread beyond it.
  EXPECT_EQ(out.At(60, 45) & 0xFFFFFF, kRed);
  const uint32_t edge = out.At(40, 45);
  EXPECT_NE(edge & 0xFFFFFF, kRed);
  EXPECT_NE(edge & 0xFFFFFF, kWhite);
  EXPECT_NE(out.At(38, 45) & 0xFFFFFF, kWhite);
  EXPECT_EQ(out.At(40 - m - 1, 45) & 0xFFFFFF, kWhite);
}

TEST(TextEffectPasses, ADirectionalBlurSpreadsAlongItsDirection) {
  RectPlacement p(DTRect{40, 30, 80, 60}, kRed);
  p.SetTextDirectionalBlur(4.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  const IntRect area = p.TextPictureArea();
  EXPECT_EQ(area.left, 40 - 6);
  EXPECT_EQ(area.right, 80 + 6);
  EXPECT_EQ(area.top, 30 - 1);
  EXPECT_EQ(area.bottom, 60 + 1);
  EXPECT_NE(out.At(38, 45) & 0xFFFFFF, kWhite);  // smeared sideways
  EXPECT_EQ(out.At(60, 28) & 0xFFFFFF, kWhite);  // not upwards
  EXPECT_EQ(out.At(60, 45) & 0xFFFFFF, kRed);
}

TEST(TextEffectPasses, ABlurredTextPartlyOutsideTheClipSetsItsStateByte) {
  RectPlacement p(DTRect{40, 30, 80, 60}, kRed);
  p.SetTextBlur(2.0f);
  Buffer out(200, 100, kWhite);
  const IntRect clip{0, 0, 60, 100};
  p.RenderEffects(out.view, clip, kIdentity, false);
  EXPECT_EQ(p.TextState(), 1);
  // Only the visible part (grown by the margin) was rendered.
  EXPECT_EQ(p.TextPictureArea().right, 60 + blur_margin(2 << 16));
  for (int32_t x = 60; x < 100; ++x) EXPECT_EQ(out.At(x, 45), kWhite) << x;
}

TEST(TextEffectPasses, ATextFarOutsideTheBufferKeepsNoPicture) {
  // 65,536 pixels right of a place inside the clip: a rounding to 16 bits
  // would wrap it back there.
  RectPlacement p(DTRect{65576, 30, 65616, 60});
  p.SetTextBlur(2.0f);
  Buffer out(200, 100, kWhite);
  EXPECT_TRUE(p.RenderEffects(out.view, kWhole, kIdentity, false));
  EXPECT_EQ(p.TextPicture(), nullptr);
  EXPECT_EQ(p.coverage_calls, 0);
}

TEST(TextEffectPasses, SettingABlurBackToZeroFreesItsPicture) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetTextBlur(2.0f);
  p.SetShadowOn(1);
  p.UpdateShadowFlags();  // an inner shadow
  p.SetShadowBlur(2.0f);
  Buffer out(200, 100, kWhite);
  p.RenderEffects(out.view, kWhole, kIdentity, false);
  ASSERT_NE(p.TextPicture(), nullptr);
  ASSERT_NE(p.ShadowPicture(), nullptr);
  p.SetTextBlur(0.0f);
  EXPECT_EQ(p.TextPicture(), nullptr);
  p.SetShadowBlur(0.0f);  // the inner shadow still needs its coverage
  EXPECT_NE(p.ShadowPicture(), nullptr);
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  p.SetShadowBlur(0.0f);
  EXPECT_EQ(p.ShadowPicture(), nullptr);
}

// An inner shadow (state 2) of a text drawn through its picture.
struct InnerShadow {
  explicit InnerShadow(DTPoint offset) : p(DTRect{40, 30, 80, 60}, kRed) {
    p.SetShadowOn(1);
    p.SetShadowOnly(0);
    p.UpdateShadowFlags();
    p.SetShadowFill(kBlue);
    p.SetShadowOffset(offset);
    // A radius of one pixel leaves the picture as rendered, so every text
    // pixel is solid.
    p.SetTextBlur(1.0f);
  }
  RectPlacement p;
};

TEST(TextEffectPasses, AnInnerShadowOffTheTextPaintsAllTextInTheShadowColour) {
  InnerShadow off(DTPoint{100, 100});
  Buffer out(200, 100, kWhite);
  off.p.RenderEffects(out.view, kWhole, kIdentity, false);
  for (int32_t y = 30; y < 60; y += 7)
    for (int32_t x = 40; x < 80; x += 7) EXPECT_EQ(out.At(x, y) & 0xFFFFFF, kBlue) << x << "," << y;
  EXPECT_EQ(out.At(39, 45), kWhite);

  InnerShadow none(DTPoint{0, 0});
  Buffer plain(200, 100, kWhite);
  none.p.RenderEffects(plain.view, kWhole, kIdentity, false);
  for (int32_t y = 30; y < 60; y += 7)
    for (int32_t x = 40; x < 80; x += 7)
      EXPECT_EQ(plain.At(x, y) & 0xFFFFFF, kRed) << x << "," << y;

  // The shadow colour is laid over the text's at the shadow's opacity.
  InnerShadow half(DTPoint{100, 100});
  half.p.SetShadowOpacity(0.5f);
  Buffer mixed(200, 100, kWhite);
  half.p.RenderEffects(mixed.view, kWhole, kIdentity, false);
  const uint32_t m = mixed.At(50, 45);
  EXPECT_NEAR(int((m >> 16) & 0xFF), 128, 1);
  EXPECT_EQ((m >> 8) & 0xFF, 0u);
  EXPECT_NEAR(int(m & 0xFF), 128, 1);

  // A partial offset: the strip the shifted copy leaves uncovered is in shadow.
  InnerShadow part(DTPoint{5, 0});
  Buffer strip(200, 100, kWhite);
  part.p.RenderEffects(strip.view, kWhole, kIdentity, false);
  EXPECT_EQ(strip.At(42, 45) & 0xFFFFFF, kBlue);
  EXPECT_EQ(strip.At(50, 45) & 0xFFFFFF, kRed);
}

TEST(TextEffectPasses, CoverageSamplingKnocksTheShiftedCopyOutOfTheText) {
  struct Case {
    DTPoint offset;
    uint8_t at_left;  // shadow coverage at (42, 45)
    uint8_t at_middle;
  } cases[] = {
      {{100, 100}, 255, 255},
      {{0, 0}, 0, 0},
      {{5, 0}, 255, 0},
  };
  for (const Case& c : cases) {
    InnerShadow s(c.offset);
    Coverage text(200, 100), shadow(200, 100);
    bool separate = true;
    EXPECT_TRUE(s.p.RenderEffectCoverage(text.view, shadow.view, kWhole, kIdentity, &separate));
    EXPECT_FALSE(separate);
    EXPECT_EQ(text.At(42, 45), 255);
    EXPECT_EQ(text.At(20, 20), 0);
    EXPECT_EQ(shadow.At(42, 45), c.at_left) << c.offset.x;
    EXPECT_EQ(shadow.At(50, 45), c.at_middle) << c.offset.x;
    EXPECT_EQ(shadow.At(20, 20), 0);
  }
}

TEST(TextEffectPasses, CoverageSamplingOfAPlainDropShadowAtOnePixel) {
  RectPlacement p(DTRect{40, 30, 80, 60});
  p.SetShadowOn(1);
  p.SetShadowOnly(1);
  p.UpdateShadowFlags();
  // One pixel: the transform brings picture point (82, 62) to (0, 0).
  const DTMatrix at{1, 0, 0, 1, -82, -62};
  Coverage text(1, 1), shadow(1, 1);
  bool separate = false;
  p.RenderEffectCoverage(text.view, shadow.view, IntRect{0, 0, 1, 1}, at, &separate);
  EXPECT_TRUE(separate);
  EXPECT_EQ(text.At(0, 0), 0);
  EXPECT_EQ(shadow.At(0, 0), 255);
}

TEST(TextEffectPasses, LayerPassesWriteCoverageAsTransparency) {
  InnerShadow s(DTPoint{5, 0});
  Buffer text(200, 100, 0xFF123456u), shadow(200, 100, 0xFF123456u);
  s.p.RenderTextLayerPass(text.view, kWhole, kIdentity);
  s.p.RenderShadowLayerPass(shadow.view, kWhole, kIdentity);
  EXPECT_EQ(text.At(50, 45), 0x00123456u);
  EXPECT_EQ(text.At(20, 20), 0xFF123456u);
  EXPECT_EQ(shadow.At(42, 45), 0x00123456u);  // the knocked-out strip
  EXPECT_EQ(shadow.At(50, 45), 0xFF123456u);
}

TEST(TextEffectPasses, KnockOutWeighsTheTextByTheUncoveredPart) {
  // Text bytes over (0..4) x 1, shadow bytes over (2..6) x 1.
  RectPlacement p(DTRect{0, 0, 1, 1});
  std::vector<uint8_t> t = {255, 255, 128, 255}, s = {0, 255, 128, 64};
  RasterBitmap tv{}, sv{};
  init_pixmap(&tv, t.data(), 4, 4, 1, 8, 1, true, 0);
  init_pixmap(&sv, s.data(), 4, 4, 1, 8, 1, true, 0);
  p.KnockOutShadow(&tv, IntRect{0, 0, 4, 1}, &sv, IntRect{2, 0, 6, 1});
  // t over the shadow's pixels: 128, 255, then outside the text 0, 0.
  EXPECT_EQ(s[0], (128 * 255 + 127) / 255);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(s[2], 0);
  EXPECT_EQ(s[3], 0);
  // Disjoint areas clear the shadow.
  s = {9, 9, 9, 9};
  p.KnockOutShadow(&tv, IntRect{0, 0, 4, 1}, &sv, IntRect{10, 0, 14, 1});
  EXPECT_EQ(s, std::vector<uint8_t>(4, 0));
}

TEST(TextEffectPasses, EffectMarginGrowsByTheBlurSpreadAndShiftsTheShadow) {
  struct Case {
    bool shadow;
    float blur;
    float directional;
    float direction;
    DTRect want;
  } cases[] = {
      {true, 1.0f, 0.0f, 0.0f, {12, 22, 36, 46}},  // 2 px, then (4, 4)
      {false, 1.0f, 0.0f, 0.0f, {8, 18, 32, 42}},  {false, 2.0f, 0.0f, 0.0f, {7, 17, 33, 43}},
      {false, 0.0f, 4.0f, 0.0f, {4, 19, 36, 41}},  // 6 across, 1 down
      {false, 0.0f, 0.0f, 0.0f, {10, 20, 30, 40}}, {true, 0.0f, 0.0f, 0.0f, {14, 24, 34, 44}},
  };
  for (const Case& c : cases) {
    RectPlacement p(DTRect{0, 0, 1, 1});
    if (c.shadow) {
      p.SetShadowBlur(c.blur);
      p.SetShadowDirectionalBlur(c.directional);
      p.SetShadowBlurDirection(c.direction);
    } else {
      p.SetTextBlur(c.blur);
      p.SetTextDirectionalBlur(c.directional);
      p.SetTextBlurDirection(c.direction);
    }
    DTRect r{10, 20, 30, 40};
    p.GrowByEffectMargin(&r, c.shadow);
    EXPECT_FLOAT_EQ(r.left, c.want.left) << c.blur << " " << c.directional;
    EXPECT_FLOAT_EQ(r.top, c.want.top) << c.blur << " " << c.directional;
    EXPECT_FLOAT_EQ(r.right, c.want.right) << c.blur << " " << c.directional;
    EXPECT_FLOAT_EQ(r.bottom, c.want.bottom) << c.blur << " " << c.directional;
  }
  RectPlacement p(DTRect{0, 0, 1, 1});
  p.SetShadowBlur(1.0f);
  DTRect empty{1e38f, 1e38f, -1e38f, -1e38f};
  p.GrowByEffectMargin(&empty, true);
  EXPECT_EQ(empty.left, 1e38f);
}

TEST(TextEffectPasses, ABlurScalesWithThePassTransform) {
  RectPlacement p(DTRect{20, 15, 40, 30});
  p.SetTextBlur(2.0f);
  Buffer out(200, 100, kWhite);
  const DTMatrix zoom{2, 0, 0, 2, 0, 0};
  p.RenderEffects(out.view, kWhole, zoom, false);
  // Radius 4 at twice the size: the margin of 4 pixels.
  EXPECT_EQ(p.TextPictureArea().left, 40 - blur_margin(4 << 16));
}

}  // namespace text_effect_passes_test
