#include "app/menus/PaletteProcedures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

namespace m = Quarn::Brushwerk::Menus;

void draw_a(palette_obj*, const QDRect&, int16_t, bool*) {}
void draw_b(palette_obj*, const QDRect&, int16_t, bool*) {}
bool click_a(palette_obj*, const bw::platform::EventRecord&) {
  return true;
}
void range_a(palette_obj*, int32_t*, int32_t*, int32_t*, int32_t*) {}
void change_a(palette_obj*, int32_t) {}
void double_click_a(int16_t) {}

TEST(PaletteProcedures, NamesOfOneIdShareTheirProcedure) {
  EXPECT_TRUE(m::rect_program_draw_table().bind("Current Color 2", &draw_a));
  EXPECT_EQ(m::rect_program_draw_proc("HSV Square"), &draw_a);
  EXPECT_EQ(m::rect_program_draw_proc("Current Color 2"), &draw_a);
  EXPECT_TRUE(m::scroll_range_table().bind("Selection List", &range_a));
  EXPECT_EQ(m::find_scroll_range_proc("Current Paper List"), &range_a);
  EXPECT_TRUE(m::quickdraw_rect_draw_table().bind("Golden Grid Update", &draw_b));
  EXPECT_EQ(m::quickdraw_rect_draw_proc("Golden Grid"), &draw_b);
}

TEST(PaletteProcedures, ATableBindsOnlyTheNamesItHolds) {
  // "Info XY" is drawn but takes no clicks.
  EXPECT_TRUE(m::quickdraw_rect_draw_table().bind("Info XY", &draw_a));
  EXPECT_FALSE(m::quickdraw_rect_click_table().bind("Info XY", &click_a));
  EXPECT_EQ(m::quickdraw_rect_draw_proc("Info XY"), &draw_a);
  EXPECT_EQ(m::quickdraw_rect_click_proc("Info XY"), nullptr);
  // Unknown names and names nothing has bound give nothing.
  EXPECT_FALSE(m::rect_program_draw_table().bind("No Such Source", &draw_a));
  EXPECT_EQ(m::rect_program_draw_proc("No Such Source"), nullptr);
  EXPECT_EQ(m::rect_program_draw_proc("Mask Color"), nullptr);
  // Commands are looked up in the command ids.
  EXPECT_TRUE(m::slider_change_table().bind("Set Brush Size", &change_a));
  EXPECT_EQ(m::slider_change_proc("Set Brush Size"), &change_a);
  EXPECT_EQ(m::slider_attach_proc("Set Brush Size"), nullptr);
  EXPECT_TRUE(m::tool_group_double_click_table().bind("Tool", &double_click_a));
  EXPECT_EQ(m::tool_group_double_click_proc("Tool"), &double_click_a);
  EXPECT_EQ(m::tool_group_double_click_proc("Mixer Tool"), nullptr);
  EXPECT_TRUE(m::masked_24_bit_is_mixer_click("Mixer Palette Click"));
  EXPECT_FALSE(m::masked_24_bit_is_mixer_click("CS Palette Click"));
}

// A misspelt name in a table could never be bound: every name must be one
// its id table knows.
TEST(PaletteProcedures, EveryNameOfEveryTableIsKnownToItsIds) {
  struct Row {
    const char* table;
    std::vector<std::string_view> names;
    bool (*holds)(std::string_view);
  };
  const Row rows[] = {
      {"rect draw",
       {"Background Color", "Brush Dab Preview", "Current Color", "Current Grad", "Linear Grad",
        "Current Paper", "Current Pattern", "Current Weave", "Fill With", "Flat Color",
        "HSV Square", "Mask Color", "Variable Color"},
       [](std::string_view n) { return m::rect_program_draw_table().holds(n); }},
      {"rect click",
       {"Adjust Grain Origin", "Adjust Pattern Origin", "Animate Grad Square",
        "Set Background Color", "Set Current Color", "Set Mask Color", "Set Shape Fill Color",
        "Set Shape Stroke Color", "Show Color Palette", "Toggle Brush Dab Preview",
        "Toggle HSV RGB Square"},
       [](std::string_view n) { return m::rect_program_click_table().holds(n); }},
      {"quickdraw draw",
       {"Color Set List", "Current Variant Label", "Info Preview", "Info Docinfo", "Info TL",
        "Info BR", "Current Selection", "Current Image", "Golden Spiral Update",
        "Golden Axis Update", "Layout Grid Vertical Color Update",
        "Layout Grid Horizontal Color Update", "Brushes Palette Menu", "Fill Selector"},
       [](std::string_view n) { return m::quickdraw_rect_draw_table().holds(n); }},
      {"masked click",
       {"Color Hue Ring", "Color Triangle", "Grad Angle Ring", "Horizontal Hue Picker",
        "Swap Colors", "Wind Direction", "CS Palette Update"},
       [](std::string_view n) { return m::masked_24_bit_click_table().holds(n); }},
      {"scroll",
       {"Color Set List", "Floater List", "Mask List", "Palette Scroll", "Script List",
        "Image List", "Tracker"},
       [](std::string_view n) { return m::scroll_click_table().holds(n); }},
      {"menu fill",
       {"Brush Method", "Brush Submethod", "Floater Composite Depth", "Floater Composite Method",
        "Text Font", "Zoom Factor", "UP Color Scheme", "AutoPaint Stroke", "Auto Painting Style",
        "Edge Effect Type"},
       [](std::string_view n) { return m::menu_fill_table().holds(n); }},
      {"slider",
       {"Set Blue", "Set Oil Trail-off", "Perspective Grid Spacing", "AP Speed",
        "UP Set Brightness", "Set Brush DM Height Min", "Set HMSqueeze Step",
        "Set Transition Finish"},
       [](std::string_view n) { return m::slider_attach_table().holds(n); }},
  };
  for (const Row& row : rows)
    for (std::string_view name : row.names)
      EXPECT_TRUE(row.holds(name)) << row.table << ": " << name;
}

TEST(PaletteProcedures, FormatCodesOutsideOneToElevenHaveNoFormatter) {
  for (int16_t code : {0, 12, -1}) EXPECT_EQ(m::slider_format_proc(code), nullptr) << code;
  for (int16_t code : {3, 4, 5, 7, 11}) EXPECT_NE(m::slider_format_proc(code), nullptr) << code;
  unsigned char out[256] = {};
  m::slider_format_proc(11)(0x28000, out);  // 2.5 px
  EXPECT_GT(out[0], 0);
  EXPECT_NE(std::string(reinterpret_cast<char*>(out + 1), out[0]).find("px"), std::string::npos);
  EXPECT_FALSE(m::bind_slider_format(12, nullptr));
}

TEST(PaletteProcedures, ASecondClickIsADoubleClickOnlyWithinFifteenTicksAndThreePixels) {
  struct Case {
    uint32_t dt;
    int32_t dh, dv;
    bool twice;
  };
  const Case cases[] = {
      {15, 0, 0, true}, {16, 0, 0, false}, {5, 2, -2, true}, {5, 3, 0, false}, {5, 0, -3, false}};
  for (const Case& c : cases) {
    m::reset_palette_procedures_for_tests();
    EXPECT_FALSE(m::program_rect_double_click(1000, 50, 50));
    EXPECT_EQ(m::program_rect_double_click(1000 + c.dt, 50 + c.dh, 50 + c.dv), c.twice)
        << c.dt << " " << c.dh << " " << c.dv;
  }
  // Every click is remembered: a third close to the second counts.
  m::reset_palette_procedures_for_tests();
  m::program_rect_double_click(100, 0, 0);
  m::program_rect_double_click(200, 0, 0);
  EXPECT_TRUE(m::program_rect_double_click(210, 1, 1));
}

}  // namespace
