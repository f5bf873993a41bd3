#include "app/framework/mac/RecentBrushBar.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/framework/mac/wiring.h"
#include "peer_test_host.h"

namespace peertest {

namespace {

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
  void SetUp() override { install_macwidgets_services(); }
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

}  // namespace peertest
