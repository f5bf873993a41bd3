// The paper lists' pictures: prepared files named by the paper's data, and
// renders that leave the current paper as it was.
#include "app/views/AppliedTexturePreviews.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/framework/NativePicture.h"
#include "app/services/StringTables.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace {

namespace bv = bw::views;
namespace ut = Quarn::Brushwerk::Utility;

// A 1 x 1 PNG.
const std::string kTinyPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\x1f"
    "\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\xf8\x0f\x04\x00\x09\xfb\x03\xfd\xfb"
    "\x5e\x6b\x2b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    68);

struct AppliedTexturePreviewsTest : ::testing::Test {};

TEST_F(AppliedTexturePreviewsTest, DigestsAreSixteenSpacePaddedGroups) {
  // MD5 of "" is d41d8cd98f00b204e9800998ecf8427e: the bytes below 16 (00,
  // 04, 09) are a space and one digit.
  EXPECT_EQ(bv::texture_preview_digest({}), "d41d8cd98f 0b2 4e980 998ecf8427e");
  const std::string a = bv::texture_preview_digest({1, 2, 3});
  const std::string b = bv::texture_preview_digest({1, 2, 4});
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST_F(AppliedTexturePreviewsTest, SameNameDifferentDataGivesAnotherFile) {
  bwtest::ContentFoldersForTest folders(bwtest::FreshDir("res"));
  const std::string one =
      bv::prepared_texture_preview_path(L"Basic Paper", bv::texture_preview_digest({1}));
  const std::string two =
      bv::prepared_texture_preview_path(L"Basic Paper", bv::texture_preview_digest({2}));
  ASSERT_FALSE(one.empty());
  EXPECT_NE(one, two);
  EXPECT_TRUE(one.ends_with(".png"));
  EXPECT_NE(one.find("/Basic Paper_"), std::string::npos) << one;
  // A name that would lead elsewhere has no prepared file.
  EXPECT_EQ(bv::prepared_texture_preview_path(L"../x", ""), "");
  EXPECT_EQ(bv::prepared_texture_preview_path(L"..", ""), "");
}

TEST_F(AppliedTexturePreviewsTest, APreparedFileIsTaken) {
  const std::filesystem::path res = bwtest::FreshDir("res");
  bwtest::ContentFoldersForTest folders(res);
  const std::string path = bv::prepared_texture_preview_path(L"Rough", "");
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  bwtest::WriteFileBytes(path, kTinyPng);
  bv::AppliedTexturePreviews previews;
  std::unique_ptr<ut::NativePicture> picture(previews.MakePicture(L"Rough"));
  ASSERT_NE(picture, nullptr);
}

TEST_F(AppliedTexturePreviewsTest, WithoutTheLibraryNothingIsRendered) {
  bv::AppliedTexturePreviews previews;
  EXPECT_EQ(previews.MakePicture(L"Coarse"), nullptr);
  ASSERT_TRUE(
      GetStringTables().ReadText("<s><category key=\"Papers\"><string key=\"Rough\" value=\"Rough "
                                 "Watercolour\"/></category></s>",
                                 false, false));
  EXPECT_EQ(previews.GetName(L"Papers_Rough"), L"Rough Watercolour");
  EXPECT_EQ(previews.GetName(L"Plain"), L"Plain");
}

}  // namespace
