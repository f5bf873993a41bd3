// The effect passes over real glyphs: a golden picture of a drop-shadowed
// text, and cached blur pictures that follow edits and whole-pixel moves.
//
// Regenerating the golden picture: run test_text with BW_UPDATE_REFERENCES=1
// and look at tests/fixtures/text/text_drop_shadow.png before committing it.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "text_placement_fixture.h"

namespace text_effects_golden_test {

using text_placement_fixture::PlacementTest;

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 150;
constexpr uint32_t kWhite = 0x00FFFFFFu;
constexpr DTMatrix kIdentity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
const IntRect kWhole{0, 0, kWidth, kHeight};

// The colour bytes of 0xTTRRGGBB pixels as RGB rows.
std::vector<uint8_t> Rgb(const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> out;
  out.reserve(pixels.size() * 3);
  for (uint32_t p : pixels) {
    out.push_back(uint8_t(p >> 16));
    out.push_back(uint8_t(p >> 8));
    out.push_back(uint8_t(p));
  }
  return out;
}

bool WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// Empty when the file cannot be read or is not of the picture's size.
std::vector<uint8_t> ReadPng(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  if (image.width != uint32_t(kWidth) || image.height != uint32_t(kHeight)) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

class TextEffectsGolden : public PlacementTest {
 protected:
  // The text at 72 pixels to the em (twice the layout's 36), centred on
  // x = 200 with its baseline at y = 100.
  void Place(const std::string& text) {
    placement_->SetOrigin(DTPoint{200.0f, 100.0f});
    DTTransformParams p = placement_->TransformParams();
    p.scale = 2.0;
    placement_->SetTransformParams(p);
    placement_->ResetGlyphBounds();
    ASSERT_TRUE(SetText(text));
  }
  std::vector<uint32_t> Render() {
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, kWhite);
    RasterBitmap view{};
    init_pixmap(&view, pixels.data(), kWidth * 4, kWidth, kHeight, 32, 4, true, 0);
    EXPECT_TRUE(placement_->RenderEffects(view, kWhole, kIdentity, false));
    return pixels;
  }
};

TEST_F(TextEffectsGolden, ADropShadowedTextMatchesItsGoldenPicture) {
  Place("Text");
  placement_->SetShadowOn(1);
  placement_->SetShadowOnly(1);
  placement_->UpdateShadowFlags();
  placement_->SetShadowOffset(DTPoint{4.0f, 4.0f});
  placement_->SetShadowBlur(2.0f);
  placement_->SetShadowFill(0x00000000u);
  const std::vector<uint32_t> pixels = Render();
  ASSERT_NE(placement_->ShadowPicture(), nullptr);

  const auto path = bwtest::Fixture("text/text_drop_shadow.png");
  const std::vector<uint8_t> actual = Rgb(pixels);
  if (std::getenv("BW_UPDATE_REFERENCES") != nullptr) {
    ASSERT_TRUE(WritePng(path, actual));
    GTEST_SKIP() << "wrote " << path;
  }
  const std::vector<uint8_t> golden = ReadPng(path);
  ASSERT_EQ(golden.size(), actual.size()) << path;
  int worst = 0;
  size_t off = 0;
  for (size_t i = 0; i < golden.size(); ++i) {
    const int d = std::abs(int(golden[i]) - int(actual[i]));
    if (d > 1) ++off;
    worst = std::max(worst, d);
  }
  EXPECT_EQ(off, 0u) << "largest difference " << worst;

  // What the picture holds: the text's own colour inside its strokes, the
  // shadow's dark below-right of them, white well away.
  size_t text = 0, dark = 0;
  for (uint32_t p : pixels) {
    if ((p & 0xFFFFFF) == 0x102030) ++text;
    if ((p & 0xFFFFFF) < 0x101010) ++dark;
  }
  EXPECT_GT(text, 500u);
  EXPECT_GT(dark, 100u);
  EXPECT_EQ(pixels[0], kWhite);
}

TEST_F(TextEffectsGolden, CachedBlurPicturesFollowEditsAndWholePixelMoves) {
  // Digits share one advance, and the outer 8s bound both texts: the same
  // extent to the last bit, other glyphs. The cached picture must not be
  // reused.
  Place("838");
  placement_->SetTextBlur(3.0f);
  Render();
  const DTRect before = placement_->Bounds();
  ASSERT_TRUE(SetText("808"));
  placement_->RefreshBounds();
  ASSERT_EQ(placement_->Bounds().left, before.left);
  ASSERT_EQ(placement_->Bounds().bottom, before.bottom);
  const std::vector<uint32_t> edited = Render();
  placement_->Changed();
  EXPECT_EQ(edited, Render());

  placement_->MoveBy(DTPoint{3.0f, -2.0f});
  const std::vector<uint32_t> moved = Render();
  placement_->Changed();
  EXPECT_EQ(moved, Render());
}

}  // namespace text_effects_golden_test

namespace text_effects_golden_test {

// A blur of one pixel leaves the coverage as rendered but draws the set
// through its picture and the composites, so both ways must agree.
TEST_F(TextEffectsGolden, EachSetLooksTheSameDrawnDirectlyOrThroughItsPicture) {
  struct Case {
    const char* what;
    uint8_t shadow_state;  // 0 none, 1 drop shadow, 2 inner shadow
    bool blur_shadow;      // else the text
  } cases[] = {
      {"text", 0, false},
      {"drop shadow", 1, true},
      {"text over a drop shadow", 1, false},
      {"inner shadow", 2, false},
  };
  for (const Case& c : cases) {
    Place("Text");
    placement_->SetShadowOn(c.shadow_state != 0 ? 1 : 0);
    placement_->SetShadowOnly(c.shadow_state == 1 ? 1 : 0);
    placement_->UpdateShadowFlags();
    placement_->SetShadowOffset(DTPoint{3.0f, 3.0f});
    placement_->SetShadowFill(0x00E0E000u);
    placement_->SetTextBlur(0.0f);
    placement_->SetShadowBlur(0.0f);
    const std::vector<uint32_t> direct = Render();
    if (c.blur_shadow)
      placement_->SetShadowBlur(1.0f);
    else
      placement_->SetTextBlur(1.0f);
    const std::vector<uint32_t> composited = Render();
    EXPECT_NE(c.blur_shadow ? placement_->ShadowPicture() : placement_->TextPicture(), nullptr)
        << c.what;
    int worst = 0;
    for (size_t i = 0; i < direct.size(); ++i)
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((direct[i] >> shift) & 0xFF) -
                                         int((composited[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 2) << c.what;
    size_t shadow = 0;
    for (uint32_t p : composited)
      if ((p & 0xFFFFFF) == 0xE0E000) ++shadow;
    if (c.shadow_state != 0) {
      EXPECT_GT(shadow, 200u) << c.what;
    }
  }
}

}  // namespace text_effects_golden_test
