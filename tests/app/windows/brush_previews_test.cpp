// The brush interface's preview lists: promises in the order of the string
// entries' numbers, case-exact key look-up, pictures read
// lazily from the images folder, release, and the brush library's question.
#include "app/windows/BrushPreviews.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/services/StringTables.h"
#include "app/windows/windows_wiring.h"
#include "tests/support/content_folders.h"
#include "tests/support/test_env.h"

namespace brush_previews_test {
namespace {

namespace win = Quarn::Brushwerk::Windows;
namespace ut = Quarn::Brushwerk::Utility;

std::vector<std::wstring> keys_of(win::BrushPreviewList& list) {
  std::vector<std::wstring> keys;
  for (const ut::NativePicturePromise& p : list.Source().GetValue()) keys.push_back(p.GetKey());
  return keys;
}

class BrushPreviewsTest : public ::testing::Test {
 protected:
  BrushPreviewsTest() : resources_(MadeResources()), folders_(resources_, {{1003, 6, "Support"}}) {}
  // The images folder exists before the content folders are found.
  static std::filesystem::path MadeResources() {
    std::filesystem::path resources = bwtest::FreshDir("brush-previews-resources");
    std::filesystem::create_directories(resources / "Support" / "Images" / "BrushList");
    return resources;
  }
  void SetUp() override {
    win::reset_brush_previews_for_tests();
    // Keys listed out of alphabetical order: the entries' numbers count.
    ASSERT_TRUE(GetStringTables().ReadText(R"(<s><category key="BrushKeyStrings">
        <string key="Pencil" value="Pencil brush"/><string key="Eraser" value="Eraser"/>
        <string key="Oil" value="Oil"/><string key="Chalk" value="Chalk"/>
        <string key="Airbrush" value="Airbrush"/></category></s>)",
                                           false, false));
  }
  void TearDown() override { win::reset_brush_previews_for_tests(); }

  std::filesystem::path resources_;
  bwtest::ContentFoldersForTest folders_;
};

TEST_F(BrushPreviewsTest, PromisesFollowTheEntryNumbersAndCaptionsComeFromTheSection) {
  win::BrushListPreviews& list = win::BrushListPreviews::Instance();
  EXPECT_EQ(keys_of(list),
            (std::vector<std::wstring>{L"Pencil", L"Eraser", L"Oil", L"Chalk", L"Airbrush"}));
  EXPECT_EQ(list.Source().GetName(), "brush-image-source");
  EXPECT_EQ(list.GetName(L"Pencil"), L"Pencil brush");
  EXPECT_EQ(list.GetName(L"Nothing"), StringTables::Placeholder(L"Nothing"));
}

TEST_F(BrushPreviewsTest, AMissingSectionGivesAnEmptyList) {
  EXPECT_TRUE(win::BrushSizePreviews::Instance().Source().GetValue().empty());
  EXPECT_EQ(win::BrushOpacityPreviews::Instance().Source().GetName(), "brush-opacity-image-source");
}

TEST_F(BrushPreviewsTest, HasKeyIsCaseSensitiveAndReleaseEmptiesTheList) {
  EXPECT_TRUE(win::BrushListPreviews::HasKey(L"Oil"));
  EXPECT_FALSE(win::BrushListPreviews::HasKey(L"oil"));
  win::BrushListPreviews::Release();
  EXPECT_TRUE(win::BrushListPreviews::Instance().Source().GetValue().empty());
  EXPECT_FALSE(win::BrushListPreviews::HasKey(L"Oil"));
  // Releasing a list never built builds nothing.
  win::BrushSizePreviews::Release();
}

TEST_F(BrushPreviewsTest, PicturesAreReadOnlyWhenAskedAndMissingFilesGiveNone) {
  const std::filesystem::path folder = resources_ / "Support" / "Images" / "BrushList";
  const uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
  ut::PixelPicture source(pixels, 2, 2);
  std::string error;
  ASSERT_TRUE(source.SaveAsPNG((folder / "Oil.png").string(), &error)) << error;
  win::BrushListPreviews& list = win::BrushListPreviews::Instance();
  EXPECT_FALSE(list.HasEntry(L"Oil"));
  ut::NativePicturePromise oil = list.Source().GetValue()[2];
  ut::NativePicture* picture = oil.Get();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 2);
  EXPECT_EQ(list.UseCount(L"Oil"), 1);
  ut::NativePicturePromise chalk = list.Source().GetValue()[3];
  EXPECT_EQ(chalk.Get(), nullptr);
}

TEST_F(BrushPreviewsTest, TheBrushLibraryAsksTheBrushListForAVariantsPicture) {
  install_windows_services();
  const auto exists = brush_window_services().brush_preview_exists;
  ASSERT_NE(exists, nullptr);
  EXPECT_TRUE(exists("Airbrush"));
  EXPECT_FALSE(exists("Watercolor"));
}

}  // namespace
}  // namespace brush_previews_test
