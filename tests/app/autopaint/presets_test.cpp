// The preset pictures and the preset click: pictures listed (not decoded)
// from the presets folder, named from the string tables, and matched to the
// style of the same file name by the style table's numbering.

#include "app/autopaint/Presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/autopaint/AutoPaintingControls.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/autopaint_wiring.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/widgets/Button.h"
#include "app/services/StringTables.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace {

using namespace bw::autopaint;
namespace fs = std::filesystem;
namespace fw = Quarn::Brushwerk::Framework;

// A button with no platform side.
class PresetButton : public fw::Button {
 public:
  using Button::Button;
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
  void LoadExtern() override {}
};

const std::string kPresetPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
    "\x01\x08\x06\x00\x00\x00\x1f"
    "\x15\xc4\x89\x00\x00\x00\x0b\x49\x44\x41\x54\x78\x9c\x63\xf8\x0f\x04\x00\x09\xfb\x03\xfd\xfb"
    "\x5e\x6b\x2b\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    68);

std::string PresetStyle(const std::string& name) {
  return "<?xml version=\"1.0\"?>\n<auto-painting-style-definition>\n"
         "<auto-painting-style-name style-name=\"" +
         name + "\"/>\n</auto-painting-style-definition>\n";
}

class Presets : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_style_files_for_tests();
    resources_ = bwtest::FreshDir("res");
    folders_ = std::make_unique<bwtest::ContentFoldersForTest>(resources_);
    const fs::path presets = resources_ / "Auto Painting Presets";
    const fs::path styles = resources_ / "Auto Painting Styles";
    fs::create_directories(presets / "Drafts");
    fs::create_directories(styles);
    bwtest::WriteFileBytes(presets / "Impressionist.png", kPresetPng);
    bwtest::WriteFileBytes(presets / "Sketchy.jpg", "not a picture");
    bwtest::WriteFileBytes(presets / "notes.txt", "no picture");
    bwtest::WriteFileBytes(presets / ".hidden.png", kPresetPng);
    // A file that is no style sorts first: counting every file would put
    // Impressionist fourth, the style table has it third.
    bwtest::WriteFileBytes(styles / "0readme.txt", "not a style");
    bwtest::WriteFileBytes(styles / "A.xml", PresetStyle("A"));
    bwtest::WriteFileBytes(styles / "B.xml", PresetStyle("B"));
    bwtest::WriteFileBytes(styles / "Broken.xml", "<broken");
    bwtest::WriteFileBytes(styles / "Impressionist.xml", PresetStyle("Impressionist"));
    bwtest::WriteFileBytes(styles / "Z.xml", PresetStyle("Z"));
    picture_ = (presets / "Impressionist.png").wstring();
  }
  void TearDown() override {
    release_preset_responder();
    reset_auto_painting_sources_for_tests();
    reset_style_files_for_tests();
    folders_.reset();
  }
  fs::path resources_;
  std::unique_ptr<bwtest::ContentFoldersForTest> folders_;
  std::wstring picture_;
};

TEST_F(Presets, PicturesAreListedNotDecoded) {
  AutopaintingPresetsPreviews previews;
  const PresetPromises& list = previews.Source().GetValue();
  // The sub-folder, the text file and the hidden file make no preset.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].GetKey(), picture_);
  EXPECT_FALSE(previews.HasEntry(picture_));
  Quarn::Brushwerk::Utility::NativePicturePromise promise = list[0];
  EXPECT_NE(promise.Get(), nullptr);
  EXPECT_EQ(previews.UseCount(picture_), 1);
  // A file that does not decode gives no picture.
  Quarn::Brushwerk::Utility::NativePicturePromise broken = list[1];
  EXPECT_EQ(broken.Get(), nullptr);
  // Names from the section; a name without an entry is the placeholder.
  ASSERT_TRUE(GetStringTables().ReadText(
      "<s><category key=\"Auto Painting Presets\"><string key=\"Impressionist.png\" "
      "value=\"Impressionist\"/></category></s>",
      false, false));
  EXPECT_EQ(previews.GetName(picture_), L"Impressionist");
  EXPECT_EQ(previews.GetName(list[1].GetKey()),
            GetStringTables().Lookup(L"Auto Painting Presets", L"Sketchy.jpg"));
}

TEST_F(Presets, AClickChoosesTheStyleOfTheSameName) {
  install_preset_responder();
  auto* responder =
      Quarn::Brushwerk::DataBinding::GetEventResponderRegistry()->Find("autopainting-preset-click");
  ASSERT_NE(responder, nullptr);
  PresetButton button(nullptr);
  button.SetCompareText(&picture_);
  responder->OnClick(&button, nullptr);
  EXPECT_EQ(auto_painting_sources().style.GetValue(), 3);
  EXPECT_EQ(auto_painting_sources().preset.GetValue(), picture_);
  // The way back: the style's preset picture.
  EXPECT_EQ(preset_path_for_style(3), picture_);
  EXPECT_EQ(preset_path_for_style(1), L"");
  EXPECT_EQ(preset_path_for_style(0), L"");

  // A preset without a style of its name: the last style.
  const std::wstring other = (resources_ / "Auto Painting Presets" / "Sketchy.jpg").wstring();
  button.SetCompareText(&other);
  responder->OnClick(&button, nullptr);
  EXPECT_EQ(auto_painting_sources().style.GetValue(), 4);
}

TEST_F(Presets, WithoutStylesAClickNamesNoStyle) {
  fs::remove_all(resources_ / "Auto Painting Styles");
  EXPECT_EQ(style_for_preset_path(picture_), 0);
}

}  // namespace

namespace {

// The shipped presets: one picture for each shipped style, matched to it
// by file name, named from the string tables, and each decodes.
TEST(ShippedPresets, EachStyleHasItsPictureAndName) {
  reset_style_files_for_tests();
  {
    bwtest::ContentFoldersForTest folders(bwtest::SourceResources());
    ASSERT_TRUE(GetStringTables().ReadFile((bwtest::SourceResources() / "StringData.xml").string(),
                                           false, false));
    ASSERT_TRUE(ReadAutoPaintingStyles());
    AutopaintingPresetsPreviews previews;
    const PresetPromises& list = previews.Source().GetValue();
    ASSERT_EQ(list.size(), size_t(GetStyleTable().count));
    for (int16_t n = 1; n <= int16_t(list.size()); ++n) {
      const std::wstring key = list[size_t(n - 1)].GetKey();
      SCOPED_TRACE(fs::path(key).filename().string());
      EXPECT_EQ(preset_path_for_style(n), key);
      EXPECT_EQ(style_for_preset_path(key), n);
      const std::wstring name = previews.GetName(key);
      EXPECT_EQ(name.find(L'~'), std::wstring::npos);
      Quarn::Brushwerk::Utility::NativePicturePromise promise = list[size_t(n - 1)];
      EXPECT_NE(promise.Get(), nullptr);
    }
  }
  release_preset_responder();
  reset_auto_painting_sources_for_tests();
  reset_style_files_for_tests();
}

}  // namespace
