#include "app/framework/widgets/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/databinding/XmlNode.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/framework_wiring.h"
#include "app/framework/widgets/SliderValueTypes.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "app/services/Alerts.h"
#include "tests/support/test_env.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace pd = QrnPref::Detail;
using fw::ThumbOrientation;
using Rect = fw::IFrameworkObject::Rect;

namespace {

using Attributes = std::map<std::string, std::string>;

// The test peer: forwards the rectangles as the platform peer does and
// shows bound values like it, keeping the track's value in a field.
class TestSlider : public fw::Slider {
 public:
  using Slider::Slider;
  int32_t GetNormalWidth() override { return kNormalWidth; }
  int32_t GetNormalHeight() override { return kNormalHeight; }
  Rect GetTrackRect() override { return TrackRectFor(W(), H()); }
  Rect GetEditRect() override { return EditRectFor(W(), H()); }
  Rect GetCaptionRect() override { return CaptionRectFor(W(), H()); }
  Rect GetStartTickCaptionRect() override { return StartTickCaptionRectFor(W(), H()); }
  Rect GetEndTickCaptionRect() override { return EndTickCaptionRectFor(W(), H()); }
  void Create() override {
    CreateChildren();
    Object::Create();
  }
  void OnDataChanged(db::IDataSource* source) override { OnDataSourceChanged(source); }
  void OnDataSourceChanged(db::IDataSource* source) override {
    if (auto shown = ReadBoundValue(source)) {
      track = shown->thousandths;
      SetEditValue(shown->natural);
    }
  }
  int32_t W() { return Width().Resolve(); }
  int32_t H() { return Height().Resolve(); }
  int32_t track = 0;
};

// Test peers of the label and the number field, which have their own
// tests: each records where it was put and what it was shown.
template <class Base>
class SliderChild : public Base {
 public:
  using Base::Base;
  void Create() override {
    ++created;
    Base::Create();
  }
  void OnDataChanged(db::IDataSource* source) override {
    if (auto* typed = dynamic_cast<db::TypedDataSource<int32_t>*>(source))
      shown.push_back(typed->GetValue());
  }
  Rect Placed() {
    return {this->X().Resolve(), this->Y().Resolve(), this->Width().Resolve(),
            this->Height().Resolve()};
  }
  int created = 0;
  std::vector<int32_t> shown;
};

class TestLabel : public SliderChild<fw::Label> {
 public:
  using SliderChild::SliderChild;
  void SetFont(int32_t, uint16_t) override {}
  void SetDisabledShade(float) override {}
  void RefreshAppearance() override {}
};

class TestEdit : public SliderChild<fw::MaskedEdit> {
 public:
  using SliderChild::SliderChild;
  void SetText(const std::wstring& text) override { text_ = text; }
  std::wstring GetText() override { return text_; }
  bool Fits(const std::wstring&) override { return true; }

 private:
  std::wstring text_;
};

fw::ObjectCreator<TestLabel> label_creator;
fw::ObjectCreator<TestEdit> edit_creator;
fw::ObjectCreator<TestSlider> slider_creator;

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_framework_services();
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("label", &label_creator);
    fw::RegisterObjectCreator("masked-edit", &edit_creator);
    fw::RegisterObjectCreator("slider", &slider_creator);
  }

  // A slider through the whole life of a layout element under `root_`.
  TestSlider* Make(Attributes attributes) {
    return dynamic_cast<TestSlider*>(
        fw::ObjectFactory().CreateChildObjects("slider", &root_, attributes));
  }
  static TestLabel* AsLabel(fw::Label* label) { return dynamic_cast<TestLabel*>(label); }
  static TestEdit* AsEdit(fw::MaskedEdit* edit) { return dynamic_cast<TestEdit*>(edit); }

  fw::Object root_{nullptr};
};

TEST_F(SliderTest, RectanglesFollowCaptionTickCaptionsAndEdit) {
  struct {
    Attributes attributes;
    Rect caption, track, edit, start, end;
  } cases[] = {
      {{{"width", "140"}, {"height", "36"}, {"caption", "Size"}},
       {0, 0, 140, 18},
       {0, 18, 100, 18},
       {108, 18, 32, 18},
       {0, 36, 108, 18},
       {54, 36, 54, 18}},
      {{{"width", "140"}, {"height", "36"}, {"caption", "Size"}, {"start-tick-caption", "a"}},
       {0, 0, 140, 18},
       {0, 18, 100, 0},
       {108, 18, 32, 18},
       {0, 18, 108, 18},
       {54, 18, 54, 18}},
      {{{"width", "200"},
        {"height", "54"},
        {"caption", "Size"},
        {"start-tick-caption", "a"},
        {"end-tick-caption", "b"}},
       {0, 0, 200, 18},
       {0, 18, 160, 18},
       {168, 18, 32, 18},
       {0, 36, 168, 18},
       {84, 36, 84, 18}},
      {{{"width", "140"}, {"height", "36"}, {"edit", "false"}},
       {0, 0, 140, 18},
       {0, 0, 140, 36},
       {108, 0, 32, 18},
       {0, 36, 140, 18},
       {70, 36, 70, 18}},
  };
  for (auto& c : cases) {
    TestSlider* slider = Make(c.attributes);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetCaptionRect(), c.caption) << c.attributes["width"];
    EXPECT_EQ(slider->GetTrackRect(), c.track) << c.attributes["width"];
    EXPECT_EQ(slider->GetEditRect(), c.edit) << c.attributes["width"];
    EXPECT_EQ(slider->GetStartTickCaptionRect(), c.start) << c.attributes["width"];
    EXPECT_EQ(slider->GetEndTickCaptionRect(), c.end) << c.attributes["width"];
    EXPECT_FALSE(slider->HasCaption()) << "no caption area is reserved";
  }
}

TEST_F(SliderTest, ChildrenAreMadeOnlyForTheirTextsAndPlaced) {
  TestSlider* slider = Make({{"width", "200"},
                             {"height", "54"},
                             {"caption", "Size"},
                             {"end-tick-caption", "max"},
                             {"enabled", "false"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetStartTickCaptionLabel(), nullptr);
  TestLabel* caption = AsLabel(slider->GetCaptionLabel());
  TestLabel* end = AsLabel(slider->GetEndTickCaptionLabel());
  TestEdit* edit = AsEdit(slider->GetEdit());
  ASSERT_TRUE(caption && end && edit);
  EXPECT_EQ(caption->GetCaption(), L"Size");
  EXPECT_EQ(caption->Placed(), (Rect{0, 0, 200, 18}));
  EXPECT_EQ(end->Placed(), (Rect{84, 36, 84, 18}));
  EXPECT_EQ(edit->Placed(), (Rect{168, 18, 32, 18}));
  EXPECT_EQ(edit->created, 1);
  EXPECT_FALSE(caption->IsEnabled()) << "a disabled slider makes disabled labels";
  EXPECT_TRUE(edit->IsEnabled()) << "the field follows only later changes";
  EXPECT_EQ(slider->GetChildren().size(), 3u);

  db::DataSource<bool> on("slider-on", true, false);
  TestSlider* plain = Make({{"edit", "false"}, {"enabled", "data-source:slider-on;"}});
  on.SetValue(false);
  EXPECT_FALSE(plain->IsEnabled());
  on.SetValue(true);
  plain->SetEditValue(1.0f);
  EXPECT_EQ(plain->GetEdit(), nullptr);
  EXPECT_EQ(plain->GetOrCreateEdit(), nullptr);
  EXPECT_TRUE(plain->GetChildren().empty());
}

TEST_F(SliderTest, TheNumberFieldsFormatterReadsTheSlidersElement) {
  TestSlider* named = Make({{"format-source", "slider-test-floats"}, {"step", "0.5"}});
  ASSERT_NE(named->GetEdit(), nullptr);
  EXPECT_EQ(named->GetEdit()->GetFormatSourceName(), "slider-test-floats");
  TestSlider* keyword = Make({{"format", "percent"}});
  EXPECT_EQ(keyword->GetEdit()->GetFormatSourceName(), db::kDefaultPercentFormatterSource);
  EXPECT_EQ(AsLabel(keyword->GetCaptionLabel()), nullptr);
}

TEST_F(SliderTest, EnablingSourceReachesEveryChild) {
  db::DataSource<bool> on("slider-enabled", true, false);
  TestSlider* slider = Make(
      {{"caption", "c"}, {"start-tick-caption", "s"}, {"enabled", "data-source:slider-enabled;"}});
  ASSERT_NE(slider, nullptr);
  on.SetValue(false);
  EXPECT_FALSE(slider->IsEnabled());
  EXPECT_FALSE(slider->GetCaptionLabel()->IsEnabled());
  EXPECT_FALSE(slider->GetStartTickCaptionLabel()->IsEnabled());
  EXPECT_FALSE(slider->GetEdit()->IsEnabled());
  on.SetValue(true);
  EXPECT_TRUE(slider->GetEdit()->IsEnabled());
  EXPECT_TRUE(slider->GetCaptionLabel()->IsEnabled());
}

TEST(SliderArithmetic, ConversionsRoundToNearestBothWays) {
  struct {
    int32_t fixed;
    int32_t thousandths;
  } toTrack[] = {
      {65536, 1000},   {163840, 2500}, {85197, 1300}, {45875, 700},
      {-65536, -1000}, {-45875, -700}, {0, 0},
  };
  for (const auto& c : toTrack)
    EXPECT_EQ(fw::Slider::FixedToThousandths(c.fixed), c.thousandths) << c.fixed;
  EXPECT_EQ(fw::Slider::NaturalToFixed(1.0), 65536);
  EXPECT_EQ(fw::Slider::NaturalToFixed(-1.0), -65536) << "not toward zero";
  EXPECT_EQ(fw::Slider::NaturalToFixed(0.25), 16384);

  struct {
    int32_t thousandths, step, snapped;
  } snaps[] = {
      {300, 250, 250},   {1300, 250, 1250}, {400, 250, 500}, {-300, 250, -250},
      {-400, 250, -500}, {123, 0, 123},     {123, -5, 123},
  };
  for (const auto& c : snaps)
    EXPECT_EQ(fw::Slider::SnapThousandths(c.thousandths, c.step), c.snapped)
        << c.thousandths << " by " << c.step;
}

TEST_F(SliderTest, TickCountAndTrackRange) {
  struct {
    Attributes attributes;
    uint16_t ticks;
  } cases[] = {
      {{{"ticks", "true"}, {"max", "10"}, {"step", "2"}}, 6},
      {{{"ticks", "true"}}, 3},
      {{{"ticks", "true"}, {"min", "5"}, {"max", "10"}, {"step", "1"}}, 11},
      {{{"ticks", "true"}, {"step", "0"}}, 0},
      {{{"ticks", "true"}, {"max", "1e9"}, {"step", "0.001"}}, 65535},
      {{{"max", "10"}}, 0},
  };
  for (auto& c : cases) {
    TestSlider* slider = Make(c.attributes);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->TickCount(), c.ticks) << c.attributes["max"] << "/" << c.attributes["step"];
  }
  TestSlider* slider = Make({{"min", "-0.5"}, {"max", "2.9999"}});
  EXPECT_EQ(slider->TrackMinimum(), -500);
  EXPECT_EQ(slider->TrackMaximum(), 2999);
  EXPECT_EQ(slider->GetThumb(), ThumbOrientation::kBottom);
}

TEST_F(SliderTest, BoundValueShowsOnTrackAndInField) {
  db::DataSource<int32_t> value("slider-value", 65536, false);
  TestSlider* slider = Make({{"data-source", "slider-value"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->track, 1000);
  EXPECT_EQ(slider->GetEditValueSource().GetValue(), 65536);

  // Showing a value never writes it back: 21845 is 21823 once in
  // thousandths, and the source must keep its own.
  value.SetValue(21845);
  EXPECT_EQ(slider->track, 333);
  EXPECT_EQ(slider->GetEditValueSource().GetValue(), 21823);
  EXPECT_EQ(value.GetValue(), 21845);

  // What the user types in the field reaches the source.
  slider->GetEditValueSource().SetValue(3 * 65536);
  EXPECT_EQ(value.GetValue(), 3 * 65536);
  EXPECT_EQ(slider->track, 3000);

  slider->TrackTo(1500);
  EXPECT_EQ(value.GetValue(), 98304);
  EXPECT_EQ(slider->GetEditValueSource().GetValue(), 98304);
  EXPECT_EQ(AsEdit(slider->GetEdit())->shown.back(), 98304);
}

TEST_F(SliderTest, DiscreteSnapsFromZeroAndWritesBack) {
  db::DataSource<int32_t> value("slider-discrete", fw::Slider::NaturalToFixed(0.3), false);
  TestSlider* slider = Make(
      {{"data-source", "slider-discrete"}, {"discrete", "true"}, {"step", "0.25"}, {"min", "0.1"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(value.GetValue(), 16384);
  EXPECT_EQ(slider->track, 250);
  value.SetValue(85197);
  EXPECT_EQ(value.GetValue(), 81920);
  EXPECT_EQ(slider->track, 1250);
  value.SetValue(fw::Slider::NaturalToFixed(-0.3));
  EXPECT_EQ(value.GetValue(), -16384) << "to the nearest step below zero too";
  slider->TrackTo(610);
  EXPECT_EQ(value.GetValue(), 32768);
  EXPECT_EQ(slider->track, 500);

  // A step below a thousandth does not snap (and does not divide by zero).
  db::DataSource<int32_t> fine("slider-fine", 12345, false);
  TestSlider* tiny =
      Make({{"data-source", "slider-fine"}, {"discrete", "true"}, {"step", "0.0001"}});
  ASSERT_NE(tiny, nullptr);
  EXPECT_EQ(fine.GetValue(), 12345);
}

TEST_F(SliderTest, SourceOfAnotherTypeIsIgnored) {
  db::DataSource<double> other("slider-double", 1.5, false);
  TestSlider* slider = Make({{"data-source", "slider-double"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(slider->ReadBoundValue(&other).has_value());
  slider->TrackTo(700);
  slider->GetEditValueSource().SetValue(5);
  EXPECT_EQ(other.GetValue(), 1.5);
  EXPECT_EQ(slider->track, 0);
}

TEST_F(SliderTest, BoundThatIsNoNumberKeepsItsDefaultAndTheLayout) {
  const uint32_t logged = alert_log_line_count();
  TestSlider* slider = Make({{"min", "1,5"}, {"max", " 4"}, {"step", "0.5"}, {"thumb", "Top"}});
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetMinimum(), 0.0);
  EXPECT_EQ(slider->GetMaximum(), 2.0);
  EXPECT_EQ(slider->GetStep(), 0.5);
  EXPECT_EQ(slider->GetThumb(), ThumbOrientation::kFlat);
  EXPECT_EQ(alert_log_line_count(), logged + 2);
}

// A decimal comma in the global C++ locale, as a user's settings would give.
class CommaPoint : public std::numpunct<wchar_t> {
 protected:
  wchar_t do_decimal_point() const override { return L','; }
};

TEST(SliderValueTypes, DoubleTextBothWays) {
  struct {
    const wchar_t* text;
    double value;
  } reads[] = {{L"1e3", 1000.0}, {L"-0.5", -0.5}, {L".5", 0.5}, {L"1.5d0", 1.5}, {L"+-1", 0.0}};
  for (const auto& c : reads) EXPECT_EQ(pd::ConvertFromText<double>(c.text), c.value) << c.text;
  for (const wchar_t* bad : {L"1,5", L" 1", L"", L"1x"})
    EXPECT_THROW(pd::ConvertFromText<double>(bad), pd::BadConversion) << bad;

  const std::locale previous = std::locale::global(std::locale(std::locale(), new CommaPoint));
  struct {
    double value;
    const wchar_t* text;
  } writes[] = {{0.1, L"0.1"},
                {2.0, L"2"},
                {100000, L"100000"},
                {1000000, L"1e+06"},
                {1234567, L"1.23457e+06"},
                {0.00001, L"1e-05"},
                {-0.25, L"-0.25"}};
  for (const auto& c : writes) EXPECT_EQ(pd::ConvertToText(c.value), c.text) << c.value;
  std::locale::global(previous);
}

class Count : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

TEST(SliderValueTypes, ThumbKeywordsAndChanges) {
  for (int v = 0; v <= 4; ++v) {
    const auto thumb = static_cast<ThumbOrientation>(v);
    EXPECT_EQ(pd::ConvertFromText<ThumbOrientation>(pd::ConvertToText(thumb)), thumb);
  }
  EXPECT_EQ(pd::ConvertToText(ThumbOrientation::kRight), L"right");
  EXPECT_EQ(pd::ConvertFromText<ThumbOrientation>(L"Top"), ThumbOrientation::kFlat);
  EXPECT_EQ(pd::ConvertFromText<ThumbOrientation>(L""), ThumbOrientation::kFlat);
  EXPECT_EQ(pd::ConvertToText(static_cast<ThumbOrientation>(9)), L"flat");

  db::TypedDataSource<ThumbOrientation> thumb(ThumbOrientation::kLeft);
  db::TypedDataSource<double> number(1.0);
  Count thumbCalls, numberCalls;
  thumb.AddListener(&thumbCalls, false);
  number.AddListener(&numberCalls, false);
  thumb.SetValue(ThumbOrientation::kLeft);
  number.SetValue(std::numeric_limits<double>::quiet_NaN());
  number.SetValue(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(thumbCalls.calls, 0);
  EXPECT_EQ(numberCalls.calls, 2) << "a NaN is a change every time";
}

TEST_F(SliderTest, SchemaNamesTheTypesAndDefinesTheThumbOnce) {
  TestSlider* slider = Make({});
  ASSERT_NE(slider, nullptr);
  XmlNode parent("p");
  std::map<std::string, XmlNode*> types;
  ASSERT_EQ(slider->WriteSchema(&parent, &types), 0);
  std::map<std::string, std::string> typeOf;
  for (const XmlNode* child : parent.Children())
    typeOf[child->GetAttribute("name")] = child->GetAttribute("type");
  for (const char* name : {"min", "max", "step"}) EXPECT_EQ(typeOf[name], "xs:double") << name;
  EXPECT_EQ(typeOf["thumb"], "Object.attributeType.ThumbOrientation");
  ASSERT_EQ(types.size(), 1u);
  XmlNode* definition = types["Object.attributeType.ThumbOrientation"];
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetName(), "xs:simpleType");
  EXPECT_EQ(definition->GetAttribute("name"), "Object.attributeType.ThumbOrientation");
  ASSERT_EQ(definition->Children().size(), 1u);
  const XmlNode* restriction = definition->Children()[0];
  EXPECT_EQ(restriction->GetAttribute("base"), "xs:string");
  std::string keywords;
  for (const XmlNode* e : restriction->Children()) keywords += e->GetAttribute("value") + " ";
  EXPECT_EQ(keywords, "flat top bottom left right ");
  delete definition;
}

}  // namespace
