// The Info palette's read-outs: the colour texts in the three modes, the
// modes and the menu checks they drive, the icons and panes after a tool
// change, and the page-layout preview's geometry.
#include "app/effects/image/InfoPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/DocumentChanged.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/ToolSeams.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/PaletteRects.h"
#include "app/palettes/SelectorDrawing.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/ToolChoice.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/os/seams.h"
#include "platform/toolbox/events.h"
#include "rip/PicDB.h"
#include "support/data_source_log.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace info_palette_test {
namespace {

namespace menus = Quarn::Brushwerk::Menus;

TEST(InfoReadouts, ColourTextsInEachMode) {
  struct Case {
    uint8_t value;
    int16_t mode;
    const char* text;
  };
  const Case cases[] = {
      {255, fximage::kInfoPercentage, "100%"}, {128, fximage::kInfoPercentage, "50%"},
      {1, fximage::kInfoPercentage, "0%"},     {10, fximage::kInfoHexadecimal, "A"},
      {255, fximage::kInfoHexadecimal, "FF"},  {200, fximage::kInfoActualValues, "200"}};
  for (const Case& c : cases)
    EXPECT_EQ(fximage::format_info_colour_byte(c.value, c.mode), c.text)
        << int(c.value) << " in mode " << c.mode;
  // The hue counts 256 steps, saturation and value 255.
  const fximage::InfoHsvTexts t = fximage::format_info_hsv(0xFFFFFF00u);
  EXPECT_EQ(t.hue, "99%");
  EXPECT_EQ(t.saturation, "100%");
  EXPECT_EQ(t.value, "100%");
  EXPECT_EQ(fximage::format_info_coordinate(144, 1, 72.0), "144");
  EXPECT_EQ(fximage::format_info_coordinate(144, 2, 72.0), "2.00");
}

// An icon element: keeps the state word it is given.
class Icon : public Quarn::Brushwerk::DataBinding::PaletteValueObject {
 public:
  void SetShortValue(int16_t value, int32_t) override { word = value; }
  int16_t word = 7;
};

int16_t g_tool = 0;

class InfoPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    DocumentToolServices tools;
    tools.current_tool = [] { return static_cast<void*>(&g_tool); };
    tools.tool_id = [](void* tool) { return *static_cast<int16_t*>(tool); };
    bw::seams::install(tools);
    g_tool = 1;
  }
  void TearDown() override {
    bw::seams::install(DocumentToolServices{});
    reset_effectsimage_for_tests();
  }
};

TEST_F(InfoPalette, TheModesTellTheirPanesOnceAndDriveTheMenuChecks) {
  bwtest::DataSourceLog sources;
  ASSERT_TRUE(menus::run_named_entry_point("set_info_value_mode", {2}).has_value());
  EXPECT_EQ(fximage::get_info_color_mode(), fximage::kInfoHexadecimal);
  EXPECT_EQ(sources.refreshed, (std::vector<int32_t>{360}));
  EXPECT_EQ(menus::IsCommandAvailable(121), 0);
  EXPECT_EQ(menus::IsCommandAvailable(123), 1);
  sources.clear();
  fximage::set_info_color_mode(fximage::kInfoHexadecimal);  // the same again
  fximage::set_info_color_mode(5);                          // no such mode
  EXPECT_TRUE(sources.refreshed.empty());
  EXPECT_EQ(fximage::get_info_color_mode(), fximage::kInfoHexadecimal);

  ASSERT_TRUE(menus::run_named_entry_point("set_info_preview_mode", {1}).has_value());
  EXPECT_EQ(fximage::get_info_page_preview(), 1);
  EXPECT_EQ(sources.refreshed, (std::vector<int32_t>{355}));
  EXPECT_EQ(menus::IsCommandAvailable(124), 0);
  EXPECT_EQ(menus::IsCommandAvailable(125), 1);
}

// With the dropper the corner icons give way to the colour icons; every
// pane is redrawn after each tool change.
TEST_F(InfoPalette, AToolChangeSetsTheIconsAndRedrawsEveryPane) {
  std::map<int16_t, Icon> icons;
  for (int16_t id : {361, 362, 363, 364}) register_data_source_listener(true, id, &icons[id]);
  bwtest::DataSourceLog sources;
  for (const int16_t tool : {int16_t(29), int16_t(4)}) {
    SCOPED_TRACE(tool);
    g_tool = tool;
    sources.clear();
    Quarn::Brushwerk::Tools::tool_chosen();
    const bool dropper = tool == 29;
    EXPECT_EQ(icons[363].word, dropper ? -1 : 0);
    EXPECT_EQ(icons[364].word, dropper ? -1 : 0);
    EXPECT_EQ(icons[361].word, dropper ? 0 : -1);
    EXPECT_EQ(icons[362].word, dropper ? 0 : -1);
    EXPECT_EQ(sources.refreshed, (std::vector<int32_t>{355, 356, 357, 358, 359, 360}));
  }
  for (auto& [id, icon] : icons) register_data_source_listener(false, id, &icon);
}

// Strokes mark their document changed one after another; the preview and
// the document's details follow them once, a quarter second after the
// first, not once a mark.
TEST_F(InfoPalette, MarkedChangesRedrawThePreviewOnceAfterAPause) {
  canvas* doc = NewPicture(40, 30, "/docs/art/marks.rif", 0xFFFFFFFFu, false);
  ASSERT_NE(doc, nullptr);
  bw::platform::SetVirtualTickCount(100);
  bwtest::DataSourceLog sources;
  for (int i = 0; i < 5; ++i) MarkDocumentChanged(doc, true);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_TRUE(sources.refreshed.empty());
  bw::platform::SetVirtualTickCount(100 + 15);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(sources.refreshed, (std::vector<int32_t>{355, 356}));
  sources.clear();
  MarkDocumentChanged(doc, true);
  bw::platform::SetVirtualTickCount(100 + 30);
  bw::platform::fire_due_event_loop_timers();
  EXPECT_EQ(sources.refreshed, (std::vector<int32_t>{355, 356}));
  bw::platform::ClearVirtualTickCount();
  release_picture(doc);
}

// At 72 pixels per inch without fit to page the image is its printed size
// on the page, centred on the printable area of the paper.
TEST_F(InfoPalette, ThePagePreviewShowsThePrintedSizeCentred) {
  canvas* doc = NewPicture(144, 72, "/docs/art/info.rif", 0xFFFFFFFFu, false);
  ASSERT_NE(doc, nullptr);
  doc->resolution = 72.0f;
  bw::platform::PageFormat letter;  // 612 x 792 points
  const bw::platform::PrintRect paper = letter.PaperRect();
  const bw::platform::PrintRect page = letter.PrintableRect();
  const int16_t pane = 396;  // half a point a pixel
  const fximage::InfoPageRects r = fximage::info_page_layout_rects(doc, pane, pane, letter, false);
  EXPECT_EQ(r.paper.bottom, pane);
  EXPECT_EQ(r.paper.right, 306);
  EXPECT_EQ(r.image.bottom - r.image.top, 72);  // 144 points
  EXPECT_EQ(r.image.right - r.image.left, 36);  // 72 points
  // Centred on the printable area, which the paper's margins place.
  const double centre_v = (page.bottom / 2.0 - paper.top) / 2.0;
  const double centre_h = (page.right / 2.0 - paper.left) / 2.0;
  EXPECT_NEAR((r.image.top + r.image.bottom) / 2.0, centre_v, 1.0);
  EXPECT_NEAR((r.image.left + r.image.right) / 2.0, centre_h, 1.0);
  // Fit to page fills the printable area's height.
  const fximage::InfoPageRects fit = fximage::info_page_layout_rects(doc, pane, pane, letter, true);
  EXPECT_NEAR(fit.image.bottom - fit.image.top, (page.bottom - page.top) / 2.0, 1.0);
  EXPECT_EQ(fximage::info_page_layout_rects(nullptr, pane, pane, letter, false).paper.bottom, 0);
  release_picture(doc);
}

// The Info palette as shipped: record 40 of the application's resources,
// read as start-up reads it.
class ShippedInfoPalette : public InfoPalette {
 protected:
  void SetUp() override {
    InfoPalette::SetUp();
    install_palettes_services();
    InstallResourceFlippers();
    const ResFileRefNum file = bwtest::OpenShippedResourceFile();
    ASSERT_GT(file, 0);
    UseResFile(file);
    TVXResource* r = nullptr;
    TVXResourceMap* map = ResourceMapOf(file);
    ASSERT_TRUE(map != nullptr && map->Get(kCompiledPaletteType, 40, &r, true) == kVXNoErr &&
                r != nullptr);
    const auto* data = static_cast<const uint8_t*>(r->Data());
    const std::vector<uint8_t> bytes(data, data + r->Size());
    r->Release();
    // The icons' pictures are read from the file with the record.
    Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette(bytes);
    CloseResFile(file);
    ASSERT_TRUE(read.ok()) << read.status().detail;
    palette_ = std::move(read.value());
    for (const auto& o : palette_->objects) {
      if (auto* icon = dynamic_cast<palettes::rect_program_object*>(o.get()))
        by_source_[counted_text(icon->data_source, sizeof icon->data_source)] = icon;
      if (auto* pane = dynamic_cast<palettes::quickdraw_rect_object*>(o.get()))
        by_source_[counted_text(pane->data_source, sizeof pane->data_source)] = pane;
    }
  }
  void TearDown() override {
    palette_.reset();
    reset_palettes_for_tests();
    ResetResourceFlippers();
    InfoPalette::TearDown();
  }
  // The object's pixels as the palette window's buffer gets them, over
  // white.
  std::vector<uint32_t> drawn(palette_obj_base* object) {
    const QDRect b = object->bounds();
    bw::platform::Surface buffer(200, 200);
    std::fill_n(buffer.pixels(), 200 * 200, 0xFFFFFFu);
    PaletteDrawTarget target{&buffer, 0, 0};
    object->draw(target, {0, 0, 200, 200}, kPalettePixelPhase);
    std::vector<uint32_t> out;
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) out.push_back(buffer.pixel(x, y) & 0xFFFFFF);
    return out;
  }
  std::unique_ptr<compiled_palette> palette_;
  std::map<std::string, palette_obj_base*> by_source_;
};

// Each pane's pair of icons: the corner's and the colour's. With the
// dropper the colour icons show bright and the corner icons dimmed; with a
// corner tool the other way round.
TEST_F(ShippedInfoPalette, ItsIconsChangeWithTheDropper) {
  const char* names[] = {"Info HSV Icon", "Info RGB Icon", "Info BR Icon", "Info TL Icon"};
  std::map<std::string, std::vector<uint32_t>> bright;
  g_tool = 4;
  Quarn::Brushwerk::Tools::tool_chosen();
  for (const char* name : {"Info BR Icon", "Info TL Icon"}) {
    ASSERT_TRUE(by_source_.count(name)) << name << " is not in the palette";
    bright[name] = drawn(by_source_[name]);
  }
  g_tool = 29;
  Quarn::Brushwerk::Tools::tool_chosen();
  for (const char* name : {"Info HSV Icon", "Info RGB Icon"}) {
    ASSERT_TRUE(by_source_.count(name)) << name << " is not in the palette";
    bright[name] = drawn(by_source_[name]);
  }
  for (int16_t id = 361; id <= 364; ++id) {
    const std::string name = names[id - 361];
    SCOPED_TRACE(name);
    palette_obj_base* icon = by_source_[name];
    // The element registered under the id is the palette's own.
    EXPECT_EQ(next_data_source_listener(nullptr, id), icon);
    const bool colour = id <= 362;
    EXPECT_EQ(icon->GetShortValue(), colour ? 0 : -1);
    const std::vector<uint32_t> now = drawn(icon);
    // A picture of its own: not the white of a missing one.
    EXPECT_NE(std::count(bright[name].begin(), bright[name].end(), 0xFFFFFFu),
              int64_t(bright[name].size()));
    if (colour)
      EXPECT_EQ(now, bright[name]);
    else
      EXPECT_NE(now, bright[name]) << "a dimmed icon looks as a bright one";
  }
  g_tool = 4;
  Quarn::Brushwerk::Tools::tool_chosen();
  EXPECT_EQ(drawn(by_source_["Info TL Icon"]), bright["Info TL Icon"]);
  EXPECT_NE(drawn(by_source_["Info HSV Icon"]), bright["Info HSV Icon"]);
}

// A pane's lines are (label font height - 2) apart, their text raised 2
// pixels, and the font's ink runs a pixel past each line's box: a pane too
// short for its lines cuts the last one (the resolution did).
TEST_F(ShippedInfoPalette, EveryTextPaneHoldsItsLinesWhole) {
  unsigned char w[2] = {1, 'W'};
  const int32_t line = palettes::theme_text_width(w, palettes::kThemeLabelFont).height - 2;
  ASSERT_GT(line, 0);
  // The document's details: three labels with two values each (or one and
  // an empty line); the others two or three lines.
  const std::pair<const char*, int32_t> panes[] = {
      {"Info Docinfo", 8}, {"Info XY", 2}, {"Info WH", 2}, {"Info TL", 3}, {"Info BR", 3}};
  for (const auto& [name, lines] : panes) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(by_source_.count(name));
    const QDRect r = by_source_[name]->bounds();
    const int32_t height = r.bottom - r.top;
    ASSERT_LT(lines * line, height);
    const int32_t first_ink = r.top + (height - lines * line) / 2 - 2 - 1;
    const int32_t last_ink = r.top + (height - lines * line) / 2 + lines * line - 2 + 1;
    EXPECT_GE(first_ink, r.top);
    EXPECT_LE(last_ink, r.bottom);
  }
}

}  // namespace
}  // namespace info_palette_test
