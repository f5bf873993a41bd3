// The brush-category tabs: which tabs are drawn, clicks that select a
// category through the selector, the bound index and the help tags.
#include "app/windows/mac/BrushCategoryTabsPeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/menus/PaletteCommands.h"
#include "platform/os/memory.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/help.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace fw = Quarn::Brushwerk::Framework;
namespace db = Quarn::Brushwerk::DataBinding;
namespace cmd = Quarn::Brushwerk::Commands;
namespace bp = bw::platform;

namespace brush_category_tabs_test {
namespace {

// The brush library's category selector as the tabs use it.
class FakeSelector : public cmd::CDropDownListControl {
 public:
  explicit FakeSelector(int32_t count, int32_t selected) : count_(count), selected_(selected) {}
  ~FakeSelector() override {
    if (icon_ != nullptr) bp::DisposeHandle(icon_);
  }
  int32_t GetItemCount() const override { return count_; }
  std::string GetItemName(int32_t n) const override { return "cat" + std::to_string(n); }
  std::string GetItemLabel(int32_t n) const override { return "Category " + std::to_string(n); }
  bp::Handle GetItemData(int32_t n) const override { return n == 1 ? icon_ : nullptr; }
  int32_t SelectedIndex() const override { return selected_; }
  bool SelectByName(const std::string& name) override {
    selected_by_name.push_back(name);
    return true;
  }
  std::unique_ptr<cmd::CCommand> MakeItemCommand(int32_t n) override {
    struct Choose : cmd::CCommand {
      Choose(FakeSelector* s, int32_t n) : selector(s), item(n) {}
      bool Execute() override {
        selector->chosen.push_back(item);
        return true;
      }
      FakeSelector* selector;
      int32_t item;
    };
    return std::make_unique<Choose>(this, n);
  }
  // A 4 x 4 icon of pure blue for item 1.
  void MakeIcon() {
    icon_ = bp::NewHandle(8 + 16 * 4);
    const int16_t rect[4] = {0, 0, 4, 4};
    std::memcpy(*icon_, rect, sizeof rect);
    for (int i = 0; i < 16; ++i) {
      const uint32_t blue = 0x000000FF;
      std::memcpy(*icon_ + 8 + i * 4, &blue, 4);
    }
  }

  std::vector<std::string> selected_by_name;
  std::vector<int32_t> chosen;

 private:
  int32_t count_, selected_;
  bp::Handle icon_ = nullptr;
};

FakeSelector* current_selector = nullptr;

// A palette window for the tabs to live in.
class Host : public fw::Object, public fw::Mac::IMacObject {
 public:
  explicit Host(bp::WindowRef window) : Object(nullptr), window_(window) {}
  bp::WindowRef GetWindow() override { return window_; }
  bp::ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }

 private:
  bp::WindowRef window_;
};

constexpr int32_t kWindowWidth = 500, kWindowHeight = 200;

class BrushCategoryTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_windows_for_tests();
    bp::reset_help_for_tests();
    const QDRect bounds{100, 50, int16_t(100 + kWindowHeight), int16_t(50 + kWindowWidth)};
    ASSERT_EQ(bp::CreateNewWindow(bp::kFloatingWindowClass, bp::kWindowNoTitleBarAttribute, &bounds,
                                  &window_),
              bp::kNoErr);
    cmd::set_library_selector(cmd::LibraryKind::kBrushCategory, [] { return current_selector; });
  }
  void TearDown() override {
    host_.reset();
    cmd::set_library_selector(cmd::LibraryKind::kBrushCategory, nullptr);
    current_selector = nullptr;
    bp::reset_help_for_tests();
    bp::reset_windows_for_tests();
  }
  // Tabs in a pane at (x, 0) of the window, `width` wide and 100 high.
  fw::Mac::Tabs* Make(FakeSelector& selector, int32_t x, int32_t width) {
    current_selector = &selector;
    host_ = std::make_unique<Host>(window_);
    auto* tabs = new fw::Mac::Tabs(host_.get());  // owned by the host
    std::map<std::string, std::string> attributes = {
        {"x", std::to_string(x)}, {"y", "0"}, {"width", std::to_string(width)}, {"height", "100"}};
    tabs->ReadLayoutAttributes(attributes);
    tabs->Create();
    return tabs;
  }

  bp::WindowRef window_ = nullptr;
  std::unique_ptr<Host> host_;
};

TEST_F(BrushCategoryTabsTest, ClicksSelectOtherTabsOnlyInsideTheRow) {
  FakeSelector selector(5, 2);
  fw::Mac::Tabs* tabs = Make(selector, 0, 300);
  ASSERT_NE(tabs->GetControl(), nullptr);
  EXPECT_EQ(tabs->GetTabCount(), 5);
  EXPECT_EQ(tabs->GetSelectedIndex(), 2);

  struct Case {
    int16_t v, h;
    int16_t part;
    int32_t selected;  // afterwards
  };
  const Case cases[] = {
      {20, 10 + 36 * 2 + 5, fw::Mac::Tabs::kPartTaken, 2},  // the selected tab
      {20, 10 + 36 * 5 + 5, fw::Mac::Tabs::kPartTaken, 2},  // right of the last
      {42, 10 + 36 * 3 + 5, fw::Mac::Tabs::kPartNone, 2},   // below the row
      {41, 10 + 36 * 3 + 5, fw::Mac::Tabs::kPartTaken, 3},
      {5, 4, fw::Mac::Tabs::kPartTaken, 0},  // before tab 0: the index truncates to 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + "," + std::to_string(c.h));
    EXPECT_EQ(tabs->HitTest(c.v, c.h), c.part);
    EXPECT_EQ(tabs->GetSelectedIndex(), c.selected);
  }
  // A click the window system sends to the pane.
  bp::EventRef click = nullptr;
  ASSERT_EQ(bp::CreateEvent(bp::kEventClassControl, bp::kEventControlClick, &click), bp::kNoErr);
  bp::SetEventParameter(click, bp::kEventParamWindowMouseLocation, bp::typeQDPoint,
                        QDPoint{20, int16_t(10 + 36 * 4 + 1)});
  EXPECT_EQ(bp::SendEventToEventTarget(click, bp::GetControlEventTarget(tabs->GetControl())),
            bp::kNoErr);
  bp::ReleaseEvent(click);
  EXPECT_EQ(tabs->GetSelectedIndex(), 4);
  EXPECT_EQ(selector.chosen, (std::vector<int32_t>{3, 0, 4}));
  EXPECT_EQ(selector.selected_by_name, (std::vector<std::string>{"cat3", "cat0", "cat4"}));
  // The strip is repainted.
  EXPECT_FALSE(window_->update_region.empty());
}

TEST_F(BrushCategoryTabsTest, DrawsTheTabsThatFitAndTheSelectedOneWhereverItLies) {
  FakeSelector selector(12, 10);
  selector.MakeIcon();
  fw::Mac::Tabs* tabs = Make(selector, 0, 300);
  bp::cg::Context image(kWindowWidth, kWindowHeight);
  // Tabs 0 to 7: the eighth ends at 10 + 8 x 36 = 298.
  EXPECT_EQ(tabs->DrawTabs(image), 8);
  // Tab bodies (grey 236 in their lower band, 247 above it), in the row at
  // the top of the pane.
  const auto grey = [&](int32_t x, int32_t y) { return image.PixelAt(x, y) & 0xFF; };
  EXPECT_EQ(grey(10 + 36 * 7 + 18, 8), 247u);
  EXPECT_EQ(grey(10 + 36 * 7 + 18, 30), 236u);
  EXPECT_EQ(image.PixelAt(10 + 36 * 8 + 18, 30), 0u);  // the ninth is not drawn
  // The selected tab, white, at 10 + 10 x 36 beyond the pane.
  EXPECT_EQ(image.PixelAt(10 + 36 * 10 + 18, 8), 0xFFFFFFFFu);
  // Item 1's icon at 2 in and 4 up from the tab's foot, upright.
  const int32_t foot = 41 + 1;  // the base line under the row, from the top
  EXPECT_EQ(image.PixelAt(10 + 36 + 2, foot - 4 - 1), 0xFF0000FFu);
  EXPECT_EQ(image.PixelAt(10 + 36 + 2, foot - 4 - 4), 0xFF0000FFu);
}

TEST_F(BrushCategoryTabsTest, TheBoundIndexMovesTheRaisedTabWithoutTheLibrary) {
  FakeSelector selector(6, 0);
  fw::Mac::Tabs* tabs = Make(selector, 0, 300);
  db::DataSource<int16_t> index("", 3, false);
  tabs->OnDataSourceChanged(&index);
  EXPECT_EQ(tabs->GetSelectedIndex(), 3);
  db::DataSource<int32_t> wrong("", 5, false);
  tabs->OnDataSourceChanged(&wrong);
  EXPECT_EQ(tabs->GetSelectedIndex(), 3);
  EXPECT_TRUE(selector.chosen.empty());
  EXPECT_TRUE(selector.selected_by_name.empty());
}

TEST_F(BrushCategoryTabsTest, HelpTagsFollowThePointerOverTheTabs) {
  FakeSelector selector(4, 0);
  fw::Mac::Tabs* tabs = Make(selector, 20, 300);
  bp::HMHelpContentRec tag;
  tabs->PointerMoved(10, 20 + 10 + 36 + 3);
  ASSERT_TRUE(tabs->IsTagShown());
  ASSERT_EQ(bp::HMGetControlHelpContent(tabs->GetControl(), &tag), bp::kNoErr);
  EXPECT_EQ(tag.content[0].text, L"Category 1");
  // The hot rectangle is the tab's, in global coordinates.
  EXPECT_EQ(tag.absHotRect.left, 50 + 20 + 10 + 36);
  EXPECT_EQ(tag.absHotRect.top, 100);
  EXPECT_EQ(tag.absHotRect.bottom - tag.absHotRect.top, 39);
  tabs->PointerMoved(10, 20 + 10 + 36 * 2 + 3);
  ASSERT_EQ(bp::HMGetControlHelpContent(tabs->GetControl(), &tag), bp::kNoErr);
  EXPECT_EQ(tag.content[0].text, L"Category 2");
  // Off the strip: hidden once.
  tabs->PointerMoved(60, 20 + 10 + 36 * 2 + 3);
  EXPECT_FALSE(tabs->IsTagShown());
  tabs->PointerMoved(10, 20 + 10 + 36 * 9);
  EXPECT_FALSE(tabs->IsTagShown());
}

}  // namespace
}  // namespace brush_category_tabs_test
