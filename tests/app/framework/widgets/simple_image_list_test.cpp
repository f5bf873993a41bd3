// The simple picture grid: the grid it fits into its area, the entry buttons
// it makes from a list of picture promises, and the waits for a content
// source that does not exist yet.
#include "app/framework/widgets/SimpleImageList.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/EventResponder.h"
#include "app/databinding/ListDataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"
#include "app/framework/widgets/frameworkwidgets_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/window.h"
#include "widget_doubles.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace ut = Quarn::Brushwerk::Utility;

namespace simple_image_list_test {
namespace {

using EntryButton = widget_doubles::HeadlessButton;
fw::ObjectCreator<EntryButton> button_creator;

using CaptionLabel = widget_doubles::HeadlessLabel;
fw::ObjectCreator<CaptionLabel> label_creator;

class Keeper : public ut::NativePicturePromiseKeeper {
 public:
  std::wstring GetName(const std::wstring& key) override { return L"name of " + key; }
  int made = 0;

 protected:
  ut::NativePicture* CreatePicture(const std::wstring&) override {
    ++made;
    return new ut::NativePicture();
  }
};

class Clicks : public db::EventResponder {
 public:
  Clicks() : EventResponder("simple-list-test-click") {}
  void HandleEvent(db::IEvent*, db::IEventSender*, db::IEventArguments*) override {}
};

using Promises = std::vector<ut::NativePicturePromise>;

class SimpleImageListTest : public ::testing::Test {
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
  // A list made as a layout makes it, under `palette_`.
  fw::SimpleImageListControl* Make(std::map<std::string, std::string> attributes) {
    return dynamic_cast<fw::SimpleImageListControl*>(
        fw::ObjectFactory().CreateChildObjects("simpleimagelist", &palette_, attributes));
  }
  std::map<std::string, std::string> Bound(std::map<std::string, std::string> more = {}) {
    more.emplace("content-source", "simple-list-test-content");
    more.emplace("data-source", "simple-list-test-selected");
    more.emplace("onClick", "event-responder:simple-list-test-click");
    return more;
  }

  Keeper keeper_;
  Clicks clicks_;
  db::DataSource<TVXStringUTF8> selected_{"simple-list-test-selected", TVXStringUTF8(), false};
  fw::Object palette_{nullptr};
};

}  // namespace

TEST_F(SimpleImageListTest, TheGridFillsTheArea) {
  struct Case {
    int entries;
    const char* columns;
    int32_t w, h;
    int32_t rows, cols;
    float s, b, contentW, contentH;
    int32_t offsetX, offsetY;
  } cases[] = {
      {8, "", 200, 100, 2, 4, 2.5f, 46.25f, 197.5f, 100.f, 0, 0},
      {6, "3", 300, 100, 2, 3, 2.5f, 46.25f, 148.75f, 100.f, 76, 0},
      {3, "0", 90, 300, 4, 1, 4.7f, 69.125f, 78.525f, 300.f, 0, 0},
  };
  for (const Case& c : cases) {
    db::DataSource<Promises> content{"simple-list-test-content", Entries(c.entries), false};
    auto attributes = Bound();
    if (*c.columns != 0) attributes["numCols"] = c.columns;
    fw::SimpleImageListControl* list = Make(attributes);
    ASSERT_NE(list, nullptr);
    list->SetBounds(0, 0, c.w, c.h);
    EXPECT_EQ(list->Rows(), c.rows) << c.entries;
    EXPECT_EQ(list->Columns(), c.cols) << c.entries;
    EXPECT_FLOAT_EQ(list->Spacing(), c.s) << c.entries;
    EXPECT_FLOAT_EQ(list->ButtonSize(), c.b) << c.entries;
    EXPECT_FLOAT_EQ(list->ContentWidth(), c.contentW) << c.entries;
    EXPECT_FLOAT_EQ(list->ContentHeight(), c.contentH) << c.entries;
    EXPECT_EQ(list->OffsetX(), c.offsetX) << c.entries;
    EXPECT_EQ(list->OffsetY(), c.offsetY) << c.entries;
    ASSERT_EQ(list->EntryButtons().size(), size_t(c.entries));
    EXPECT_EQ(list->GetGroupBox()->GetBounds(),
              (ut::Rect{c.offsetX, c.offsetY, int32_t(c.contentW), int32_t(c.contentH)}));
    palette_.RemoveChild(list);
    delete list;
  }
}

TEST_F(SimpleImageListTest, EntriesArePlacedRowByRowWithTheirPictures) {
  db::DataSource<Promises> content{"simple-list-test-content", Entries(8), false};
  fw::SimpleImageListControl* list = Make(Bound({{"caption", "Pages"}}));
  list->SetBounds(10, 20, 200, 100);
  ASSERT_EQ(list->EntryButtons().size(), 8u);
  EXPECT_EQ(list->EntryButtons()[0]->GetBounds(), (ut::Rect{2, 2, 46, 46}));
  EXPECT_EQ(list->EntryButtons()[3]->GetBounds(), (ut::Rect{148, 2, 46, 46}));
  EXPECT_EQ(list->EntryButtons()[4]->GetBounds(), (ut::Rect{2, 51, 46, 46}));
  EXPECT_NE(list->EntryButtons()[7]->GetMainPicture(), nullptr);
  EXPECT_EQ(*list->EntryButtons()[5]->GetCompareText(), L"k5");
  EXPECT_EQ(list->EntryButtons()[5]->GetToolTip(), L"name of k5");
  ASSERT_NE(list->GetLabel(), nullptr);
  const int32_t labelHeight = list->GetLabel()->GetBounds().height;
  EXPECT_EQ(list->GetLabel()->GetBounds(), (ut::Rect{10, 20, 197, labelHeight}));
  EXPECT_EQ(list->GetGroupBox()->GetBounds().y, labelHeight) << "the list's own y is not added";

  list->SetBounds(10, 20, ut::kUnsetLength, 50);
  EXPECT_EQ(list->AreaWidth(), 200);
  EXPECT_EQ(list->AreaHeight(), 100) << "an unset width keeps the area";

  selected_.SetValue(TVXStringUTF8("k2"));
  EXPECT_TRUE(list->EntryButtons()[2]->IsPushed());
  EXPECT_FALSE(list->EntryButtons()[1]->IsPushed());

  content.SetValue(Entries(3));
  EXPECT_EQ(list->EntryButtons().size(), 3u) << "a new list rebuilds the buttons";
  EXPECT_EQ(list->GetGroupBox()->GetChildren().size(), 3u);
}

TEST_F(SimpleImageListTest, TheEntryButtonsAttributes) {
  fw::SimpleImageListControl* plain = Make({});
  EXPECT_EQ(plain->EntryButtonAttributes()["image-button-type"], "iconic; no-background;");
  EXPECT_EQ(plain->EntryButtonAttributes()["image-align"], "size-to-fit");
  fw::SimpleImageListControl* colored =
      Make({{"colorize", "true"}, {"cropThumbnails", "toCenter largestSquare"}});
  auto attributes = colored->EntryButtonAttributes();
  EXPECT_EQ(attributes["image-button-type"], "iconic; no-background;colorize;");
  EXPECT_EQ(attributes["image-crop"], "largest-square");
  EXPECT_EQ(attributes.count("image-align"), 0u);
}

TEST_F(SimpleImageListTest, NoButtonsWithoutResponderSelectionOrEntries) {
  db::DataSource<Promises> content{"simple-list-test-content", Entries(4), false};
  db::DataSource<Promises> none{"simple-list-test-empty", {}, false};
  const std::map<std::string, std::string> cases[] = {
      Bound({{"onClick", "simple-list-test-click"}}),
      Bound({{"data-source", "simple-list-test-nothing"}}),
      {{"content-source", "simple-list-test-empty"},
       {"data-source", "simple-list-test-selected"},
       {"onClick", "event-responder:simple-list-test-click"}},
  };
  for (const auto& attributes : cases) {
    fw::SimpleImageListControl* list = Make(attributes);
    list->SetBounds(0, 0, 100, 100);
    EXPECT_TRUE(list->EntryButtons().empty());
    EXPECT_NE(list->GetGroupBox(), nullptr);
  }
}

TEST_F(SimpleImageListTest, CrowdedOrNegativeGridsPlaceNothing) {
  db::DataSource<Promises> content{"simple-list-test-content", Entries(12), false};
  fw::SimpleImageListControl* crowded = Make(Bound());
  const ut::Rect unplaced = crowded->EntryButtons()[0]->GetBounds();
  crowded->SetBounds(0, 0, 3, 3);  // fewer pixels than entries
  EXPECT_EQ(crowded->EntryButtons()[0]->GetBounds(), unplaced);
  fw::SimpleImageListControl* negative = Make(Bound({{"numCols", "-2"}}));
  negative->SetBounds(0, 0, 300, 300);
  EXPECT_EQ(negative->EntryButtons()[0]->GetBounds(), unplaced);
}

TEST_F(SimpleImageListTest, AListWaitsForItsSourceAndAGoneListStopsWaiting) {
  fw::SimpleImageListControl* early = Make(Bound());
  fw::SimpleImageListControl* gone = Make(Bound());
  fw::SimpleImageListControl* second = Make(Bound());
  palette_.RemoveChild(gone);
  delete gone;
  db::DataSource<Promises> content{"simple-list-test-content", Entries(2), false};
  EXPECT_EQ(early->EntryButtons().size(), 2u);
  EXPECT_EQ(second->EntryButtons().size(), 2u) << "two lists wait on one name";
}

}  // namespace simple_image_list_test
