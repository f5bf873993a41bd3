// The engine's host callbacks the document model provides, read through the
// real document: plane rows (plane 5: the canvas under a layer), picture
// sizes and the alert.
#include "BrushEngine/host/DocumentSeams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/host/EngineHost.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "platform/cursor.h"
#include "platform/seams.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/app_alerts.h"
#include "support/progress_watch.h"

namespace {

class DocumentHostCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tile_store_for_tests();
    ASSERT_TRUE(register_engine_globals());
    canvas_ = new canvas();
    canvas_->width = 20;
    canvas_->height = 10;
    canvas_->colour_plane.Create(canvas_, 20, 10, 0x00112233, kPixelARGB, 1, 0, 0);
    layer_ = new layer();
    layer_->width = 8;
    layer_->height = 8;
    layer_->origin_h = 16;
    layer_->origin_v = 2;
    layer_->colour_plane.Create(layer_, 8, 8, int32_t(0xFF000000u), kPixelARGB, 1, 0, 0);
    engine_host_store().stroke_canvas = canvas_;
  }
  void TearDown() override {
    release_picture(layer_);
    release_picture(canvas_);
  }
  const engine_host_callbacks& Callbacks() { return engine_state().callbacks; }

  canvas* canvas_ = nullptr;
  layer* layer_ = nullptr;
};

TEST_F(DocumentHostCallbacksTest, PlaneRowsOfTheLayerAndOfTheCanvasUnderIt) {
  std::vector<EnginePixel> row(8, 0);
  ASSERT_NE(Callbacks().get_plane_row, nullptr);
  EXPECT_TRUE(Callbacks().get_plane_row(layer_, 0, 1, 0, 8, row.data()));
  EXPECT_EQ(row[0], 0xFF000000u);
  // Plane 5: the canvas under the layer's row; the part right of the canvas
  // reads as outside.
  EXPECT_TRUE(Callbacks().get_plane_row(layer_, 5, 1, 0, 8, row.data()));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(row[size_t(i)], i < 4 ? 0x00112233u : 0xFF000000u) << i;
  // A layer without wet paint reads as none; planes above 5 read nothing.
  EXPECT_TRUE(Callbacks().get_plane_row(layer_, 3, 0, 0, 8, row.data()));
  EXPECT_EQ(row[0], 0u);
  EXPECT_FALSE(Callbacks().get_plane_row(layer_, 6, 0, 0, 8, row.data()));
}

TEST_F(DocumentHostCallbacksTest, SizesPixelsAndAlerts) {
  int16_t h = 0, w = 0;
  EXPECT_EQ(Callbacks().get_picture_size(layer_, &h, &w), 0);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(w, 8);
  EXPECT_NE(Callbacks().get_picture_size(nullptr, &h, &w), 0);
  EXPECT_EQ(Callbacks().get_composite_pixel(canvas_, 3, 3) & 0xFFFFFFu, 0x112233u);
  EXPECT_EQ(Callbacks().picture_left_in_canvas(layer_), 16);
  bwtest::AppAlerts alerts;
  Callbacks().show_alert(11);
  EXPECT_EQ(alerts.messages, std::vector<int16_t>{11});
}

TEST_F(DocumentHostCallbacksTest, ProgressAndCursorsReachTheirServices) {
  static std::vector<std::string> calls;
  calls.clear();
  bwtest::ProgressWatch progress;
  progress.cancel = [&progress] { return progress.checks == 2; };  // at the second update
  bw::platform::cursor_shown.connect(
      [](int32_t id) { calls.push_back("cursor " + std::to_string(id)); });
  const uint32_t begun = progress_begin_count();
  Callbacks().begin_progress("Pens");
  EXPECT_EQ(progress_begin_count(), begun + 1);
  EXPECT_EQ(current_progress().message, "Pens");
  EXPECT_FALSE(Callbacks().update_progress(0.5));
  EXPECT_EQ(current_progress().last_fraction, 0.5f);
  EXPECT_TRUE(Callbacks().update_progress(1.0));
  Callbacks().end_progress();
  EXPECT_EQ(progress_depth(), 0);
  Callbacks().after_progress_end();
  Callbacks().set_wait_cursor();
  // The progress service turns its cursor on each update; then the
  // document's arrow and wait cursors.
  EXPECT_EQ(calls, (std::vector<std::string>{"cursor 300", "cursor 301", "cursor -1", "cursor 4"}));
}

}  // namespace
