#include "app/document/view/Rulers.h"
#include "app/document/document_wiring.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/RulerTracking.h"
#include "app/document/seam_fixture.h"
#include "app/document/view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/document/picture_fixture.h"
#include "platform/os/endian.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

using doctest::PictureTest;

// The unit converter's percent: a length only with a reference.
constexpr int16_t kPercentUnit = 7;

using FakeDrag = doctest::ScriptedDrag;

class RulersTest : public PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    reset_rulers_for_tests();
    install_document_services();
    doc_ = Doc(300, 400, 0x00FFFFFF);
    ASSERT_NE(doc_, nullptr);
    doc_->resolution = 72;
    doc_->view_scale = 0x10000;
    doc_->view_matrix[0] = doc_->view_matrix[3] = 0x10000;
    doc_->picture_centre = LongPoint{0, 0};
    doc_->view_origin = LongPoint{0, 0};
    set_canvas_view_transform(doc_);
  }
  void TearDown() override {
    bw::platform::SetModalDialogRunner(nullptr);
    reset_rulers_for_tests();
    PictureTest::TearDown();
  }
  std::vector<int32_t> Positions(bool vertical) {
    std::vector<int32_t> out;
    ListLinks* head = guide_list(doc_->guides, vertical);
    for (ListLinks* l = head->next; l != head; l = l->next)
      out.push_back(guide_of(l)->position >> 16);
    return out;
  }
  canvas* doc_ = nullptr;
};

TEST_F(RulersTest, GuideListsStayInDescendingOrder) {
  for (int p : {50, 200, 10, 120, 200}) ASSERT_NE(add_guide(doc_, p << 16, true), nullptr);
  EXPECT_EQ(Positions(true), (std::vector<int32_t>{200, 200, 120, 50, 10}));
  EXPECT_TRUE(Positions(false).empty());
  set_all_guide_colours(doc_, 0xFF0000);
  EXPECT_EQ(guide_of(doc_->guides->vertical.next)->colour, 0xFF0000u);
}

TEST_F(RulersTest, RulerChunkRoundTripsBigEndian) {
  doc_->ruler_settings->shown = 1;
  doc_->ruler_settings->unit = kUnitCentimetres;
  doc_->ruler_settings->origin_h = 0x00123456;
  doc_->guides->snap = 1;
  std::vector<uint8_t> bytes = ruler_chunk_data(doc_);
  ASSERT_EQ(bytes.size(), kRulerChunkBytes);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_EQ(bytes[3], 3);
  EXPECT_EQ(bytes[5], 0x12);
  EXPECT_EQ(bytes[13], 1);
  doc_->ruler_settings->unit = 1;
  doc_->ruler_settings->origin_h = 0;
  ASSERT_TRUE(read_ruler_chunk(doc_, bytes.data(), bytes.size()));
  EXPECT_EQ(doc_->ruler_settings->unit, kUnitCentimetres);
  EXPECT_EQ(doc_->ruler_settings->origin_h, 0x00123456);
  EXPECT_FALSE(read_ruler_chunk(doc_, bytes.data(), 13));
}

TEST_F(RulersTest, GuideChunkKeepsTheFilesByteOrder) {
  Guide* g = add_guide(doc_, 0x00010203, true);
  g->colour = 0x00AABBCC;
  std::vector<uint8_t> one = guide_chunk_data(doc_);
  ASSERT_EQ(one.size(), 12u);
  EXPECT_EQ(one[0], 1);
  const uint8_t be_pos[4] = {0x00, 0x01, 0x02, 0x03};
  EXPECT_TRUE(std::equal(be_pos, be_pos + 4, &one[2]));
  EXPECT_EQ(one[7], 0xAA);

  Guide* h = add_guide(doc_, 0x00050000, false);
  h->locked = 1;
  std::vector<uint8_t> two = guide_chunk_data(doc_);
  ASSERT_EQ(two.size(), 24u);
  const uint8_t le_pos[4] = {0x03, 0x02, 0x01, 0x00};
  EXPECT_TRUE(std::equal(le_pos, le_pos + 4, &two[2]));  // first entry, even count
  EXPECT_EQ(two[12 + 4], 0x05);                          // second entry little-endian
  EXPECT_EQ(two[12 + 10], 1);

  // Reading restores the values either way, and empties the lists first.
  for (const auto* bytes : {&one, &two}) {
    const int32_t n = read_guide_chunk(doc_, bytes->data(), bytes->size() + 5);
    EXPECT_EQ(n, int32_t(bytes->size() / 12));
    ASSERT_FALSE(list_is_empty(&doc_->guides->vertical));
    EXPECT_EQ(guide_of(doc_->guides->vertical.next)->position, 0x00010203);
    EXPECT_EQ(guide_of(doc_->guides->vertical.next)->colour, 0x00AABBCCu);
  }
  EXPECT_EQ(guide_of(doc_->guides->horizontal.next)->position, 0x00050000);
}

TEST_F(RulersTest, MajorStepGrowsWithTheZoomAndNeverHangs) {
  MajorStep s;
  ASSERT_TRUE(major_tick_step(kUnitInches, 72, 0x10000, &s));
  EXPECT_DOUBLE_EQ(s.view_pixels, 72);
  ASSERT_TRUE(major_tick_step(kUnitPixels, 72, 0x10000, &s));
  EXPECT_DOUBLE_EQ(s.value, 50);
  ASSERT_TRUE(major_tick_step(kUnitCentimetres, 10, 0x10000, &s));  // below 24 px at zoom 1
  EXPECT_DOUBLE_EQ(s.value, 2);
  ASSERT_TRUE(major_tick_step(kUnitPixels, 72, 0x4000, &s));  // zoom 1/4
  EXPECT_GE(s.view_pixels, 24);
  // No length for the unit: no ticks, no endless loop. Percent has none
  // without a reference length (the unit converter leaves unknown codes as
  // pixels).
  EXPECT_FALSE(major_tick_step(kUnitInches, 0, 0x8000, &s));
  EXPECT_FALSE(major_tick_step(kPercentUnit, 72, 0x20000, &s));
}

TEST_F(RulersTest, SubdivisionsFollowTheUnit) {
  const auto inch = tick_subdivisions(kUnitInches, 72);
  ASSERT_EQ(inch.size(), 15u);  // sixteenths at 4.5 px
  EXPECT_EQ(inch[0].length, 2);
  EXPECT_EQ(inch[1].length, 4);
  EXPECT_EQ(inch[3].length, 5);
  EXPECT_EQ(inch[7].length, 7);
  EXPECT_DOUBLE_EQ(inch[7].offset, 36);
  EXPECT_EQ(tick_subdivisions(kUnitPixels, 50).size(), 4u);
  EXPECT_EQ(tick_subdivisions(kUnitCentimetres, 20).size(), 4u);  // fifths
  EXPECT_DOUBLE_EQ(subdivision_step(kUnitInches, 72, 0x10000), 4.5);
  EXPECT_DOUBLE_EQ(subdivision_step(kUnitInches, 72, 0x4000), 18);
}

TEST_F(RulersTest, MajorTicksRunBothWaysFromTheOrigin) {
  doc_->ruler_settings->unit = kUnitInches;
  doc_->ruler_settings->origin_h = 100 << 16;
  const auto ticks = ruler_major_ticks(doc_, true, 15, 400);
  ASSERT_EQ(ticks.size(), 6u);  // 100, 172, 244, 316, 388, then 28
  EXPECT_DOUBLE_EQ(ticks[0].position, 100);
  EXPECT_EQ(ticks[0].label, 0);
  EXPECT_EQ(ticks[3].label, 3);
  EXPECT_DOUBLE_EQ(ticks[5].position, 28);
  EXPECT_EQ(ticks[5].label, 1);
  doc_->resolution = 0;                       // taken as 72
  doc_->ruler_settings->unit = kPercentUnit;  // no length: no ticks
  EXPECT_TRUE(ruler_major_ticks(doc_, true, 15, 400).empty());
}

TEST_F(RulersTest, SnappingToTicksAndGuides) {
  doc_->ruler_settings->shown = 1;
  doc_->ruler_settings->flag = 1;
  doc_->ruler_settings->unit = kUnitInches;
  LongPoint p{int32_t(10.3 * 65536), int32_t(7.6 * 65536)};
  snap_to_ruler_ticks(doc_, &p);
  EXPECT_EQ(p.x, 9 * 65536);  // two sixteenths of 4.5 px
  EXPECT_EQ(p.y, 8 * 65536);

  add_guide(doc_, 100 << 16, true);
  add_guide(doc_, 50 << 16, false);
  QDPoint near{53, 104};
  EXPECT_TRUE(hit_test_guides(doc_, &near));
  EXPECT_EQ(near.h, 100);
  EXPECT_EQ(near.v, 50);
  QDPoint far{80, 120};
  EXPECT_FALSE(hit_test_guides(doc_, &far));
  // A rectangle 20 wide grabbed 5 from its left edge: the right edge snaps.
  QDPoint m{200, 83};
  EXPECT_TRUE(snap_rect_to_guides(doc_, &m, 5, 0, 20, 10));
  EXPECT_EQ(m.h, 85);
}

// A point tracked in a view snaps to a guide only while the guides are
// shown with snapping on and the grid does not snap.
TEST_F(RulersTest, TrackedPointsSnapToGuidesUnlessTheGridSnaps) {
  add_guide(doc_, int32_t(100.25 * 65536), true);
  const QDPoint view{40, 103};
  const LongPoint raw = canvas_view_to_picture_fixed(doc_, view);
  struct Case {
    uint8_t shown, snap, grid;
    int32_t x;
  } const cases[] = {
      {0, 1, 0, raw.x},
      {1, 0, 0, raw.x},
      {1, 1, 0, int32_t(100.25 * 65536)},
      {1, 1, 1, 108 * 65536},  // the grid's spacing is 12
  };
  for (const Case& c : cases) {
    doc_->guides->shown = c.shown;
    doc_->guides->snap = c.snap;
    grid_settings().shown = c.grid;
    LongPoint p{};
    QDPoint shown{};
    canvas_track_point(doc_, view, &p, &shown);
    EXPECT_EQ(p.x, c.x) << int(c.shown) << int(c.snap) << int(c.grid);
    EXPECT_EQ(shown.h, canvas_picture_fixed_to_view(doc_, p).h);
  }
  grid_settings() = GridSettings{};
  // Far from every guide nothing moves.
  LongPoint far = canvas_view_to_picture_fixed(doc_, QDPoint{40, 120});
  const LongPoint before = far;
  EXPECT_FALSE(snap_point_to_guides(doc_, &far));
  EXPECT_EQ(far.x, before.x);
}

// Origins and guide positions at the ends of the 32-bit range, as a damaged
// file may hold them: read clamped, then ticks, snapping and guide hits run
// without overflow (the sanitizers check) and the file's other values stay.
TEST_F(RulersTest, ExtremeStoredOriginsAndGuidesAreClamped) {
  for (uint32_t stored : {0x7FFFFFFFu, 0x80000000u, 0x7FFF8000u}) {
    std::vector<uint8_t> ruler(14, 0);
    ruler[0] = 1;
    ruler[1] = 1;
    ruler[3] = kUnitInches;
    bw::platform::StoreBE32(&ruler[4], stored);
    bw::platform::StoreBE32(&ruler[8], ~stored);
    ASSERT_TRUE(read_ruler_chunk(doc_, ruler.data(), ruler.size()));
    EXPECT_EQ(doc_->ruler_settings->unit, kUnitInches);
    EXPECT_LE(std::abs(int64_t(doc_->ruler_settings->origin_h)), int64_t(kMaxPictureSide) << 16);
    EXPECT_LE(std::abs(int64_t(doc_->ruler_settings->origin_v)), int64_t(kMaxPictureSide) << 16);
    std::vector<uint8_t> guides(2 * kGuideEntryBytes, 0);
    guides[0] = 1;
    bw::platform::StoreLE32(&guides[2], stored);
    bw::platform::StoreLE32(&guides[kGuideEntryBytes + 2], ~stored);
    ASSERT_EQ(read_guide_chunk(doc_, guides.data(), guides.size()), 2);
    for (bool vertical : {true, false})
      for (int32_t pixels : Positions(vertical)) EXPECT_LE(std::abs(pixels), kMaxPictureSide);

    LongPoint p{int32_t(10.3 * 65536), int32_t(7.6 * 65536)};
    snap_to_ruler_ticks(doc_, &p);
    QDPoint near{53, 104};
    hit_test_guides(doc_, &near);
    QDPoint m{200, 83};
    snap_rect_to_guides(doc_, &m, 5, 0, 20, 10);
    for (bool horizontal : {true, false})
      EXPECT_LE(ruler_major_ticks(doc_, horizontal, 0, 400).size(), 200000u);
  }
}

// A point near either end of the 16.16 range whose nearest vertical tick
// lies beyond it snaps to the tick one step towards the origin.
TEST_F(RulersTest, VerticalSnapNearTheRangeEndsStaysInRange) {
  doc_->ruler_settings->shown = 1;
  doc_->ruler_settings->flag = 1;
  doc_->ruler_settings->unit = kUnitInches;
  struct Case {
    int32_t origin_v, y, want;
  } const cases[] = {
      {1, INT32_MAX, 1 + 32767 * 65536},
      {0x40000000, 0x7FFFC000, 0x40000000 + 16383 * 65536},
      {-1, INT32_MIN, -32767 * 65536},  // the half added to a negative tick truncates up
      {0, 0x7FFF7FFF, 32767 * 65536},   // rounds down: unchanged rule
  };
  for (const Case& c : cases) {
    doc_->ruler_settings->origin_v = c.origin_v;
    LongPoint p{0, c.y};
    snap_to_ruler_ticks(doc_, &p);
    EXPECT_EQ(p.y, c.want) << c.origin_v << " " << c.y;
  }
}

TEST_F(RulersTest, DoubleClickNeedsTimeAndDistance) {
  EXPECT_FALSE(ruler_click_is_double(100, QDPoint{5, 50}));
  EXPECT_TRUE(ruler_click_is_double(110, QDPoint{7, 52}));
  EXPECT_FALSE(ruler_click_is_double(115, QDPoint{10, 52}));
  EXPECT_FALSE(ruler_click_is_double(200, QDPoint{10, 52}));
}

TEST_F(RulersTest, DraggingGuidesOutAndOff) {
  doc_->ruler_settings->shown = 1;
  const QDRect view{0, 0, 300, 400};
  FakeDrag drag;
  drag.samples = {{{8, 60}, 10, true}, {{8, 80}, 12, true}, {{8, 80}, 14, false}};
  ASSERT_TRUE(ruler_mouse_down(doc_, view, QDPoint{8, 50}, 1, 0, &drag));
  EXPECT_EQ(doc_->guides->shown, 1);
  EXPECT_EQ(Positions(true), (std::vector<int32_t>{80}));
  // Drag its marker left off the picture: it is deleted.
  FakeDrag off;
  off.samples = {{{8, -20}, 200, true}, {{8, -20}, 201, false}};
  ASSERT_TRUE(ruler_mouse_down(doc_, view, QDPoint{8, 80}, 100, 0, &off));
  EXPECT_TRUE(Positions(true).empty());
  // A locked guide stays put.
  Guide* g = add_guide(doc_, 40 << 16, false);
  g->locked = 1;
  FakeDrag move;
  move.samples = {{{90, 8}, 400, true}, {{90, 8}, 401, false}};
  ASSERT_TRUE(ruler_mouse_down(doc_, view, QDPoint{40, 8}, 300, 0, &move));
  EXPECT_EQ(g->position, 40 << 16);
}

TEST_F(RulersTest, GuideDialogChecksThePositionAndAppliesColours) {
  doc_->ruler_settings->unit = kUnitPixels;
  Guide* a = add_guide(doc_, 10 << 16, true);
  Guide* b = add_guide(doc_, 20 << 16, true);
  GuideDialog d(doc_, a, true);
  EXPECT_DOUBLE_EQ(d.position_units(), 10);
  EXPECT_FALSE(d.set_position_text("401"));
  EXPECT_FALSE(d.ok());
  EXPECT_FALSE(d.set_position_text("12x"));
  ASSERT_TRUE(d.set_position_text("30.5"));
  d.set_colour(0x00112233);
  d.set_apply_to_all(true);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(a->position, int32_t(30.5 * 65536));
  EXPECT_EQ(b->colour, 0x00112233u);
  EXPECT_EQ(guide_of(doc_->guides->vertical.next), a);  // re-sorted

  bw::platform::SetModalDialogRunner([](bw::platform::ModalDialog& dlg) {
    dlg.Find(4)->text = "-3";
    return bw::platform::ModalDialogResult::kConfirmed;
  });
  run_guide_dialog(doc_, a, true);
  EXPECT_EQ(a->position, int32_t(30.5 * 65536));
}

TEST_F(RulersTest, RulerOptionsCancelRestoresTheUnit) {
  RulerOptionsDialog d(doc_);
  d.choose_unit(kUnitPoints);
  EXPECT_EQ(doc_->ruler_settings->unit, kUnitPoints);
  d.cancel();
  EXPECT_EQ(doc_->ruler_settings->unit, kUnitInches);
  toggle_rulers(doc_);
  EXPECT_STREQ(rulers_menu_label(doc_), "Hide Rulers");
  EXPECT_STREQ(guides_menu_label(doc_), "Show Guides");
}

// The toggles announce the command conditions of their shown flags (89
// rulers, 92 guides), so that menu items and buttons bound to them follow.
TEST_F(RulersTest, TogglesAnnounceTheShownConditions) {
  static std::vector<std::pair<int16_t, int16_t>> seen;
  seen.clear();
  command_switch_changed.connect([](int16_t id, int16_t value) { seen.emplace_back(id, value); });
  const uint8_t rulers = doc_->ruler_settings->shown;
  toggle_rulers(doc_);
  ASSERT_NE(doc_->guides, nullptr);
  const uint8_t guides = doc_->guides->shown;
  toggle_guides(doc_);
  EXPECT_EQ(seen, (std::vector<std::pair<int16_t, int16_t>>{{89, int16_t(rulers ? 0 : 1)},
                                                            {92, int16_t(guides ? 0 : 1)}}));
}

}  // namespace
