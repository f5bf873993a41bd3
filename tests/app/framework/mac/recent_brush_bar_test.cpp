#include "app/framework/mac/RecentBrushBar.h"

#include <gtest/gtest.h>

#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/RecentBrushBarPeer.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "platform/toolbox/cg/context.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/BrushTransferRecord.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantComparison.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/tablet.h"
#include "support/content_folders.h"
#include "support/test_env.h"

namespace peertest {

namespace {

namespace bp = bw::platform;
using Bar = fw::Brush_MRU;

struct Lists {
  Lists(int32_t recentCount, int32_t favouriteCount) {
    for (int32_t i = 1; i <= recentCount; ++i) Add(recent, "R" + std::to_string(i));
    for (int32_t i = 1; i <= favouriteCount; ++i) Add(favourites, "F" + std::to_string(i));
  }
  static void Add(BLTrackerBuddy& list, const std::string& name) {
    BLTrackerItem item;
    item.category = "Pens";
    item.name = name;
    item.display_name = name;
    list.add_item(std::move(item), false, false, false);
  }
  BLTrackerBuddy recent{"recent-brush-bar-test-recent", "RecentBarTest.xml"};
  BLTrackerBuddy favourites{"recent-brush-bar-test-favourites", "FavouritesBarTest.xml"};
};

class CountingBar : public Bar {
 public:
  using Bar::Bar;
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

CountingBar* MakeBar(fw::IFrameworkObject* parent, int32_t height) {
  auto* bar = Make<CountingBar>(
      parent, {{"x", "0"}, {"y", "0"}, {"width", "40"}, {"height", std::to_string(height)}});
  bar->Relayout();
  return bar;
}

// What a button shows: "-" when hidden, else the tool tip and the place.
std::vector<std::string> Shown(Bar* bar) {
  std::vector<std::string> shown;
  for (fw::Button* b : bar->GetButtons()) {
    if (!b->IsVisible()) {
      shown.push_back("-");
      continue;
    }
    const fw::IFrameworkObject::Rect r = b->GetBounds();
    const std::wstring wide = b->GetToolTip();
    const std::string tip(wide.begin(), wide.end());
    shown.push_back(tip + "@" + std::to_string(r.x) + "," + std::to_string(r.y) +
                    (b->IsDragDrop() ? "d" : ""));
  }
  return shown;
}

class RecentBrushBar : public ::testing::Test {
 protected:
  void SetUp() override { install_frameworkmac_services(); }
  Host host;
};

}  // namespace

TEST_F(RecentBrushBar, MetricsAndThePlacesOfBothListsAroundTheAddButton) {
  struct Case {
    int32_t recent, favourites;
    std::vector<std::string> shown;
  } cases[] = {
      {4, 2, {"R1@5,10", "R2@5,45", "R3@5,80", "R4@5,115", "F1@5,195d", "F2@5,230d"}},
      {10, 10, {"R1@5,10", "F1@5,90d", "F2@5,125d", "F3@5,160d", "F4@5,195d", "F5@5,230d"}},
      {0, 9, {"-", "F1@5,90d", "F2@5,125d", "F3@5,160d", "F4@5,195d", "F5@5,230d"}},
      {12, 0, {"R1@5,10", "R2@5,45", "R3@5,80", "R4@5,115", "R5@5,150", "R6@5,185"}},
      {10, 3, {"R1@5,10", "R2@5,45", "R3@5,80", "F1@5,160d", "F2@5,195d", "F3@5,230d"}},
      {0, 0, {"-", "-", "-", "-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recent << "/" << c.favourites);
    Lists lists(c.recent, c.favourites);
    CountingBar* bar = MakeBar(&host, 300);
    fw::Object add(nullptr);
    bar->SetAddButton(&add);
    bar->SetRecentList(&lists.recent);
    bar->SetFavoritesList(&lists.favourites);
    bar->LayoutButtons();
    EXPECT_EQ(bar->GetButtonSize(), 30);
    EXPECT_EQ(bar->GetCapacity(), 6);
    EXPECT_EQ(Shown(bar), c.shown);
    const fw::IFrameworkObject::Rect r = bar->GetAddButtonRect();
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}),
              (std::vector<int32_t>{5, 265, 30, 30}));
    EXPECT_EQ(add.GetBounds().x, 5);
    EXPECT_EQ(add.GetBounds().y, 265);
    EXPECT_GT(bar->refreshes, 0);
    // The records name the entry each button shows.
    if (c.recent > 0) {
      EXPECT_EQ(bar->GetButtonEntry(0)->list, &lists.recent);
      EXPECT_EQ(bar->GetButtonEntry(0)->entryNumber, 1);
    }
    if (c.favourites > 0) {
      EXPECT_EQ(bar->GetButtonEntry(5)->list, &lists.favourites);
      EXPECT_EQ(bar->GetButtonEntry(5)->entryNumber, bar->GetShownFavorites());
    }
    Destroy(bar);
  }
}

TEST_F(RecentBrushBar, ShortBarsShowFewOrNoFavourites) {
  Lists lists(10, 10);
  struct Case {
    int32_t height, capacity;
    std::vector<std::string> shown;
  } cases[] = {{95, 1, {"R1@5,10"}}, {60, 0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CountingBar* bar = MakeBar(&host, c.height);
    bar->SetRecentList(&lists.recent);
    bar->SetFavoritesList(&lists.favourites);
    bar->LayoutButtons();
    EXPECT_EQ(bar->GetCapacity(), c.capacity);
    EXPECT_EQ(Shown(bar), c.shown);
    EXPECT_EQ(bar->GetShownFavorites(), 0);
    Destroy(bar);
  }
}

TEST_F(RecentBrushBar, EightPlacesKeepOneForTheRecentBrushes) {
  struct Case {
    int32_t recent, favourites, shown_recent, shown_favourites;
  } cases[] = {{5, 10, 1, 7}, {9, 3, 5, 3}, {2, 3, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.recent << "/" << c.favourites);
    Lists lists(c.recent, c.favourites);
    CountingBar* bar = MakeBar(&host, 340);
    ASSERT_EQ(bar->GetCapacity(), 8);
    bar->SetRecentList(&lists.recent);
    bar->SetFavoritesList(&lists.favourites);
    bar->LayoutButtons();
    EXPECT_EQ(bar->GetShownRecent(), c.shown_recent);
    EXPECT_EQ(bar->GetShownFavorites(), c.shown_favourites);
    Destroy(bar);
  }
}

TEST_F(RecentBrushBar, ABarTooShortForTwoButtonsStillPlacesTheAddButton) {
  Lists lists(3, 3);
  CountingBar* bar = MakeBar(&host, 90);
  bar->SetRecentList(&lists.recent);
  bar->SetFavoritesList(&lists.favourites);
  bar->LayoutButtons();
  EXPECT_EQ(bar->GetCapacity(), 0);
  EXPECT_TRUE(bar->GetButtons().empty());
  const fw::IFrameworkObject::Rect r = bar->GetAddButtonRect();
  EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}),
            (std::vector<int32_t>{5, 55, 30, 30}));
  ASSERT_NE(bar->GetAddButton(), nullptr);
  EXPECT_EQ(bar->GetAddButton()->GetBounds().x, 5);
  EXPECT_EQ(bar->GetAddButton()->GetBounds().y, 55);
  Destroy(bar);
}

TEST_F(RecentBrushBar, AGrownBarAndOneNotYetLaidOutStayInsideTheirButtons) {
  Lists lists(10, 10);
  // Before the first relayout: no buttons, nothing placed.
  auto* early = new CountingBar(&host);
  early->SetRecentList(&lists.recent);
  early->SetFavoritesList(&lists.favourites);
  early->LayoutButtons();
  EXPECT_EQ(early->GetShownRecent() + early->GetShownFavorites(), 0);
  Destroy(early);
  // Six buttons made, then the bar grows to nine places.
  CountingBar* bar = MakeBar(&host, 300);
  bar->SetRecentList(&lists.recent);
  bar->SetFavoritesList(&lists.favourites);
  bar->Height().Set(405);
  bar->Relayout();
  EXPECT_EQ(bar->GetCapacity(), 9);
  ASSERT_EQ(bar->GetButtons().size(), 6u);
  EXPECT_EQ(bar->GetShownRecent() + bar->GetShownFavorites(), 6);
  Destroy(bar);
}

TEST_F(RecentBrushBar, AButtonThatTurnsFromFavouriteToRecentLosesDragDrop) {
  Lists lists(0, 2);
  CountingBar* bar = MakeBar(&host, 300);
  bar->SetRecentList(&lists.recent);
  bar->SetFavoritesList(&lists.favourites);
  bar->LayoutButtons();
  EXPECT_TRUE(bar->GetButtons()[5]->IsDragDrop());
  for (int i = 1; i <= 6; ++i) Lists::Add(lists.recent, "N" + std::to_string(i));
  lists.favourites.clear(true);
  bar->LayoutButtons();
  EXPECT_EQ(Shown(bar)[5], "N6@5,185");
  EXPECT_FALSE(bar->GetButtons()[5]->IsDragDrop());
  Destroy(bar);
}

TEST_F(RecentBrushBar, TheReloadFlagReadsTheListsOnce) {
  Lists lists(3, 0);
  CountingBar* bar = MakeBar(&host, 300);
  bar->SetRecentList(&lists.recent);
  bar->RequestReload();
  bar->LayoutButtons();
  EXPECT_FALSE(bar->IsReloadPending());
  // No file in the content folder: the read leaves an empty list.
  EXPECT_EQ(bar->GetShownRecent(), 0);
  Lists::Add(lists.recent, "later");
  bar->LayoutButtons();
  EXPECT_EQ(bar->GetShownRecent(), 1) << "no second read";
  Destroy(bar);
}

namespace {

// The grey of a button's background fill, and its alpha.
std::pair<int, int> Fill(fw::Object* button) {
  const auto c = button->GetDrawingTraits()->GetColor(
      Quarn::Brushwerk::Utility::DrawingTraits::kBackground, {});
  return {c.red, c.alpha};
}

// A host whose client area starts inside it, as a titled palette's does.
class BarInsetHost : public Host {
 public:
  fw::Point GetClientOrigin() override { return {30, 20}; }
};

mac::Brush_MRU* MakeNativeBar(fw::IFrameworkObject* parent, const std::string& x = "0") {
  auto* bar = new mac::Brush_MRU(parent);
  Attributes attributes{{"x", x}, {"y", "0"}, {"width", "40"}, {"height", "300"}};
  bar->ReadLayoutAttributes(attributes);
  bar->ResolveUnsetBounds();
  bar->Create();
  bar->ApplyInitialState();
  bar->Relayout();
  return bar;
}

BLTrackerItem Item(const std::string& name) {
  BLTrackerItem item;
  item.category = "Pens";
  item.name = name;
  item.display_name = name;
  return item;
}

using NativeBrushBar = RecentBrushBar;

}  // namespace

TEST_F(NativeBrushBar, TheBarShowsTheTrackersListAndItsOwnFavouritesAndFollowsBoth) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(bar->GetControl(), nullptr);
  EXPECT_FALSE(bar->IsReloadPending()) << "read at the first layout";
  BLTrackerBuddy* recent = bar->GetRecentList();
  BLTrackerBuddy* favourites = bar->GetFavoritesList();
  // The brushes the session tracks are the ones the bar shows.
  EXPECT_EQ(recent, &get_tracker_buddy());
  ASSERT_NE(favourites, nullptr);
  EXPECT_NE(recent, favourites);
  EXPECT_EQ(favourites->file_name(), "Favorites.xml");
  // Announced changes of either list lay the buttons out again at once.
  recent->add_item(Item("R1"), false, false, true);
  favourites->add_item(Item("F1"), false, false, true);
  EXPECT_EQ(Shown(bar), (std::vector<std::string>{"R1@5,10", "-", "-", "-", "-", "F1@5,230d"}));
  // A change the list does not announce moves nothing.
  favourites->add_item(Item("F2"), false, false, false);
  EXPECT_EQ(bar->GetShownFavorites(), 1);
  // The pane covers the bar and stays there through further layouts.
  bar->Relayout();
  bar->Relayout();
  QDRect r{};
  bp::GetControlBounds(bar->GetControl(), &r);
  EXPECT_EQ(Edges(r), (std::array<int, 4>{0, 0, 300, 40}));
  Destroy(bar);
}

// A recent brush's button shows its variant's nib preview, opaque, made
// once and kept by the entry; an entry without a preview shows none.
TEST_F(NativeBrushBar, TheRecentButtonsShowTheirVariantsNib) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  BLTrackerBuddy* recent = bar->GetRecentList();
  BLTrackerItem nibbed = Item("Nibbed");
  nibbed.nib_read = true;
  nibbed.nib_picture.assign(900, 0x00204060u);
  nibbed.nib_picture[0] = 0x00A0A0A0u;
  BLTrackerItem bare = Item("Bare");
  bare.variant.radius = 7;
  bare.nib_read = true;
  recent->add_item(std::move(nibbed), false, false, false);
  recent->add_item(std::move(bare), false, false, true);
  ASSERT_EQ(Shown(bar)[0], "Nibbed@5,10");
  ASSERT_EQ(Shown(bar)[1], "Bare@5,45");
  const Quarn::Brushwerk::Utility::NativePicture* shown = bar->GetButtons()[0]->GetMainPicture();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->GetImage(), nullptr);
  EXPECT_EQ(shown->GetWidth(), 30);
  EXPECT_EQ(shown->GetHeight(), 30);
  EXPECT_EQ(shown->GetImage()->At(0, 0), 0xFFA0A0A0u);
  EXPECT_EQ(shown->GetImage()->At(29, 29), 0xFF204060u);
  EXPECT_EQ(bar->GetButtons()[1]->GetMainPicture(), nullptr);
  const auto* kept = recent->item_at(1)->picture.get();
  ASSERT_NE(kept, nullptr);
  bar->LayoutButtons();
  EXPECT_EQ(recent->item_at(1)->picture.get(), kept);
  Destroy(bar);
}

TEST_F(NativeBrushBar, TheAddButtonIsMadeOnceAndTheDrawerTintsItWithTheFavourites) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  auto* add = dynamic_cast<fw::Button*>(bar->GetAddButton());
  ASSERT_NE(add, nullptr);
  const size_t children = bar->GetChildren().size();
  bar->Relayout();
  EXPECT_EQ(bar->GetAddButton(), add);
  EXPECT_EQ(bar->GetChildren().size(), children) << "no second add button";
  EXPECT_EQ(add->GetBounds().x, 5);
  EXPECT_EQ(add->GetBounds().y, 265);
  EXPECT_EQ(add->GetBounds().width, 30);
  EXPECT_FALSE(add->GetToolTip().empty());
  bar->GetFavoritesList()->add_item(Item("F1"), false, false, true);
  fw::Button* favourite = bar->GetButtons().back();
  fw::Button* unused = bar->GetButtons().front();
  struct Case {
    std::string value;
    int grey;
  } cases[] = {{"open", 0xFE}, {"", 0xFE}, {"closed", 0xF6}, {"open", 0xFE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fw::NotifyArguments arguments{{"drawer-toggle", c.value}};
    bar->OnNotify("drawer-toggle", arguments);
    EXPECT_EQ(bar->GetFavoritesColor() & 0xFF, uint32_t(c.grey));
    // No alpha: the top byte of the pixel word is 255.
    EXPECT_EQ(Fill(favourite), std::make_pair(c.grey, 0));
    EXPECT_EQ(Fill(add), std::make_pair(c.grey, 0));
  }
  EXPECT_EQ(Fill(unused), std::make_pair(0xF6, 0)) << "only shown favourites follow the drawer";
  Destroy(bar);
}

TEST_F(NativeBrushBar, AClickOnABrushPicksItsEntryAndTheBrushTool) {
  Lists lists(2, 0);
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  bar->SetRecentList(&lists.recent);
  bar->LayoutButtons();
  // The tools' classes are registered by their areas, which this program
  // does not install: plain tools stand in for them.
  namespace t = Quarn::Brushwerk::Tools;
  t::reset_tool_manager_for_tests(std::make_unique<t::ToolManager>(
      nullptr, [](int16_t) { return std::make_unique<t::CTool>(); }));
  Quarn::Brushwerk::Tools::choose_tool(Quarn::Brushwerk::Tools::kHandTool);
  // A button without an entry acts on nothing.
  bar->GetButtons()[3]->HandleClick();
  EXPECT_EQ(lists.recent.selection(), 0);
  EXPECT_EQ(Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool()->tool_id,
            Quarn::Brushwerk::Tools::kHandTool);
  bar->GetButtons()[1]->HandleClick();
  EXPECT_EQ(lists.recent.selection(), 2);
  EXPECT_EQ(Quarn::Brushwerk::Tools::GetToolManager().GetCurrentTool()->tool_id,
            Quarn::Brushwerk::Tools::kBrushTool);
  Destroy(bar);
  t::reset_tool_manager_for_tests();
}

TEST_F(NativeBrushBar, ARedrawInvalidatesTheBarOnlyWhileItsWindowIsVisible) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  host.window->update_region.set_empty();
  bp::HideWindow(host.window);
  bar->Refresh();
  EXPECT_TRUE(host.window->update_region.empty());
  bp::ShowWindow(host.window);
  host.window->update_region.set_empty();
  bar->Refresh();
  EXPECT_EQ(host.window->update_region.bounds(),
            (bp::RegionRect{kContentLeft, kContentTop, kContentLeft + 40, kContentTop + 300}));
  Destroy(bar);
}

TEST_F(NativeBrushBar, ThePaneDrawsTheRecentAndFavouritesAreasInTheirGreys) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  // No favourites: the favourites area is inset + size - 1 = 39 high at the
  // foot, the recent area 300 - 8 - 39 = 253 high at the top, and the
  // ground shows in the 8 pixels between them.
  EXPECT_EQ(bar->GetFavoritesHeight(), 39);
  EXPECT_EQ(bar->GetRecentsHeight(), 253);
  struct Case {
    const char* name;
    std::string drawer;
    uint32_t favourites;
  } cases[] = {{"closed", "closed", 0xFFF6F6F6u}, {"open", "open", 0xFFFEFEFEu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::NotifyArguments arguments{{"drawer-toggle", c.drawer}};
    bar->OnNotify("drawer-toggle", arguments);
    bp::cg::Context context(40, 300);
    EXPECT_EQ(bar->Draw(&context), bp::kNoErr);
    EXPECT_EQ(context.PixelAt(20, 120), 0xFFF6F6F6u) << "recent area";
    EXPECT_EQ(context.PixelAt(20, 257), 0xFFF0F0F0u) << "ground between the areas";
    EXPECT_EQ(context.PixelAt(20, 280), c.favourites) << "favourites area";
  }
  // Each favourite shown grows the favourites area by a place.
  bar->GetFavoritesList()->add_item(Item("F1"), false, false, true);
  EXPECT_EQ(bar->GetFavoritesHeight(), 39 + 5 + 35);
  EXPECT_EQ(bar->GetRecentsHeight(), 253 - 40);
  Destroy(bar);
}

TEST_F(NativeBrushBar, UnderAnInsetParentThePaneAndItsButtonsStayTogether) {
  BarInsetHost inset;
  Lists lists(1, 0);
  mac::Brush_MRU* bar = MakeNativeBar(&inset, "10");
  ASSERT_NE(bar, nullptr);
  bar->SetRecentList(&lists.recent);
  bar->LayoutButtons();
  bar->Relayout();
  QDRect pane{}, button{};
  bp::GetControlBounds(bar->GetControl(), &pane);
  EXPECT_EQ(Edges(pane), (std::array<int, 4>{20, 40, 320, 80}));
  auto* first = dynamic_cast<mac::Button*>(bar->GetButtons().front());
  ASSERT_NE(first, nullptr);
  bp::GetControlBounds(first->GetControl(), &button);
  // Inset 5 across and 10 down from the pane's corner.
  EXPECT_EQ(button.left, pane.left + 5);
  EXPECT_EQ(button.top, pane.top + 10);
  Destroy(bar);
}

namespace {

brush_variant Pen(float opacity) {
  brush_variant v;
  v.pen_type = 2;
  v.radius = 5.0f;
  v.opacity = opacity;
  return v;
}

BLTrackerItem PenItem(const std::string& name, float opacity) {
  BLTrackerItem item = Item(name);
  item.variant = Pen(opacity);
  return item;
}

BrushEntry PenEntry(const std::string& name, float opacity) {
  return brush_entry_from_item(PenItem(name, opacity));
}

// A drag of one brush, its pointer at (x, y) of the host's content.
bp::DragRef BrushDragAt(const BrushEntry& entry, int32_t x, int32_t y) {
  bp::DragRef drag = nullptr;
  bp::NewDrag(&drag);
  const BrushTransferRecord record = encode_brush_transfer_record(entry);
  bp::AddDragItemFlavor(drag, 1, bp::kFlavorBrushEntry, record.data(), record.size(), 0);
  drag->h = kContentLeft + x;
  drag->v = kContentTop + y;
  return drag;
}

bp::OSStatus SendDrag(bp::ControlRef control, uint32_t kind, bp::DragRef drag,
                      bool* would = nullptr) {
  bp::EventRef e = nullptr;
  bp::CreateEvent(bp::kEventClassControl, kind, &e);
  bp::SetEventParameter(e, bp::kEventParamDragRef, bp::typeDragRef, drag);
  const bp::OSStatus status = bp::SendEventToEventTarget(e, bp::GetControlEventTarget(control));
  if (would != nullptr) {
    uint8_t yes = 0;
    *would = bp::GetEventParameter(e, bp::kEventParamControlWouldAcceptDrop, bp::typeBoolean,
                                   nullptr, 1, nullptr, &yes) == bp::kNoErr &&
             yes != 0;
  }
  bp::ReleaseEvent(e);
  return status;
}

// The names of a list in order; the placeholder (no name) is "?".
std::vector<std::string> Names(BLTrackerBuddy* list) {
  std::vector<std::string> names;
  for (int32_t n = 1; n <= int32_t(list->count()); ++n)
    names.push_back(list->item_at(n)->name.empty() ? "?" : list->item_at(n)->name);
  return names;
}

void Refill(BLTrackerBuddy* list, std::vector<BLTrackerItem> items) {
  list->clear(true);
  for (BLTrackerItem& item : items) list->add_item(std::move(item), false, false, false);
  list->publish(true);
}

void PostPointer(uint32_t kind, int32_t x, int32_t y) {
  bp::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = x;
  e.v = y;
  bp::PostPointerEvent(e);
}

}  // namespace

TEST_F(NativeBrushBar, ABrushDroppedOnTheFavouritesTakesThePlaceItLandsOn) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  BLTrackerBuddy* favourites = bar->GetFavoritesList();
  // Two favourites: the area runs from y 187 to the foot (300 - 114).
  struct Case {
    const char* name;
    int32_t y;
    float opacity;
    bool accepted;     // at the entry
    bool placeholder;  // while within
    std::vector<std::string> after;
  } cases[] = {
      {"over the first", 190, 0.5f, true, true, {"N", "F1", "F2"}},
      {"over the add button", 290, 0.5f, true, true, {"F1", "F2", "N"}},
      {"a favourite already", 190, 0.2f, false, false, {"F1", "F2"}},
      {"over the recent part", 50, 0.5f, true, false, {"F1", "F2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Refill(favourites, {PenItem("F1", 0.1f), PenItem("F2", 0.2f)});
    bp::DragRef drag = BrushDragAt(PenEntry("N", c.opacity), 20, c.y);
    bool would = false;
    EXPECT_EQ(SendDrag(bar->GetControl(), bp::kEventControlDragEnter, drag, &would), bp::kNoErr);
    EXPECT_EQ(would, c.accepted);
    SendDrag(bar->GetControl(), bp::kEventControlDragWithin, drag);
    SendDrag(bar->GetControl(), bp::kEventControlDragWithin, drag);
    EXPECT_EQ(bar->GetDropIndex() >= 0, c.placeholder);
    EXPECT_EQ(Names(favourites).size(), c.placeholder ? 3u : 2u);
    // Over a place the pointer says the drop copies the brush there.
    EXPECT_EQ(bp::CurrentCursorId() == bp::kCopyArrowCursorId, c.placeholder);
    const bool dropped = c.after.size() == 3;
    if (c.accepted)
      EXPECT_EQ(SendDrag(bar->GetControl(), bp::kEventControlDragReceive, drag),
                dropped ? bp::kNoErr : bp::kEventNotHandledErr);
    else
      SendDrag(bar->GetControl(), bp::kEventControlDragLeave, drag);
    EXPECT_EQ(Names(favourites), c.after);
    EXPECT_EQ(bar->GetDropIndex(), -1);
    EXPECT_EQ(bp::CurrentCursorId(), -1) << "the arrow after the drag";
    uint32_t action = 0;
    bp::GetDragDropAction(drag, &action);
    EXPECT_EQ(action != bp::kDragActionNothing, dropped);
    if (dropped) {
      // The brush arrives whole.
      const auto at = std::find(c.after.begin(), c.after.end(), "N") - c.after.begin();
      EXPECT_FALSE(CompareVariants(favourites->item_at(int32_t(at) + 1)->variant, Pen(0.5f)));
    }
    bp::DisposeDrag(drag);
  }
  // Something other than a brush record is refused.
  bp::DragRef other = nullptr;
  bp::NewDrag(&other);
  const std::vector<uint8_t> shorter(kBrushTransferRecordBytes - 1, 1);
  bp::AddDragItemFlavor(other, 1, bp::kFlavorBrushEntry, shorter.data(), shorter.size(), 0);
  bool would = true;
  SendDrag(bar->GetControl(), bp::kEventControlDragEnter, other, &would);
  EXPECT_FALSE(would);
  bp::DisposeDrag(other);
  Destroy(bar);
}

TEST_F(NativeBrushBar, AFavouriteDraggedOutIsGoneUnlessItLandsOnTheFavouritesAgain) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  BLTrackerBuddy* favourites = bar->GetFavoritesList();
  Refill(favourites, {PenItem("F1", 0.1f)});
  // With the drawer closed the gesture does nothing.
  bar->BeginFavoriteDrag(bar->GetButtons().back());
  EXPECT_EQ(Names(favourites), (std::vector<std::string>{"F1"}));
  fw::NotifyArguments open{{"drawer-toggle", "open"}};
  bar->OnNotify("drawer-toggle", open);
  // A recent brush never leaves the tracker's list.
  get_tracker_buddy().add_item(PenItem("R1", 0.3f), false, false, true);
  bar->BeginFavoriteDrag(bar->GetButtons().front());
  EXPECT_EQ(Names(&get_tracker_buddy()), (std::vector<std::string>{"R1"}));

  // The only favourite, dropped back on its place (its button at y 230).
  bp::set_last_mouse_location(kContentLeft + 20, kContentTop + 240);
  PostPointer(bp::kMouseDragged, kContentLeft + 20, kContentTop + 245);
  PostPointer(bp::kMouseUp, kContentLeft + 20, kContentTop + 245);
  bar->BeginFavoriteDrag(bar->GetButtons().back());
  EXPECT_EQ(Names(favourites), (std::vector<std::string>{"F1"}));
  EXPECT_FALSE(CompareVariants(favourites->item_at(1)->variant, Pen(0.1f)));

  // One of two, dropped off the window: gone, and the bar is as before.
  Refill(favourites, {PenItem("F1", 0.1f), PenItem("F2", 0.2f)});
  bp::set_last_mouse_location(kContentLeft + 20, kContentTop + 240);
  PostPointer(bp::kMouseDragged, kContentLeft + 20, kContentTop + 200);
  PostPointer(bp::kMouseUp, 900, 900);
  bar->BeginFavoriteDrag(bar->GetButtons().back());
  EXPECT_EQ(Names(favourites), (std::vector<std::string>{"F1"}));
  EXPECT_TRUE(bar->IsAddIcon());
  EXPECT_FALSE(bar->IsDragging());
  EXPECT_EQ(bar->GetDropIndex(), -1);
  Destroy(bar);
}

TEST_F(NativeBrushBar, TheFavouritesAreKeptInTheirFileAtEachChangeAndWhenTheBarGoes) {
  bwtest::ContentFoldersForTest folders(bwtest::FreshDir("brush-bar"));
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  const auto stored = [] {
    BLTrackerBuddy file("brush-bar-test-file", "Favorites.xml");
    file.read_file(false);
    return Names(&file);
  };
  // Nothing else writes them: the application does not take its windows
  // apart when it quits.
  Refill(bar->GetFavoritesList(), {PenItem("F1", 0.1f), PenItem("F2", 0.2f)});
  EXPECT_EQ(stored(), (std::vector<std::string>{"F1", "F2"}));
  // A placeholder is no favourite, open or at the end.
  bar->ShowDropPlaceholder(0);
  EXPECT_EQ(stored(), (std::vector<std::string>{"F1", "F2"}));
  Destroy(bar);
  // A bar that never read the file does not write over it.
  Destroy(new mac::Brush_MRU(&host));
  bar = MakeNativeBar(&host);
  EXPECT_EQ(Names(bar->GetFavoritesList()), (std::vector<std::string>{"F1", "F2"}));
  Destroy(bar);
}

TEST_F(NativeBrushBar, APlaceholderPastTheFavouritesShownIsNone) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  BLTrackerBuddy* favourites = bar->GetFavoritesList();
  Refill(favourites, {PenItem("F1", 0.1f), PenItem("F2", 0.2f)});
  struct Step {
    int32_t index, drop_index;
    std::vector<std::string> names;
  } steps[] = {
      {1, 1, {"F1", "?", "F2"}},  // between the two
      {1, 1, {"F1", "?", "F2"}},  // already there: nothing changes
      {3, -1, {"F1", "F2"}},      // past the two shown: the old one goes too
      {2, 2, {"F1", "F2", "?"}},  // just past the last one: at the end
      {-1, -1, {"F1", "F2"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.index);
    bar->ShowDropPlaceholder(step.index);
    EXPECT_EQ(bar->GetDropIndex(), step.drop_index);
    EXPECT_EQ(Names(favourites), step.names);
  }
  Destroy(bar);
}

TEST_F(NativeBrushBar, AClickOnAFavouriteMakesItCurrentAndRecordsItAmongTheRecent) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  namespace t = Quarn::Brushwerk::Tools;
  t::reset_tool_manager_for_tests(std::make_unique<t::ToolManager>(
      nullptr, [](int16_t) { return std::make_unique<t::CTool>(); }));
  t::choose_tool(t::kHandTool);
  get_tracker_buddy().clear(true);
  Refill(bar->GetFavoritesList(), {PenItem("F1", 0.1f), PenItem("F2", 0.35f)});
  // The second favourite sits directly above the add button.
  bar->GetButtons().back()->HandleClick();
  EXPECT_FALSE(CompareVariants(current_brush_variant(), Pen(0.35f)));
  ASSERT_EQ(get_tracker_buddy().count(), 1u);
  EXPECT_FALSE(CompareVariants(get_tracker_buddy().item_at(1)->variant, Pen(0.35f)));
  EXPECT_EQ(t::GetToolManager().GetCurrentTool()->tool_id, t::kBrushTool);
  EXPECT_EQ(Names(bar->GetFavoritesList()), (std::vector<std::string>{"F1", "F2"}));
  Destroy(bar);
  t::reset_tool_manager_for_tests();
}

TEST_F(NativeBrushBar, AFullFavouritesListOpensNoPlaceholder) {
  mac::Brush_MRU* bar = MakeNativeBar(&host);
  ASSERT_NE(bar, nullptr);
  std::vector<BLTrackerItem> items;
  for (size_t i = 0; i < kTrackerCapacity; ++i)
    items.push_back(PenItem("F" + std::to_string(i + 1), 0.01f * float(i + 1)));
  Refill(bar->GetFavoritesList(), items);
  bar->ShowDropPlaceholder(0);
  EXPECT_EQ(bar->GetDropIndex(), -1);
  EXPECT_EQ(bar->GetFavoritesList()->count(), kTrackerCapacity);
  EXPECT_EQ(bar->GetFavoritesList()->item_at(int32_t(kTrackerCapacity))->name, "F25")
      << "the last favourite is not pushed out";
  Destroy(bar);
}

}  // namespace peertest
