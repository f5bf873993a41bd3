#include "app/services/EffectPreview.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/services/services_wiring.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace {

// A picture whose pixel at document (y, x) is y * 1000 + x; its mask value
// there is (x + y) & 0xFF, and the display composite adds 0x01000000.
class GridPicture : public PreviewPicture {
 public:
  QDPoint position{0, 0};
  bool mask = false;
  int composites = 0;

  QDPoint layer_position() const override { return position; }
  bool mask_channel_current() const override { return mask; }
  void read_pixels(int16_t y, int16_t x, int16_t count, uint32_t* out) override {
    for (int16_t i = 0; i < count; ++i) out[i] = value(y, int16_t(x + i));
  }
  void read_canvas(int16_t y, int16_t x, int16_t count, uint32_t* out) override {
    for (int16_t i = 0; i < count; ++i) out[i] = 0xC0C0C0C0u;
    (void)y;
    (void)x;
  }
  void read_mask(int16_t y, int16_t x, int16_t count, uint8_t* out) override {
    for (int16_t i = 0; i < count; ++i) out[i] = uint8_t((x + i + y) & 0xFF);
  }
  void read_display_composite(int16_t y, int16_t x, int16_t count, uint32_t* out) override {
    for (int16_t i = 0; i < count; ++i) out[i] = value(y, int16_t(x + i)) + 0x01000000u;
  }
  void composite_layer(int16_t y, int16_t x, int16_t count, const uint32_t* processed,
                       uint8_t option, uint32_t* out) override {
    ++composites;
    for (int16_t i = 0; i < count; ++i)
      out[i] = processed[i] ^ (uint32_t(option) << 24) ^ (uint32_t(y) << 20) ^ uint32_t(x);
  }
  static uint32_t value(int16_t y, int16_t x) { return uint32_t(y) * 1000u + uint32_t(x); }
};

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void post_mouse(uint32_t kind, int32_t h, int32_t v) {
  bw::platform::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  bw::platform::PostPointerEvent(e);
}

class EffectPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
    bw::platform::reset_events_for_tests();
    bw::platform::SetMouseCoalescingEnabled(false);
    dialog_.port = &port_;
  }
  void TearDown() override {
    bw::platform::SetMouseCoalescingEnabled(true);
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
  }
  // A preview of 51 x 40 at dialog (10, 20).
  static constexpr QDRect kPreview{10, 20, 50, 71};

  uint32_t work(int16_t y, int16_t x) const {
    const EffectPreview& p = effect_preview();
    return static_cast<const uint32_t*>(p.work->base_address)[y * p.row_width + x];
  }

  LegacyPort port_{120, 80};
  LegacyDialog dialog_;
  GridPicture picture_;
};

TEST_F(EffectPreviewTest, StartsCentredAndClampsTheVisiblePart) {
  struct Case {
    QDRect source;
    int16_t offset_h, offset_v;  // at init_preview
    QDRect visible;
  } cases[] = {
      // 100 wide under a preview 51 wide: 50 - 25.
      {{0, 0, 40, 100}, 25, 0, {0, 25, 40, 76}},
      {{5, 7, 105, 207}, 75, 30, {35, 82, 75, 133}},
      // Smaller than the preview: the whole source, offsets 0.
      {{3, 4, 13, 24}, 0, 0, {3, 4, 13, 24}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(init_preview(&dialog_, &picture_, c.source, kPreview, 0, 0, false));
    const EffectPreview& p = effect_preview();
    EXPECT_EQ(p.offset_h, c.offset_h);
    EXPECT_EQ(p.offset_v, c.offset_v);
    EXPECT_EQ(p.mask_lane, 3);
    ASSERT_NE(p.work, nullptr);
    EXPECT_EQ(p.work->bounds.right, 51);
    EXPECT_EQ(p.work->bounds.bottom, 40);
    PreviewPicture* from = nullptr;
    QDRect visible{};
    preview_source_rect(&from, &visible, false);
    EXPECT_EQ(from, &picture_);
    EXPECT_TRUE(same(visible, c.visible));
    // No reference was kept.
    preview_source_rect(&from, &visible, true);
    EXPECT_EQ(from, nullptr);
  }
  // Offsets beyond either edge come back inside the source.
  effect_preview().offset_h = 500;
  effect_preview().offset_v = -9;
  ASSERT_TRUE(init_preview(&dialog_, &picture_, {0, 0, 40, 100}, kPreview, 0, 0, true));
  effect_preview().offset_h = 500;
  effect_preview().offset_v = -9;
  PreviewPicture* from = nullptr;
  QDRect visible{};
  preview_source_rect(&from, &visible, true);
  EXPECT_EQ(from, &picture_);
  EXPECT_TRUE(same(visible, QDRect{0, 49, 40, 100}));
  EXPECT_EQ(effect_preview().offset_h, 49);
  EXPECT_EQ(effect_preview().offset_v, 0);
  // The next preview that does not ask for it forgets the reference.
  ASSERT_TRUE(init_preview(&dialog_, &picture_, {0, 0, 40, 100}, kPreview, 0, 0, false));
  preview_source_rect(&from, &visible, true);
  EXPECT_EQ(from, nullptr);
}

TEST_F(EffectPreviewTest, FillsFromTheLayerAndWhitensBeyondASmallSource) {
  picture_.position = QDPoint{2, 3};  // v, h
  ASSERT_TRUE(init_preview(&dialog_, &picture_, {10, 10, 20, 40}, kPreview, 0, 0, false));
  ASSERT_NE(preview_fill_source(), nullptr);
  EXPECT_EQ(effect_preview().row_width, 51);
  // Document (10, 10) is layer pixel (8, 7).
  EXPECT_EQ(work(0, 0), GridPicture::value(8, 7));
  EXPECT_EQ(work(9, 29), GridPicture::value(17, 36));
  EXPECT_EQ(work(0, 30), kPreviewWhite);
  EXPECT_EQ(work(10, 0), kPreviewWhite);
  EXPECT_EQ(work(39, 50), kPreviewWhite);

  // The effect ran over five rows, the last one short.
  EXPECT_EQ(preview_pad_row(4, 12), 51);
  EXPECT_EQ(work(4, 11), GridPicture::value(12, 18));
  EXPECT_EQ(work(4, 12), kPreviewWhite);
  preview_blank_remaining_rows(5, 5);
  EXPECT_EQ(work(5, 0), kPreviewWhite);
  picture_.composites = 0;
  // The processed layer over the document, in document coordinates, with
  // the composite option; white beyond the visible part.
  ASSERT_TRUE(init_preview(&dialog_, &picture_, {10, 10, 20, 40}, kPreview, 7, 0, false));
  preview_fill_source();
  preview_blank_remaining_rows(10, 10);
  EXPECT_EQ(picture_.composites, 10);
  uint32_t pixel = 0;
  ASSERT_TRUE(preview_pixel_at(QDPoint{10, 20}, &pixel));
  EXPECT_EQ(pixel, GridPicture::value(8, 7) ^ (7u << 24) ^ (10u << 20) ^ 10u);
  uint32_t corner = 0;
  ASSERT_TRUE(preview_pixel_at(QDPoint{49, 70}, &corner));
  EXPECT_EQ(corner, kPreviewWhite);
  EXPECT_FALSE(preview_pixel_at(QDPoint{50, 70}, &corner));
  EXPECT_FALSE(preview_pixel_at(QDPoint{10, 19}, &corner));

  draw_preview();
  EXPECT_EQ(port_.pixel(20, 10), pixel & 0xFFFFFFu);
  EXPECT_EQ(port_.pixel(70, 49), kPreviewWhite);
  EXPECT_EQ(port_.pixel(71, 49), 0xFFFFFFu);
}

TEST_F(EffectPreviewTest, MasksGoIntoTheirLaneAndSkipTheCompositor) {
  picture_.mask = true;
  struct Case {
    int16_t lane;
    uint32_t at_origin;  // work pixel 0 of a source at (1, 2): mask value 3
  } cases[] = {{3, 0x03000000u}, {1, 0x00000300u}, {0, 0xC0C0C003u}};
  for (const Case& c : cases) {
    ASSERT_TRUE(init_preview(&dialog_, &picture_, {1, 2, 11, 12}, kPreview, 0, 0, false));
    if (c.lane != 3) set_preview_mask_lane(c.lane);
    preview_fill_source();
    EXPECT_EQ(work(0, 0), c.at_origin) << c.lane;
    preview_blank_remaining_rows(10, 10);
    uint32_t pixel = 0;
    ASSERT_TRUE(preview_pixel_at(QDPoint{10, 20}, &pixel));
    EXPECT_EQ(pixel, c.at_origin);
  }
  EXPECT_EQ(picture_.composites, 0);
}

TEST_F(EffectPreviewTest, WithoutAPreviewTheRectangleIsGreyAndNothingRuns) {
  ASSERT_TRUE(init_preview(&dialog_, nullptr, {0, 0, 40, 100}, kPreview, 0, 0, false));
  EXPECT_EQ(effect_preview().work, nullptr);
  EXPECT_EQ(preview_fill_source(), nullptr);
  EXPECT_EQ(preview_window(), nullptr);
  draw_preview();
  EXPECT_EQ(port_.pixel(20, 10), kPreviewNoneGrey);
  invalidate_preview();
  EXPECT_TRUE(port_.invalid.empty());
  const bw::platform::EventRecord click{.what = bw::platform::kMouseDownEvent, .h = 30, .v = 20};
  EXPECT_FALSE(preview_track_click(click));
}

TEST_F(EffectPreviewTest, DraggingMovesTheImageUntilItsEdgeThenInvalidates) {
  ASSERT_TRUE(init_preview(&dialog_, &picture_, {0, 0, 40, 100}, kPreview, 0, 0, false));
  EXPECT_EQ(effect_preview().offset_h, 25);
  // Cursors: drag inside, pick with Command when picking is on, arrow out.
  bw::platform::EventRecord at{.h = 30, .v = 20};
  preview_adjust_cursor(at);
  EXPECT_EQ(bw::platform::CurrentCursorId(), kPreviewDragCursorId);
  effect_preview().picking = 1;
  at.modifiers = uint16_t(bw::platform::kModifierCommand);
  preview_adjust_cursor(at);
  EXPECT_EQ(bw::platform::CurrentCursorId(), kPreviewPickCursorId);
  at.h = 5;
  preview_adjust_cursor(at);
  EXPECT_EQ(bw::platform::CurrentCursorId(), kArrowCursorId);

  // Right by 10 shows what lies 10 further left; then far right stops at 0.
  post_mouse(bw::platform::kMouseDragged, 40, 20);
  post_mouse(bw::platform::kMouseDragged, 400, 20);
  post_mouse(bw::platform::kMouseUp, 400, 20);
  const bw::platform::EventRecord click{.what = bw::platform::kMouseDownEvent, .h = 30, .v = 20};
  ASSERT_TRUE(preview_track_click(click));
  EXPECT_EQ(effect_preview().offset_h, 0);
  EXPECT_EQ(effect_preview().offset_v, 0);
  // The unprocessed view (the display composite) was drawn at the last move.
  EXPECT_EQ(port_.pixel(20, 10), (GridPicture::value(0, 0) + 0x01000000u) & 0xFFFFFFu);
  EXPECT_EQ(bw::platform::CurrentCursorId(), kArrowCursorId);
  ASSERT_EQ(port_.invalid.size(), 1u);
  EXPECT_TRUE(same(port_.invalid[0], kPreview));
  // A click outside the preview is not its own.
  const bw::platform::EventRecord outside{.what = bw::platform::kMouseDownEvent, .h = 5, .v = 5};
  EXPECT_FALSE(preview_track_click(outside));

  dispose_preview_buffers();
  EXPECT_EQ(effect_preview().work, nullptr);
  EXPECT_EQ(preview_window(), nullptr);
}

}  // namespace
