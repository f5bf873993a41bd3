#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/framework/NativePicture.h"
#include "app/framework/widgets/Button.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace cg = bw::platform::cg;

namespace {

// The peer of these tests counts its redraws.
class PictureButton : public fw::Button {
 public:
  PictureButton() : Button(nullptr) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override { ++applied; }
  int applied = 0;
};

using Owned = std::unique_ptr<ut::NativePicture>;

Owned solid_picture(int32_t width, int32_t height, uint32_t pixel) {
  cg::ArgbImage image = cg::MakeArgbImage(width, height);
  std::fill(image.pixels.begin(), image.pixels.end(), pixel);
  return Owned(ut::NativePicture::FromImage(image));
}

std::unique_ptr<PictureButton> make_button(std::map<std::string, std::string> attributes,
                                           int32_t width = 40, int32_t height = 40) {
  auto button = std::make_unique<PictureButton>();
  button->Width().Set(width);
  button->Height().Set(height);
  button->ReadLayoutAttributes(attributes);
  button->Create();
  return button;
}

}  // namespace

TEST(ButtonPictures, MissingBackgroundsFallBackToGlowsOfTheMainPicture) {
  auto button = make_button({});
  EXPECT_EQ(button->GetBackgroundPicture(1), nullptr);  // nothing to glow yet
  const Owned icon = solid_picture(24, 24, 0xFF8090A0u);
  button->SetNativePicture(icon.get());
  ASSERT_NE(button->GetMainPicture(), nullptr);
  EXPECT_NE(button->GetMainPicture(), icon.get());
  EXPECT_FALSE(button->GetMainPicture()->Differs(icon.get()));

  ut::NativePicture* hover = button->GetBackgroundPicture(1);
  ASSERT_NE(hover, nullptr);
  const Owned blue(icon->CreateBlueGlow());
  EXPECT_FALSE(hover->Differs(blue.get()));
  const Owned orange(icon->CreateOrangeGlow());
  EXPECT_FALSE(button->GetBackgroundPicture(2)->Differs(orange.get()));
  EXPECT_FALSE(button->GetBackgroundPicture(3)->Differs(orange.get()));
  EXPECT_EQ(button->GetBackgroundPicture(0), nullptr);
  EXPECT_EQ(button->GetBackgroundPicture(4), nullptr);
  // Cached until the main picture changes.
  EXPECT_EQ(button->GetBackgroundPicture(1), hover);
  const Owned wide = solid_picture(30, 10, 0xFF102030u);
  button->SetNativePicture(wide.get());
  EXPECT_EQ(button->GetBackgroundPicture(1)->GetWidth(), Owned(wide->CreateBlueGlow())->GetWidth());
}

TEST(ButtonPictures, SettingThePictureCopiesItAndTheMainPictureItselfChangesNothing) {
  auto button = make_button({});
  const Owned icon = solid_picture(8, 8, 0xFF00FF00u);
  button->SetNativePicture(icon.get());
  const int applied = button->applied;
  ut::NativePicture* held = button->GetMainPicture();
  button->SetNativePicture(held);
  EXPECT_EQ(button->GetMainPicture(), held);
  EXPECT_EQ(button->applied, applied);
  button->SetNativePicture(nullptr);
  EXPECT_EQ(button->GetMainPicture(), nullptr);
  EXPECT_EQ(button->GetDisabledPicture(), nullptr);
  EXPECT_GT(button->applied, applied);
}

TEST(ButtonPictures, DisabledLookIsFadedOrTintedWithTheDisabledColour) {
  const Owned icon = solid_picture(4, 4, 0xFF204060u);
  auto faded = make_button({{"disabled-opacity", "0.3"}});
  faded->SetNativePicture(icon.get());
  ut::NativePicture* look = faded->GetDisabledPicture();
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->GetImage()->At(1, 1), 0x4D204060u);  // 255 x 0.3, rounded
  EXPECT_EQ(faded->GetDisabledPicture(), look);

  // Colorize wins over a disabled file.
  auto tinted =
      make_button({{"image-button-type", "colorize"}, {"image-file", "x.png;disabled:d.png;"}});
  ASSERT_TRUE(tinted->IsColorized());
  EXPECT_FALSE(tinted->GetDisabledImageFile().empty());
  tinted->GetDrawingTraits()->SetColor(ut::DrawingTraits::kDisabled,
                                       ut::ColorARGB::FromValue(0xFF101010u));
  tinted->SetNativePicture(icon.get());
  EXPECT_EQ(tinted->GetDisabledPicture()->GetImage()->At(0, 0), 0xFF305070u);
}

TEST(ButtonPictures, TintsFollowTheStateColours) {
  const Owned icon = solid_picture(2, 2, 0xFF000000u);
  auto plain = make_button({});
  plain->SetNativePicture(icon.get());
  EXPECT_EQ(plain->GetTintedPicture(1), plain->GetMainPicture());

  struct Case {
    const char* type;
    uint32_t expected[4];
  } cases[] = {{"colorize", {0x00110000u, 0x00002200u, 0x00000033u, 0x00000033u}},
               {"colorize static", {0x00110000u, 0x00110000u, 0x00110000u, 0x00110000u}}};
  for (const Case& c : cases) {
    auto button = make_button({{"image-file", std::string("icon.png;type:") + c.type + ";"}});
    button->GetDrawingTraits()->SetColor(ut::DrawingTraits::kForeground,
                                         ut::ColorARGB::FromValue(0xFF110000u));
    button->GetDrawingTraits()->SetColor(ut::DrawingTraits::kHotTrack,
                                         ut::ColorARGB::FromValue(0xFF002200u));
    button->GetDrawingTraits()->SetColor(ut::DrawingTraits::kSelected,
                                         ut::ColorARGB::FromValue(0xFF000033u));
    button->SetNativePicture(icon.get());
    for (uint8_t state = 0; state < 4; ++state) {
      ut::NativePicture* tint = button->GetTintedPicture(state);
      ASSERT_NE(tint, nullptr);
      EXPECT_EQ(tint->GetImage()->At(0, 0), 0xFF000000u | c.expected[state])
          << c.type << int(state);
    }
  }
}

TEST(ButtonPictures, SizeToFitTakesTheLargestPicture) {
  const Owned main = solid_picture(24, 24, 0xFFFFFFFFu);
  const Owned overlay = solid_picture(32, 16, 0xFF000000u);
  struct Case {
    std::map<std::string, std::string> attributes;
    int32_t width, height;
  } cases[] = {
      {{{"style", "size-to-fit"}, {"image-button-type", "no-background"}}, 32, 24},
      {{{"style", "size-to-fit"},
        {"image-button-type", "no-background"},
        {"image-align", "size-to-fit"}},
       50,
       40},
      {{{"image-button-type", "no-background"}}, 50, 40},
  };
  for (const Case& c : cases) {
    auto button = make_button(c.attributes, 50, 40);
    button->SetNativePicture(main.get());
    button->SetOverlayPicture(overlay.get());
    const fw::Button::Rect bounds = button->GetLocalBounds();
    EXPECT_EQ(bounds.width, c.width);
    EXPECT_EQ(bounds.height, c.height);
  }
  // With backgrounds on, the glows around the picture count too.
  auto glowing = make_button({{"style", "size-to-fit"}}, 20, 20);
  glowing->SetNativePicture(main.get());
  EXPECT_EQ(glowing->GetLocalBounds().width, Owned(main->CreateBlueGlow())->GetWidth());
}

TEST(ButtonPictures, SelectImageSizeSwitchesVariantsAndDropsDerivedPictures) {
  const auto folder = bwtest::FreshDir("overlay-variants");
  for (int32_t side : {16, 32}) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(cg::EncodePngBytes(solid_picture(side, side, 0xFF336699u)->GetImage()[0], &png));
    bwtest::WriteFileBytes(folder / ("o" + std::to_string(side) + ".png"),
                           std::string(png.begin(), png.end()));
  }
  const Owned variants(ut::LoadNativePicture(folder.string(), 0, true));
  ASSERT_NE(variants, nullptr);
  auto button = make_button({});
  const Owned icon = solid_picture(12, 12, 0xFF808080u);
  button->SetNativePicture(icon.get());
  button->SetOverlayPicture(variants.get());
  EXPECT_EQ(button->GetOverlayImage()->GetWidth(), 32);
  ut::NativePicture* glow = button->GetBackgroundPicture(1);
  const Owned before(glow->Clone());
  button->SelectImageSize(10, true);
  EXPECT_EQ(button->GetOverlayImage()->GetWidth(), 16);
  // Made again from the main picture, not kept from before.
  ut::NativePicture* again = button->GetBackgroundPicture(1);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->Differs(before.get()));
}

TEST(ButtonPictures, ImageNameSourcePicksThePicturesOfItsKind) {
  const auto resources = bwtest::FreshDir("resources");
  const auto toolbox = resources / "Support" / "Images" / "Toolbox";
  std::filesystem::create_directories(toolbox);
  const auto write_png = [&](const char* name, int32_t side, uint32_t pixel) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(cg::EncodePngBytes(*solid_picture(side, side, pixel)->GetImage(), &png));
    bwtest::WriteFileBytes(toolbox / name, std::string(png.begin(), png.end()));
  };
  write_png("Brush-normal.png", 24, 0xFF0000FFu);
  write_png("Brush-inactive.png", 24, 0xFF777777u);
  write_png("Brush-over.png", 30, 0xFF00FF00u);
  write_png("Brush-pressed.png", 28, 0xFFFF0000u);
  bwtest::ContentFoldersForTest folders(resources, {{1003, 6, "Support"}});

  auto twoState = make_button(
      {{"image-file", "location:Toolbox;data-source:pictures-test-tool;type:2-State;"}});
  twoState->GetImageFileSource()->SetValue(TVXStringUTF8("Brush"));
  ASSERT_NE(twoState->GetMainPicture(), nullptr);
  EXPECT_EQ(twoState->GetMainPicture()->GetImage()->At(0, 0), 0xFF0000FFu);
  ASSERT_NE(twoState->GetDisabledPicture(), nullptr);
  EXPECT_EQ(twoState->GetDisabledPicture()->GetImage()->At(0, 0), 0xFF777777u);
  // A name without pictures leaves the ones shown.
  twoState->GetImageFileSource()->SetValue(TVXStringUTF8("Eraser"));
  EXPECT_EQ(twoState->GetMainPicture()->GetImage()->At(0, 0), 0xFF0000FFu);

  auto fourState = make_button(
      {{"image-file", "location:Toolbox;data-source:pictures-test-tool4;type:4-State;"}});
  fourState->GetImageFileSource()->SetValue(TVXStringUTF8("Brush"));
  EXPECT_EQ(fourState->GetBackgroundPicture(0)->GetWidth(), 24);
  EXPECT_EQ(fourState->GetBackgroundPicture(1)->GetWidth(), 30);
  EXPECT_EQ(fourState->GetBackgroundPicture(2)->GetWidth(), 28);
  EXPECT_EQ(fourState->GetBackgroundPicture(3)->GetWidth(), 28);
}

TEST(ButtonPictures, PictureAndColourSourcesFeedTheButton) {
  db::DataSource<ut::NativePicture*> pictures("pictures-test-picture", nullptr, false);
  db::DataSource<uint32_t> colour("pictures-test-colour", 0xFF123456u, false);
  const Owned first = solid_picture(6, 6, 0xFF010203u);
  pictures.SetValue(first.get());

  auto bound = make_button({{"bg-color", "data-source:pictures-test-colour;"}});
  EXPECT_EQ(bound->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {}).Value(),
            0xFF123456u);
  colour.SetValue(0x80FEDCBAu);
  EXPECT_EQ(bound->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {}).Value(),
            0x80FEDCBAu);
  bound->SetImageFile(L"data-source:pictures-test-picture;");
  ASSERT_NE(bound->GetMainPicture(), nullptr);
  EXPECT_FALSE(bound->GetMainPicture()->Differs(first.get()));
  pictures.SetValue(nullptr);
  EXPECT_EQ(bound->GetMainPicture(), nullptr);

  auto fixed = make_button({{"bg-color", "FF00FF00"}});
  EXPECT_EQ(fixed->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {}).Value(),
            0xFF00FF00u);
  // A source of another type is ignored.
  fixed->OnBackgroundColorSourceChanged(&pictures);
  fixed->OnImageSourceChanged(&colour);
  EXPECT_EQ(fixed->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {}).Value(),
            0xFF00FF00u);
}

TEST(ButtonPictures, CopyFromTakesTheOtherButtonsLook) {
  auto source = make_button({{"command", "Brush"},
                             {"behaviour", "toggle"},
                             {"image-button-type", "iconic colorize"},
                             {"image-align", "left"},
                             {"bg-color", "FF332211"},
                             {"tool-tip", "Brush tool"}});
  const Owned icon = solid_picture(10, 10, 0xFF445566u);
  source->SetNativePicture(icon.get());
  auto target = make_button({});
  target->CopyFrom(*source);
  EXPECT_EQ(target->GetCommandText(), "Brush");
  EXPECT_TRUE(target->IsToggle());
  EXPECT_TRUE(target->IsColorized());
  EXPECT_EQ(target->GetImageButtonKind(), fw::Button::kKindIconic);
  EXPECT_EQ(target->GetImageAlign(), fw::Button::kAlignLeft);
  EXPECT_EQ(target->GetToolTip(), L"Brush tool");
  EXPECT_EQ(target->GetDrawingTraits()->GetColor(ut::DrawingTraits::kBackground, {}).Value(),
            0xFF332211u);
  ASSERT_NE(target->GetMainPicture(), nullptr);
  EXPECT_NE(target->GetMainPicture(), source->GetMainPicture());
  EXPECT_FALSE(target->GetMainPicture()->Differs(icon.get()));
}
