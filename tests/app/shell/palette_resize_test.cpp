#include "app/shell/PaletteResize.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "app/palettes/PaletteSections.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/shell_wiring.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace pf = bw::platform;

namespace {

class PaletteResize : public ::testing::Test {
 protected:
  void SetUp() override {
    wire_application();
    pf::reset_pointer_events_for_tests();
    pf::reset_events_for_tests();
    pf::SetMouseCoalescingEnabled(false);
  }
  void TearDown() override {
    pf::SetMouseCoalescingEnabled(true);
    dispose_legacy_palettes();
    reset_shell_for_tests();
    pf::reset_pointer_events_for_tests();
  }

  static legacy_palette* make(int16_t id, uint32_t flags, int32_t w, int32_t h) {
    legacy_palette* p = new_compiled_palette(id, pf::RegionRect{100, 100, 100 + w, 100 + h}, false);
    EXPECT_NE(p, nullptr);
    p->flags |= flags;
    return p;
  }
  // Drags from the bottom-right corner through the offsets, then releases.
  static void drag(legacy_palette* p, std::initializer_list<std::pair<int32_t, int32_t>> moves) {
    const pf::RegionRect b = p->window->bounds;
    for (const auto& [dh, dv] : moves) post(pf::kMouseDragged, b.right - 1 + dh, b.bottom - 1 + dv);
    post(pf::kMouseUp, 0, 0);
    start_palette_resize(p, b.right - b.left - 1, b.bottom - b.top - 1);
  }
  static void post(uint32_t kind, int32_t h, int32_t v) {
    pf::PointerEvent e;
    e.kind = kind;
    e.hasLocation = kind != pf::kMouseUp;
    e.h = h;
    e.v = v;
    pf::PostPointerEvent(e);
  }
  static int32_t width(const legacy_palette* p) {
    return p->window->bounds.right - p->window->bounds.left;
  }
  static int32_t height(const legacy_palette* p) {
    return p->window->bounds.bottom - p->window->bounds.top;
  }
};

TEST_F(PaletteResize, WithoutTheGrowBoxNothingMoves) {
  legacy_palette* p = make(6, 0, 200, 100);
  drag(p, {{-50, -20}});
  EXPECT_EQ(width(p), 200);
  EXPECT_EQ(height(p), 100);
}

TEST_F(PaletteResize, PanelledPalettesStopAtTheirWidth) {
  struct Case {
    uint32_t flags;
    int32_t widest;
  };
  for (const Case c : {Case{0, 270}, Case{kPaletteFixedExtents, 285}}) {
    legacy_palette* p = make(6, kPaletteHasGrowBox | kPaletteHasPanels | c.flags, 240, 100);
    drag(p, {{100, 0}});
    EXPECT_EQ(width(p), c.widest) << c.flags;
    dispose_legacy_palettes();
    reset_shell_for_tests();
  }
}

TEST_F(PaletteResize, FixedExtentsKeepTheSmallestSizeWithoutDrift) {
  legacy_palette* p = make(6, kPaletteHasGrowBox | kPaletteFixedExtents, 240, 60);
  // Far past the minimum, then back by less than the overshoot: the size
  // stays at the limit, as the unclamped size is still below it.
  drag(p, {{-100, -100}, {-80, -80}});
  EXPECT_EQ(width(p), 226);
  EXPECT_EQ(height(p), 31);
  drag(p, {{-100, -100}, {-100 + 40, -100 + 50}});
  EXPECT_EQ(width(p), 226);
  EXPECT_EQ(height(p), 31);
}

TEST_F(PaletteResize, ContentLeavesRoomForTheScrollBars) {
  legacy_palette* p = make(6, kPaletteHasPanels | kPaletteHorizontalScrollBar, 200, 100);
  EXPECT_EQ(legacy_window_content_rect(p), (pf::RegionRect{0, 1, 184, 85}));
  EXPECT_EQ(legacy_window_content_rect(nullptr), pf::RegionRect{});
}

// A section's content that lets the palette be at most 300 wide and keeps
// its width even.
class Limiter : public palette_obj_base {
 public:
  void size_limits(int16_t*, int16_t*, int16_t* max_width, int16_t*) const override {
    *max_width = 300;
  }
  void constrain_size(const QDPoint& proposed, QDPoint* result) const override {
    *result = QDPoint{proposed.v, int16_t(proposed.h & ~1)};
  }
};

// The only section of a panelled palette takes part: its limits (not the
// palette's 270), its answer to each size, and it grows with the window.
TEST_F(PaletteResize, TheOnlySectionSetsTheLimitsAndGrows) {
  legacy_palette* p = make(6, kPaletteHasGrowBox | kPaletteHasPanels, 240, 100);
  p->content = std::make_unique<compiled_palette>();
  auto card = std::make_unique<score_card_object>();
  card->frame = card->bounds_ = QDRect{0, 0, 150, 240};
  card->body_height = 150 - kSectionTitleHeight;
  card->children.push_back(std::make_unique<Limiter>());
  score_card_object* section = card.get();
  p->content->objects.push_back(std::move(card));
  ASSERT_EQ(resizing_section(p), section);

  drag(p, {{101, 80}});
  EXPECT_EQ(width(p), 300);
  // No higher than the section's content: 150.
  EXPECT_EQ(height(p), 150);
  EXPECT_EQ(section->frame.right, 300);
  EXPECT_EQ(section->body_height, 150 - kSectionTitleHeight + 50);
  // At least 200 more than the frame around the content (16), kept even.
  drag(p, {{-200, 0}});
  EXPECT_EQ(width(p), 216);
  drag(p, {{1, 0}});
  EXPECT_EQ(width(p), 216);

  // With two sections neither takes part.
  p->content->objects.push_back(std::make_unique<score_card_object>());
  EXPECT_EQ(resizing_section(p), nullptr);
}

// A palette showing a panel grows the panel with its window.
TEST_F(PaletteResize, APanelGrowsWithItsWindow) {
  legacy_palette* p = make(6, kPaletteHasGrowBox | kPaletteHasPanels, 200, 100);
  p->content = std::make_unique<compiled_palette>();
  auto panel = std::make_unique<compiled_palette_state>();
  panel->record.field_104 = 80;  // stored smaller than shown
  panel->record.field_108 = 60;
  p->content->current_state = panel.get();
  p->content->states.push_back(std::move(panel));
  drag(p, {{30, 20}});
  EXPECT_EQ(width(p), 230);
  EXPECT_EQ(height(p), 100);  // no higher than it is, with panels
  EXPECT_EQ(p->content->current_state->record.field_104, 230);
  EXPECT_EQ(p->content->current_state->record.field_108, 100);
}

// Without a section the palette's objects set the smallest size.
TEST_F(PaletteResize, ObjectsSetTheSmallestSize) {
  legacy_palette* p = make(6, kPaletteHasGrowBox, 200, 100);
  p->content = std::make_unique<compiled_palette>();
  auto o = std::make_unique<palette_obj_base>();
  o->bounds_ = QDRect{10, 10, 40, 120};
  p->content->objects.push_back(std::move(o));
  EXPECT_EQ(palette_min_extent(p), (pf::RegionRect{0, 0, 132, 52}));
  drag(p, {{-150, -150}});
  EXPECT_EQ(width(p), 132);
  EXPECT_EQ(height(p), 52);
}

}  // namespace
