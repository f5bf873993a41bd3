#include "app/framework/ValueConversions.h"

#include <gtest/gtest.h>

#include "platform/toolbox/window.h"

namespace pd = QrnPref::Detail;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

constexpr int32_t kUnset = ut::kUnsetLength;

TEST(ValueConversions, SizeTexts) {
  bw::platform::SetHeadlessScreen({0, 0, 1280, 1024}, 72);
  struct {
    ut::Size size;
    const wchar_t* text;
  } written[] = {
      {{5, 5}, L"5"},
      {{-3, -3}, L"-3"},
      {{4, 8}, L"x: 4px; y: 8px;"},
  };
  for (const auto& c : written) {
    EXPECT_EQ(pd::ConvertToText(c.size), c.text);
    EXPECT_EQ(ut::SizeFromText(c.text), c.size) << c.text;
  }
  struct {
    const wchar_t* text;
    ut::Size size;
  } read[] = {
      {L"", {kUnset, kUnset}}, {L"y: 7", {kUnset, 7}},          {L"x:1;y: 12345;", {1, 12345}},
      {L"1in", {72, 72}},      {L"x: 50%w; y: 2u;", {640, 44}}, {L"x: none;", {kUnset, kUnset}},
  };
  for (const auto& c : read) EXPECT_EQ(ut::SizeFromText(c.text), c.size) << c.text;
}

TEST(ValueConversions, TextAlignmentTexts) {
  struct {
    const wchar_t* text;
    uint32_t flags;
  } read[] = {
      {L"left right", 0x1},
      {L"top v-center", 0x100},
      {L"h-center;bottom;ellipsis", 0x214},
      {L"", 0},
      {L"middle", 0},
  };
  for (const auto& c : read) EXPECT_EQ(ut::TextAlignmentFromText(c.text), c.flags) << c.text;
  EXPECT_EQ(pd::ConvertToText(ut::TextAlignment(0x221)), L"left;wrap;bottom;");
  EXPECT_EQ(ut::TextAlignmentFromText(L"left;wrap;bottom;"), 0x221u);
  EXPECT_EQ(pd::ConvertToText(ut::TextAlignment(0)), L"");
  const ut::TextAlignment a(0x221);
  EXPECT_EQ(a.IsLeft() + a.IsWrap() + a.IsBottom(), 3);
  EXPECT_EQ(a.IsRight() + a.IsTop() + a.IsFit(), 0);
}

TEST(ValueConversions, SystemTextsAndHolders) {
  EXPECT_EQ(ut::StringFromText(L""), "");
  EXPECT_EQ(ut::StringToText(ut::StringFromText(L"caf\u00e9")), L"caf\u00e9");
  // A holder made by a policy reads back only as its own type.
  pd::ConversionPolicy<ut::Size> policy;
  const pd::TypedValueHolder holder = policy.FromText(L"x: 1; y: 2;");
  EXPECT_EQ(holder.Get<ut::Size>(), (ut::Size{1, 2}));
  EXPECT_THROW(holder.Get<ut::TextAlignment>(), pd::BadConversion);
  EXPECT_NE(policy.Clone(), nullptr);
}

}  // namespace
