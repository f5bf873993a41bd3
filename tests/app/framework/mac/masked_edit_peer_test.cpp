#include "app/framework/mac/MaskedEditPeer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/Formatters.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"

namespace peertest {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

class Changes : public db::EventResponder {
 public:
  explicit Changes(const std::string& name) : EventResponder(name) {}
  void HandleEvent(db::IEvent*, db::IEventSender*, db::IEventArguments*) override { ++count; }
  int count = 0;
};

}  // namespace

class MaskedEditPeer : public ::testing::Test {
 protected:
  void SetUp() override { fw::RegisterDefaultFormatterSources(); }
  // Keys as the window's focused control receives them.
  void Keys(const std::wstring& text, uint32_t modifiers = 0) {
    for (wchar_t c : text) bp::handle_keyboard_focus_key(host.window, 0, uint16_t(c), modifiers);
  }
  std::wstring Shown(mac::MaskedEdit* field) { return field->GetText(); }
  mac::MaskedEdit* Field(Attributes attributes) {
    attributes.emplace("keyboard-focus", "true");
    attributes.emplace("onChanged", "peer-test-changed");
    return Make<mac::MaskedEdit>(&host, attributes);
  }

  Host host;
  fw::FloatDataFormatter floats;
  db::DataSource<fw::IDataFormatter*> floatSource{"peer-test-floats", &floats, false};
  Changes changes{"peer-test-changed"};
};

TEST_F(MaskedEditPeer, ReturnCommitsANumberAndClearsTheFocusWithoutASecondCommit) {
  db::DataSource<int32_t> size("peer-test-size", 0, false);
  auto* field = Field({{"data-source", "peer-test-size"}, {"format-source", "peer-test-floats"}});
  ASSERT_NE(field->GetControl(), nullptr);
  bp::ControlRef focused = nullptr;
  bp::GetKeyboardFocus(host.window, &focused);
  ASSERT_EQ(focused, field->GetControl());
  Keys(L"\x7f\x08\x08\x08");  // empties "0.0"
  Keys(L"12.5x\u010D");       // letters, also beyond the low byte, are refused
  EXPECT_EQ(Shown(field), L"12.5");
  changes.count = 0;
  Keys(L"\r");
  EXPECT_EQ(size.GetValue(), 819200);
  EXPECT_EQ(changes.count, 1);
  bp::GetKeyboardFocus(host.window, &focused);
  EXPECT_EQ(focused, nullptr);
  // The field shows what the source holds: Return again is no edit.
  bp::HandleControlKey(field->GetControl(), 0, '\r', 0);
  EXPECT_EQ(changes.count, 1);

  // The arrows step through the formatter and never reach the field.
  floats.SetStep(0.5f);
  bp::HandleControlKey(field->GetControl(), 0, 30, 0);
  EXPECT_EQ(size.GetValue(), 13 << 16);
  EXPECT_EQ(Shown(field), L"13.0");
}

TEST_F(MaskedEditPeer, ATextIsCommittedOnceByReturnAndTheFocusLeavingAndLiveByEachEdit) {
  db::DataSource<std::wstring> name("peer-test-name", L"", false);
  auto* field = Field({{"data-source", "peer-test-name"}});
  changes.count = 0;
  Keys(L"oil");
  EXPECT_EQ(name.GetValue(), L"");
  Keys(L"\x1b\t\x08");  // Escape, Tab and Backspace reach the field
  EXPECT_EQ(Shown(field), L"oi");
  Keys(L"\x03");
  EXPECT_EQ(name.GetValue(), L"oi");
  bp::SetKeyboardFocus(host.window, field->GetControl(), bp::kControlFocusNextPart);
  bp::ClearKeyboardFocus(host.window);
  EXPECT_EQ(changes.count, 1);
  bp::HandleControlKey(field->GetControl(), 0, 30, 0);  // no formatter steps: into the field
  EXPECT_EQ(changes.count, 1);

  db::DataSource<std::wstring> live("peer-test-live", L"", false);
  auto* liveField = Field({{"data-source", "peer-test-live"}, {"live", "true"}});
  bp::SetKeyboardFocus(host.window, liveField->GetControl(), bp::kControlFocusNextPart);
  Keys(L"ab");
  EXPECT_EQ(live.GetValue(), L"ab");
  Keys(L"\x08");
  EXPECT_EQ(live.GetValue(), L"a");
}

TEST_F(MaskedEditPeer, TheTextStyleAndStyleSetJustificationSizeAndFont) {
  struct Case {
    const char* textStyle;
    const char* style;
    int16_t just, size, font;
  } cases[] = {
      {"", "", mac::kJustCenter, bp::kControlSizeNormal, 0},
      {"right", "", mac::kJustFlushRight, bp::kControlSizeNormal, 0},
      {"left", "mini", mac::kJustFlushLeft, bp::kControlSizeMini, 0},
      {"h-center", "small", mac::kJustCenter, bp::kControlSizeSmall,
       bp::kControlFontSmallSystemFont},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textStyle);
    auto* field = Make<mac::MaskedEdit>(&host, {{"text-style", c.textStyle}, {"style", c.style}});
    EXPECT_EQ(field->GetControl()->font_style.just, c.just);
    EXPECT_EQ(field->GetControl()->font_style.font, c.font);
    EXPECT_EQ(field->GetControl()->size, c.size);
  }
  // From code: the later flag wins, and no flag is flush left.
  const struct {
    uint32_t style;
    int16_t just;
  } styles[] = {{17, mac::kJustFlushLeft},
                {2, mac::kJustFlushRight},
                {5, mac::kJustCenter},
                {3, mac::kJustFlushRight},
                {0, mac::kJustFlushLeft}};
  for (const auto& s : styles)
    EXPECT_EQ(mac::JustificationForTextStyle(s.style), s.just) << s.style;
}

TEST_F(MaskedEditPeer, AReadOnlyFieldIsLockedAndStillShowsItsSource) {
  db::DataSource<std::wstring> name("peer-test-locked", L"wet", false);
  auto* field = Field({{"data-source", "peer-test-locked"}, {"read-only", "true"}});
  uint8_t locked = 0;
  bp::GetControlData(field->GetControl(), 0, bp::kControlEditTextLockedTag, 1, &locked, nullptr);
  EXPECT_EQ(locked, 1);
  Keys(L"xyz\x08");
  EXPECT_EQ(Shown(field), L"wet");
  name.SetValue(L"dry");
  EXPECT_EQ(Shown(field), L"dry");
}

TEST_F(MaskedEditPeer, BoundsMoveTheFieldAndAResizeShortensThePathAgain) {
  const std::wstring path = L"/Users/painter/Pictures/landscapes/evening.rif";
  db::DataSource<std::wstring> file("peer-test-file", path, false);
  auto* field = Field({{"data-source", "peer-test-file"},
                       {"format", "path"},
                       {"clip-path", "true"},
                       {"x", "10"},
                       {"y", "20"},
                       {"width", "500"}});
  const QDRect made = field->GetControl()->bounds;
  EXPECT_EQ(made.bottom - made.top, 22);  // the natural height
  EXPECT_EQ(made.right - made.left, 500);
  EXPECT_EQ(Shown(field), path);
  field->SetPosition(30, 40);
  EXPECT_EQ(Edges(field->GetControl()->bounds), Edges(QDRect{40, 30, 62, 530}));
  field->SetBounds(30, 40, 90, 22);
  const std::wstring cut = Shown(field);
  EXPECT_EQ(cut.substr(0, 3), L"...");
  EXPECT_TRUE(field->Fits(cut));
  EXPECT_TRUE(field->Fits(L""));
  // The focus leaving commits no shortened path.
  bp::SetKeyboardFocus(host.window, field->GetControl(), bp::kControlFocusNextPart);
  bp::ClearKeyboardFocus(host.window);
  EXPECT_EQ(file.GetValue(), path);
  EXPECT_EQ(field->GetCaptionSize().x, 90);
}

TEST_F(MaskedEditPeer, TheTagMakesThePeerAndNoNativeParentMakesNoControl) {
  install_frameworkmac_services();
  Attributes none;
  std::unique_ptr<fw::IFrameworkObject> made(fw::CreateLayoutElement("masked-edit", &host, none));
  EXPECT_NE(dynamic_cast<mac::MaskedEdit*>(made.get()), nullptr);
  host.RemoveChild(made.get());
  fw::Object plain(nullptr);
  auto* orphan = Make<mac::MaskedEdit>(&plain, {{"keyboard-focus", "true"}});
  EXPECT_EQ(orphan->GetControl(), nullptr);
  EXPECT_EQ(orphan->GetText(), L"");
  orphan->SetBounds(1, 2, 3, 4);
}

}  // namespace peertest
