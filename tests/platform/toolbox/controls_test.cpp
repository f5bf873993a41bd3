#include "platform/toolbox/controls.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "support/posted_input.h"

namespace controlstest {

using namespace bw::platform;

// Top, left, bottom, right, comparable.
std::array<int, 4> Edges(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

std::vector<std::string>* g_heard = nullptr;

struct Probe {
  std::string name;
  OSStatus answer = kEventNotHandledErr;
  EventHandlerRef remove_on_call = 0;
};

OSStatus Record(EventHandlerCallRef, EventRef event, void* user) {
  auto* probe = static_cast<Probe*>(user);
  g_heard->push_back(probe->name + ":" + std::to_string(GetEventKind(event)));
  if (probe->remove_on_call != 0) RemoveEventHandler(probe->remove_on_call);
  return probe->answer;
}

class HandlerChains : public ::testing::Test {
 protected:
  void SetUp() override { g_heard = &heard; }
  void TearDown() override { g_heard = nullptr; }
  OSStatus Send(uint32_t kind, EventTargetRef target) {
    EventRef e = nullptr;
    CreateEvent(kEventClassControl, kind, &e);
    const OSStatus status = SendEventToEventTarget(e, target);
    ReleaseEvent(e);
    return status;
  }
  std::vector<std::string> heard;
};

TEST_F(HandlerChains, RunLastInstalledFirstUntilOneHandlesTheEvent) {
  EventTargetRef app = GetApplicationEventTarget();
  const EventTypeSpec click{kEventClassControl, kEventControlClick};
  Probe first{"first", kNoErr}, second{"second"}, third{"third", kEventNotHandledErr};
  EventHandlerRef a = 0, b = 0, c = 0;
  ASSERT_EQ(InstallEventHandler(app, Record, 1, &click, &first, &a), kNoErr);
  InstallEventHandler(app, Record, 1, &click, &second, &b);
  InstallEventHandler(app, Record, 1, &click, &third, &c);
  EXPECT_EQ(Send(kEventControlClick, app), kNoErr);
  EXPECT_EQ(heard, (std::vector<std::string>{"third:13", "second:13", "first:13"}));
  // A type nobody asked for reaches nobody.
  heard.clear();
  EXPECT_EQ(Send(kEventControlDraw, app), kEventNotHandledErr);
  EXPECT_TRUE(heard.empty());
  // Adding a type to a handler serves it there; a type added twice counts once.
  const EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  ASSERT_EQ(AddEventTypesToHandler(a, 1, &draw), kNoErr);
  AddEventTypesToHandler(a, 1, &draw);
  EXPECT_EQ(event_handler_type_count(a), 2u);
  EXPECT_EQ(Send(kEventControlDraw, app), kNoErr);
  EXPECT_EQ(heard, (std::vector<std::string>{"first:4"}));
  EXPECT_EQ(RemoveEventHandler(b), kNoErr);
  EXPECT_EQ(RemoveEventHandler(b), kParamErr);
  EXPECT_EQ(AddEventTypesToHandler(b, 1, &draw), kParamErr);
}

TEST_F(HandlerChains, SkipAHandlerThatAnEarlierOneRemoved) {
  EventTargetRef app = GetApplicationEventTarget();
  const EventTypeSpec click{kEventClassControl, kEventControlClick};
  Probe lower{"lower"}, upper{"upper"};
  EventHandlerRef low = 0;
  InstallEventHandler(app, Record, 1, &click, &lower, &low);
  upper.remove_on_call = low;
  InstallEventHandler(app, Record, 1, &click, &upper, nullptr);
  EXPECT_EQ(Send(kEventControlClick, app), kEventNotHandledErr);
  EXPECT_EQ(heard, (std::vector<std::string>{"upper:13"}));
}

TEST_F(HandlerChains, GoWithTheirWindowAndTolerateNullTargets) {
  WindowRef w = NewWindow({0, 0, 100, 100}, "w", true, 0, true, false, 0);
  ControlRef pane = nullptr;
  const QDRect r{0, 0, 10, 10};
  CreateUserPaneControl(w, &r, 0, &pane);
  const EventTypeSpec click{kEventClassControl, kEventControlClick};
  Probe probe{"p"};
  EventHandlerRef on_window = 0, on_control = 0;
  InstallEventHandler(GetWindowEventTarget(w), Record, 1, &click, &probe, &on_window);
  InstallEventHandler(GetControlEventTarget(pane), Record, 1, &click, &probe, &on_control);
  DisposeWindow(w);
  EXPECT_EQ(RemoveEventHandler(on_window), kParamErr);
  EXPECT_EQ(RemoveEventHandler(on_control), kParamErr);
  EXPECT_EQ(GetWindowEventTarget(nullptr), nullptr);
  EXPECT_EQ(GetControlEventTarget(nullptr), nullptr);
  EXPECT_EQ(InstallEventHandler(nullptr, Record, 1, &click, &probe, nullptr), kParamErr);
  EXPECT_EQ(SendEventToEventTarget(nullptr, GetApplicationEventTarget()), kParamErr);
}

TEST(EventParameters, AreTypedAndCopied) {
  EventRef e = nullptr;
  ASSERT_EQ(CreateEvent(kEventClassMouse, kEventMouseDown, &e), kNoErr);
  QDPoint p{3, 4};
  SetEventParameter(e, kEventParamWindowMouseLocation, typeQDPoint, p);
  p.h = 99;
  QDPoint back{};
  EXPECT_EQ(GetEventParameter(e, kEventParamWindowMouseLocation, typeQDPoint, &back), kNoErr);
  EXPECT_EQ(back, (QDPoint{3, 4}));
  uint32_t count = 0;
  EXPECT_EQ(GetEventParameter(e, kEventParamWindowMouseLocation, typeUInt32, &count),
            kEventParameterTypeErr);
  EXPECT_EQ(GetEventParameter(e, kEventParamClickCount, typeUInt32, &count),
            kEventParameterNotFoundErr);
  ReleaseEvent(e);
}

TEST(Controls, NestInZOrderAndHitTheDeepestTopmost) {
  WindowRef w = NewWindow({50, 60, 250, 260}, "w", true, 0, true, false, 0);
  ControlRef under = nullptr, over = nullptr, inner = nullptr;
  const QDRect big{0, 0, 100, 100}, small{10, 10, 30, 30};
  CreateUserPaneControl(w, &big, kControlSupportsEmbedding, &under);
  CreatePushButtonControl(w, &big, nullptr, &over);
  CreateBevelButtonControl(nullptr, &small, nullptr, kControlBevelButtonSmallBevel,
                           kControlBehaviorSticky, nullptr, &inner);
  ASSERT_EQ(EmbedControl(inner, under), kNoErr);
  EXPECT_EQ(GetControlOwner(inner), w);
  for (ControlRef c : {under, over, inner}) ShowControl(c);
  EXPECT_EQ(FindControlAt(w, 20, 20), over);
  HideControl(over);
  EXPECT_EQ(FindControlAt(w, 20, 20), inner);
  EXPECT_EQ(FindControlAt(w, 50, 50), under);
  HideControl(under);
  EXPECT_FALSE(IsControlVisible(inner));
  EXPECT_EQ(FindControlAt(w, 20, 20), nullptr);
  // A sticky bevel holds 0 or 1 only.
  SetControl32BitValue(inner, 5);
  EXPECT_EQ(GetControl32BitValue(inner), 1);
  EXPECT_EQ(dump_controls(w),
            "user-pane 0 0 100 100 value 0 hidden enabled\n"
            "  bevel-button 10 10 30 30 value 1 visible enabled\n"
            "push-button 0 0 100 100 value 0 hidden enabled\n");
}

TEST(Controls, AcceptNullEverywhere) {
  QDRect r{1, 2, 3, 4};
  MoveControl(nullptr, 1, 1);
  SizeControl(nullptr, 1, 1);
  SetControlBounds(nullptr, &r);
  ShowControl(nullptr);
  EnableControl(nullptr);
  SetControl32BitValue(nullptr, 1);
  SetControlReference(nullptr, 7);
  DisposeControl(nullptr);
  EXPECT_EQ(GetControlBounds(nullptr, &r)->right, 0);
  EXPECT_FALSE(IsControlVisible(nullptr));
  EXPECT_EQ(GetControlReference(nullptr), 0u);
  EXPECT_EQ(GetControlOwner(nullptr), nullptr);
  ControlRef root = nullptr;
  EXPECT_EQ(GetRootControl(nullptr, &root), kParamErr);
  EXPECT_EQ(EmbedControl(nullptr, nullptr), kParamErr);
  EXPECT_EQ(HIViewSetFrame(nullptr, {}), kParamErr);
  EXPECT_EQ(SetBevelButtonGraphicAlignment(nullptr, 0, 0, 0), kParamErr);
}

TEST(QuickDrawRects, ClampInsteadOfWrapping) {
  EXPECT_EQ(Edges(qd_rect(10, 20, 70, 20)), Edges(QDRect{20, 10, 40, 80}));
  // An unset length (INT32_MIN) or a far edge stays on its own side.
  EXPECT_EQ(Edges(qd_rect(30000, INT32_MIN, 5000, 1)),
            Edges(QDRect{INT16_MIN, 30000, INT16_MIN, INT16_MAX}));
}

TEST(MousePrimitives, FollowDragsButLeaveTheMouseUpQueued) {
  SetMouseCoalescingEnabled(false);
  bwtest::PostPointer(kMouseDragged, 12, 10);
  bwtest::PostPointer(kMouseDragged, 20, 10);
  bwtest::PostPointer(kMouseUp, 21, 10);
  EXPECT_TRUE(WaitMouseMoved(QDPoint{10, 10}));
  QDPoint at{};
  GetGlobalMouse(&at);
  EXPECT_EQ(at, (QDPoint{10, 12}));
  EXPECT_FALSE(StillDown());
  GetGlobalMouse(&at);
  EXPECT_EQ(at.h, 20);
  EXPECT_FALSE(WaitMouseMoved(at));
  EXPECT_EQ(PendingPointerEventCount(), 1u);
  ASSERT_TRUE(TakePendingMouseEvent(kMouseUp).has_value());
  // With nothing pending the button counts as released: nothing waits.
  EXPECT_FALSE(StillDown());
  EXPECT_FALSE(WaitMouseMoved(at));
}

OSStatus Answer(EventHandlerCallRef, EventRef event, void* user) {
  QDPoint where{};
  GetEventParameter(event, kEventParamWindowMouseLocation, typeQDPoint, &where);
  static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(GetEventKind(event)) +
                                                          "@" + std::to_string(where.h) + "," +
                                                          std::to_string(where.v));
  return kEventNotHandledErr;
}

TEST(MouseEvents, ReachTheWindowInContentCoordinatesAndCrossTrackingRegions) {
  WindowRef w = NewWindow({100, 100, 300, 300}, "titled", true, 0, true, false, 0);
  std::vector<std::string> seen;
  const EventTypeSpec mouse[] = {{kEventClassMouse, kEventMouseDown},
                                 {kEventClassMouse, kEventMouseEntered},
                                 {kEventClassMouse, kEventMouseExited}};
  InstallEventHandler(GetWindowEventTarget(w), Answer, 3, mouse, &seen, nullptr);
  MouseTrackingRef region = nullptr;
  CreateMouseTrackingRegion(w, QDRect{10, 10, 20, 20}, {0x51A0, 5}, &region);
  SendMouseEvent(kEventMouseDown, 115, 115, 1, 0);
  SendMouseEvent(kEventMouseMoved, 130, 130, 0, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"8@15,15", "1@15,15", "9@30,30"}));
  EXPECT_EQ(ReleaseMouseTrackingRegion(region), kNoErr);
  EXPECT_EQ(ReleaseMouseTrackingRegion(region), kParamErr);
}

OSStatus CountClick(EventHandlerCallRef, EventRef event, void* user) {
  if (GetEventKind(event) == kEventControlHit) ++static_cast<int*>(user)[1];
  if (GetEventKind(event) == kEventControlClick) ++static_cast<int*>(user)[0];
  return kEventNotHandledErr;
}

TEST(MouseEvents, StandardHandlerClicksAndHitsAButtonReleasedInside) {
  // Below the menu bar, so the content starts at (0, 100).
  WindowRef w = NewWindow({0, 100, 200, 300}, "w", true, 0, true, false, 0);
  ControlRef button = nullptr;
  const QDRect r{10, 10, 30, 60};
  CreateBevelButtonControl(w, &r, nullptr, 0, kControlBehaviorSticky, nullptr, &button);
  ShowControl(button);
  int counts[2] = {0, 0};
  const EventTypeSpec types[] = {{kEventClassControl, kEventControlClick},
                                 {kEventClassControl, kEventControlHit}};
  InstallEventHandler(GetControlEventTarget(button), CountClick, 2, types, counts, nullptr);
  SendMouseEvent(kEventMouseDown, 20, 120, 1, 0);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(GetControl32BitValue(button), 1);
  // Released outside: clicked, but no hit.
  SetMouseCoalescingEnabled(false);
  bwtest::PostPointer(kMouseDragged, 150, 150);
  bwtest::PostPointer(kMouseUp, 150, 150);
  SendMouseEvent(kEventMouseDown, 20, 120, 1, 0);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(GetControl32BitValue(button), 1);
}

std::vector<int32_t>* g_steps = nullptr;
void RecordStep(ControlRef control, int16_t) {
  g_steps->push_back(GetControl32BitValue(control));
}

TEST(SliderControl, ThumbDragStepsLiveAndTrackPressesPage) {
  // Content from (0, 100); a 111-pixel track from 0 to 1000, so every pixel
  // the thumb moves is 10.
  WindowRef w = NewWindow({0, 100, 300, 300}, "w", true, 0, true, false, 0);
  const QDRect r{10, 0, 28, 111};
  ControlRef slider = nullptr;
  ASSERT_EQ(CreateSliderControl(w, &r, 2000, 0, 1000, kControlSliderPointsDownOrRight, 6, true,
                                RecordStep, &slider),
            kNoErr);
  ShowControl(slider);
  EXPECT_EQ(GetControl32BitValue(slider), 1000) << "kept within the range";
  SetControl32BitValue(slider, 0);
  QDRect best{};
  GetBestControlRect(slider, &best, nullptr);
  EXPECT_EQ(Edges(best), (std::array<int, 4>{10, 0, 34, 111}));
  const int16_t small = kControlSizeSmall, bogus = 7;
  EXPECT_EQ(SetControlData(slider, kControlEntireControl, kControlSizeTag, 2, &small), kNoErr);
  EXPECT_EQ(SetControlData(slider, kControlEntireControl, kControlSizeTag, 2, &bogus), kParamErr);
  int16_t size = -1;
  GetControlData(slider, kControlEntireControl, kControlSizeTag, 2, &size, nullptr);
  EXPECT_EQ(size, kControlSizeSmall);

  std::vector<int32_t> steps;
  g_steps = &steps;
  SetMouseCoalescingEnabled(false);
  // The thumb (0..10) grabbed at its centre, dragged right and then beyond.
  bwtest::PostPointer(kMouseDragged, 25, 120);
  bwtest::PostPointer(kMouseDragged, 55, 120);
  bwtest::PostPointer(kMouseDragged, 400, 120);
  bwtest::PostPointer(kMouseUp, 400, 120);
  SendMouseEvent(kEventMouseDown, 5, 120, 1, 0);
  EXPECT_EQ(steps, (std::vector<int32_t>{200, 500, 1000}));
  ASSERT_TRUE(TakePendingMouseEvent(kMouseUp).has_value()) << "the up is the window's";

  // A press left of the thumb pages down by a tenth, once per event held.
  steps.clear();
  bwtest::PostPointer(kMouseDragged, 5, 120);
  bwtest::PostPointer(kMouseUp, 5, 120);
  SendMouseEvent(kEventMouseDown, 5, 120, 1, 0);
  EXPECT_EQ(steps, (std::vector<int32_t>{900, 800}));
  TakePendingMouseEvent(kMouseUp);

  // Without live tracking nothing is called.
  steps.clear();
  slider->live_tracking = false;
  SendMouseEvent(kEventMouseDown, 5, 120, 1, 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(GetControl32BitValue(slider), 700);
  g_steps = nullptr;
  EXPECT_EQ(GetBestControlRect(nullptr, &best, nullptr), kParamErr);
  EXPECT_EQ(SetControlData(nullptr, kControlEntireControl, kControlSizeTag, 2, &small), kParamErr);
  DisposeWindow(w);
}

OSStatus AnswerAutoToggle(EventHandlerCallRef, EventRef event, void* user) {
  auto* answer = static_cast<OSStatus*>(user);
  return GetEventKind(event) == kEventControlGetAutoToggleValue ? *answer : kEventNotHandledErr;
}

TEST(TwoStateControls, ToggleThemselvesOnlyWhenNoHandlerTakesTheAutoToggleValue) {
  WindowRef w = NewWindow({0, 100, 200, 300}, "w", true, 0, true, false, 0);
  const QDRect r{10, 10, 30, 60};
  struct Case {
    const char* what;
    bool radio;
    bool auto_toggle;
    OSStatus answer;
    std::vector<int32_t> values;  // after each of three clicks
  } cases[] = {
      {"a check box left alone flips", false, true, kEventNotHandledErr, {1, 0, 1}},
      {"a check box whose handler took it stays", false, true, kNoErr, {0, 0, 0}},
      {"a radio button left alone turns on", true, true, kEventNotHandledErr, {1, 1, 1}},
      {"without auto-toggle nothing toggles", false, false, kEventNotHandledErr, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlRef control = nullptr;
    const std::wstring title = L"Wet";
    const auto create = c.radio ? CreateRadioButtonControl : CreateCheckBoxControl;
    ASSERT_EQ(create(w, &r, &title, 0, c.auto_toggle, &control), kNoErr);
    ShowControl(control);
    OSStatus answer = c.answer;
    const EventTypeSpec ask{kEventClassControl, kEventControlGetAutoToggleValue};
    InstallEventHandler(GetControlEventTarget(control), AnswerAutoToggle, 1, &ask, &answer,
                        nullptr);
    int counts[2] = {0, 0};
    const EventTypeSpec hit{kEventClassControl, kEventControlHit};
    InstallEventHandler(GetControlEventTarget(control), CountClick, 1, &hit, counts, nullptr);
    std::vector<int32_t> values;
    for (int i = 0; i < 3; ++i) {
      SendMouseEvent(kEventMouseDown, 20, 120, 1, 0);
      values.push_back(GetControl32BitValue(control));
    }
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(counts[1], 3);
    DisposeControl(control);
  }
  DisposeWindow(w);
}

TEST(TwoStateControls, KeepTheirSizeAndFontDataAndAcceptNull) {
  ControlRef box = nullptr;
  const QDRect r{0, 0, 20, 100};
  CreateCheckBoxControl(nullptr, &r, nullptr, 1, true, &box);
  EXPECT_EQ(GetControl32BitValue(box), 1);
  const int16_t size = kControlSizeMini;
  EXPECT_EQ(SetControlData(box, kControlEntireControl, kControlSizeTag, sizeof(size), &size),
            kNoErr);
  EXPECT_EQ(box->size, kControlSizeMini);
  EXPECT_EQ(SetControlData(box, kControlEntireControl, kControlSizeTag, 4, &size), kParamErr);
  ControlFontStyleRec font;
  font.flags = kControlUseFontMask;
  font.font = kControlFontSmallSystemFont;
  EXPECT_EQ(SetControlFontStyle(box, &font), kNoErr);
  EXPECT_EQ(box->font_style.font, kControlFontSmallSystemFont);
  DeactivateControl(box);
  EXPECT_FALSE(IsControlEnabled(box));
  DisposeControl(box);
  EXPECT_EQ(SetControlData(nullptr, 0, kControlSizeTag, sizeof(size), &size), kParamErr);
  EXPECT_EQ(SetControlTitle(nullptr, L"x"), kParamErr);
  ActivateControl(nullptr);
  EXPECT_EQ(CreateRadioButtonControl(nullptr, nullptr, nullptr, 0, true, &box), kParamErr);
}

struct EditLog {
  std::vector<std::string> heard;
};

OSStatus LogEditEvent(EventHandlerCallRef, EventRef event, void* user) {
  auto* log = static_cast<EditLog*>(user);
  if (GetEventKind(event) == kEventControlSetFocusPart) {
    int16_t part = 99;
    GetEventParameter(event, kEventParamControlPart, typeControlPartCode, &part);
    log->heard.push_back("focus " + std::to_string(part));
  } else {
    log->heard.push_back("changed");
  }
  return kEventNotHandledErr;
}

int16_t BlockDigits(Control*, int16_t*, uint16_t* char_code, uint32_t*) {
  return *char_code >= '0' && *char_code <= '9' ? kControlKeyFilterBlockKey
                                                : kControlKeyFilterPassKey;
}

std::wstring EditText(ControlRef field) {
  std::wstring text;
  GetControlData(field, 0, kControlEditTextCFStringTag, sizeof(text), &text, nullptr);
  return text;
}

// One entry point for every kind: each tag reaches the part of the kind
// that knows it, and a tag a kind does not know is refused, not swallowed.
TEST(ControlData, EachTagReachesItsKindsPartOnly) {
  const QDRect r{0, 0, 20, 100};
  ControlRef box = nullptr, text = nullptr, edit = nullptr;
  CreateCheckBoxControl(nullptr, &r, nullptr, 0, true, &box);
  const std::wstring words = L"Grain";
  CreateStaticTextControl(nullptr, &r, &words, nullptr, &text);
  CreateEditUnicodeTextControl(nullptr, &r, &words, false, nullptr, &edit);
  const uint8_t yes = 1;
  const int16_t bad_size = 7;
  const std::wstring* address = &words;
  struct Case {
    ControlRef control;
    uint32_t tag;
    size_t size;
    const void* data;
    OSStatus expected;
  } cases[] = {
      {box, kControlSizeTag, sizeof bad_size, &bad_size, kParamErr},
      {box, kControlStaticTextIsMultilineTag, 1, &yes, kControlDataNotSupportedErr},
      {box, kControlEditTextLockedTag, 1, &yes, kControlDataNotSupportedErr},
      {text, kControlEditTextLockedTag, 1, &yes, kControlDataNotSupportedErr},
      {text, kControlStaticTextCFStringTag, sizeof address, &address, kNoErr},
      {edit, kControlStaticTextIsMultilineTag, 1, &yes, kControlDataNotSupportedErr},
      {edit, kControlEditTextLockedTag, 1, &yes, kNoErr},
      {edit, kControlFontStyleTag, 3, &yes, kControlDataNotSupportedErr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SetControlData(c.control, kControlEntireControl, c.tag, c.size, c.data), c.expected)
        << c.tag;
  EXPECT_TRUE(edit->locked);
  EXPECT_FALSE(box->locked);

  // The font style record and the size tag read back from any kind.
  ControlFontStyleRec style;
  style.flags = kControlUseSizeMask;
  style.size = 9;
  const int16_t small = kControlSizeSmall;
  for (ControlRef control : {box, text, edit}) {
    ASSERT_EQ(SetControlFontStyle(control, &style), kNoErr);
    ASSERT_EQ(SetControlData(control, 0, kControlSizeTag, sizeof small, &small), kNoErr);
    ControlFontStyleRec back;
    int16_t size = 0;
    size_t actual = 0;
    EXPECT_EQ(GetControlData(control, 0, kControlFontStyleTag, sizeof back, &back, &actual),
              kNoErr);
    EXPECT_EQ(actual, sizeof back);
    EXPECT_EQ(back.size, 9);
    EXPECT_EQ(GetControlData(control, 0, kControlSizeTag, sizeof size, &size, nullptr), kNoErr);
    EXPECT_EQ(size, kControlSizeSmall);
  }
  DisposeControl(box);
  DisposeControl(text);
  DisposeControl(edit);
}

TEST(EditText, TypesDeletesMovesSelectsAndTellsOfEachChange) {
  WindowRef w = NewWindow({0, 100, 200, 300}, "w", true, 0, true, false, 0);
  ControlRef field = nullptr;
  const QDRect r{10, 10, 30, 110};
  const std::wstring start = L"wet";
  ASSERT_EQ(CreateEditUnicodeTextControl(w, &r, &start, false, nullptr, &field), kNoErr);
  EditLog log;
  const EventTypeSpec changed{kEventClassTextField, kEventTextDidChange};
  InstallEventHandler(GetControlEventTarget(field), LogEditEvent, 1, &changed, &log, nullptr);
  struct Step {
    uint16_t code;
    uint32_t modifiers;
    const wchar_t* text;
    size_t start, end;
  } steps[] = {
      {'!', 0, L"wet!", 4, 4},
      {8, 0, L"wet", 3, 3},
      {28, 0, L"wet", 2, 2},
      {28, kModifierShift, L"wet", 2, 1},
      {0x10D, 0, L"w\u010Dt", 2, 2},
      {127, 0, L"w\u010D", 2, 2},
      {29, 0, L"w\u010D", 2, 2},
      {'a', kModifierCommand, L"w\u010D", 0, 2},
      {27, 0, L"w\u010D", 0, 2},
      {'x', kModifierCommand, L"", 0, 0},
      {'v', kModifierCommand, L"w\u010D", 2, 2},
      {'v', kModifierCommand, L"w\u010Dw\u010D", 4, 4},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.code);
    EXPECT_EQ(HandleControlKey(field, 0, step.code, step.modifiers), kControlEditTextPart);
    EXPECT_EQ(EditText(field), step.text);
    EXPECT_EQ(field->selection_start, step.start);
    EXPECT_EQ(field->selection_end, step.end);
  }
  // Seven steps changed the text.
  EXPECT_EQ(log.heard.size(), 7u);

  // Locked: no typing, no cut, no paste; setting the text is no edit.
  const uint8_t locked = 1;
  SetControlData(field, 0, kControlEditTextLockedTag, 1, &locked);
  const size_t before = log.heard.size();
  for (uint16_t code : {uint16_t('z'), uint16_t(8), uint16_t(127)})
    HandleControlKey(field, 0, code, 0);
  HandleControlKey(field, 0, 'v', kModifierCommand);
  const std::wstring replaced = L"dry";
  SetControlData(field, 0, kControlEditTextCFStringTag, sizeof(replaced), &replaced);
  EXPECT_EQ(EditText(field), L"dry");
  EXPECT_EQ(log.heard.size(), before);

  // The key filter sees every key first.
  const uint8_t unlocked = 0;
  SetControlData(field, 0, kControlEditTextLockedTag, 1, &unlocked);
  ControlKeyFilterUPP filter = BlockDigits;
  SetControlData(field, 0, kControlEditTextKeyFilterTag, sizeof(filter), &filter);
  EXPECT_EQ(HandleControlKey(field, 0, '5', 0), 0);
  EXPECT_EQ(HandleControlKey(field, 0, 's', 0), kControlEditTextPart);
  EXPECT_EQ(EditText(field), L"drys");
  DisposeWindow(w);
}

TEST(EditText, KeyboardFocusIsPerWindowAndTellsBothControls) {
  WindowRef w = NewWindow({0, 100, 200, 300}, "w", true, 0, true, false, 0);
  WindowRef other = NewWindow({300, 100, 200, 300}, "o", true, 0, true, false, 0);
  const QDRect r{10, 10, 30, 110};
  ControlRef a = nullptr, b = nullptr;
  CreateEditUnicodeTextControl(w, &r, nullptr, false, nullptr, &a);
  CreateEditUnicodeTextControl(w, &r, nullptr, false, nullptr, &b);
  EditLog la, lb;
  const EventTypeSpec focus{kEventClassControl, kEventControlSetFocusPart};
  InstallEventHandler(GetControlEventTarget(a), LogEditEvent, 1, &focus, &la, nullptr);
  InstallEventHandler(GetControlEventTarget(b), LogEditEvent, 1, &focus, &lb, nullptr);
  EXPECT_EQ(SetKeyboardFocus(w, a, kControlFocusNextPart), kNoErr);
  EXPECT_EQ(SetKeyboardFocus(other, a, kControlFocusNextPart), kParamErr);
  ControlRef focused = nullptr;
  GetKeyboardFocus(other, &focused);
  EXPECT_EQ(focused, nullptr);
  handle_keyboard_focus_key(w, 0, 'q', 0);
  EXPECT_EQ(EditText(a), L"q");
  SetKeyboardFocus(w, b, kControlFocusPrevPart);
  ClearKeyboardFocus(w);
  GetKeyboardFocus(w, &focused);
  EXPECT_EQ(focused, nullptr);
  EXPECT_EQ(handle_keyboard_focus_key(w, 0, 'q', 0), 0);
  EXPECT_EQ(la.heard, (std::vector<std::string>{"focus -1", "focus 0"}));
  EXPECT_EQ(lb.heard, (std::vector<std::string>{"focus -2", "focus 0"}));
  QDRect best{};
  ASSERT_EQ(GetBestControlRect(a, &best, nullptr), kNoErr);
  EXPECT_EQ(best.bottom - best.top, 22);
  EXPECT_EQ(best.right - best.left, 100);
  DisposeWindow(w);
  DisposeWindow(other);
}

}  // namespace controlstest
