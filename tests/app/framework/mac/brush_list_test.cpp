#include "app/framework/mac/BrushListPeer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/brushes/BrushLibrary.h"
#include "app/brushes/BrushTracker.h"
#include "app/brushes/BrushTransferRecord.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/databinding/DataSource.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/RecentBrushBarPeer.h"
#include "app/framework/mac/frameworkmac_wiring.h"
#include "peer_test_host.h"
#include "platform/os/endian.h"
#include "platform/os/fonts.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/controls_text.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/tablet.h"
#include "support/test_env.h"

namespace peertest {

namespace {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;

// Objects that hear the broadcasts: what "drawer-drag" said.
class Listener : public fw::Object {
 public:
  Listener() : Object(nullptr) { fw::ObjectFactory().AddListenerObject(this); }
  ~Listener() override { fw::ObjectFactory().RemoveListenerObject(this); }
  void OnNotify(const std::string& name, fw::NotifyArguments& arguments) override {
    if (name == "drawer-drag") heard.push_back(arguments[name]);
  }
  std::vector<std::string> heard;
};

// What a drop on the window's receive handler carried.
std::vector<std::string>* g_dropped = nullptr;
int16_t Receive(bp::WindowRef, void*, bp::Drag* drag) {
  const bp::DragFlavor* flavor =
      drag->items.empty() ? nullptr : drag->items[0].find(bp::kFlavorBrushEntry);
  BrushEntry entry;
  if (flavor != nullptr &&
      decode_brush_transfer_record(flavor->data.data(), flavor->data.size(), &entry))
    g_dropped->push_back(entry.variant_name + " of " + entry.brush_style);
  return bp::kNoErr;
}

void Post(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bp::PostPointerEvent(e);
}

class BrushListPeer : public brushtest::BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    install_frameworkmac_services();
    bp::SetMouseCoalescingEnabled(false);
    g_dropped = &dropped;
  }
  void TearDown() override {
    g_dropped = nullptr;
    bp::SetMouseCoalescingEnabled(true);
    BrushTree::TearDown();
  }
  // A category of `count` variants, current.
  void Category(int count) {
    std::filesystem::remove_all(app / "Lib");
    clear_variant_list_cache();
    reset_variant_lists_for_tests();
    if (count > 0) {
      for (int i = 1; i <= count; ++i)
        write_variant(app / "Lib" / "Pens" / ("V" + std::to_string(i) + ".xml"), float(i));
      if (nib_) brushtest::write_image(app / "Lib" / "Pens" / "V2.nib", 30, 30, 0x2040C0);
      ASSERT_TRUE(open_brush_library_by_name("Lib", true).ok());
      ASSERT_TRUE(set_current_brush("Lib", "Pens", "").ok());
    }
    ASSERT_EQ(fw::BrushList::VariantCount(), count);
  }
  // A list made by its layout tag, as a layout makes it.
  mac::BrushList* MakeList(int height, const std::string& source = "brush-list-test") {
    Attributes attributes{{"x", "10"},
                          {"y", "20"},
                          {"width", "120"},
                          {"height", std::to_string(height)},
                          {"cell-height", "40"},
                          {"text-offset-y", "34"},
                          {"data-source", source}};
    auto* list =
        dynamic_cast<mac::BrushList*>(fw::CreateLayoutElement("brushlist", &host, attributes));
    if (list == nullptr) return nullptr;
    list->ResolveUnsetBounds();
    list->Create();
    list->ApplyInitialState();
    return list;
  }
  bool ScrollBar(mac::BrushList* list) {
    bool vertical = false;
    bp::GetDataBrowserHasScrollBars(list->GetControl(), nullptr, &vertical);
    return vertical;
  }
  // A press on row `row` (1-based) of a list at (10, 20), moved by (dx, dy)
  // and released there.
  void PressRow(int row, int dx, int dy) {
    const int h = kContentLeft + 10 + 30, v = kContentTop + 20 + (row - 1) * 40 + 10;
    if (dx != 0 || dy != 0) Post(bp::kMouseDragged, h + dx, v + dy);
    Post(bp::kMouseUp, h + dx, v + dy);
    bp::SendMouseEvent(bp::kEventMouseDown, h, v, 1, 0);
    while (bp::TakePendingMouseEvent(bp::kMouseDragged) ||
           bp::TakePendingMouseEvent(bp::kMouseUp)) {
    }
  }
  bool nib_ = false;  // variant 2 has a thumbnail
  Host host;
  db::DataSource<int16_t> source{"brush-list-test", 0, false};
  std::vector<std::string> dropped;
};

}  // namespace

TEST_F(BrushListPeer, RowsFollowTheCategoryAndTheScrollBarComesWhenTheyFillTheList) {
  struct Case {
    int variants;
    bool scroll_bar;
  } cases[] = {{0, false}, {4, false}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variants);
    Category(c.variants);
    mac::BrushList* list = MakeList(200);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetControl(), nullptr);
    EXPECT_EQ(list->GetCellHeight(), 40);
    EXPECT_EQ(list->GetTextOffsetY(), 34);
    EXPECT_EQ(list->GetTextOffsetX(), 0) << "absent reads as 0";
    EXPECT_EQ(bp::data_browser_row_count(list->GetControl()), c.variants);
    EXPECT_EQ(ScrollBar(list), c.scroll_bar);
    QDRect r{};
    bp::GetControlBounds(list->GetControl(), &r);
    EXPECT_EQ(Edges(r), (std::array<int, 4>{20, 10, 220, 130}));
    Destroy(list);
  }
}

TEST_F(BrushListPeer, AChangeOfItsSourceRebuildsTheRowsAndOtherSourcesAreIgnored) {
  Category(2);
  mac::BrushList* list = MakeList(200);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(bp::data_browser_row_count(list->GetControl()), 2);
  write_variant(app / "Lib" / "Pens" / "V3.xml");
  clear_variant_list_cache();
  refresh_variant_selector();
  ASSERT_EQ(fw::BrushList::VariantCount(), 3);
  db::DataSource<int32_t> wide("brush-list-wide", 0, false);
  list->OnDataSourceChanged(&wide);
  EXPECT_EQ(bp::data_browser_row_count(list->GetControl()), 2) << "not a short integer";
  source.SetValue(1);
  source.NotifyListeners();
  EXPECT_EQ(bp::data_browser_row_count(list->GetControl()), 3);
  Destroy(list);
}

TEST_F(BrushListPeer, RowsShowTheirThumbnailsAndKnowTheCurrentVariant) {
  nib_ = true;
  Category(2);
  ASSERT_TRUE(set_current_brush("Lib", "Pens", "V2").ok());
  mac::BrushList* list = MakeList(200);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(fw::BrushList::IsCurrentVariant(0));
  EXPECT_TRUE(fw::BrushList::IsCurrentVariant(1));
  ASSERT_EQ(get_variant_selector().items()[1].small_picture.size(), 900u);
  bp::cg::Context context(500, 400);
  EXPECT_EQ(bp::draw_data_browser(list->GetControl(), &context), 2);
  // Row 2 starts at (10, 60): its thumbnail 3 pixels down; row 1 has none.
  const uint32_t thumb = context.PixelAt(10 + 15, 60 + 3 + 15);
  EXPECT_NEAR(int((thumb >> 16) & 0xFF), 0x20, 12);
  EXPECT_NEAR(int(thumb & 0xFF), 0xC0, 12);
  EXPECT_EQ(context.PixelAt(10 + 15, 20 + 3 + 15), 0xFFFFFFFFu);
  Destroy(list);
}

namespace {

// The test square font (tests/fixtures/bad/fonts/good.ttf, whose only
// glyph is "A") under another family name: its name table, the last in
// the file, written again.
void WriteFontNamed(const std::filesystem::path& file, const std::string& family) {
  std::string font = bwtest::ReadFileBytes(bwtest::Fixture("bad/fonts/good.ttf"));
  ASSERT_GT(font.size(), 12u);
  const auto u16 = [&](size_t at) { return bp::LoadBE16(font.data() + at); };
  const size_t tables = u16(4);
  size_t entry = 0;
  for (size_t i = 0; i < tables; ++i)
    if (font.compare(12 + 16 * i, 4, "name") == 0) entry = 12 + 16 * i;
  ASSERT_NE(entry, 0u);
  const uint32_t offset = bp::LoadBE32(font.data() + entry + 8);
  std::string name;
  const auto put16 = [&](uint16_t v) {
    name.push_back(char(v >> 8));
    name.push_back(char(v & 0xFF));
  };
  // One record: Macintosh, Roman, English, the family name (id 1).
  put16(0);
  put16(1);
  put16(6 + 12);
  for (const uint16_t v : {1, 0, 0, 1}) put16(v);
  put16(uint16_t(family.size()));
  put16(0);
  name += family;
  font.resize(offset);
  font += name;
  bp::StoreBE32(font.data() + entry + 12, uint32_t(name.size()));
  std::ofstream(file, std::ios::binary) << font;
}

// Whether any pixel of the rectangle is darker than the ground.
bool Inked(const bp::cg::Context& context, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if ((context.PixelAt(x, y) & 0xFF) < 0xC0) return true;
  return false;
}

}  // namespace

TEST_F(BrushListPeer, NamesShowInTheBrushesFamilyWhenItIsInstalledElseInTheThemes) {
  Category(1);
  mac::BrushList* list = MakeList(200);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(bp::ThemeTextFace(), 0);
  // Row 1 spans (10, 20) to (130, 60); the name starts at 20 + 34 - 3.
  bp::cg::Context themed(500, 400);
  bp::draw_data_browser(list->GetControl(), &themed);
  bp::cg::Context expected(500, 400);
  expected.SetRGBFillColor(1, 1, 1, 1);
  expected.FillRect(0, 0, 500, 400);
  bp::DrawTextLineInFace(&expected, bp::ThemeTextFace(), L"V1", mac::BrushList::kLabelSize, 10, 51,
                         bp::cg::ColorComponents{0, 0, 0, 1});
  ASSERT_TRUE(Inked(expected, 10, 51, 130, 60));
  for (int y = 51; y < 60; ++y)
    for (int x = 10; x < 130; ++x)
      ASSERT_EQ(themed.PixelAt(x, y) & 0xFF, expected.PixelAt(x, y) & 0xFF) << x << "," << y;

  // With the family installed the name takes its glyphs: this one has
  // none for "V1", so the row shows no text.
  const std::filesystem::path fonts = bwtest::FreshDir("brush-list-fonts");
  WriteFontNamed(fonts / "label.ttf", mac::BrushList::kLabelFamily);
  bp::forget_font_setup_for_tests();
  ASSERT_TRUE(bp::ActivateApplicationFontFolder(fonts.string()));
  const bool listed = std::any_of(
      bp::ListInstalledFontFaces().begin(), bp::ListInstalledFontFaces().end(),
      [](const bp::InstalledFontFace& f) { return f.family == mac::BrushList::kLabelFamily; });
  bp::cg::Context named(500, 400);
  bp::draw_data_browser(list->GetControl(), &named);
  bp::DeactivateApplicationFonts();
  bp::forget_font_setup_for_tests();
  ASSERT_TRUE(listed);
  EXPECT_FALSE(Inked(named, 10, 51, 130, 60));
  Destroy(list);
}

TEST_F(BrushListPeer, AReleaseChoosesTheVariantAndAMovePastFourteenPixelsDragsIt) {
  Category(3);
  ASSERT_TRUE(set_current_brush("Lib", "Pens", "V1").ok());
  mac::BrushList* list = MakeList(200);
  ASSERT_NE(list, nullptr);
  Listener listener;
  bp::InstallReceiveHandler(&Receive, host.window, nullptr);
  get_tracker_buddy().clear(true);
  const struct {
    int row, dx, dy;
    bool drags;
  } cases[] = {{2, 14, 0, false}, {3, 0, -14, false}, {2, 15, 0, true}, {3, 0, 15, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " by " << c.dx << "," << c.dy);
    ASSERT_TRUE(set_current_brush("Lib", "Pens", "V1").ok());
    get_tracker_buddy().clear(true);
    dropped.clear();
    listener.heard.clear();
    PressRow(c.row, c.dx, c.dy);
    const std::string name = "V" + std::to_string(c.row);
    if (c.drags) {
      EXPECT_EQ(dropped, std::vector<std::string>{name + " of Pens"});
      EXPECT_EQ(listener.heard, (std::vector<std::string>{"start", "end"}));
      EXPECT_EQ(current_variant_name(), "V1") << "a drag chooses nothing";
      EXPECT_EQ(get_tracker_buddy().count(), 0u);
    } else {
      EXPECT_TRUE(dropped.empty());
      EXPECT_TRUE(listener.heard.empty());
      EXPECT_EQ(current_variant_name(), name);
      ASSERT_EQ(get_tracker_buddy().count(), 1u);
      EXPECT_EQ(get_tracker_buddy().item_at(1)->name, name);
    }
  }
  // A variant whose file is gone drags nothing and is still chosen.
  std::vector<std::filesystem::path> gone;
  for (const auto& folder : {app, user})
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder))
      if (file.path().stem() == "V2" || file.path().stem() == "c_V2") gone.push_back(file.path());
  for (const auto& file : gone) std::filesystem::remove(file);
  dropped.clear();
  listener.heard.clear();
  PressRow(2, 30, 0);
  EXPECT_TRUE(dropped.empty());
  EXPECT_TRUE(listener.heard.empty());
  bp::RemoveDragHandlers(host.window);
  Destroy(list);
}

TEST_F(BrushListPeer, AVariantDraggedOntoTheBrushBarBecomesAFavouriteThere) {
  Category(2);
  mac::BrushList* list = MakeList(200);
  ASSERT_NE(list, nullptr);
  auto* bar = new mac::Brush_MRU(&host);
  Attributes attributes{{"x", "200"}, {"y", "0"}, {"width", "40"}, {"height", "300"}};
  bar->ReadLayoutAttributes(attributes);
  bar->ResolveUnsetBounds();
  bar->Create();
  bar->ApplyInitialState();
  bar->Relayout();
  ASSERT_EQ(bar->GetFavoritesList()->count(), 0u);
  // Row 2 pressed, moved onto the bar's favourites (the foot of the bar)
  // and released there.
  const int h = kContentLeft + 40, v = kContentTop + 20 + 40 + 10;
  Post(bp::kMouseDragged, kContentLeft + 220, kContentTop + 280);
  Post(bp::kMouseUp, kContentLeft + 220, kContentTop + 280);
  bp::SendMouseEvent(bp::kEventMouseDown, h, v, 1, 0);
  while (bp::TakePendingMouseEvent(bp::kMouseDragged) || bp::TakePendingMouseEvent(bp::kMouseUp)) {
  }
  ASSERT_EQ(bar->GetFavoritesList()->count(), 1u);
  const BLTrackerItem* favourite = bar->GetFavoritesList()->item_at(1);
  EXPECT_EQ(favourite->name, "V2");
  EXPECT_EQ(favourite->category, "Pens");
  EXPECT_FALSE(bar->IsDragging()) << "the list told the drag's end";
  EXPECT_EQ(bar->GetDropIndex(), -1);
  Destroy(bar);
  Destroy(list);
}

}  // namespace peertest
