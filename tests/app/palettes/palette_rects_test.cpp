// Flat colour rectangles, shaped shadows, program rectangles and the hosts
// of panels: which phase each draws in, what it paints, its record, and
// where its clicks go.
#include "app/palettes/PaletteRects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/document/view/ViewState.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/PaletteButtons.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/DataSourceIds.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/VXFlippers.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "support/app_alerts.h"
#include "support/data_source_log.h"
#include "support/raw_resource_file.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace palette_rects_test {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;
using palettes::quickdraw_rect_object;
using palettes::rect_flat_color_object;
using palettes::rect_program_object;
using palettes::shaped_shadow_object;

template <size_t N>
void set_text(uint8_t (&field)[N], const std::string& text) {
  field[0] = uint8_t(text.size());
  std::copy(text.begin(), text.end(), field + 1);
}
template <class Kind>
void place(Kind& o, QDRect r) {
  o.bounds_ = r;
  o.frame = r;
}

struct Buffer {
  explicit Buffer(int32_t w = 40, int32_t h = 20, uint32_t fill = 0xFFFFFF) : s(w, h) {
    std::fill_n(s.pixels(), size_t(w) * size_t(h), fill);
    target = {&s, 0, 0};
    area = {0, 0, int16_t(h), int16_t(w)};
  }
  uint32_t at(int32_t x, int32_t y) const { return s.pixel(x, y) & 0xFFFFFF; }
  bp::Surface s;
  PaletteDrawTarget target;
  QDRect area{};
};

class PaletteRects : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallResourceFlippers();
    menus::reset_palette_procedures_for_tests();
    path_ = (bwtest::FreshDir("palette_rects") / "masks.rsrc").string();
    bwtest::MakeRawResourceFile(path_, {});
    file_ = OpenResFileAtPath(TVXStringUTF8(path_.c_str()), kResPermReadWrite, true);
    ASSERT_GT(file_, 0);
    UseResFile(file_);
  }
  void TearDown() override {
    menus::reset_palette_procedures_for_tests();
    CloseResFile(file_);
    ResetResourceFlippers();
  }
  std::string path_;
  int16_t file_ = 0;
};

TEST_F(PaletteRects, AFlatRectangleOnPaintsItsOnColourUpToTheSplit) {
  rect_flat_color_object flat;
  place(flat, {0, 10, 20, 40});
  flat.color = 0x112233;
  flat.on_color = 0xAABBCC;
  flat.split = 30;
  Buffer b;
  for (int16_t phase : {kPaletteShadowPhase, kPalettePixelPhase})
    EXPECT_FALSE(flat.draw(b.target, b.area, phase));
  EXPECT_EQ(b.at(15, 5), 0xFFFFFFu);
  EXPECT_TRUE(flat.draw(b.target, b.area, kPaletteDrawPhase));
  EXPECT_EQ(b.at(15, 5), 0x112233u) << "off: all colour";
  flat.set_flags(flat.flags() | kObjectPressed);
  EXPECT_TRUE(flat.draw(b.target, b.area, kPaletteDrawPhase));
  EXPECT_EQ(b.at(29, 5), 0xAABBCCu);
  EXPECT_EQ(b.at(30, 5), 0x112233u);
  EXPECT_EQ(b.at(9, 5), 0xFFFFFFu);
  flat.split = -1;
  EXPECT_TRUE(flat.draw(b.target, b.area, kPaletteDrawPhase));
  EXPECT_EQ(b.at(39, 5), 0xAABBCCu);

  std::vector<uint8_t> out;
  flat.write_record(out);
  ASSERT_EQ(out.size(), size_t(rect_flat_color_object::kRecordSize));
  rect_flat_color_object back;
  back.read_record(out);
  EXPECT_EQ(back.color, 0x112233u);
  EXPECT_EQ(back.on_color, 0xAABBCCu);
  EXPECT_EQ(back.split, -1);
}

TEST_F(PaletteRects, AShadowDarkensThroughItsMaskInTheShadowPhaseOnly) {
  struct Case {
    uint8_t mask;
    uint32_t after;
  } cases[] = {{255, 0xC0C0C0}, {0, 0x000000}};
  for (const Case& c : cases) {
    shaped_shadow_object shadow;
    place(shadow, {2, 2, 8, 12});
    shadow.mask.adopt(palettes::new_picture_handle(6, 10, 1, c.mask), -1);
    Buffer b(20, 10, 0xC0C0C0);
    EXPECT_FALSE(shadow.draw(b.target, b.area, kPalettePixelPhase));
    EXPECT_FALSE(shadow.draw(b.target, b.area, kPaletteDrawPhase));
    EXPECT_EQ(b.at(5, 5), 0xC0C0C0u);
    EXPECT_TRUE(shadow.draw(b.target, b.area, kPaletteShadowPhase));
    EXPECT_EQ(b.at(5, 5), c.after) << int(c.mask);
    EXPECT_EQ(b.at(1, 1), 0xC0C0C0u);
  }
  shaped_shadow_object bare;
  place(bare, {2, 2, 8, 12});
  Buffer b;
  EXPECT_FALSE(bare.draw(b.target, b.area, kPaletteShadowPhase)) << "no mask, no shadow";
}

TEST_F(PaletteRects, AShadowWrittenAndReadBackFindsItsMaskUnderTheSameId) {
  shaped_shadow_object shadow;
  shadow.mask.adopt(palettes::new_picture_handle(3, 4, 1, 0x40), -1);
  std::vector<uint8_t> out;
  shadow.write_record(out);
  ASSERT_EQ(out.size(), 2u);
  const int16_t id = int16_t((out[0] << 8) | out[1]);
  EXPECT_NE(id, -1);
  std::vector<uint8_t> again;
  shadow.write_record(again);
  EXPECT_EQ(again, out) << "a stored mask keeps its id";
  CloseResFile(file_);
  file_ = OpenResFileAtPath(TVXStringUTF8(path_.c_str()), kResPermReadWrite, true);
  ASSERT_GT(file_, 0);
  EXPECT_EQ(ResourceMapOf(file_)->CountOf(palettes::kShadowMaskType), 1);
  shaped_shadow_object back;
  back.read_record(out);
  const PixelBlockRef mask = back.mask.block(1);
  ASSERT_NE(mask.data, nullptr);
  EXPECT_EQ(mask.bounds.bottom, 3);
  EXPECT_EQ(mask.bounds.right, 4);
  EXPECT_EQ(mask.data[11], 0x40);
}

TEST_F(PaletteRects, AMissingOrShortMaskIsReportedAndLeavesNoShadow) {
  bwtest::AlertLog log;
  shaped_shadow_object missing;
  const std::vector<uint8_t> record{0, 44};
  missing.read_record(record);
  EXPECT_NE(log.Text().find("Z7PC loaded failed, id = 44"), std::string::npos);
  EXPECT_FALSE(bool(missing.mask));
  EXPECT_EQ(missing.mask.id(), 44) << "the record keeps naming it";
}

// No procedure: the well is white. A bound one renders into the picture,
// which is copied plainly, or half-way over the buffer while disabled.
TEST_F(PaletteRects, AProgramRectangleShowsWhatItsProcedureRenders) {
  rect_program_object well;
  place(well, {0, 0, 10, 10});
  set_text(well.draw_source, "Current Color");
  well.make_picture();
  Buffer b(20, 20, 0x000000);
  EXPECT_TRUE(well.draw(b.target, b.area, kPalettePixelPhase));
  EXPECT_EQ(b.at(5, 5), 0xFFFFFFu);
  EXPECT_EQ(b.at(15, 5), 0x000000u);

  ASSERT_TRUE(menus::rect_program_draw_table().bind(
      "Current Color", [](palette_obj* object, const QDRect& rect, int16_t mode, bool*) {
        if (mode != kPalettePixelPhase) return;
        auto* self = static_cast<rect_program_object*>(static_cast<palette_obj_base*>(object));
        fill_pixel_rect(self->picture_block(), rect, 0x0000FF);
      }));
  Buffer c(20, 20, 0x000000);
  EXPECT_TRUE(well.draw(c.target, c.area, kPalettePixelPhase));
  EXPECT_EQ(c.at(5, 5), 0x0000FFu);
  well.SetEnabled(false, false);
  Buffer d(20, 20, 0x000000);
  EXPECT_TRUE(well.draw(d.target, d.area, kPalettePixelPhase));
  const uint32_t blue = d.at(5, 5) & 0xFF;
  EXPECT_GE(blue, 127u);
  EXPECT_LE(blue, 128u);
  EXPECT_EQ(d.at(5, 5) >> 8, 0u);
  bp::EventRecord click;
  EXPECT_FALSE(well.click(click, 5, 5)) << "a disabled well ignores clicks";
  EXPECT_FALSE(well.draw(d.target, d.area, kPaletteShadowPhase));
}

TEST_F(PaletteRects, AProgramRectangleRunsItsClickAndDoubleClickProcedures) {
  static int clicks = 0, doubles = 0;
  clicks = doubles = 0;
  ASSERT_TRUE(menus::rect_program_click_table().bind(
      "Set Current Color", [](palette_obj*, const bp::EventRecord&) { return ++clicks > 0; }));
  ASSERT_TRUE(
      menus::rect_program_double_click_table().bind("Set Current Color", [] { ++doubles; }));
  rect_program_object well;
  place(well, {0, 0, 10, 10});
  set_text(well.command_, "Set Current Color");
  bp::EventRecord e;
  e.when = 1000;
  EXPECT_TRUE(well.click(e, 5, 5));
  e.when = 1010;
  well.click(e, 6, 6);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
  e.when = 1100;
  EXPECT_TRUE(well.click(e, 6, 6));
  EXPECT_EQ(clicks, 2);
  well.handler_id = 4;
  e.when = 1300;
  EXPECT_FALSE(well.click(e, 6, 6)) << "served by another handler";
}

TEST_F(PaletteRects, AProgramRectangleMovesWithoutGrowingAndLosesItsPictureId) {
  rect_program_object well;
  place(well, {10, 10, 30, 50});
  well.set_flags(kObjectRightFollows | kObjectLeftFixed | kObjectBottomFollows);
  well.grow(10, 10);
  EXPECT_EQ(well.bounds_.left, 15);
  EXPECT_EQ(well.bounds_.right, 55);
  EXPECT_EQ(well.bounds_.top, 20);
  EXPECT_EQ(well.bounds_.bottom, 40);
  EXPECT_EQ(well.frame.left, 15);

  std::vector<uint8_t> record(rect_program_object::kRecordSize, 0);
  record[0] = 0;
  record[1] = 77;  // a 'Z7PC' of a record made by hand
  record[2] = record[3] = 0xFF;
  record[4] = 9;
  record[8] = 1;
  record[9] = 'x';
  bwtest::AlertLog log;
  rect_program_object hand;
  place(hand, {0, 0, 4, 4});
  hand.read_record(record);
  std::vector<uint8_t> out;
  hand.write_record(out);
  ASSERT_EQ(out.size(), record.size());
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_TRUE(std::equal(out.begin() + 2, out.end(), record.begin() + 2));
  rect_program_object back;
  place(back, {0, 0, 4, 6});
  back.read_record(out);
  ASSERT_NE(back.picture_block().data, nullptr) << "a fresh picture of its size";
  EXPECT_EQ(back.picture_block().bounds.right, 6);
  EXPECT_EQ(back.picture.id(), -1);
}

class CountingPanel : public CPalettedBuddy {
 public:
  int32_t Click(void*, const QDRect&, LongPoint, uint32_t, uint16_t) override {
    ++clicks;
    return 1;
  }
  void Draw(void*, const QDRect&) override { ++draws; }
  void Resized(int16_t dh, int16_t) override { grown += dh; }
  int clicks = 0, draws = 0, grown = 0;
};

TEST_F(PaletteRects, AHostHandsItsPanelClicksButKeepsTheResizeStrip) {
  static int resizes = 0;
  resizes = 0;
  auto listener = [](legacy_palette*, int32_t, int32_t) { ++resizes; };
  palettes::palette_resize_from_object.connect(listener);
  quickdraw_rect_object host;
  place(host, {0, 0, 100, 80});
  set_text(host.data_source, "Floater List");
  set_text(host.click_source, "Floater List");
  auto panel = std::make_unique<CountingPanel>();
  CountingPanel* p = panel.get();
  host.set_panel(std::move(panel));
  bp::EventRecord e;
  EXPECT_TRUE(host.click(e, 40, 50));
  EXPECT_EQ(p->clicks, 1);
  EXPECT_TRUE(host.click(e, 40, 98));
  EXPECT_EQ(p->clicks, 1) << "the strip never reaches the panel";
  EXPECT_EQ(resizes, 1);
  EXPECT_TRUE(host.claims_option_click(e));
  host.grow(10, 0);
  EXPECT_EQ(p->grown, 10);
  host.SetEnabled(false, false);
  EXPECT_FALSE(host.click(e, 40, 50));
  palettes::palette_resize_from_object.disconnect(listener);

  quickdraw_rect_object mixer;
  set_text(mixer.click_source, "Mixer Palette Click");
  EXPECT_TRUE(mixer.claims_option_click(e));
  quickdraw_rect_object plain;
  EXPECT_FALSE(plain.claims_option_click(e));
}

TEST_F(PaletteRects, AHostWithoutPanelDrawsOnlyInTheLastPhase) {
  quickdraw_rect_object host;
  place(host, {0, 0, 10, 10});
  Buffer b;
  EXPECT_FALSE(host.draw(b.target, b.area, kPalettePixelPhase));
  EXPECT_TRUE(host.draw(b.target, b.area, kPaletteDrawPhase)) << "no procedure, still its phase";
  EXPECT_FALSE(host.draw(b.target, {20, 20, 30, 30}, kPaletteDrawPhase));
  set_text(host.help_text, "(none)");
  EXPECT_EQ(host.help_field(), "(none)");
}

// Over the Layers list's host the cursor shows what a Command-click would
// do with the layer's transparency; the resize strip keeps its own. Each
// cursor it names has its art among the shipped resources, or the user
// would see the plain arrow.
TEST_F(PaletteRects, TheLayerListHostsCursorTellsTheCommandClicksOperation) {
  const ResFileRefNum app_resources = bwtest::OpenShippedResourceFile();
  ASSERT_GT(app_resources, 0);
  quickdraw_rect_object host;
  place(host, {0, 0, 100, 80});
  set_text(host.data_source, "Floater List");
  const uint16_t command = uint16_t(bp::kModifierCommand), shift = uint16_t(bp::kModifierShift),
                 option = uint16_t(bp::kModifierOption);
  const struct {
    int16_t h, v;
    uint16_t modifiers;
    int16_t cursor;
  } cases[] = {
      {40, 50, 0, -1},
      {40, 50, command, 407},
      {40, 50, uint16_t(command | shift), 408},
      {40, 50, uint16_t(command | option), 409},
      {40, 50, uint16_t(command | shift | option), 410},
      {10, 50, command, -1},  // over the eye column
      {40, 98, command, 119},
  };
  for (const auto& c : cases) {
    bp::EventRecord e;
    e.h = c.h;
    e.v = c.v;
    e.modifiers = c.modifiers;
    EXPECT_EQ(host.cursor_id(e), c.cursor) << c.h << "," << c.v << " " << c.modifiers;
    if (c.cursor < 0) continue;
    bp::Handle art = Get1Resource(bp::LoadBE32("CURS"), c.cursor);
    ASSERT_NE(art, nullptr) << "no art for cursor " << c.cursor;
    EXPECT_EQ(bp::GetHandleSize(art), bp::Size(68)) << c.cursor;
    ReleaseResource(art);
  }
  CloseResFile(app_resources);
  quickdraw_rect_object plain;
  place(plain, {0, 0, 100, 80});
  bp::EventRecord e;
  e.h = 40;
  e.v = 50;
  e.modifiers = command;
  EXPECT_EQ(plain.cursor_id(e), -1);
}

TEST(PaletteRectKinds, EachKindReadsIntoItsClassOnceInstalled) {
  reset_palettes_for_tests();
  install_palettes_services();
  EXPECT_NE(dynamic_cast<shaped_shadow_object*>(new_palette_object_of_kind(3, 0).get()), nullptr);
  EXPECT_NE(dynamic_cast<rect_program_object*>(new_palette_object_of_kind(7, 0).get()), nullptr);
  EXPECT_NE(dynamic_cast<rect_flat_color_object*>(new_palette_object_of_kind(18, 0).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<quickdraw_rect_object*>(new_palette_object_of_kind(20, 0).get()), nullptr);
  for (int16_t kind = 0; kind < 32; ++kind) {
    const auto o = new_palette_object_of_kind(kind, 0);
    if (o == nullptr) continue;
    EXPECT_EQ(o->record_size(), palette_kind_record_size(kind, 0)) << kind;
  }
  EXPECT_NE(dynamic_cast<palettes::check_box_object*>(new_palette_object_of_kind(23, 0).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<palettes::button_2_state_object*>(new_palette_object_of_kind(6, 0).get()),
            nullptr);
  EXPECT_NE(dynamic_cast<palettes::mini_btn_object*>(new_palette_object_of_kind(17, 0).get()),
            nullptr);
  reset_palettes_for_tests();
}

// Every stroke makes the layer thumbnails stale, and each list redraw
// renders them again: the lists follow a burst once, a moment after it.
TEST(LayerListRefresh, ABurstOfStaleThumbnailsRedrawsTheListsOnceAfterAPause) {
  reset_palettes_for_tests();
  install_palettes_services();
  const int32_t layers = ds_name_to_id("Floater List");
  const auto redraws = [&](const bwtest::DataSourceLog& log) {
    return std::count(log.refreshed.begin(), log.refreshed.end(), layers);
  };
  bp::SetVirtualTickCount(100);
  {
    bwtest::DataSourceLog sources;
    for (int i = 0; i < 5; ++i) layer_thumbnails_invalidated(nullptr);
    bp::fire_due_event_loop_timers();
    EXPECT_EQ(redraws(sources), 0);
    bp::SetVirtualTickCount(100 + 15);
    bp::fire_due_event_loop_timers();
    EXPECT_EQ(redraws(sources), 1);
    sources.clear();
    layer_thumbnails_invalidated(nullptr);
    bp::SetVirtualTickCount(100 + 30);
    bp::fire_due_event_loop_timers();
    EXPECT_EQ(redraws(sources), 1) << "a later change is followed again";
  }
  bp::ClearVirtualTickCount();
  reset_palettes_for_tests();
}

}  // namespace
}  // namespace palette_rects_test
