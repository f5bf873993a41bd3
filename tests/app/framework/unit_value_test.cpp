#include "app/framework/UnitValue.h"

#include <gtest/gtest.h>

#include <locale>
#include <vector>

#include "platform/toolbox/window.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

TEST(UnitValue, ResolvesToTheLargerPartAndUnsetWithout) {
  ut::UnitValue<int32_t> none;
  EXPECT_EQ(none.Resolve(), ut::kUnsetLength);
  EXPECT_EQ(none.GetMinimum(), ut::kUnsetLength);

  ut::UnitValue<int32_t> v(50);
  EXPECT_EQ(v.Resolve(), 50);
  v.SetMinimum(200);
  EXPECT_EQ(v.Resolve(), 200);
  v.Set(300);
  EXPECT_EQ(v.Resolve(), 300);

  ut::UnitValue<int32_t> copy;
  copy = v;
  v.Set(1);
  EXPECT_EQ(copy.Resolve(), 300) << "assignment copies the parts";
}

// Code places objects before a layout gives them lengths: an unset length
// must read as 0, and a window coordinate summed from lengths must never
// wrap or come out as the unset value itself.
TEST(UnitValue, UnsetLengthsPlaceAtZeroAndSumsStaySet) {
  EXPECT_EQ(ut::ZeroWhenUnset(ut::kUnsetLength), 0);
  EXPECT_EQ(ut::ZeroWhenUnset(ut::kUnsetLength + 1), ut::kUnsetLength + 1);
  EXPECT_EQ(ut::ZeroWhenUnset(-7), -7);
  EXPECT_EQ(ut::ZeroWhenUnset(INT32_MAX), INT32_MAX);

  const struct {
    int64_t sum;
    int32_t length;
  } cases[] = {
      {int64_t{ut::kUnsetLength}, ut::kUnsetLength + 1},
      {int64_t{ut::kUnsetLength} - 5, ut::kUnsetLength + 1},
      {int64_t{ut::kUnsetLength} + 1, ut::kUnsetLength + 1},
      {-3, -3},
      {int64_t{INT32_MAX} + int64_t{INT32_MAX}, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(ut::SaturatedLength(c.sum), c.length) << c.sum;
}

class Count : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

TEST(UnitValue, SourceOfLengthsComparesResolvedLengths) {
  db::TypedDataSource<ut::UnitValue<int32_t>> src(ut::UnitValue<int32_t>(100));
  Count c;
  src.AddListener(&c, false);
  ut::UnitValue<int32_t> sameLength(10);
  sameLength.SetMinimum(100);
  src.SetValue(sameLength);
  EXPECT_EQ(c.calls, 0);
  src.SetValue(ut::UnitValue<int32_t>(101));
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(src.GetValue().Resolve(), 101);
}

class UnitTexts : public ::testing::Test {
 protected:
  void SetUp() override { Screen(1280); }
  static void Screen(int32_t width) { bw::platform::SetHeadlessScreen({0, 0, width, 1024}, 72); }
  static int32_t Read(const wchar_t* text) {
    return ut::UnitValue<int32_t>::FromText(text).Resolve();
  }
};

TEST_F(UnitTexts, NumbersAndUnits) {
  struct {
    const wchar_t* text;
    int32_t pixels;
  } cases[] = {
      {L"", ut::kUnsetLength},
      {L"px", ut::kUnsetLength},
      {L"abc", ut::kUnsetLength},
      {L"inf", ut::kUnsetLength},
      {L"%w", ut::kUnsetLength},
      {L"10.9", 10},
      {L"-10.9", -10},
      {L"  +12.5px", 12},
      {L"120 zzz", 120},
      {L"120 bogus", 2640},
      {L"1in", 72},
      {L"2.5mm", 7},
      {L"2.5cm", 70},
      {L"2u", 44},
      {L"50%w", 640},
      {L"50%h", 501},  // of the height without the menu bar
      {L"1in %w", 72},
      {L"1e12", std::numeric_limits<int32_t>::max()},
      {L"-1e12", ut::kUnsetLength + 1},
      {L"minimum:200;value:50%aw;", 640},
      {L"minimum:200;value:10;", 200},
      {L"minimum:200;", 200},
      {L"minimum:200", ut::kUnsetLength},
      {L"minimum: 5in ;value: 2in;", 360},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.text), c.pixels) << c.text;
  EXPECT_EQ(ut::UnitValue<int32_t>::FromText(L"minimum:200;").GetMinimum(), 200);
}

TEST_F(UnitTexts, OnlyDynamicPartsFollowTheDisplay) {
  auto fixed = ut::UnitValue<int32_t>::FromText(L"50%w");
  auto dynamic = ut::UnitValue<int32_t>::FromText(L"50%aw");
  auto bounded = ut::UnitValue<int32_t>::FromText(L"minimum:200;value:50%aw;");
  ut::UnitValue<int32_t> copy;
  copy = dynamic;
  Screen(1600);
  EXPECT_EQ(fixed.Resolve(), 640);
  EXPECT_EQ(dynamic.Resolve(), 800);
  EXPECT_EQ(copy.Resolve(), 800) << "a copy keeps the text";
  Screen(300);
  EXPECT_EQ(bounded.Resolve(), 200);
  EXPECT_EQ(ut::UnitValue<int32_t>::FromText(L"50%ah").Resolve(), 501);

  // A dynamic part is never changed in place; a dynamic text replaces a
  // fixed part.
  dynamic.Set(5);
  dynamic.SetText(L"10");
  dynamic.SetText(L"10%aw");
  EXPECT_EQ(dynamic.Resolve(), 150);
  fixed.SetText(L"10%aw");
  EXPECT_EQ(fixed.Resolve(), 30);
  ut::UnitValue<int32_t> plain(7);
  plain.SetText(L"3in");
  EXPECT_EQ(plain.Resolve(), 216);
}

// A decimal comma in the global C++ locale, as a user's settings would give.
class CommaPoint : public std::numpunct<wchar_t> {
 protected:
  wchar_t do_decimal_point() const override { return L','; }
};

TEST_F(UnitTexts, RealLengthsKeepFractionsWhateverTheLocale) {
  bw::platform::SetHeadlessScreen({0, 0, 1000, 800}, 96);
  const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaPoint));
  const float unset = static_cast<float>(ut::kUnsetLength);
  struct {
    const wchar_t* text;
    float pixels;
  } cases[] = {
      {L"3", 3.0f},
      {L"3px", 3.0f},
      {L"2.5", 2.5f},
      {L"-0.75", -0.75f},
      {L"1in", 96.0f},
      {L"25.4mm", 96.0f},
      {L"2.54cm", 96.0f},
      {L"0.5u", 11.0f},
      {L"minimum:20;", 20.0f},
      {L"minimum:4;value:0.1%h;", 4.0f},
      {L"", unset},
      {L"2,5", 2.0f},
      {L"x", unset},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ut::UnitValue<float>::FromText(c.text).Resolve(), c.pixels, 1e-3) << c.text;
  std::locale::global(previous);
  EXPECT_EQ(ut::UnitValue<float>().Resolve(), unset);
  EXPECT_EQ(ut::UnitValue<float>::FromText(L"minimum:20;").GetMinimum(), 20.0f);
}

TEST_F(UnitTexts, RealLengthsFollowOnlyTheAvailableDisplay) {
  bw::platform::SetHeadlessScreen({0, 0, 1000, 800}, 96);
  auto dynamic = ut::UnitValue<float>::FromText(L"10%aw");
  auto fixed = ut::UnitValue<float>::FromText(L"10%w");
  auto bounded = ut::UnitValue<float>::FromText(L"minimum:4;value:10%ah;");
  ut::UnitValue<float> copy;
  copy = dynamic;
  EXPECT_FLOAT_EQ(dynamic.Resolve(), 100.0f);
  Screen(1255);
  EXPECT_FLOAT_EQ(dynamic.Resolve(), 125.5f);
  EXPECT_FLOAT_EQ(copy.Resolve(), 125.5f);
  EXPECT_FLOAT_EQ(fixed.Resolve(), 100.0f);
  bw::platform::SetHeadlessScreen({0, 0, 1000, 30}, 96);
  EXPECT_FLOAT_EQ(bounded.Resolve(), 4.0f) << "10% of what is left under the menu bar";
  dynamic.SetText(L"20%aw");
  EXPECT_FLOAT_EQ(dynamic.Resolve(), 200.0f);
  dynamic.SetText(L"1.5mm");
  EXPECT_NEAR(dynamic.Resolve(), 5.669f, 1e-3) << "a fixed text replaces a dynamic part";
}

TEST(FrameworkRect, ClearCopyInflate) {
  struct {
    ut::Rect before;
    int32_t dw, dh;
    ut::Rect after;
  } cases[] = {
      {{10, 10, 20, 20}, 3, 3, {9, 9, 23, 23}},
      {{10, 10, 20, 20}, -3, -3, {11, 11, 17, 17}},
      {{0, 0, 5, 5}, 4, 0, {-2, 0, 9, 5}},
  };
  for (const auto& c : cases) {
    ut::Rect r = c.before;
    ut::InflateRect(r, c.dw, c.dh);
    EXPECT_EQ(r, c.after);
  }
  ut::Rect copy;
  ut::CopyRect(cases[0].before, copy);
  EXPECT_EQ(copy, cases[0].before);
  ut::ClearRect(copy);
  EXPECT_EQ(copy, ut::Rect{});
}

}  // namespace
