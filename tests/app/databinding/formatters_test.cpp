#include "app/databinding/Formatters.h"
#include "app/databinding/FeatureSwitches.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "platform/os/locale.h"
#include "support/feature_rule.h"

namespace {

using namespace Quarn::Brushwerk::Framework;
using Quarn::Brushwerk::DataBinding::DataSource;

std::wstring Units(const std::wstring& section, const std::wstring& key) {
  if (section == L"NTS_General" && key == L"Percent") return L"%";
  if (section == L"General" && key == L"Degrees") return L"\u00b0";
  if (section == L"General" && key == L"Pixels") return L"pixels";
  if (section == L"General" && key == L"DPI") return L"dpi";
  return L"?";
}

bool gChromeless = false;

class FormattersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatterServices s;
    s.lookupString = Units;
    s.makeDisplayPath = [](const std::wstring& p) {
      return p.empty() || p[0] != L'/' ? p : p.substr(1);
    };
    bw::seams::install(s);
    bwtest::UseFeatureRule(
        [](const char* name) { return gChromeless && std::string(name) == "Chromeless-Mode"; });
    bw::platform::override_user_decimal_point_for_tests('.');
  }
  void TearDown() override {
    bw::seams::install(FormatterServices{});
    bw::platform::override_user_decimal_point_for_tests(0);
    gChromeless = false;
  }

  DataSource<int32_t> fixed_{"", 0, false};
  DataSource<float> real_{"", 0.0f, false};
};

TEST_F(FormattersTest, PercentShowsWholePercentsRoundedSymmetrically) {
  PercentDataFormatter f;
  const struct {
    int32_t stored;
    const wchar_t* shown;
  } cases[] = {{19661, L"30%"}, {-19661, L"-30%"}, {0, L"0%"}, {32768, L"50%"}, {65536, L"100%"}};
  for (const auto& c : cases) {
    fixed_.SetValue(c.stored);
    EXPECT_EQ(f.Format(&fixed_, nullptr), c.shown) << c.stored;
  }
  bw::seams::install(FormatterServices{});  // without string tables the key shows
  fixed_.SetValue(19661);
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"30~Percent~");
}

TEST_F(FormattersTest, PercentParseStoresTheFraction) {
  PercentDataFormatter f;
  f.SetMinimum(0.0f);
  f.SetMaximum(1.0f);
  f.Parse(L"50", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 32768);
  f.Parse(L"25%", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 16384);
  f.Parse(L"250", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 65536);  // clamped to the maximum
  f.Parse(L"junk", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 0);
}

TEST_F(FormattersTest, DegreesShowWholeDegreesAndReadBackRadians) {
  DegreeDataFormatter f;
  fixed_.SetValue(102944);  // 1.5708 radians
  f.SetPrecision(3);        // not used: degrees are whole
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"90\u00b0");
  f.SetMinimum(0.0f);
  f.SetMaximum(7.0f);
  f.Parse(L"90", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 102944);
  f.Parse(L"180", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 205887);
}

TEST_F(FormattersTest, FloatFormatterUsesScaleAndPrecision) {
  FloatDataFormatter f;
  fixed_.SetValue(163840);
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"2.5");
  f.SetScale(0.5f);
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"5.0");
  f.SetScale(1.0f);
  f.SetPrecision(2);
  real_.SetValue(2.25f);
  EXPECT_EQ(f.Format(&real_, nullptr), L"2.25");  // float sources count here
  EXPECT_EQ(f.Format(nullptr, nullptr), L"0.00");

  // Number text ignores the user's decimal point.
  bw::platform::override_user_decimal_point_for_tests(',');
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"2.50");

  f.SetMinimum(-10.0f);
  f.SetMaximum(10.0f);
  f.Parse(L"3.75", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 245760);
  f.Parse(L"-1.5", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), -98303);  // x * 65536 + 0.5, toward zero
  f.Parse(L"12", &real_);
  EXPECT_EQ(real_.GetValue(), 10.0f);
  f.SetScale(2.0f);
  f.Parse(L"4", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 8 * 65536);
}

TEST_F(FormattersTest, BoundsLimitOnlyOnceSet) {
  FloatDataFormatter f;
  f.Parse(L"7", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 7 * 65536);
  f.Parse(L"-3", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), -3 * 65536 + 1);  // + 0.5, then toward zero
  f.SetMaximum(5.0f);
  f.Parse(L"7", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 5 * 65536);
  f.Parse(L"-3", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), -3 * 65536 + 1);
  f.SetMinimum(6.0f);  // a minimum above the maximum wins
  f.Parse(L"0", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 6 * 65536);
}

TEST_F(FormattersTest, ExponentialShowsAndReadsInBothPunctuations) {
  ExpDataFormatter f;
  fixed_.SetValue(163840);
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"12.2");
  bw::platform::override_user_decimal_point_for_tests(',');
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"12,2");

  f.SetMinimum(-5.0f);
  f.SetMaximum(10.0f);
  const int32_t ln1234_5 = int32_t(std::trunc(double(std::log(1234.5f)) * 65536 + 0.5));
  for (const wchar_t* text : {L"1.234,5", L"1,234.5", L"1234.5"}) {
    fixed_.SetValue(0);
    f.Parse(text, &fixed_);
    EXPECT_EQ(fixed_.GetValue(), ln1234_5) << text;
  }
  f.Parse(L"1,5", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), int32_t(std::trunc(double(std::log(1.5f)) * 65536 + 0.5)));
  // No logarithm for 0 or less: the smallest value the field shows.
  for (const wchar_t* text : {L"0", L"-3", L"", L"abc"}) {
    fixed_.SetValue(1);
    f.Parse(text, &fixed_);
    EXPECT_EQ(fixed_.GetValue(), -5 * 65536 + 1) << text;
  }
  ExpDataFormatter unbounded;
  unbounded.Parse(L"0", &fixed_);
  EXPECT_EQ(fixed_.GetValue(), 0);
}

TEST_F(FormattersTest, PixelAndResolutionTextsCarryTheirUnits) {
  PixelDataFormatter pixels;
  DPIDataFormatter dpi;
  fixed_.SetValue(3 * 65536);
  EXPECT_EQ(pixels.Format(&fixed_, nullptr), L"3 pixels");
  EXPECT_EQ(dpi.Format(&fixed_, nullptr), L"3 dpi");
  pixels.SetPrecision(1);
  bw::platform::override_user_decimal_point_for_tests(',');
  EXPECT_EQ(pixels.Format(&fixed_, nullptr), L"3,0 pixels");
  real_.SetValue(9.0f);
  EXPECT_EQ(dpi.Format(&real_, nullptr), L"0 dpi");  // 16.16 sources only
}

TEST_F(FormattersTest, StepsStayWithinTheirBound) {
  PercentDataFormatter percent;
  percent.SetStep(0.1f);
  percent.SetMaximum(0.25f);
  percent.SetMinimum(-0.15f);
  percent.Increment(&fixed_);
  EXPECT_EQ(fixed_.GetValue(), 6554);
  percent.Increment(&fixed_);
  percent.Increment(&fixed_);
  EXPECT_EQ(fixed_.GetValue(), 16384);
  fixed_.SetValue(0);
  percent.Decrement(&fixed_);
  percent.Decrement(&fixed_);
  EXPECT_EQ(fixed_.GetValue(), -9829);  // -0.15: trunc(-9830.4 + 0.5)

  FloatDataFormatter scaled;
  scaled.SetScale(2.0f);
  fixed_.SetValue(65536);  // shows 0.5
  scaled.Increment(&fixed_);
  EXPECT_EQ(fixed_.GetValue(), 196608);  // shows 1.5
  scaled.Decrement(&fixed_);
  scaled.Decrement(&fixed_);
  EXPECT_EQ(fixed_.GetValue(), -65534);  // shows -0.5: k = trunc(-32768 + 0.5)
  real_.SetValue(1.0f);
  scaled.Increment(&real_);
  EXPECT_EQ(real_.GetValue(), 1.0f);  // only 16.16 sources step
}

TEST_F(FormattersTest, AcceptedCharacters) {
  FloatDataFormatter real;
  UnsignedIntegerDataFormatter whole;
  DegreeDataFormatter degrees;
  PercentDataFormatter percent;
  ExpDataFormatter exp;
  PresetDataFormatter preset;
  PathDataFormatter path;
  const struct {
    IMaskedEditDataFilter* f;
    const wchar_t* accepted;
    const wchar_t* refused;
  } cases[] = {
      {&real, L"-0123456789.,", L"e+% a"},
      {&exp, L"-0123456789.,", L"e+%"},
      {&whole, L"0123456789", L"-.,+"},
      {&degrees, L"0123456789", L"-.,"},
      {&percent, L"-0123456789%", L".,"},
      {&preset, L"aZ _-.:\u00e9", L"'\"\\/*?<>|()&"},
      {&path, L"aZ _-.:()&\u00e9", L"'\"\\/*?<>|"},
  };
  for (const auto& c : cases) {
    for (const wchar_t* p = c.accepted; *p; ++p) EXPECT_TRUE(c.f->AcceptsCharacter(*p)) << int(*p);
    for (const wchar_t* p = c.refused; *p; ++p) EXPECT_FALSE(c.f->AcceptsCharacter(*p)) << int(*p);
  }
}

TEST_F(FormattersTest, ChromelessModeCapsLongPaths) {
  PathDataFormatter path;
  DataSource<std::wstring> source{"", std::wstring(151, L'x'), false};
  path.Format(&source, nullptr);
  EXPECT_TRUE(path.AcceptsCharacter(L'a'));
  gChromeless = true;
  EXPECT_FALSE(path.AcceptsCharacter(L'a'));
  source.SetValue(std::wstring(150, L'x'));
  path.Format(&source, nullptr);
  EXPECT_TRUE(path.AcceptsCharacter(L'a'));
}

TEST_F(FormattersTest, TextFormattersServeWideAndUnicodeSources) {
  StringDataFormatter f;
  DataSource<std::wstring> wide{"", L"caf\u00e9", false};
  DataSource<TVXStringUTF8> unicode{"", TVXStringUTF8(std::wstring(L"na\u00efve")), false};
  EXPECT_EQ(f.Format(&wide, nullptr), L"caf\u00e9");
  EXPECT_EQ(f.Format(&unicode, nullptr), L"na\u00efve");
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"");
  f.Parse(L"new", &wide);
  f.Parse(L"\u00fcber", &unicode);
  f.Parse(L"9", &fixed_);
  EXPECT_EQ(wide.GetValue(), L"new");
  EXPECT_EQ(unicode.GetValue().ToWString(), L"\u00fcber");
  EXPECT_EQ(fixed_.GetValue(), 0);
}

// A host whose field shows `width` characters.
class FieldHost : public IPathDataFormatterHost {
 public:
  FieldHost(size_t width, bool shortens) : width_(width), shortens_(shortens) {}
  bool Fits(const std::wstring& text) override {
    ++asked;
    return text.size() <= width_;
  }
  bool Shortens() override { return shortens_; }
  int asked = 0;

 private:
  size_t width_;
  bool shortens_;
};

class NeverFits : public IPathDataFormatterHost {
 public:
  bool Fits(const std::wstring&) override { return false; }
  bool Shortens() override { return true; }
};

TEST_F(FormattersTest, PathsShowTheirDisplayFormShortenedFromTheFront) {
  PathDataFormatter f;
  DataSource<std::wstring> source{"", L"/home/user/pictures/cat.png", false};
  EXPECT_EQ(f.Format(&source, nullptr), L"home/user/pictures/cat.png");

  FieldHost wide(100, true);
  EXPECT_EQ(f.Format(&source, &wide), L"home/user/pictures/cat.png");
  FieldHost narrow(12, true);
  EXPECT_EQ(f.Format(&source, &narrow), L"...s/cat.png");
  FieldHost noShortening(12, false);
  EXPECT_EQ(f.Format(&source, &noShortening), L"home/user/pictures/cat.png");
  FieldHost tiny(3, true);
  EXPECT_EQ(f.Format(&source, &tiny), L"png");  // too short for the ellipsis
  NeverFits broken;
  EXPECT_EQ(f.Format(&source, &broken), L"");  // ends although the host never agrees

  // Parse stores the kept full path whatever the field shows.
  DataSource<TVXStringUTF8> target{"", TVXStringUTF8(), false};
  f.Parse(L"edited text", &target);
  EXPECT_EQ(target.GetValue().ToWString(), L"/home/user/pictures/cat.png");
  // A source of another type keeps the path of the last format.
  EXPECT_EQ(f.Format(&fixed_, nullptr), L"home/user/pictures/cat.png");
}

TEST_F(FormattersTest, EqualValuesDoNotNotify) {
  struct Counter : Quarn::Brushwerk::DataBinding::IDataListener {
    void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource*) override { ++calls; }
    int calls = 0;
  } counter;
  fixed_.AddListener(&counter, false);
  FloatDataFormatter f;
  f.Parse(L"2", &fixed_);
  f.Parse(L"2.0", &fixed_);
  EXPECT_EQ(counter.calls, 1);
  fixed_.RemoveListener(&counter);
}

TEST(DefaultFormatterSources, AreRegisteredUnderTheirSharedNames) {
  using namespace Quarn::Brushwerk::DataBinding;
  RegisterDefaultFormatterSources();
  const struct {
    const std::string* name;
    bool (*is)(IDataFormatter*);
  } cases[] = {
      {&kDefaultFloatFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<FloatDataFormatter*>(f) != nullptr; }},
      {&kDefaultPathFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<PathDataFormatter*>(f) != nullptr; }},
      {&kDefaultStringFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<StringDataFormatter*>(f) != nullptr; }},
      {&kDefaultExpFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<ExpDataFormatter*>(f) != nullptr; }},
      {&kDefaultPercentFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<PercentDataFormatter*>(f) != nullptr; }},
      {&kDefaultDegreeFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<DegreeDataFormatter*>(f) != nullptr; }},
      {&kDefaultPresetFormatterSource,
       [](IDataFormatter* f) { return dynamic_cast<PresetDataFormatter*>(f) != nullptr; }},
  };
  for (const auto& c : cases) {
    auto* source =
        dynamic_cast<DataSource<IDataFormatter*>*>(GetDataSourceCollection()->Find(*c.name));
    ASSERT_NE(source, nullptr) << *c.name;
    EXPECT_FALSE(source->IsPersistent());
    EXPECT_TRUE(c.is(source->GetValue())) << *c.name;
  }
}

}  // namespace
