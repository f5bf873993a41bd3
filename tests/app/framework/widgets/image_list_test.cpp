// The picture list: its grid, the entry buttons it makes from a list of
// picture promises, its scrolling window and arrows, and what stays safe
// when the list goes before the buttons it made.
#include "app/framework/widgets/ImageList.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Badge.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace image_list_test {
namespace {

using EntryButton = widget_doubles::HeadlessButton;
fw::ObjectCreator<EntryButton> button_creator;

using CaptionLabel = widget_doubles::HeadlessLabel;
fw::ObjectCreator<CaptionLabel> label_creator;

class Keeper : public ut::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return L"name of " + key; }

 protected:
  ut::NativePicture* CreatePicture(const std::wstring&) override { return new ut::NativePicture(); }
};

// Sets the selection to the clicked entry's key, as the list's owner does.
class Selects : public db::EventResponder {
 public:
  explicit Selects(db::DataSource<TVXStringUTF8>* selected)
      : EventResponder("image-list-test-click"), selected_(selected) {}
  void OnClick(db::IEventSender* sender, db::IEventArguments*) override {
    if (auto* button = dynamic_cast<fw::Button*>(sender))
      selected_->SetValue(TVXStringUTF8(*button->GetCompareText()));
  }

 private:
  db::DataSource<TVXStringUTF8>* selected_;
};

using Promises = std::vector<ut::NativePicturePromise>;

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_frameworkwidgets_services();
    fw::RegisterObjectCreator("button", &button_creator);
    fw::RegisterObjectCreator("label", &label_creator);
  }
  void TearDown() override { reset_frameworkwidgets_for_tests(); }

  Promises Entries(int count) {
    Promises out;
    for (int i = 0; i < count; ++i) out.emplace_back(L"k" + std::to_wstring(i), &keeper_);
    return out;
  }
  fw::ImageListControl* Make(std::map<std::string, std::string> more) {
    more.emplace("content-source", "image-list-test-content");
    more.emplace("data-source", "image-list-test-selected");
    more.emplace("onClick", "event-responder:image-list-test-click");
    return dynamic_cast<fw::ImageListControl*>(
        fw::ObjectFactory().CreateChildObjects("imagelist", &palette_, more));
  }
  static std::vector<int32_t> Visible(const fw::ImageListControl* list) {
    std::vector<int32_t> out;
    for (size_t i = 0; i < list->EntryButtons().size(); ++i)
      if (list->EntryButtons()[i]->IsVisible()) out.push_back(int32_t(i));
    return out;
  }

  Keeper keeper_;
  db::DataSource<TVXStringUTF8> selected_{"image-list-test-selected", TVXStringUTF8(), false};
  Selects clicks_{&selected_};
  fw::Object palette_{nullptr};
};

}  // namespace

TEST_F(ImageListTest, SevenEntriesInThreeColumns) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(7), false};
  fw::ImageListControl* list = Make({{"numCols", "3"}, {"caption", "Brushes"}});
  list->SetBounds(0, 0, 100, 100);
  EXPECT_FLOAT_EQ(list->GetSpacing(), 2.5f);
  EXPECT_FLOAT_EQ(list->GetButtonSize(), 30.f);
  EXPECT_FLOAT_EQ(list->GetContentHeight(), 100.f);
  ASSERT_EQ(list->EntryButtons().size(), 7u);
  const int32_t at[] = {2, 34, 66};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(list->EntryButtons()[i]->GetBounds(), (ut::Rect{at[i % 3], at[i / 3], 30, 30})) << i;
  EXPECT_EQ(*list->EntryButtons()[4]->GetCompareText(), L"k4");
  EXPECT_EQ(list->EntryButtons()[4]->GetToolTip(), L"name of k4");
  EXPECT_NE(list->EntryButtons()[6]->GetMainPicture(), nullptr);
  ASSERT_NE(list->GetLabel(), nullptr);
  EXPECT_EQ(list->GetGroupBox()->GetBounds().y, list->GetLabel()->GetBounds().height);

  list->EntryButtons()[5]->HandleClick();
  EXPECT_EQ(selected_.GetValue().ToWString(), L"k5");
  EXPECT_TRUE(list->EntryButtons()[5]->IsPushed());
  EXPECT_FALSE(list->EntryButtons()[4]->IsPushed());

  const std::vector<fw::Button*> before = list->EntryButtons();
  content.SetValue(Entries(7));
  EXPECT_EQ(list->EntryButtons(), before) << "an equal list keeps the buttons";
  content.SetValue(Entries(2));
  EXPECT_EQ(list->EntryButtons().size(), 2u);
  EXPECT_EQ(list->GetGroupBox()->GetChildren().size(), 2u) << "the old buttons are gone";
}

TEST_F(ImageListTest, NoEntryButtonsWithoutColumnsOrResponder) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(3), false};
  fw::ImageListControl* noColumns = Make({});
  noColumns->SetBounds(0, 0, 100, 100);
  EXPECT_TRUE(noColumns->EntryButtons().empty());
  fw::ImageListControl* zero = Make({{"numCols", "0"}});
  zero->SetBounds(0, 0, 100, 100);
  EXPECT_TRUE(zero->EntryButtons().empty());
  fw::ImageListControl* plain =
      Make({{"numCols", "2"}, {"onClick", "image-list-test-click"}, {"caption", "Pages"}});
  plain->SetBounds(0, 0, 100, 100);
  EXPECT_TRUE(plain->EntryButtons().empty());
  EXPECT_NE(plain->GetLabel(), nullptr);
  EXPECT_NE(plain->GetGroupBox(), nullptr);
}

TEST_F(ImageListTest, TheScrollingWindowFitsTheHeightAndFollowsTheSelection) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(10), false};
  fw::ImageListControl* list = Make({{"numCols", "1"}, {"scrolling", "top"}});
  list->SetBounds(0, 0, 40, 200);
  const int32_t s = 2, b = 36, a = list->GetArrowHeight();
  ASSERT_GT(a, 0);
  const int32_t fits = (200 - 3 * s - 2 * a) / (s + b);
  EXPECT_EQ(list->GetWindowSize(), fits);
  ASSERT_GE(fits, 2);
  EXPECT_EQ(list->EntryButtons()[0]->GetBounds(), (ut::Rect{s, a + s, b, b}));
  EXPECT_EQ(Visible(list).size(), size_t(fits));
  fw::Button* up = list->GetScrollUpButton();
  fw::Button* down = list->GetScrollDownButton();
  ASSERT_TRUE(up != nullptr && down != nullptr);
  EXPECT_EQ(up->GetImageFile(), L"ImageList/ArrowUp.png");
  EXPECT_FALSE(up->IsEnabled());
  EXPECT_TRUE(down->IsEnabled());

  selected_.SetValue(TVXStringUTF8("k7"));
  EXPECT_EQ(list->GetFirstVisible(), 7 - fits + 1) << "an entry after the window ends it";
  selected_.SetValue(TVXStringUTF8("k1"));
  EXPECT_EQ(list->GetFirstVisible(), 1) << "an entry before the window starts it";

  for (int i = 0; i < 20; ++i) down->HandleClick();
  EXPECT_EQ(list->GetFirstVisible(), 10 - fits);
  EXPECT_FALSE(down->IsEnabled());
  list->ScrollBy(1);  // a repeat after the arrow was disabled
  EXPECT_EQ(list->GetFirstVisible(), 10 - fits) << "never past the end";
  EXPECT_EQ(Visible(list).size(), size_t(fits));

  content.SetValue(Entries(2));
  EXPECT_FALSE(up->IsEnabled());
  EXPECT_FALSE(down->IsEnabled()) << "a list that fits needs no arrows";
}

TEST_F(ImageListTest, AWindowThatHoldsNothingShowsNothingAndScrollsNowhere) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(4), false};
  fw::ImageListControl* list = Make({{"numCols", "1"}, {"scrolling", "top"}});
  list->SetBounds(0, 0, 40, 40);
  EXPECT_EQ(list->GetWindowSize(), 0);
  EXPECT_TRUE(Visible(list).empty());
  selected_.SetValue(TVXStringUTF8("k3"));
  EXPECT_EQ(list->GetFirstVisible(), 0);
}

TEST_F(ImageListTest, ArrowsNotForwardPutEntryZeroAtTheBottom) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(3), false};
  fw::ImageListControl* list = Make({{"numCols", "1"}, {"scrolling", "bottom"}});
  list->SetBounds(0, 0, 40, 300);
  EXPECT_EQ(list->GetScrollUpButton()->GetImageFile(), L"ImageList/ArrowDown.png");
  EXPECT_GT(list->GetScrollUpButton()->GetBounds().y, list->GetScrollDownButton()->GetBounds().y);
  EXPECT_GT(list->EntryButtons()[0]->GetBounds().y, list->EntryButtons()[1]->GetBounds().y);
}

TEST_F(ImageListTest, ButtonsThatOutliveTheListHoldNothingOfIt) {
  db::DataSource<Promises> content{"image-list-test-content", Entries(8), false};
  fw::ImageListControl* list = Make({{"numCols", "1"}, {"scrolling", "top"}});
  list->SetBounds(0, 0, 40, 200);
  fw::Button* down = list->GetScrollDownButton();
  fw::Button* entry = list->EntryButtons()[0];
  palette_.RemoveChild(list);
  delete list;
  down->HandleClick();
  down->HandleHoldTimer();
  entry->HandleClick();
  EXPECT_EQ(selected_.GetValue().ToWString(), L"k0");
  content.SetValue(Entries(1));  // nobody listens any more
}

TEST_F(ImageListTest, BadgesAskTheLayersOwnerForTheirState) {
  static db::DataSource<bool> visible{"image-list-test-visible", true, false};
  fw::ImageListControl::SetLayerSourceFinder([](const std::wstring& key) -> db::IDataSource* {
    return key == L"k1" ? &visible : nullptr;
  });
  db::DataSource<Promises> content{"image-list-test-content", Entries(2), false};
  fw::ImageListControl* list = Make({{"numCols", "2"}, {"badge", "true"}});
  list->SetBounds(0, 0, 100, 100);
  ASSERT_EQ(list->EntryButtons().size(), 2u);
  EXPECT_NE(list->EntryButtons()[0]->GetBadge(), nullptr);
  EXPECT_NE(list->EntryButtons()[1]->GetBadge(), nullptr);
}

TEST_F(ImageListTest, AListWaitsForItsSourceAndAGoneListStopsWaiting) {
  fw::ImageListControl* early = Make({{"numCols", "2"}});
  fw::ImageListControl* gone = Make({{"numCols", "2"}});
  palette_.RemoveChild(gone);
  delete gone;
  db::DataSource<Promises> content{"image-list-test-content", Entries(3), false};
  EXPECT_EQ(early->EntryButtons().size(), 3u);
}

}  // namespace image_list_test
