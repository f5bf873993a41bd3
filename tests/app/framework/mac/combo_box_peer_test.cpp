#include "app/framework/mac/ComboBoxPeer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "app/services/StringTables.h"
#include "peer_test_host.h"
#include "platform/toolbox/controls_popup.h"
#include "platform/toolbox/menus.h"

namespace comboboxpeertest {

using namespace peertest;
namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

using Texts = std::vector<std::wstring>;

Attributes At(Attributes more) {
  more["x"] = "10";
  more["y"] = "20";
  more["width"] = "150";
  more["height"] = "35";
  return more;
}

// The menus made with id -1 answer choices with that id in the top half.
int32_t Choice(uint16_t item) {
  return int32_t(uint32_t(0xFFFF) << 16 | item);
}

// A press on the combo's button with `item` chosen in its menu.
void Choose(mac::ComboBox* combo, uint16_t item) {
  QDRect r{};
  bp::GetControlBounds(combo->GetControl(), &r);
  bp::queue_menu_choice(Choice(item));
  bp::SendMouseEvent(bp::kEventMouseDown, kContentLeft + r.left + 5, kContentTop + r.top + 5, 1, 0);
}

std::vector<std::wstring> Items(mac::ComboBox* combo) {
  std::vector<std::wstring> out;
  bp::MenuRef menu = bp::popup_button_menu(combo->GetControl());
  for (uint16_t i = 1; i <= bp::CountMenuItems(menu); ++i)
    out.push_back(bp::GetMenuItemTextWide(menu, i));
  return out;
}

bp::OSStatus SendCommand(mac::ComboBox* combo, const bp::HICommand* command) {
  bp::EventRef e = nullptr;
  bp::CreateEvent(bp::kEventClassCommand, bp::kEventCommandProcess, &e);
  if (command != nullptr)
    bp::SetEventParameter(e, bp::kEventParamDirectObject, bp::typeHICommand, *command);
  const bp::OSStatus status =
      bp::SendEventToEventTarget(e, bp::GetControlEventTarget(combo->GetControl()));
  bp::ReleaseEvent(e);
  return status;
}

class ComboBoxPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetStringTables().ReadText(R"(<strings><category key="Dialogs">
        <string key="OK" value="Okay"/></category></strings>)",
                                           false, false));
  }
  Host host;
};

TEST_F(ComboBoxPeer, AnEmptyComboShowsNothing) {
  auto* combo = Make<mac::ComboBox>(&host, At({}));
  ASSERT_NE(combo->GetControl(), nullptr);
  EXPECT_EQ(combo->GetControl()->kind, bp::ControlKind::kPopupButton);
  EXPECT_EQ(bp::GetControl32BitMaximum(combo->GetControl()), 0);
  EXPECT_EQ(bp::GetControl32BitValue(combo->GetControl()), 0);
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  Choose(combo, 1);  // an empty menu pops up nothing
  EXPECT_TRUE(bp::popped_up_menus().empty());
  Destroy(combo);
}

TEST_F(ComboBoxPeer, ItemsShowTheirTableTextsAndAChoiceReachesTheSource) {
  db::DataSource<Texts> entries("combo-peer-entries", Texts{L"Dialogs|OK", L"Plain"}, false);
  db::DataSource<int16_t> index("combo-peer-index", 0, false);
  db::DataSource<std::wstring> text("combo-peer-text", L"", false);
  auto* numbered = Make<mac::ComboBox>(&host, At({{"items", "data-source: combo-peer-entries;"},
                                                  {"data-source", "combo-peer-index"}}));
  EXPECT_EQ(Items(numbered), (Texts{L"Okay", L"Plain"}));
  EXPECT_EQ(bp::GetControl32BitValue(numbered->GetControl()), 1);
  Choose(numbered, 2);
  EXPECT_EQ(index.GetValue(), 1);
  EXPECT_EQ(bp::popup_button_shown_text(numbered->GetControl()), L"Plain");
  Destroy(numbered);

  auto* named = Make<mac::ComboBox>(
      &host, At({{"items", "Dialogs|OK;Plain"}, {"data-source", "combo-peer-text"}}));
  Choose(named, 2);
  EXPECT_EQ(text.GetValue(), L"Plain");
  // A text no entry holds shows none; an index past the entries changes
  // nothing.
  text.SetValue(L"zzz");
  EXPECT_EQ(bp::GetControl32BitValue(named->GetControl()), 0);
  named->SetSelectedIndex(1);
  named->SetSelectedIndex(5);
  EXPECT_EQ(named->GetSelectedIndex(), 1);
  Destroy(named);
}

TEST_F(ComboBoxPeer, ACommandWithoutAMenuItemChoosesNothing) {
  db::DataSource<std::wstring> text("combo-peer-kept", L"b", false);
  auto* combo =
      Make<mac::ComboBox>(&host, At({{"items", "a;b"}, {"data-source", "combo-peer-kept"}}));
  bp::HICommand none;
  EXPECT_EQ(SendCommand(combo, &none), bp::kEventNotHandledErr);
  EXPECT_EQ(SendCommand(combo, nullptr), bp::kEventNotHandledErr);
  EXPECT_EQ(text.GetValue(), L"b") << "the user's value is not erased";
  bp::HICommand first;
  first.menu.menuItemIndex = 1;
  EXPECT_EQ(SendCommand(combo, &first), bp::kNoErr);
  EXPECT_EQ(text.GetValue(), L"a");
  Destroy(combo);
}

TEST_F(ComboBoxPeer, TheCaptionTakesTheTopAndTheButtonTheRest) {
  install_frameworkmac_services();  // the caption's label peer
  const struct {
    const char* caption;
    std::array<int, 4> button;  // top, left, bottom, right
  } cases[] = {{"Grain", {34, 10, 55, 160}}, {"", {20, 10, 55, 160}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    auto* combo = Make<mac::ComboBox>(&host, At({{"items", "a"}, {"caption", c.caption}}));
    combo->SetBounds(10, 20, 150, 35);
    QDRect r{};
    bp::GetControlBounds(combo->GetControl(), &r);
    EXPECT_EQ(Edges(r), c.button);
    if (*c.caption != '\0') {
      ASSERT_NE(combo->GetLabel(), nullptr);
      const fw::IFrameworkObject::Rect label = combo->GetLabel()->GetBounds();
      EXPECT_EQ((std::array<int, 4>{label.x, label.y, label.width, label.height}),
                (std::array<int, 4>{10, 20, 150, 14}));
    } else {
      EXPECT_EQ(combo->GetLabel(), nullptr);
    }
    // A move keeps the size.
    combo->SetPosition(30, 40);
    bp::GetControlBounds(combo->GetControl(), &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom - r.top, c.button[2] - c.button[0]);
    Destroy(combo);
  }
}

TEST_F(ComboBoxPeer, TheContentIsTheButtonsNaturalHeightCentred) {
  auto* combo = Make<mac::ComboBox>(&host, At({{"items", "a"}}));
  fw::IFrameworkObject::Rect content{};
  combo->GetContentRect(content);
  EXPECT_EQ(content.y, 7);
  EXPECT_EQ(content.height, 20);
  Destroy(combo);

  auto* small = Make<mac::ComboBox>(&host, At({{"items", "a"}, {"style", "small"}}));
  EXPECT_EQ(small->GetControl()->size, bp::kControlSizeSmall);
  EXPECT_EQ(small->GetControl()->font_style.font, bp::kControlFontSmallSystemFont);
  small->GetContentRect(content);
  EXPECT_EQ(content.height, 17);
  Destroy(small);
}

TEST_F(ComboBoxPeer, ARebuiltMenuReplacesTheOldOneInTheMenuList) {
  db::DataSource<Texts> entries("combo-peer-list", Texts{L"a"}, false);
  auto* combo = Make<mac::ComboBox>(&host, At({{"items", "data-source: combo-peer-list;"}}));
  bp::MenuRef first = bp::popup_button_menu(combo->GetControl());
  EXPECT_TRUE(bp::IsMenuInserted(first));
  entries.SetValue(Texts{L"b", L"c"});
  bp::MenuRef second = bp::popup_button_menu(combo->GetControl());
  EXPECT_NE(second, first);
  EXPECT_FALSE(bp::IsMenuInserted(first));
  EXPECT_EQ(bp::GetControl32BitMaximum(combo->GetControl()), 2);
  EXPECT_EQ(Items(combo), (Texts{L"b", L"c"}));
  EXPECT_EQ(bp::GetMenuItemCommandID(second, 2), 1u);
  Destroy(combo);
  EXPECT_FALSE(bp::IsMenuInserted(second)) << "the menu goes with the button";
}

TEST_F(ComboBoxPeer, UnsetLengthsAndAMissingNativeParentAreSafe) {
  // Made by tag, without a layout element: every length is still unset.
  auto* bare = new mac::ComboBox(&host);
  bare->Create();
  const fw::IFrameworkObject::Rect popup = bare->GetMenuBounds();
  EXPECT_EQ((std::array<int, 4>{popup.x, popup.y, popup.width, popup.height}),
            (std::array<int, 4>{0, 0, 0, 0}));
  bare->SetPosition(5, 6);
  Destroy(bare);

  fw::Object plain(nullptr);
  auto* orphan = Make<mac::ComboBox>(&plain, At({{"items", "a;b"}}));
  EXPECT_EQ(orphan->GetControl(), nullptr);
  orphan->SetSelectedIndex(1);
  EXPECT_EQ(orphan->GetSelectedIndex(), -1);
  Destroy(orphan);
}

}  // namespace comboboxpeertest
