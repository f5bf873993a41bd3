#include "app/document/document_wiring.h"
#include "app/document/palettes/ToolOptionPane.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/BrushSeams.h"
#include "app/document/seams/ToolSeams.h"
#include "app/services/StringTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/model/UpwardCalls.h"

namespace {

// A palette object of the given size that notes what is done to it.
class FakeItem : public palette_object {
 public:
  FakeItem(std::string what, int16_t width, int16_t height, uint32_t flags = 0)
      : what_(std::move(what)), rect_{0, 0, height, width}, flags_(flags) {
    ++alive;
  }
  ~FakeItem() override { --alive; }
  void initialise(palette_record*, palette_section_record*) override { ++initialised; }
  void dispose_controls(int16_t how) override {
    EXPECT_EQ(how, 0);
    ++disposed;
  }
  int32_t packed_data_size() const override { return 0; }
  QDRect bounds() const override { return rect_; }
  void offset(int16_t dh, int16_t dv) override {
    rect_.left += dh;
    rect_.right += dh;
    rect_.top += dv;
    rect_.bottom += dv;
  }
  uint32_t flags() const override { return flags_; }
  void set_flags(uint32_t flags) override { flags_ = flags; }
  void set_item_number(int16_t number) override { item_number = number; }

  const std::string& what() const { return what_; }
  int initialised = 0;
  int16_t item_number = -1;
  static int alive;
  static int disposed;

 private:
  std::string what_;
  QDRect rect_;
  uint32_t flags_;
};
int FakeItem::alive = 0;
int FakeItem::disposed = 0;

struct World {
  palette_record palette;
  palette_section_record brush_pane;
  palette_section_record eraser_pane;
  int16_t tool = 1;
  int16_t method = 0;
  int16_t second = 0;
  int16_t mode = 0;
  int invalidations = 0;
  std::vector<bool> slider_flags;
};
World* g_pane_world = nullptr;
int g_tool_object = 0;

// The controls palette's objects: every item a FakeItem.
class FakeObjects : public LegacyPaletteObjects {
 public:
  palette_object* new_separator(int16_t height, int16_t width) override {
    return new FakeItem("|", width, height, kDynamicPaneItem);
  }
  palette_object* new_static_text(const TVXStringUTF8& text) override {
    return new FakeItem("label:" + text.ToStdString(), 30, 12, kDynamicPaneItem);
  }
  palette_object* new_slider(int16_t resource) override {
    if (resource != 49 && resource != 79) return nullptr;
    g_pane_world->slider_flags.push_back(tool_option_slider_flag());
    return new FakeItem("slider" + std::to_string(resource), 100, 16, kDynamicPaneItem);
  }
  palette_object* new_control(int16_t resource) override {
    if (resource == 344) return nullptr;  // no such control record
    return new FakeItem(std::to_string(resource), 20, 20, kDynamicPaneItem);
  }
  void invalidate_palette(palette_record*) override { ++g_pane_world->invalidations; }
};

std::vector<std::string> PaneItems(palette_section_record& pane) {
  std::vector<std::string> v;
  for (TQueue* n = pane.objects.next; n != &pane.objects; n = n->next) {
    v.push_back(static_cast<FakeItem*>(n)->what());
  }
  return v;
}

class ToolOptionPane : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_document_seams_for_tests();
    reset_tool_option_pane_for_tests();
    FakeItem::disposed = 0;
    world.palette.id = 3;
    world.palette.height = 40;
    world.brush_pane.id = 4;
    world.eraser_pane.id = 22;
    list_insert_after(world.palette.sections.previous, &world.brush_pane);
    list_insert_after(world.palette.sections.previous, &world.eraser_pane);
    for (palette_section_record* pane : {&world.brush_pane, &world.eraser_pane}) {
      auto* fixed = new FakeItem("fixed", 50, 20);
      fixed->offset(10, 10);  // x 10..60
      queue_insert_front(&pane->objects, fixed);
      pane->object_count = 1;
    }
    g_pane_world = &world;

    install_seam_member(&DocumentToolServices::current_tool,
                        []() -> void* { return &g_tool_object; });
    install_seam_member(&DocumentToolServices::tool_id, [](void*) { return g_pane_world->tool; });

    install_seam_member(&DocumentBrushServices::brush_method, [] { return g_pane_world->method; });
    install_seam_member(&DocumentBrushServices::brush_second_method,
                        [] { return g_pane_world->second; });
    install_seam_member(&DocumentBrushServices::brush_mode_code, [] { return g_pane_world->mode; });

    // The one pane label of the string tables.
    ASSERT_TRUE(GetStringTables().ReadText(
        R"(<s><category key="Str#"><string key="9877_8" value="Size"/></category></s>)", false,
        false));
  }
  void TearDown() override {
    for (palette_section_record* pane : {&world.brush_pane, &world.eraser_pane}) {
      while (pane->objects.next != &pane->objects) {
        TQueue* n = pane->objects.next;
        queue_unlink(n);
        delete static_cast<FakeItem*>(n);
      }
    }
    EXPECT_EQ(FakeItem::alive, 0);
    reset_tool_option_pane_for_tests();
    reset_document_seams_for_tests();
    g_pane_world = nullptr;
  }
  // The rebuild as the controls palette runs it.
  void Build() { build_tool_option_pane(&world.palette, objects); }
  World world;
  FakeObjects objects;
};

TEST(ToolOptionCodes, RowsByMethodAndStrokeMode) {
  using Row = std::array<int16_t, 9>;
  struct Case {
    int16_t method, second, mode;
    Row row;
  };
  const Case cases[] = {
      {0, 0, 0, {8, 6, 4, 0, 1, 2, 3, -1, -1}},    {0, 0, 3, {8, 6, 4, 0, 3, -1, -1, -1, -1}},
      {0, 0, 7, {8, 6, 4, 0, 14, 15, -1, -1, -1}}, {0, 0, 8, {8, 6, 4, 0, -1, -1, -1, -1, -1}},
      {0, 0, 9, {8, 7, 4, 0, 3, -1, -1, -1, -1}},  {1, 0, 4, {8, 6, 4, 0, 3, -1, -1, -1, -1}},
      {2, 0, 3, {8, 6, 5, 0, 3, -1, -1, -1, -1}},  {3, 0, 1, {8, 6, 4, 0, 1, 2, 3, -1, -1}},
      {4, 0, 0, {8, 6, 4, 0, -1, -1, -1, -1, -1}}, {7, 0, 0, {8, 6, 4, 0, 1, 2, 9, -1, -1}},
      {23, 0, 0, {8, 6, 4, 0, 11, 10, 9, -1, -1}}, {12, 0, 0, {8, 6, 4, 0, 1, 2, -1, -1, -1}},
      {13, 5, 0, {8, 6, 4, 0, 1, 2, -1, -1, -1}},  {13, 1, 0, {8, 6, 4, 0, -1, -1, -1, -1, -1}},
      {16, 0, 0, {8, 6, 4, 0, 12, 13, 9, -1, -1}}, {20, 0, 0, {8, 6, 4, 0, 9, -1, -1, -1, -1}},
      {25, 0, 0, {8, 6, 4, 0, 9, 18, -1, -1, -1}}, {26, 0, 0, {8, 6, 4, 0, 23, 0, 17, 18, 22}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_option_codes(c.method, c.second, c.mode), c.row)
        << "method " << c.method << " mode " << c.mode;
  }
  EXPECT_EQ(tool_option_pane_id(28), 22);
  EXPECT_EQ(tool_option_pane_id(2), 0);
  EXPECT_EQ(pane_control_resource(23), 74);
  EXPECT_EQ(pane_control_resource(24), 0);
}

TEST_F(ToolOptionPane, Method26LaysOutTheRowAfterTheFixedItems) {
  world.method = 26;
  Build();
  EXPECT_EQ(PaneItems(world.brush_pane),
            (std::vector<std::string>{"fixed", "label:Size", "80", "75", "slider49", "|", "74", "|",
                                      "67", "68", "72"}));
  EXPECT_EQ(world.brush_pane.object_count, 11);
  EXPECT_EQ(world.invalidations, 1);
  // Placement: the label starts at 60 + 6, the control after label + 2.
  auto* label = static_cast<FakeItem*>(world.brush_pane.objects.next->next);
  EXPECT_EQ(label->bounds().left, 66);
  EXPECT_EQ(label->bounds().top, (40 - 12) / 2);
  EXPECT_EQ(label->item_number, 1);
  EXPECT_EQ(label->initialised, 1);
  auto* size_control = static_cast<FakeItem*>(label->next);
  EXPECT_EQ(size_control->bounds().left, 66 + 30 + 2);
  auto* next_control = static_cast<FakeItem*>(size_control->next);
  EXPECT_EQ(next_control->bounds().left, 98 + 20 + 6);
  EXPECT_NE(next_control->flags() & kDynamicPaneItem, 0u);
  // The brush pane builds its sliders with the shared flag down.
  EXPECT_EQ(world.slider_flags, (std::vector<bool>{false}));
  EXPECT_FALSE(tool_option_slider_flag());
}

TEST_F(ToolOptionPane, RebuildingReplacesTheDynamicItems) {
  world.method = 26;
  Build();
  world.method = 0;
  world.mode = 0;
  Build();
  EXPECT_EQ(FakeItem::disposed, 10);
  EXPECT_EQ(PaneItems(world.brush_pane),
            (std::vector<std::string>{"fixed", "label:Size", "80", "75", "slider49", "|",
                                      "slider79", "14", "152"}));
  Build();
  EXPECT_EQ(PaneItems(world.brush_pane).size(), 9u);
  EXPECT_EQ(world.brush_pane.object_count, 9);
}

TEST_F(ToolOptionPane, OptionalControlsOffSkipCodes4And5) {
  world.method = 2;
  world.mode = 3;  // codes 8, 6, 5, separator, 3
  set_variant_optional_controls_shown(false);
  Build();
  EXPECT_EQ(PaneItems(world.brush_pane),
            (std::vector<std::string>{"fixed", "label:Size", "80", "75", "|", "152"}));
}

TEST_F(ToolOptionPane, OnlyTheCurrentToolsPaneIsRebuilt) {
  world.method = 4;
  Build();
  const auto brush_items = PaneItems(world.brush_pane);
  world.tool = 28;  // eraser
  Build();
  EXPECT_EQ(PaneItems(world.brush_pane), brush_items);
  EXPECT_EQ(PaneItems(world.eraser_pane).size(), brush_items.size());
  // Panes other than the brush's and the cloner's build sliders with the flag up.
  EXPECT_EQ(world.slider_flags, (std::vector<bool>{false, true}));

  world.tool = 2;  // no pane
  Build();
  EXPECT_EQ(world.invalidations, 2);
}

TEST_F(ToolOptionPane, AnEmptyPaneOrMissingPaletteStops) {
  world.tool = 28;
  TQueue* fixed = world.eraser_pane.objects.next;
  queue_unlink(fixed);
  delete static_cast<FakeItem*>(fixed);
  world.eraser_pane.object_count = 0;
  Build();
  EXPECT_TRUE(PaneItems(world.eraser_pane).empty());
  EXPECT_EQ(world.invalidations, 0);

  // Without the controls palette nothing is built.
  world.tool = 1;
  build_tool_option_pane(nullptr, objects);
  EXPECT_EQ(PaneItems(world.brush_pane).size(), 1u);
}

}  // namespace
