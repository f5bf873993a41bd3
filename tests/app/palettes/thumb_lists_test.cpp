// The Layers list and its base: the rows of a picture (open groups' children
// after their group, closed groups' none, the canvas last), the row image
// at the medium and the "none" thumbnail settings against golden pictures,
// indentation by depth, scrolling when the list's height changes, the help
// tag, the double-click test and the saved thumbnail sizes.
//
// Regenerating the golden pictures: run test_palettes with
// BW_UPDATE_REFERENCES=1 and look at tests/fixtures/layers_list/*.png
// before committing them.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document/model/LayerListRows.h"
#include "app/document/model/LayerThumbnailCache.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ThumbnailSizes.h"
#include "app/document/picture_fixture.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/tree_fixture.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ScrollBarObject.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/ThumbLists.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/services/ServiceSeams.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace bp = bw::platform;
using namespace doctest;

namespace thumb_lists_test {

constexpr int32_t kListWidth = 260;

std::vector<uint8_t> rgb_of(const bp::Surface& s) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < s.height(); ++y)
    for (int32_t x = 0; x < s.width(); ++x) {
      const uint32_t p = s.pixel(x, y);
      out.push_back(uint8_t(p >> 16));
      out.push_back(uint8_t(p >> 8));
      out.push_back(uint8_t(p));
    }
  return out;
}

bool write_png(const std::filesystem::path& path, const std::vector<uint8_t>& rgb, int32_t width,
               int32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> read_png(const std::filesystem::path& path, int32_t width, int32_t height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  if (image.width != uint32_t(width) || image.height != uint32_t(height)) {
    png_image_free(&image);
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return {};
  return rgb;
}

class LayersList : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_thumbnail_sizes_for_tests();
    reset_layer_list_for_tests();
    TVXStringUTF8 path;
    path.SetUTF8((bwtest::SourceResources() / "Brushwerk.rsrc").c_str());
    file_ = OpenResFileAtPath(path, kResPermRead, true);
    ASSERT_GT(file_, 0);
    palettes::set_pikt_resource_file(file_);
  }
  void TearDown() override {
    palettes::set_pikt_resource_file(-1);
    if (file_ > 0) CloseResFile(file_);
    reset_thumbnail_sizes_for_tests();
    reset_layer_list_for_tests();
    PictureTest::TearDown();
  }
  layer* Pixels(cruiser_group* parent, const char* name, uint32_t fill) {
    layer* l = new_layer(40, 60, fill);
    EXPECT_NE(l, nullptr);
    set_bounds(l, 10, 10, 50, 70);
    l->origin_h = 10;
    l->origin_v = 10;
    l->name = name;
    append_child(parent, l);
    return l;
  }
  // Canvas; an open group holding a layer with a disabled mask and, above
  // it, a locked layer; a closed group holding one layer; a text layer on
  // top.
  void Build() {
    doc_ = Doc(80, 120, 0x00E0C080);
    ASSERT_NE(doc_, nullptr);
    closed_ = add_group(doc_, "Closed group", false);
    hidden_child_ = Pixels(closed_, "Inside closed", 0x00FF0000);
    open_ = add_group(doc_, "Open group", true);
    masked_ = Pixels(open_, "Masked", 0x002040C0);
    ASSERT_TRUE(create_layer_mask(masked_, masked_->bounds, masked_->bounds, 200));
    masked_->mask_enabled = 0;
    locked_ = Pixels(open_, "Locked", 0x0040A040);
    locked_->flags |= kFloaterLocked;
    locked_->selected = 1;
    text_ = add_text(doc_, "Title text");
    rebuild_channel_list(doc_);
  }
  // The list drawn into a fresh window of `lines` rows and a partial one.
  bp::Surface Render(uint8_t setting, int32_t lines) {
    thumbnail_list_settings().layer_size = setting;
    const int32_t h = thumbnail_pixels(setting) + 6;
    const int32_t height = lines * h + h / 2;
    bp::Surface surface(kListWidth, height);
    bp::WindowRef window =
        bp::NewWindow({0, 0, int16_t(height), kListWidth}, "layers", true, 0, true, false, 0);
    window->surface = &surface;
    list_.Draw(window, QDRect{0, 0, int16_t(height), int16_t(kListWidth)});
    window->surface = nullptr;
    bp::DisposeWindow(window);
    return surface;
  }
  void ExpectGolden(const bp::Surface& s, const std::string& name) {
    const auto path = bwtest::Fixture("layers_list/" + name);
    const std::vector<uint8_t> actual = rgb_of(s);
    if (std::getenv("BW_UPDATE_REFERENCES") != nullptr) {
      std::filesystem::create_directories(path.parent_path());
      ASSERT_TRUE(write_png(path, actual, s.width(), s.height()));
      return;
    }
    const std::vector<uint8_t> golden = read_png(path, s.width(), s.height());
    ASSERT_EQ(golden.size(), actual.size()) << path;
    size_t off = 0;
    for (size_t i = 0; i < golden.size(); i += 3)
      if (golden[i] != actual[i] || golden[i + 1] != actual[i + 1] ||
          golden[i + 2] != actual[i + 2])
        ++off;
    EXPECT_EQ(off, 0u) << path;
  }

  int16_t file_ = -1;
  canvas* doc_ = nullptr;
  cruiser_group* closed_ = nullptr;
  cruiser_group* open_ = nullptr;
  layer* hidden_child_ = nullptr;
  layer* masked_ = nullptr;
  layer* locked_ = nullptr;
  text_cruiser* text_ = nullptr;
  CFloThumbList list_;
};

TEST_F(LayersList, RowsRunFromTheTopAndClosedGroupsHideTheirChildren) {
  Build();
  const std::vector<cruiser*> rows = layer_list_rows(doc_);
  EXPECT_EQ(names(rows), "Title text,Open group,Locked,Masked,Closed group");
  EXPECT_EQ(list_.GetRowCount(), 6);
  EXPECT_EQ(list_.GetLineCount(), 6);
  EXPECT_EQ(row_to_floater(doc_, 5), doc_);
  EXPECT_EQ(row_to_floater(doc_, 40), doc_);
  EXPECT_EQ(row_to_floater(doc_, -1), nullptr);
  // A layer left out of the list keeps its row but takes no line: the
  // lines below it move up by one, and both mappings agree.
  masked_->list_excluded = 1;
  EXPECT_EQ(list_.GetRowCount(), 6);
  EXPECT_EQ(list_.GetLineCount(), 5);
  EXPECT_FALSE(list_.RowTakesLine(3));
  EXPECT_EQ(row_to_line(doc_, 4), 3);
  EXPECT_EQ(line_to_row(doc_, 3), 4);
  EXPECT_EQ(line_to_row(doc_, 4), 5);
  masked_->list_excluded = 0;
  hidden_child_->selected = 1;
  EXPECT_EQ(layer_list_rows(doc_).size(), 5u);
}

TEST_F(LayersList, TheMediumSettingDrawsThumbnailsIconsAndNames) {
  Build();
  ExpectGolden(Render(2, 6), "medium.png");
  LayerThumbnailCache* cache = thumbnail_cache_of(doc_);
  ASSERT_NE(cache, nullptr);
  EXPECT_FALSE(cache->IsMissing(locked_, 64));
  EXPECT_FALSE(cache->IsMissing(doc_, 64));
}

TEST_F(LayersList, TheNoneSettingDrawsTwentyPixelRowsWithoutThumbnails) {
  Build();
  const bp::Surface s = Render(0, 6);
  ExpectGolden(s, "none.png");
  EXPECT_EQ(list_.GetRowHeight(), 20);
  LayerThumbnailCache* cache = thumbnail_cache_of(doc_);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->object_count(), 0u);
  // The rule under the canvas row, the last line: grey across the list.
  EXPECT_EQ(s.pixel(100, 6 * 20) & 0xFFFFFF, CThumbListBrushwerk::kRule);
}

TEST_F(LayersList, ARefreshRedrawsOnlyStaleRowsAndAnIconRedrawRestoresTheIcon) {
  Build();
  const bp::Surface whole = Render(2, 6);
  // Paint over the list, drop one layer's thumbnails and refresh: only
  // that row's thumbnail cells come back; the other rows stay painted.
  bp::Surface surface(kListWidth, whole.height());
  bp::WindowRef window =
      bp::NewWindow({0, 0, int16_t(whole.height()), kListWidth}, "layers", true, 0, true, false, 0);
  window->surface = &surface;
  const QDRect bounds{0, 0, int16_t(whole.height()), int16_t(kListWidth)};
  list_.Draw(window, bounds);
  std::vector<uint32_t> grey(size_t(kListWidth) * size_t(whole.height()), 0x00333333u);
  surface.Blit(grey.data(), kListWidth * 4, 0, 0, kListWidth, whole.height());
  thumbnail_cache_of(doc_)->InvalidateLayer(locked_);
  list_.RefreshChangedRows(window, bounds);
  const int32_t locked_row_top = 2 * 70;
  EXPECT_EQ(surface.pixel(120, locked_row_top + 30) & 0xFFFFFF,
            whole.pixel(120, locked_row_top + 30) & 0xFFFFFF);  // the thumbnail
  EXPECT_EQ(surface.pixel(120, 30) & 0xFFFFFF, 0x333333u);      // the text row's
  EXPECT_FALSE(list_.refresh_only());
  // A watercolour layer's icon replaced for one draw, then back.
  list_.redraw_row_with_icon(window, bounds, CFloThumbList::kGroupOpenIcon, 0);
  EXPECT_EQ(list_.watercolour_icon(), -1);
  window->surface = nullptr;
  bp::DisposeWindow(window);
}

TEST_F(LayersList, EachLevelOfNestingIndentsByOneThumbnailColumn) {
  Build();
  thumbnail_list_settings().layer_size = 1;
  cruiser_group* inner = add_group(open_, "Inner", true);
  layer* deep = Pixels(inner, "Deep", 0);
  layer_list_rows(doc_);  // the walk writes the depths
  ASSERT_EQ(deep->nesting_depth, 3);
  const QDRect row{0, 1, 38, 200};
  const int16_t h = 32 + 6;
  EXPECT_EQ(layer_box_rect(deep, row).left - layer_box_rect(text_, row).left, 2 * (h + 2));
  EXPECT_EQ(mask_box_rect(deep, row).left - layer_box_rect(deep, row).left, h);
}

// A row's kind icon: a pixel layer composited by dye absorption shows its
// own, in a group too; the clone source's icon replaces it; other kinds and
// other methods keep theirs.
TEST_F(LayersList, APixelLayerByDyeAbsorptionShowsItsOwnIcon) {
  Build();
  layer_list_rows(doc_);  // the walk writes the depths
  const struct {
    const char* what;
    layer* l;
    int16_t method;
    uint32_t flags;
    int16_t icon;
  } cases[] = {
      {"plain", masked_, 0, 0, CFloThumbList::kPixelIcon},
      {"dye absorption, in a group", masked_, 1, 0, CFloThumbList::kDyeAbsorptionIcon},
      {"another method", masked_, 2, 0, CFloThumbList::kPixelIcon},
      {"the clone source", masked_, 1, kFloaterCloneSource, CFloThumbList::kCloneSourceIcon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.l->composite_method = c.method;
    c.l->flags = (c.l->flags & ~kFloaterCloneSource) | c.flags;
    EXPECT_EQ(list_.KindIcon(c.l), c.icon);
  }
  masked_->flags &= ~kFloaterCloneSource;
  layer* wash = Pixels(doc_, "Wash", 0);
  wash->kind = kFloaterWaterColour;
  wash->composite_method = 1;
  EXPECT_EQ(list_.KindIcon(wash), CFloThumbList::kWatercolourIcon);
  wash->kind = kFloaterPixel;
  // The icon's picture ships with the others.
  bp::Surface surface(20, 20);
  bp::WindowRef window = bp::NewWindow({0, 0, 20, 20}, "icon", true, 0, true, false, 0);
  window->surface = &surface;
  EXPECT_TRUE(palettes::draw_pikt_resource_centered(
      CFloThumbList::kDyeAbsorptionIcon, QDRect{0, 0, 20, 20}, QDRect{0, 0, 20, 20}, window));
  window->surface = nullptr;
  bp::DisposeWindow(window);
}

TEST_F(LayersList, ALowerListScrollsSoTheLastLineStaysInView) {
  Build();
  thumbnail_list_settings().layer_size = 0;  // 20-pixel rows, 6 lines
  doc_->first_list_row = 4;
  list_.SetViewHeight(60);  // 3 lines fit: the last three show
  EXPECT_EQ(doc_->first_list_row, 3);
  EXPECT_EQ(layer_list_height(), 60);
  list_.SetViewHeight(200);  // all fit
  EXPECT_EQ(doc_->first_list_row, 0);
  int32_t minimum = -1, maximum = -1, value = -1, page = -1;
  get_layer_list_scroll_info(&minimum, &maximum, &value, &page);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 6);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(page, 10);
}

TEST_F(LayersList, APartialLastRowLeavesNothingBelowTheList) {
  Build();
  thumbnail_list_settings().layer_size = 1;  // 38-pixel rows
  // The list ends 12 pixels into its second row, whose name would be drawn
  // below that; the window's pixels there stay as they were.
  bp::Surface surface(kListWidth, 120);
  std::fill_n(surface.pixels(), size_t(kListWidth) * 120, 0x00123456u);
  bp::WindowRef window = bp::NewWindow({0, 0, 120, kListWidth}, "layers", true, 0, true, false, 0);
  window->surface = &surface;
  list_.Draw(window, QDRect{0, 0, 50, int16_t(kListWidth)});
  window->surface = nullptr;
  bp::DisposeWindow(window);
  for (int32_t v = 50; v < 120; ++v)
    for (int32_t h = 0; h < kListWidth; ++h)
      ASSERT_EQ(surface.pixels()[size_t(v) * kListWidth + size_t(h)], 0x00123456u) << h << "," << v;
}

TEST_F(LayersList, ItsScrollBarScrollsTheListALineAndAPageAtATime) {
  Build();
  thumbnail_list_settings().layer_size = 0;  // 20-pixel rows, 6 lines
  list_.SetViewHeight(60);                   // 3 show
  doc_->first_list_row = 0;
  register_layer_list_scroll_procedures();
  // The Layers palette's bar at local {0, 202, 60, 217} of a window whose
  // content starts at (0, 100): the down arrow at local v 45..60.
  auto palette = std::make_unique<legacy_palette>();
  palette->id = 70;
  palette->content = std::make_unique<compiled_palette>();
  palette->window = bp::NewWindow({0, 100, 217, 160}, "Layers", true, 0, true, false, 0);
  legacy_palette* p = add_legacy_palette(std::move(palette));
  auto bar = std::make_unique<scroll_bar_object>(QDRect{0, 202, 60, 217}, "Floater List");
  bar->attach(p);
  bar->palette_shown(true);
  bar->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 3) << "6 lines, 3 in view";
  EXPECT_EQ(bp::GetControlHilite(bar->control), 0);

  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, 210, 50));
  EXPECT_EQ(doc_->first_list_row, 1);
  // Below the thumb: a page of two lines, pulled back to the last page.
  EXPECT_TRUE(bar->click(press, 210, 40));
  EXPECT_EQ(doc_->first_list_row, 3);
  EXPECT_EQ(bp::GetControlValue(bar->control), 3);
  // All lines in view: the bar is inactive and takes no press.
  list_.SetViewHeight(200);
  bar->redraw(false);
  EXPECT_EQ(bp::GetControlHilite(bar->control), bp::kControlInactivePart);
  EXPECT_FALSE(bar->click(press, 210, 40));
  bar.reset();
  remove_legacy_palette(70);
  Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
}

TEST_F(LayersList, TheHelpTagNamesTheFloaterUnderThePoint) {
  Build();
  thumbnail_list_settings().layer_size = 0;
  list_.set_bounds(QDRect{10, 0, 210, 200});
  std::string text;
  struct Case {
    int32_t y;
    bool found;
    const char* name;
  };
  for (const Case& c : {Case{15, true, "Title text"}, Case{55, true, "Locked"},
                        Case{115, true, "Canvas"}, Case{135, false, ""}, Case{5, false, ""}}) {
    text.clear();
    EXPECT_EQ(list_.GetHelpText(LongPoint{50, c.y}, &text), c.found) << c.y;
    EXPECT_EQ(text, c.name) << c.y;
  }
  locked_->name = std::string(40, 'x').c_str();
  ASSERT_TRUE(list_.GetHelpText(LongPoint{50, 55}, &text));
  EXPECT_EQ(text, std::string(32, 'x'));
}

TEST(ThumbListBase, OnlyANearbySecondClickOnTheSameRowInTimeIsADoubleClick) {
  CFloThumbList list;
  bp::SetVirtualTickCount(1000);
  EXPECT_FALSE(list.is_double_click(LongPoint{10, 10}, 2));  // the first click
  struct Case {
    int32_t x, y;
    int16_t row;
    uint32_t later;
    bool double_click;
  };
  const uint32_t interval = bp::GetDblTime();
  for (const Case& c : {Case{12, 8, 2, 1, true}, Case{13, 10, 2, 1, false},
                        Case{10, 10, 3, 1, false}, Case{10, 10, 2, interval, false}}) {
    bp::SetVirtualTickCount(1000);
    list.is_double_click(LongPoint{10, 10}, 2);
    bp::SetVirtualTickCount(1000 + c.later);
    EXPECT_EQ(list.is_double_click(LongPoint{c.x, c.y}, c.row), c.double_click)
        << c.x << "," << c.y << " row " << c.row << " +" << c.later;
  }
  bp::ClearVirtualTickCount();
}

TEST(ThumbListSettingsFile, SavedSizesAreReadBackAndBadValuesAreIgnored) {
  reset_thumbnail_sizes_for_tests();
  InstallResourceFlippers();  // as start-up does: 'ThSz' is read in host order
  CThumbListSettings* settings = GetThumbListSettings();
  const std::filesystem::path dir = bwtest::FreshDir("thumb_list_settings");
  TVXStringUTF8 path;
  path.SetUTF8((dir / "prefs.rsrc").c_str());
  const int16_t file = open_or_create_resource_file(path, 0, 0, true);
  ASSERT_GT(file, 0);
  settings->SetLayerThumbnailSetting(3);
  settings->SetMaskThumbnailSetting(0);
  settings->SetLayerThumbnailSetting(4);  // ignored
  settings->SetMaskThumbnailSetting(-1);  // ignored
  EXPECT_EQ(settings->GetLayerThumbnailSetting(), 3);
  EXPECT_EQ(settings->GetMaskThumbnailSetting(), 0);
  EXPECT_EQ(thumb_list_thumbnail_size(), 96);
  EXPECT_EQ(mask_list_thumbnail_size(), 14);
  ASSERT_TRUE(settings->Save(file));

  std::string name;
  uint8_t stored[4] = {};
  ASSERT_TRUE(read_resource(file, 4, stored, kThumbnailSizeResourceType, false, "", 1, &name));
  EXPECT_EQ(name, "PRTS");
  EXPECT_EQ(bp::LoadBE32(stored), 3u);
  // The next session reads the primary file's choice, whatever file is
  // current.
  settings->SetLayerThumbnailSetting(1);
  static int16_t primary = -1;
  primary = file;
  bw::seams::install(ServicesShellServices{nullptr, [] { return primary; }});
  settings->Load();
  EXPECT_EQ(settings->GetLayerThumbnailSetting(), 3);
  EXPECT_EQ(settings->GetMaskThumbnailSetting(), 0);
  reset_thumbnail_sizes_for_tests();
  EXPECT_EQ(thumb_list_thumbnail_size(), 96);
  bw::seams::install(ServicesShellServices{});
  CloseResFile(file);
  // No primary file open: nothing to save into.
  EXPECT_FALSE(settings->Save());
  reset_thumbnail_sizes_for_tests();
}

}  // namespace thumb_lists_test
