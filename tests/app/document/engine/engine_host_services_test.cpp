// The engine's host callbacks the document model provides, read through the
// real document: plane rows (plane 5: the canvas under a layer), picture
// sizes, the samplers and composites of pixels picked up or cloned, the
// mask value of the current channel, and the alert.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/stroke/BrushSuite.h"
#include "app/document/document_wiring.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/MaskChannels.h"
#include "platform/os/seams.h"
#include "platform/toolbox/cursor.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "support/app_alerts.h"
#include "support/progress_watch.h"

namespace {

class DocumentHostCallbacksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tile_store_for_tests();
    install_document_services();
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
    engine_host_variables& h = engine_host_store();
    h.stroke_layer = nullptr;
    h.stroke_channel = nullptr;
    h.dab.sample_layers_below = 0;
    h.variant.resat = 0.0f;
    set_current_picture(nullptr);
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

// Known pixels in, known colour out: each sampler and composite the engine
// calls with a picture and a point. The layer sits at (16, 2) of the canvas.
TEST_F(DocumentHostCallbacksTest, SamplersAndCompositesAnswerFromTheDocument) {
  const EnginePixel canvas_pair[2] = {0x00446688, 0x00000000};
  ASSERT_TRUE(WritePictureRow(canvas_->colour_plane.GetPicture(), 3, 17, 2, canvas_pair));
  const EnginePixel layer_pixels[2] = {0x80FF0000, 0x000000FF};
  ASSERT_TRUE(WritePictureRow(layer_->colour_plane.GetPicture(), 1, 1, 2, layer_pixels));
  const engine_host_callbacks& cb = Callbacks();
  constexpr int32_t kCentre = 0x8000;
  auto fixed = [](int i) { return i * 65536 + kCentre; };
  // 23: the layer's pixel over the colour below, in place of the latter.
  auto over = [&](EnginePixel below, EnginePixel pixel) {
    cb.composite_pixel_over(layer_, &below, &pixel);
    return below;
  };
  struct Case {
    const char* what;
    EnginePixel got, want;
  } const cases[] = {
      // 27 on a layer: its bilinear colour, the transparency byte dropped.
      {"layer as the alternative sampler", cb.sample_picture_alt(layer_, fixed(1), fixed(1)),
       0x00FF0000u},
      // 27 on a canvas: its composite between (17, 3) and (18, 3).
      {"canvas composite between two pixels",
       cb.sample_picture_alt(canvas_, fixed(17) + kCentre, fixed(3)), 0x00223344u},
      // 21 and 29 take canvas points; 22 the layer's own.
      {"below the layer", cb.colour_below_layer_at(canvas_, layer_, 17, 3), 0x00446688u},
      {"below the layer, its canvas found", cb.composite_below_layer_at(layer_, 17, 3),
       0x00446688u},
      {"picked up under a dab", cb.sample_stroke_colour(layer_, 0, 2, 1, 0), 0x000000FFu},
      {"half transparent over blue", over(0x000000FF, 0x80FF0000), 0x007F0080u},
      {"opaque over blue", over(0x000000FF, 0x0000FF00), 0x0000FF00u},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// The brush suite's picked colour reaches the document through the
// callbacks: a partly transparent layer pixel shows the canvas below it,
// and while a mask channel is the stroke's target the mask's grey.
TEST_F(DocumentHostCallbacksTest, ThePickedColourSeesBelowTheLayerAndTheMask) {
  const EnginePixel below = 0x000000FF;
  ASSERT_TRUE(WritePictureRow(canvas_->colour_plane.GetPicture(), 3, 17, 1, &below));
  const EnginePixel pixel = 0x80FF0000;
  ASSERT_TRUE(WritePictureRow(layer_->colour_plane.GetPicture(), 1, 1, 1, &pixel));
  engine_host_variables& h = engine_host_store();
  h.stroke_layer = layer_;
  h.variant.resat = 0.0f;
  const int32_t point[2] = {1 << 16, 1 << 16};
  EXPECT_EQ(sample_clone_colour(point, 0, false, false), 0x80FF0000u);
  h.dab.sample_layers_below = 1;
  EXPECT_EQ(sample_clone_colour(point, 0, false, false), 0x007F0080u);

  set_current_picture(canvas_);
  ASSERT_TRUE(new_first_channel(canvas_, TVXStringUTF8("RGB")));
  mask_channel* mask = add_mask_channel(canvas_, layer_, TVXStringUTF8("Mask"));
  ASSERT_NE(mask, nullptr);
  const uint8_t bytes[2] = {0x40, 0x90};
  ASSERT_TRUE(write_channel_bytes(mask, 1, 1, 2, bytes));
  channel_entry* entry = new_channel_entry(canvas_, layer_, kChannelLayerBound2, mask->name, mask);
  ASSERT_NE(entry, nullptr);
  select_channel(canvas_, entry);
  h.stroke_channel = entry;
  EXPECT_EQ(sample_clone_colour(point, 0, false, false), 0x404040u);
  const int32_t next[2] = {2 << 16, 1 << 16};
  EXPECT_EQ(sample_clone_colour(next, 0, false, false), 0x909090u);
  free_channel_list(canvas_);
  free_channel_list(layer_);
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
