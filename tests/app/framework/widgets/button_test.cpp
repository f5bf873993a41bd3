#include "app/framework/widgets/Button.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/EventResponder.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/widgets/HoldTimer.h"
#include "app/menus/CommandTable.h"
#include "platform/os/clock.h"
#include "platform/toolbox/window.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace menus = Quarn::Brushwerk::Menus;
namespace ut = Quarn::Brushwerk::Utility;

namespace {

using Attributes = std::map<std::string, std::string>;

// The test peer: keeps the hold timer on the virtual tick clock.
class TestButton : public fw::Button {
 public:
  using Button::Button;
  void StartHoldTimer() override {
    timer.Start(bw::platform::TickCount(), GetHoldTime(), GetIntervalTime());
  }
  void StopHoldTimer() override { timer.Stop(); }
  void ApplyImage() override { ++applied; }
  void LoadExtern() override { ++externs_loaded; }

  // Moves the virtual clock on tick by tick, firing what falls due.
  void Hold(uint32_t ticks) {
    uint32_t now = bw::platform::TickCount();
    for (uint32_t i = 0; i < ticks; ++i) {
      bw::platform::SetVirtualTickCount(++now);
      while (timer.TakeDue(now)) HandleHoldTimer();
    }
  }
  void Click() {
    HandleMouseDown();
    OnNativeRelease();
  }

  fw::HoldSchedule timer;
  int externs_loaded = 0;
  int applied = 0;
};

struct Heard {
  std::string what;
  db::IEventSender* sender;
  db::IEventArguments* arguments;
};

class Recorder : public db::EventResponder {
 public:
  explicit Recorder(const std::string& name = "") : EventResponder(name) {}
  void OnClick(db::IEventSender* s, db::IEventArguments* a) override {
    heard.push_back({"click", s, a});
  }
  void OnDoubleClick(db::IEventSender* s, db::IEventArguments* a) override {
    heard.push_back({"double", s, a});
  }
  void OnClickAndHold(db::IEventSender* s, db::IEventArguments* a) override {
    heard.push_back({"hold", s, a});
  }
  void OnDrag(db::IEventSender* s, db::IEventArguments* a) override {
    heard.push_back({"drag", s, a});
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Heard& h : heard) n += h.what == what;
    return n;
  }
  std::vector<Heard> heard;
};

// A parent that takes its children's mouse notifications.
class MouseParent : public fw::Object, public fw::MouseResponder {
 public:
  MouseParent() : Object(nullptr) {}
  void OnMouseDown(MouseResponder* source) override { log.push_back({"down", source}); }
  void OnMouseUp(MouseResponder* source) override { log.push_back({"up", source}); }
  void OnMouseEnter(MouseResponder* source) override { log.push_back({"enter", source}); }
  void OnMouseLeave(MouseResponder* source) override { log.push_back({"leave", source}); }
  std::vector<std::pair<std::string, MouseResponder*>> log;
};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { bw::platform::SetVirtualTickCount(1000); }
  void TearDown() override {
    buttons_.clear();
    bw::platform::ClearVirtualTickCount();
  }

  TestButton& Make(Attributes attributes, int32_t width = 40) {
    buttons_.push_back(std::make_unique<TestButton>(nullptr));
    TestButton& button = *buttons_.back();
    button.Width().Set(width);
    button.ReadLayoutAttributes(attributes);
    button.Create();
    button.ApplyInitialState();
    return button;
  }

 private:
  std::vector<std::unique_ptr<TestButton>> buttons_;
};

TEST_F(ButtonTest, ReadsItsLayoutAttributes) {
  struct Case {
    Attributes attributes;
    void (*check)(TestButton&);
  };
  const std::vector<Case> cases = {
      {{{"command", "Brush"}, {"command-id", "5"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetCommandText(), "Brush");
         EXPECT_EQ(b.GetCommandId(), -1);
       }},
      {{{"command-id", " 12abc"}}, [](TestButton& b) { EXPECT_EQ(b.GetCommandId(), 12); }},
      {{{"command-id", "x12"}}, [](TestButton& b) { EXPECT_EQ(b.GetCommandId(), -1); }},
      {{{"behaviour", "sticky,toggle"}},
       [](TestButton& b) {
         EXPECT_TRUE(b.IsSticky());
         EXPECT_TRUE(b.IsToggle());
         EXPECT_FALSE(b.RetainsFocus());
       }},
      {{{"image-button-type", "iconic touchsmart"}, {"constrain-square", "true"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageButtonKind(), fw::Button::kKindIconic);
         EXPECT_TRUE(b.ConstrainsSquare());
       }},
      {{{"image-button-type", "pushbutton"}, {"constrain-square", "true"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageButtonKind(), fw::Button::kKindPushButton);
         EXPECT_FALSE(b.ConstrainsSquare());
       }},
      {{},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageButtonKind(), fw::Button::kKindDefault);
         EXPECT_TRUE(b.DrawsBackground());
         EXPECT_EQ(b.GetTextStyle(), 20u);
         EXPECT_EQ(b.GetImageResolution(), 40);
         EXPECT_EQ(b.GetHoldTime(), -1);
       }},
      {{{"image-button-type", "colorize"},
        {"image-file", "data-source:X;type:4-State;"},
        {"image-up", "up.png"}},
       [](TestButton& b) {
         EXPECT_FALSE(b.DrawsBackground());
         EXPECT_TRUE(b.IsColorized());
         EXPECT_TRUE(b.GetBackgroundImageFiles()[0].empty());
       }},
      {{{"image-file", "location:Toolbox; type:4-State;"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageKind(), fw::Button::kImageColorize);
         EXPECT_EQ(b.GetImageFile(), L"Toolbox");
       }},
      {{{"image-file", "enabled: a.png; disabled: b.png; scale: 0.5; position: top-center;"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageFile(), L"a.png");
         EXPECT_EQ(b.GetDisabledImageFile(), L"b.png");
         EXPECT_FLOAT_EQ(b.GetImageScale(), 0.5f);
         EXPECT_EQ(b.GetImageAlign(), 7);
       }},
      {{{"disabled-opacity", "1.7"}},
       [](TestButton& b) { EXPECT_EQ(b.GetDisabledOpacity(), 1.0f); }},
      {{{"disabled-opacity", "-0.3"}},
       [](TestButton& b) { EXPECT_EQ(b.GetDisabledOpacity(), 0.0f); }},
      {{{"image-resolution", "0"}}, [](TestButton& b) { EXPECT_EQ(b.GetImageResolution(), 40); }},
      {{{"image-resolution", "64"}}, [](TestButton& b) { EXPECT_EQ(b.GetImageResolution(), 64); }},
      {{{"overlay", "location: Marks; colorize: false;"}},
       [](TestButton& b) {
         EXPECT_TRUE(b.HasOverlay());
         EXPECT_FALSE(b.IsOverlayColorized());
         EXPECT_EQ(b.GetOverlayLocation(), "Marks");
       }},
      {{{"image-crop", "to-center largest-square"}, {"image-align", "center-scale"}},
       [](TestButton& b) {
         EXPECT_EQ(b.GetImageCrop(), fw::Button::kCropLargestSquare);
         EXPECT_EQ(b.GetImageAlign(), 3);
       }},
      {{{"behaviour", "toggle"}, {"default-pushed", "true"}},
       [](TestButton& b) {
         EXPECT_TRUE(b.IsPushed());
         EXPECT_EQ(b.GetVisualState(), fw::Button::kStatePushed);
       }},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    cases[i].check(Make(cases[i].attributes));
  }
}

TEST_F(ButtonTest, ClickReachesTheNamedResponderOrRunsTheMenuKey) {
  Recorder named("ButtonTestResponder");
  TestButton& bound = Make({{"onClick", "event-responder:ButtonTestResponder"},
                            {"onDoubleClick", "ButtonTestResponder"}});
  bound.Click();
  bound.HandleDoubleClick();
  ASSERT_EQ(named.heard.size(), 2u);
  EXPECT_EQ(named.heard[0].what, "click");
  EXPECT_EQ(named.heard[0].sender, static_cast<db::IEventSender*>(&bound));
  EXPECT_EQ(named.heard[0].arguments, nullptr);
  EXPECT_EQ(named.heard[1].what, "double");
  EXPECT_TRUE(bound.GetMenuCommandKey().empty());

  int ran = 0;
  menus::register_command_record(
      {"MenuTest|ButtonKey", 901, [&](const menus::CommandCall&) { ++ran; }, nullptr});
  TestButton& keyed = Make({{"onClick", "MenuTest|ButtonKey"}});
  keyed.Click();
  keyed.Click();
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(named.heard.size(), 2u);
}

TEST_F(ButtonTest, MouseNotificationsGoToAMouseResponderParent) {
  MouseParent parent;
  auto* child = new TestButton(&parent);
  child->HandleMouseEnter();
  child->HandleMouseDown();
  child->HandleMouseUp();
  child->HandleMouseLeave();
  ASSERT_EQ(parent.log.size(), 4u);
  EXPECT_EQ(parent.log[1].first, "down");
  EXPECT_EQ(parent.log[1].second, static_cast<fw::MouseResponder*>(child));
  EXPECT_EQ(child->GetVisualState(), fw::Button::kStateNormal);

  // A parent that is no mouse responder leaves the look to the button.
  fw::Object plain(nullptr);
  auto* own = new TestButton(&plain);
  own->Dispatch(&plain, &fw::MouseResponder::OnMouseDown);
  EXPECT_EQ(own->GetVisualState(), fw::Button::kStatePressed);
  own->Dispatch(nullptr, &fw::MouseResponder::OnMouseUp);
  EXPECT_EQ(own->GetVisualState(), fw::Button::kStateHover);
}

TEST_F(ButtonTest, PressReleaseAndTogglesFollowTheVisualStates) {
  db::DataSource<int16_t> tool("button-test-tool", 0, false);
  Recorder recorder;
  TestButton& plain = Make({{"data-source", "button-test-tool"}, {"command-id", "4"}});
  plain.GetClickEvent().AddResponder(&recorder);
  plain.HandleMouseEnter();
  EXPECT_EQ(plain.GetVisualState(), fw::Button::kStateHover);
  plain.HandleMouseDown();
  EXPECT_EQ(plain.GetVisualState(), fw::Button::kStatePressed);
  plain.OnNativeRelease();
  EXPECT_EQ(plain.GetVisualState(), fw::Button::kStateHover);
  EXPECT_EQ(recorder.Count("click"), 1);
  EXPECT_EQ(tool.GetValue(), 4);

  TestButton& toggle = Make({{"behaviour", "toggle"}});
  toggle.Click();
  EXPECT_TRUE(toggle.IsPushed());
  EXPECT_EQ(toggle.GetVisualState(), fw::Button::kStatePushed);
  toggle.Click();
  EXPECT_FALSE(toggle.IsPushed());
  EXPECT_EQ(toggle.GetVisualState(), fw::Button::kStateHover);

  TestButton& sticky = Make({{"behaviour", "toggle sticky"}});
  sticky.Click();
  sticky.Click();
  EXPECT_TRUE(sticky.IsPushed());
  EXPECT_EQ(sticky.GetVisualState(), fw::Button::kStatePressed);
}

TEST_F(ButtonTest, HoldTimerFiresOnTheVirtualClock) {
  struct Case {
    const char* hold;
    const char* interval;
    uint32_t heldTicks;
    int holds;
  };
  // 300 ms and 100 ms are 18 and 6 ticks: firings at 300, 400, ..., 1000 ms.
  const Case cases[] = {{"300", "100", 63, 8}, {"500", "0", 120, 1}, {"", "100", 120, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hold);
    Recorder recorder;
    TestButton& button = Make({{"hold-time", c.hold}, {"interval-time", c.interval}});
    button.GetClickEvent().AddResponder(&recorder);
    button.GetClickAndHoldEvent().AddResponder(&recorder);
    button.HandleMouseDown();
    button.Hold(c.heldTicks);
    EXPECT_EQ(recorder.Count("hold"), c.holds);
    button.OnNativeRelease();
    button.Hold(60);
    EXPECT_EQ(recorder.Count("hold"), c.holds);
    EXPECT_EQ(recorder.Count("click"), 1);
  }
}

TEST_F(ButtonTest, LeavingOrDisablingStopsTheRepeatAtOnce) {
  Recorder recorder;
  TestButton& left = Make({{"hold-time", "300"}, {"interval-time", "100"}});
  left.GetClickAndHoldEvent().AddResponder(&recorder);
  left.HandleMouseDown();
  left.Hold(18);
  left.HandleMouseLeave();
  left.Hold(60);
  EXPECT_EQ(recorder.Count("hold"), 1);

  // A held arrow disabled under the pointer must not go on scrolling.
  TestButton& disabled = Make({{"hold-time", "300"}, {"interval-time", "100"}});
  disabled.GetClickAndHoldEvent().AddResponder(&recorder);
  disabled.HandleMouseDown();
  disabled.Hold(18);
  disabled.Disable();
  disabled.Hold(60);
  EXPECT_EQ(recorder.Count("hold"), 2);

  // A disabled button shows no press and starts no timer.
  TestButton& off = Make({{"hold-time", "0"}});
  off.Disable();
  off.HandleMouseDown();
  EXPECT_FALSE(off.timer.IsRunning());
  EXPECT_EQ(off.GetVisualState(), fw::Button::kStateNormal);
}

TEST_F(ButtonTest, DisabledButtonIgnoresClicksButStillDrags) {
  Recorder recorder;
  TestButton& button = Make({});
  button.GetClickEvent().AddResponder(&recorder);
  button.GetDragEvent().AddResponder(&recorder);
  button.Disable();
  button.OnNativeRelease();
  button.HandleDoubleClick();
  button.HandleDrag();
  EXPECT_EQ(recorder.Count("click"), 0);
  EXPECT_EQ(recorder.Count("drag"), 1);
  EXPECT_FALSE(fw::Button::IsDragMove(9, -9));
  EXPECT_TRUE(fw::Button::IsDragMove(0, -10));
}

TEST_F(ButtonTest, ReleaseCountsThePaintingFocusUnlessItRetainsFocus) {
  db::DataSource<int32_t> focus(db::kSourcePaintingFocusCount, 0, false);
  Make({}).Click();
  Make({{"behaviour", "retain-focus"}}).Click();
  EXPECT_EQ(focus.GetValue(), 1);
}

TEST_F(ButtonTest, TogglesOnOneSourceActAsRadioButtons) {
  db::DataSource<int16_t> choice("button-test-choice", 0, false);
  std::vector<TestButton*> radios;
  for (const char* id : {"1", "2", "3"})
    radios.push_back(&Make(
        {{"data-source", "button-test-choice"}, {"command-id", id}, {"behaviour", "toggle"}}));
  radios[1]->Click();
  EXPECT_EQ(choice.GetValue(), 2);
  EXPECT_FALSE(radios[0]->IsPushed());
  EXPECT_TRUE(radios[1]->IsPushed());
  EXPECT_FALSE(radios[2]->IsPushed());
  choice.SetValue(7);
  for (TestButton* radio : radios) EXPECT_FALSE(radio->IsPushed());
}

TEST_F(ButtonTest, TheChosenButtonLoadsItsActivationExtern) {
  db::DataSource<int16_t> choice("button-test-extern", 0, false);
  TestButton& one = Make({{"data-source", "button-test-extern"}, {"command-id", "1"}});
  TestButton& two = Make({{"data-source", "button-test-extern"}, {"command-id", "2"}});
  one.SetExtern("panel.xml", "panel", fw::Object::kExternActivate);
  two.SetExtern("other.xml", "other", fw::Object::kExternLoad);
  choice.SetValue(1);
  choice.SetValue(2);
  EXPECT_EQ(one.externs_loaded, 1) << "only when chosen, only for the activate trigger";
  EXPECT_EQ(two.externs_loaded, 0);
}

TEST_F(ButtonTest, BooleanAndTextSourcesCompareTheButtonsValue) {
  db::DataSource<bool> flag("button-test-flag", true, false);
  TestButton& zero =
      Make({{"data-source", "button-test-flag"}, {"command-id", "0"}, {"behaviour", "toggle"}});
  EXPECT_FALSE(zero.IsPushed());
  zero.Click();
  EXPECT_FALSE(flag.GetValue());
  EXPECT_TRUE(zero.IsPushed());

  TestButton& follows = Make({{"data-source", "button-test-flag"}, {"behaviour", "toggle"}});
  follows.Click();
  EXPECT_TRUE(flag.GetValue());
  EXPECT_TRUE(follows.IsPushed());

  db::DataSource<TVXStringUTF8> tool("button-test-text", TVXStringUTF8("brush"), false);
  TestButton& text =
      Make({{"data-source", "button-test-text"}, {"command", "Brush"}, {"behaviour", "toggle"}});
  EXPECT_FALSE(text.IsPushed());
  tool.SetValue(TVXStringUTF8("Brush"));
  EXPECT_TRUE(text.IsPushed());

  db::DataSource<float> other("button-test-float", 1.0f, false);
  TestButton& ignored =
      Make({{"data-source", "button-test-float"}, {"command-id", "1"}, {"behaviour", "toggle"}});
  ignored.Click();
  EXPECT_EQ(other.GetValue(), 1.0f);
}

TEST_F(ButtonTest, DefaultPushedWritesAtStartAndOnGroupLoaded) {
  db::DataSource<int16_t> choice("button-test-default", 0, false);
  Make({{"data-source", "button-test-default"}, {"command-id", "3"}, {"default-pushed", "true"}})
      .OnNotify("group-loaded", *std::make_unique<fw::NotifyArguments>());
  EXPECT_EQ(choice.GetValue(), 3);
  choice.SetValue(0);
  TestButton& again = Make(
      {{"data-source", "button-test-default"}, {"command-id", "5"}, {"default-pushed", "true"}});
  EXPECT_EQ(choice.GetValue(), 5);
  choice.SetValue(0);
  again.Notify("group-loaded");
  EXPECT_EQ(choice.GetValue(), 5);
}

TEST_F(ButtonTest, ImageFileSourceIsMadeWhenAbsentAndNamesTheInactivePicture) {
  TestButton& button =
      Make({{"image-file", "location:Toolbox;data-source:button-test-tool-name;type:2-State;"}});
  auto* source = button.GetImageFileSource();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(db::GetDataSourceCollection()->Find("button-test-tool-name"), source);
  EXPECT_TRUE(source->GetValue().ToWString().empty());
  EXPECT_EQ(button.GetImageKind(), fw::Button::kImageTwoState);
  source->SetValue(TVXStringUTF8("Brush"));
  EXPECT_EQ(button.GetDisabledImageFile(), L"Toolbox/Brush-inactive.png");
}

TEST_F(ButtonTest, PlacesPicturesByTheirCode) {
  struct Case {
    uint8_t code;
    float width, height;
    fw::Button::Placement expected;
  };
  // A 40 x 40 button, margin 2, scale 0.5; y counts up from the bottom.
  const Case cases[] = {
      {0, 10, 20, {15, 10, 10, 20, 0, 0}},  {1, 10, 20, {0, 10, 10, 20, 0, 0}},
      {2, 100, 50, {0, 10, 40, 20, 0, 0}},  {2, 50, 100, {10, 0, 20, 40, 0, 0}},
      {4, 10, 20, {28, 10, 10, 20, 0, 0}},  {5, 10, 20, {28, 18, 10, 20, 0, 0}},
      {6, 10, 20, {2, 18, 10, 20, 0, 0}},   {7, 100, 50, {10, 20, 20, 10, 0, 0}},
      {8, 100, 50, {10, 10, 20, 10, 0, 0}},
  };
  TestButton& button = Make({}, 40);
  button.Height().Set(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    const auto p = button.ComputeImagePlacement(c.code, 2, c.width, c.height, 0.5f, nullptr);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.width, c.expected.width);
    EXPECT_FLOAT_EQ(p.height, c.expected.height);
  }
  // Centre-scale re-centres a 20 x 20 main picture given as 30 x 30.
  const fw::Button::Placement shifted = button.ComputeImagePlacement(
      3, 0, 30, 30, 1, std::make_unique<ut::Size>(ut::Size{20, 20}).get());
  EXPECT_FLOAT_EQ(shifted.shiftX, 10);
  EXPECT_FLOAT_EQ(shifted.shiftY, 10);
}

TEST_F(ButtonTest, DisplayScaleFollowsTheScreensHeight) {
  // The display's available height: the menu bar is not counted.
  bw::platform::SetHeadlessScreen({0, 0, 1600, 1222}, 96);
  EXPECT_FLOAT_EQ(fw::Button::GetDisplayScale(), 1.2f);
}

TEST_F(ButtonTest, DynamicButtonTakesItsBoundsAndCompareText) {
  db::DataSource<TVXStringUTF8> selection("button-test-selection", TVXStringUTF8("key-b"), false);
  const std::wstring key = L"key-b";
  TestButton button(nullptr);
  std::map<std::string, std::string> attributes{{"data-source", "button-test-selection"}};
  button.ReadLayoutAttributes(attributes);
  button.MakeRadioLike();
  button.InitDynamic({3, 4, 24, 25}, fw::Button::kKindIconic, &key, true);
  EXPECT_EQ(button.GetBounds(), (fw::IFrameworkObject::Rect{3, 4, 24, 25}));
  EXPECT_TRUE(button.IsEmbedded());
  EXPECT_TRUE(button.IsPushed());
  selection.SetValue(TVXStringUTF8("key-c"));
  EXPECT_FALSE(button.IsPushed());
  // The entry writes its empty command text; its list sets the real key.
  button.WriteValueToSource();
  EXPECT_TRUE(selection.GetValue().ToWString().empty());
}

TEST_F(ButtonTest, DoubleClickWritesIdOrTextButLeavesABooleanAlone) {
  db::DataSource<int16_t> id("button-test-double-id", 0, false);
  db::DataSource<TVXStringUTF8> text("button-test-double-text", TVXStringUTF8(), false);
  db::DataSource<bool> flag("button-test-double-flag", false, false);
  Make({{"data-source", "button-test-double-id"}, {"command-id", "9"}}).HandleDoubleClick();
  Make({{"data-source", "button-test-double-text"}, {"command", "Pen"}}).HandleDoubleClick();
  Make({{"data-source", "button-test-double-flag"}, {"command-id", "1"}}).HandleDoubleClick();
  EXPECT_EQ(id.GetValue(), 9);
  EXPECT_EQ(text.GetValue().ToWString(), L"Pen");
  EXPECT_FALSE(flag.GetValue());
}

}  // namespace
