// The palette: its window style's text form, its visibility from a shared
// command-id source, automatic hiding and its close event.
#include "app/framework/widgets/Palette.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
using Style = fw::Palette::WindowStyle;

namespace palette_test {
namespace {

std::unique_ptr<fw::Palette> Make(std::map<std::string, std::string> attributes) {
  auto palette = std::make_unique<fw::Palette>(nullptr);
  palette->ReadLayoutAttributes(attributes);
  return palette;
}

class Closed : public db::EventResponder {
 public:
  Closed() : EventResponder("palette-test-closed") {}
  void HandleEvent(db::IEvent*, db::IEventSender* sender, db::IEventArguments*) override {
    senders.push_back(sender);
  }
  std::vector<db::IEventSender*> senders;
};

class Heard : public fw::Palette {
 public:
  Heard() : Palette(nullptr) {}
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    names.push_back(name);
    Palette::OnNotify(name, arguments);
  }
  std::vector<std::string> names;
};

}  // namespace

TEST(PaletteStyle, TheTextFormReadsAndWritesTheFlags) {
  struct Case {
    const wchar_t* text;
    uint32_t flags;
  } reads[] = {
      {L"border:thin,thick,top;caption:true;auto-hide:yes;", 0x45},
      {L"border:thick,right,;force-child:true;auto-hide:true;", 0x2 | 0x20 | 0x80 | 0x800},
      {L"moveable:true;close:TRUE;resize:true;", 0x1000 | 0x200},
      {L"border:touchsmart;", 0x4000},
      {L"", 0},
  };
  for (const Case& c : reads) EXPECT_EQ(Style::FromText(c.text).flags, c.flags) << c.text;
  EXPECT_EQ((Style{0x2 | 0x20 | 0x80 | 0x800}.ToText()),
            L"border:thick,right,;force-child:true;auto-hide:true;");
  // Every flag survives a write and a read, moveable included.
  for (uint32_t flag = 1; flag <= 0x4000; flag <<= 1) {
    const Style style{flag};
    EXPECT_EQ(Style::FromText(style.ToText()).flags, flag) << std::hex << flag;
  }
}

TEST(Palette, PalettesSharingASourceShowTheOneItsValueNames) {
  auto three = Make({{"command-id", "3"}});
  auto four = Make({{"command-id", "4"}});
  auto none = Make({{"command-id", "x3"}});
  EXPECT_EQ(none->GetCommandId(), -1);
  db::DataSource<int16_t> open{"palette-test-open", 3, false};
  for (fw::Palette* p : {three.get(), four.get()}) open.AddSecondaryListener(p, true);
  EXPECT_TRUE(three->IsVisible());
  EXPECT_FALSE(four->IsVisible());
  open.SetValue(4);
  EXPECT_FALSE(three->IsVisible());
  EXPECT_TRUE(four->IsVisible());
  open.SetValue(7);
  EXPECT_FALSE(three->IsVisible());
  EXPECT_FALSE(four->IsVisible());
  for (fw::Palette* p : {three.get(), four.get()}) open.RemoveListener(p);
}

TEST(Palette, AutoHidingFollowsTheFocusCountAndAVisibilitySource) {
  db::DataSource<int32_t> focus{"painting-focus-count", 0, false};
  auto plain = Make({{"style", "auto-hide:true;"}});
  EXPECT_FALSE(plain->HasFocusCountChanged());
  focus.SetValue(2);
  EXPECT_TRUE(plain->HasFocusCountChanged());
  EXPECT_FALSE(plain->HasFocusCountChanged());
  plain->Show();
  plain->AutoHide();
  EXPECT_FALSE(plain->IsVisible());

  db::DataSource<bool> shown{"palette-test-shown", true, false};
  auto bound = Make({{"style", "auto-hide:true;"}, {"visible", "data-source:palette-test-shown;"}});
  bound->Create();
  bound->AutoHide();
  EXPECT_FALSE(shown.GetValue()) << "the shared source goes false";

  auto keeps = Make({{"style", "caption:true;"}});
  keeps->Show();
  keeps->AutoHide();
  EXPECT_TRUE(keeps->IsVisible()) << "only an auto-hiding palette hides itself";
}

TEST(Palette, ItTellsItsCloseAndItsVisibilityAndHearsTheBroadcasts) {
  Closed closed;
  auto palette = Make({{"onClose", "event-responder:palette-test-closed"}});
  fw::IEventSender* sender = palette.get();
  palette.reset();
  EXPECT_EQ(closed.senders, std::vector<db::IEventSender*>{sender});

  Heard heard;
  heard.Show();
  heard.Hide();
  fw::ObjectFactory().BroadcastToObjects("application-refresh");
  EXPECT_EQ(heard.names,
            (std::vector<std::string>{"palette-visibility-change", "palette-visibility-change",
                                      "application-refresh"}));
}

}  // namespace palette_test
