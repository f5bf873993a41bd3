#include "app/framework/DrawingTraits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/framework/Object.h"
#include "app/services/ApplicationDefaults.h"
#include "tests/support/test_env.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;
namespace fs = std::filesystem;

namespace {

using Traits = ut::DrawingTraits;

TEST(DrawingTraits, ColourSchemesSetTheRolesTheyClose) {
  struct Case {
    const wchar_t* scheme;
    Traits::ColorRole role;
    bool set;
    uint32_t value;
  } cases[] = {
      {L"frame: FF808080 ;", Traits::kFrame, true, 0xFF808080},
      {L"background:FFE0E0E0", Traits::kBackground, false, 0},
      {L"foreground:FF0000;", Traits::kForeground, true, 0x00FF0000},
      {L"thin-border:zz;", Traits::kThinBorder, true, 0},
      {L"gradient-two:FF000001;gradient-one:FF000002;", Traits::kGradientOne, true, 0xFF000002},
      {L"selected:;", Traits::kSelected, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.scheme, c.scheme + wcslen(c.scheme)));
    Traits traits(nullptr);
    traits.ParseColorScheme(c.scheme);
    EXPECT_EQ(traits.HasColor(c.role), c.set);
    if (c.set) {
      EXPECT_EQ(traits.GetColor(c.role, {}).Value(), c.value);
    }
  }
  EXPECT_EQ(ut::ParseHexColor(L"FF102030"), (ut::ColorARGB{0xFF, 0x10, 0x20, 0x30}));
  EXPECT_EQ(ut::ParseHexColor(std::string("")).Value(), 0u);
}

// A container that gives its children a look, as a group box does.
class GroupBox : public fw::Object, public Traits {
 public:
  explicit GroupBox(fw::IFrameworkObject* parent) : Object(parent), Traits(parent) {}
  Traits* GetDrawingTraits() override { return this; }
};

class DefaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("BRUSHWERK_RESOURCES");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    const fs::path dir = bwtest::FreshDir("defaults");
    bwtest::WriteFileBytes(dir / "ApplicationDefaults.xml",
                           "<application-defaults>"
                           "<default key=\"background-color\" value=\"FF112233 trailing\"/>"
                           "</application-defaults>");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    Quarn::Brushwerk::ApplicationDefaults::Release();
  }
  void TearDown() override {
    if (had_)
      setenv("BRUSHWERK_RESOURCES", saved_.c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    Quarn::Brushwerk::ApplicationDefaults::Release();
  }
  bool had_ = false;
  std::string saved_;
};

TEST_F(DefaultsTest, UnsetRolesComeFromTheEnclosingTraitsThenTheDefaults) {
  const ut::ColorARGB fallback{1, 2, 3, 4};
  GroupBox box(nullptr);
  box.SetColor(Traits::kBackground, ut::ColorARGB::FromValue(0xFFABCDEF));
  // A label's own traits, made with the label's parent.
  Traits inside(static_cast<fw::IFrameworkObject*>(&box));
  EXPECT_EQ(inside.GetColor(Traits::kBackground, fallback).Value(), 0xFFABCDEFu);
  EXPECT_TRUE(inside.HasColor(Traits::kBackground));
  // A later change of the box shows in the child.
  box.SetColor(Traits::kBackground, ut::ColorARGB::FromValue(0xFF000000));
  EXPECT_EQ(inside.GetColor(Traits::kBackground, fallback).Value(), 0xFF000000u);

  Traits outside(nullptr);
  EXPECT_EQ(outside.GetColor(Traits::kBackground, fallback).Value(), 0xFF112233u);
  EXPECT_FALSE(outside.HasColor(Traits::kBackground));
  EXPECT_EQ(outside.GetColor(Traits::kFrame, fallback), fallback);
}

TEST(ApplicationDefaults, ShippedColoursAreEightHexDigits) {
  const char* old = std::getenv("BRUSHWERK_RESOURCES");
  const std::string saved = old != nullptr ? old : "";
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  Quarn::Brushwerk::ApplicationDefaults::Release();
  for (const char* key :
       {"background-color", "foreground-color", "hot-track-color", "selected-color",
        "disabled-color", "thin-border-color", "thick-border-color", "gradient-color-one",
        "gradient-color-two", "frame-color"}) {
    const std::string value = Quarn::Brushwerk::ApplicationDefaults::Instance().Get(key, "");
    EXPECT_EQ(value.size(), 8u) << key;
    EXPECT_EQ(value.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos) << key;
  }
  if (old != nullptr)
    setenv("BRUSHWERK_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
  Quarn::Brushwerk::ApplicationDefaults::Release();
}

}  // namespace
