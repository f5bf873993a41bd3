#include "app/palettes/BrushSelectorPanels.h"
#include "app/palettes/PaletteBuddies.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/CurrentColours.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/selectionops/ChannelList.h"
#include "app/document/tree_fixture.h"
#include "app/shapes/ShapeAttributes.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/shape_fixture.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/data_source_log.h"

namespace {

TEST(PaletteBuddies, TheDataSourceNameChoosesTheBuddy) {
  palette_rect_item rect;
  struct Case {
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {"Selection List", typeid(CSelectionBuddy)},
      {"Current Paper List", typeid(CSelectionBuddy)},
      {"Mixer Swatches", typeid(CColorSwatchBuddy)},
      {"Dynamic Swatch Draw Proc", typeid(CColorSwatchBuddy)},
      {"Color Set List", typeid(CColorSetBuddy)},
      {"Current Color", typeid(CMacColorWheelBuddy)},
      {"Tracker", typeid(CTrackerListBuddy)},
      {"Image List", typeid(CImageListBuddy)},
      {"Color Bucket Tool", typeid(CColorSelector)},
      {"PB Default Shape Stroke Color", typeid(CShapeDefaultStrokeColorSelector)},
      {"Grid Vertical Color", typeid(CGridVerticalColorSelector)},
      {"Current Brush", typeid(palettes::CSelectorPanel)},
      {"Current Variant", typeid(palettes::CSelectorPanel)},
      {"Current Brush Look", typeid(palettes::CSelectorPanel)},
      {"Current Script", typeid(palettes::CSelectorPanel)},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&rect, c.name);
    ASSERT_NE(buddy, nullptr) << c.name;
    const CPalettedBuddy& b = *buddy;
    EXPECT_EQ(typeid(b), c.type) << c.name;
  }
  EXPECT_EQ(
      dynamic_cast<CColorSetBuddy*>(create_palette_buddy(&rect, "Color Set List").get())->host(),
      &rect);
  for (const char* none : {"Current Paper", "No Such Source", ""})
    EXPECT_EQ(create_palette_buddy(&rect, none), nullptr) << none;
}

TEST(PaletteBuddies, TheColourSetBuddyNamesTheEntryUnderAWindowPoint) {
  reset_color_set_for_tests();
  ASSERT_TRUE(NewEmptyColorSet());
  ASSERT_TRUE(AddColorSetEntry("Ochre", 0xCC7722, kNoAlternateColour, false, false, 0, 0, 0));
  palette_rect_item rect;
  rect.rect = QDRect{100, 50, 165, 115};  // a 64 x 64 pane at (50, 100)
  const std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&rect, "Color Set List");
  std::string text;
  ASSERT_TRUE(buddy->GetHelpText(LongPoint{60, 110}, &text));
  EXPECT_EQ(text, "Ochre");
  EXPECT_FALSE(buddy->GetHelpText(LongPoint{60 + 32, 110}, &text));  // no second entry
  // Refresh announces the list; a buddy that keeps no help says none.
  bwtest::DataSourceLog log;
  buddy->Refresh();
  EXPECT_EQ(log.refreshed, std::vector<int32_t>{112});
  const std::unique_ptr<CPalettedBuddy> other = create_palette_buddy(&rect, "Tracker");
  EXPECT_FALSE(other->GetHelpText(LongPoint{60, 110}, &text));
  reset_color_set_for_tests();
}

// The layer and channel lists scroll and count their rows by the heights
// their buddies are made with.
TEST(PaletteBuddies, TheListBuddiesGiveTheListsTheirHeights) {
  reset_layer_list_for_tests();
  reset_channel_list_for_tests();
  palette_rect_item rect;
  rect.rect = QDRect{10, 0, 130, 200};
  ASSERT_NE(create_palette_buddy(&rect, "Floater List"), nullptr);
  EXPECT_EQ(layer_list_height(), 120);
  rect.rect.bottom = 60;
  ASSERT_NE(create_palette_buddy(&rect, "Mask List"), nullptr);
  EXPECT_EQ(channel_list_height(), 50);
  EXPECT_EQ(layer_list_height(), 120);
  reset_layer_list_for_tests();
  reset_channel_list_for_tests();
}

TEST(PaletteBuddies, TheShapeSelectorsShowAndSetTheShapesColours) {
  register_shape_layer_kind();
  doctest::Document d;
  shape* s = shapes_test::add_shape_layer(
      d.doc, shapes_test::polygon({{10, 10}, {30, 10}, {30, 30}}, false));
  s->selected = 1;
  palette_rect_item rect;
  const auto selector = [&rect](const char* name) {
    std::unique_ptr<CPalettedBuddy> b = create_palette_buddy(&rect, name);
    return std::unique_ptr<CColorSelector>(dynamic_cast<CColorSelector*>(b.release()));
  };
  bwtest::DataSourceLog log;
  const auto stroke = selector("PB Shape Stroke Color");
  stroke->ChooseColor(0x336699);
  EXPECT_EQ(s->stroke_colour, 0x336699u);
  EXPECT_EQ(log.refreshed.back(), 369);
  EXPECT_EQ(selector("PB Shape Stroke Color")->RefreshedColor(), 0x336699u);

  selector("PB Shape Fill Color")->ChooseColor(0x112233);
  EXPECT_EQ(s->fill_colour, 0x112233u);
  EXPECT_EQ(log.refreshed.back(), 370);

  selector("PB Default Shape Fill Color")->ChooseColor(0x445566);
  selector("PB Default Shape Stroke Color")->ChooseColor(0x778899);
  EXPECT_EQ(default_fill_colour(), 0x445566u);
  EXPECT_EQ(default_stroke_colour(), 0x778899u);
  EXPECT_EQ(log.refreshed.back(), 373);
  mutable_default_shape_attributes().values[0] = 0x010101;
  EXPECT_EQ(selector("PB Default Shape Fill Color")->RefreshedColor(), 0x010101u);
  EXPECT_EQ(s->fill_colour, 0x112233u);
  reset_shape_attributes_for_tests();
  reset_shape_defaults_for_tests();
}

// The palette's wheel, drawn again after each change, shows what a wheel
// made afresh draws over the same pixels: new colours, the same colour
// again, other pixels under it, earlier colours again.
TEST(PaletteBuddies, ThePalettesWheelDrawsWhatAFreshWheelDrawsAfterEachChange) {
  namespace bp = bw::platform;
  bp::WindowRef window = bp::NewWindow({0, 0, 200, 190}, "wheel", false, 0, false, false, 0);
  ASSERT_NE(window, nullptr);
  bp::Surface surface(200, 190);
  window->surface = &surface;
  palette_rect_item host;
  const QDRect rect{8, 6, 180, 178};  // 172 square
  struct Step {
    uint32_t hls;
    uint32_t under;
  };
  const Step steps[] = {{0x20FF8000u, 0}, {0x60C04000u, 0}, {0x60C04000u, 0}, {0x61C04000u, 0},
                        {0x61C04000u, 1}, {0xA0808000u, 1}, {0x20FF8000u, 0}, {0x20FF8000u, 2},
                        {0x60C04000u, 2}, {0xA0808000u, 2}};
  CMacColorWheelBuddy kept(&host);
  const auto fill = [&](uint32_t under) {
    for (int32_t y = 0; y < surface.height(); ++y)
      for (int32_t x = 0; x < surface.width(); ++x)
        surface.pixels()[size_t(y) * size_t(surface.width()) + size_t(x)] =
            (uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) & 0xFF)) ^ (under * 0x102040u);
  };
  const auto pixels = [&] {
    return std::vector<uint32_t>(surface.pixels(),
                                 surface.pixels() + size_t(surface.width()) * surface.height());
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    set_current_color_hls(steps[k].hls, false);
    // Each step comes with a new pass for input, as the event loop gives.
    bp::EventRecord event;
    bp::wait_next_event(0, 0, nullptr, &event);
    fill(steps[k].under);
    const std::vector<uint32_t> under = pixels();
    kept.Draw(window, rect);
    const std::vector<uint32_t> drawn = pixels();
    fill(steps[k].under);
    CMacColorWheelBuddy fresh(&host);
    fresh.Draw(window, rect);
    EXPECT_NE(drawn, under) << "step " << k;
    EXPECT_EQ(drawn, pixels()) << "step " << k;
  }
  window->surface = nullptr;
  bp::DisposeWindow(window);
}

}  // namespace
