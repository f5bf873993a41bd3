// Resize Image: new sizes of the canvas, its layers and channels, one undo
// step that gives back every plane byte for byte, refusals that change
// nothing, the selection rectangle, the dialog's result, and the
// "resize_image" script command from text to record to play.
#include "app/effects/image/ResizeImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/DocumentAlerts.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Mosaic.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "platform/os/endian.h"
#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"

namespace resize_image_test {
namespace {

// Every pixel of a plane, row by row, with its size.
struct Plane {
  int32_t rows = 0, cols = 0;
  std::vector<uint32_t> words;
  bool operator==(const Plane&) const = default;
};

Plane read_plane(const TilePictureRef& ref, int32_t rows, int32_t cols) {
  Plane p{rows, cols, std::vector<uint32_t>(size_t(rows) * size_t(cols))};
  for (int32_t y = 0; y < rows; ++y)
    ReadPictureRow(ref.GetPicture(), y, 0, cols, p.words.data() + size_t(y) * size_t(cols));
  return p;
}

void fill_plane(const TilePictureRef& ref, int32_t rows, int32_t cols, uint32_t seed) {
  std::vector<uint32_t> row(static_cast<size_t>(cols));
  for (int32_t y = 0; y < rows; ++y) {
    for (auto& w : row) w = seed = seed * 1664525u + 1013904223u;
    WritePictureRow(ref.GetPicture(), y, 0, cols, row.data());
  }
}

std::vector<int16_t> sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

std::vector<uint8_t> read_channel(mask_channel* c) {
  std::vector<uint8_t> bytes(size_t(c->width) * size_t(c->height));
  for (int16_t y = 0; y < c->height; ++y)
    GetPictureRowBytes(c->plane.GetPicture(), y, 0, c->width,
                       bytes.data() + size_t(y) * size_t(c->width), false);
  return bytes;
}

class ResizeImage : public ::testing::Test {
 protected:
  void SetUp() override {
    build_cubic_weight_table();
    install_effectsimage_services();
  }
  void TearDown() override {
    set_current_picture(nullptr);
    for (canvas* c : made_) release_picture(c);
    reset_effectsimage_for_tests();
  }
  canvas* Document(int16_t height, int16_t width) {
    canvas* c = NewPicture(height, width, "resize", 0xFFFFFFFF, false);
    if (c != nullptr) {
      made_.push_back(c);
      set_current_picture(c);
      c->resolution = 72.0f;
    }
    return c;
  }
  static layer* AddLayer(canvas* c, int16_t top, int16_t left, int16_t height, int16_t width) {
    layer* l = new_layer(height, width, 0xFF000000);
    l->origin_v = top;
    l->origin_h = left;
    l->bounds = QDRect{top, left, int16_t(top + height), int16_t(left + width)};
    append_child(c, l);
    return l;
  }
  static int32_t UndoDepth(canvas* c) {
    int32_t n = 0;
    for (ListLinks* l = c->undo_list.next; l != nullptr && l != &c->undo_list; l = l->next) ++n;
    return n;
  }
  std::vector<canvas*> made_;
};

TEST_F(ResizeImage, NewSizesRoundHalfUp) {
  canvas* c = Document(101, 101);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(fximage::resize_image_document(0.5).ok());
  EXPECT_EQ(c->height, 51);
  EXPECT_EQ(c->width, 51);
  EXPECT_EQ(sides(c->bounds), (std::vector<int16_t>{0, 0, 51, 51}));
  canvas* one = Document(1, 1);
  ASSERT_NE(one, nullptr);
  ASSERT_TRUE(fximage::resize_image_document(2.0).ok());
  EXPECT_EQ(one->height, 2);
  EXPECT_EQ(one->width, 2);
}

// The whole document, its layer and channel, changed and given back byte
// for byte by one Undo; Redo gives the resized state again.
TEST_F(ResizeImage, OneUndoGivesBackEveryPlaneExactly) {
  canvas* c = Document(30, 40);
  ASSERT_NE(c, nullptr);
  fill_plane(c->colour_plane, 30, 40, 7);
  layer* l = AddLayer(c, 4, 6, 10, 12);
  fill_plane(l->colour_plane, 10, 12, 99);
  ASSERT_TRUE(l->depth_plane.Create(l, 12, 10, 0, kPixelInt32, 1, 0.0, 1000.0));
  fill_plane(l->depth_plane, 10, 12, 5);
  mask_channel* channel = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(channel, nullptr);
  const std::vector<uint8_t> ramp = [] {
    std::vector<uint8_t> b(40);
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 6);
    return b;
  }();
  for (int16_t y = 0; y < 30; ++y)
    PutPictureRowBytes(channel->plane.GetPicture(), y, 0, 40, ramp.data());

  const Plane canvas_before = read_plane(c->colour_plane, 30, 40);
  const Plane layer_before = read_plane(l->colour_plane, 10, 12);
  const Plane depth_before = read_plane(l->depth_plane, 10, 12);
  const std::vector<uint8_t> channel_before = read_channel(channel);
  const int32_t depth = UndoDepth(c);
  // The view's centre: 20.5, 15 + 3/65536, picture pixels in 16.16.
  c->picture_centre = LongPoint{(20 << 16) + 0x8000, (15 << 16) + 3};

  ASSERT_TRUE(fximage::resize_image_document(1.5).ok());
  EXPECT_EQ(c->picture_centre.x, (30 << 16) + 0xC000);  // x 98304 / 65536
  EXPECT_EQ(c->picture_centre.y, (22 << 16) + 0x8004);
  EXPECT_EQ(UndoDepth(c), depth + 1);
  EXPECT_EQ(c->height, 45);
  EXPECT_EQ(c->width, 60);
  EXPECT_EQ(l->height, 15);
  EXPECT_EQ(l->width, 18);
  EXPECT_EQ(l->origin_v, 6);  // trunc(0.5 + 1.5 x 4)
  EXPECT_EQ(l->origin_h, 9);
  EXPECT_EQ(channel->width, 60);
  EXPECT_EQ(channel->height, 45);
  const Plane canvas_after = read_plane(c->colour_plane, 45, 60);
  const Plane depth_after = read_plane(l->depth_plane, 15, 18);
  for (uint32_t w : depth_after.words) {
    EXPECT_GE(int32_t(w), 0);  // the depth plane's range holds its overshoot
    EXPECT_LE(int32_t(w), 1000);
  }

  undo_command(false);
  EXPECT_EQ(c->height, 30);
  EXPECT_EQ(c->width, 40);
  EXPECT_EQ(c->resolution, 72.0f);
  EXPECT_EQ(l->height, 10);
  EXPECT_EQ(l->origin_v, 4);
  EXPECT_EQ(channel->width, 40);
  EXPECT_EQ(read_plane(c->colour_plane, 30, 40), canvas_before);
  EXPECT_EQ(read_plane(l->colour_plane, 10, 12), layer_before);
  EXPECT_EQ(read_plane(l->depth_plane, 10, 12), depth_before);
  EXPECT_EQ(read_channel(channel), channel_before);
  EXPECT_EQ(c->picture_centre.x, (20 << 16) + 0x8000);
  EXPECT_EQ(c->picture_centre.y, (15 << 16) + 3);

  redo_command();
  EXPECT_EQ(c->height, 45);
  EXPECT_EQ(c->picture_centre.x, (30 << 16) + 0xC000);
  EXPECT_EQ(channel->width, 60);
  EXPECT_EQ(read_plane(c->colour_plane, 45, 60), canvas_after);
}

// A tile's shape and outline, its style's sizes: the mosaic as stored.
std::vector<int32_t> mosaic_of(const canvas* c) {
  std::vector<int32_t> out;
  const ListLinks* tiles = &c->mosaic_lists[kMosaicTileRing];
  for (const ListLinks* l = tiles->next; l != tiles; l = l->next) {
    const auto* t = reinterpret_cast<const MosaicTile*>(l);
    for (const TilePolygon* p : {t->shape, t->outline}) {
      out.insert(out.end(), p->bounds, p->bounds + 4);
      for (int16_t i = 0; i <= p->n; ++i) {
        out.push_back(tile_vertices(p)[i].x);
        out.push_back(tile_vertices(p)[i].y);
      }
    }
    out.push_back(int32_t(t->colour));
  }
  const ListLinks* styles = &c->mosaic_lists[kMosaicStyleRing];
  for (const ListLinks* l = styles->next; l != styles; l = l->next) {
    const auto* s = reinterpret_cast<const TileStyle*>(l);
    out.insert(out.end(), s->values, s->values + kTileStyleValues);
  }
  return out;
}

// The mosaic's tiles are vector data over the canvas: they scale with it,
// and Undo gives them back exactly (3/2 of 7/65536 does not scale back).
TEST_F(ResizeImage, TheMosaicScalesWithTheCanvasAndUndoGivesItBack) {
  reset_mosaic_for_tests();
  canvas* c = Document(20, 30);
  ASSERT_NE(c, nullptr);
  MosaicTile* tile = vlr_new_record();
  ASSERT_NE(tile, nullptr);
  tile->colour = 0x336699;
  tile->shape = vlr_new_polygon(3);
  const TilePoint points[] = {{2 << 16, 3 << 16}, {(10 << 16) + 7, 3 << 16}, {2 << 16, 9 << 16}};
  for (int i = 0; i < 3; ++i) tile_vertices(tile->shape)[i] = points[i];
  tile_vertices(tile->shape)[3] = points[0];
  polygon_compute_bounds(tile->shape);
  tile->outline = copy_tile_polygon(tile->shape);
  append_tile(c, tile);
  const int32_t values[kTileStyleValues] = {10 << 16, 8 << 16, 1 << 15, 2 << 16, 0, 0, 0, 0};
  tile->style_id = find_or_add_tile_style(c, values);
  const std::vector<int32_t> before = mosaic_of(c);

  ASSERT_TRUE(fximage::resize_image_document(1.5).ok());
  const std::vector<int32_t> after = mosaic_of(c);
  const TilePoint* v = tile_vertices(tile_of(c->mosaic_lists[kMosaicTileRing].next)->shape);
  EXPECT_EQ(v[0].x, 3 << 16);
  EXPECT_EQ(v[2].y, (13 << 16) + 0x8000);
  EXPECT_EQ(style_of(c->mosaic_lists[kMosaicStyleRing].next)->values[kStyleWidth], 15 << 16);

  undo_command(false);
  EXPECT_EQ(mosaic_of(c), before);
  redo_command();
  EXPECT_EQ(mosaic_of(c), after);
}

// Where a layer's wet paint lies follows the resize (the drying and the
// display read only that far), and Undo puts it back with the old plane.
TEST_F(ResizeImage, TheWetPaintsPlaceFollowsTheResizeAndItsUndo) {
  canvas* c = Document(20, 24);
  ASSERT_NE(c, nullptr);
  layer* l = AddLayer(c, 0, 0, 10, 12);
  l->wet_paint_state = new WetPaintRecord;
  create_wet_planes(l->wet_paint_state, l, true);
  ASSERT_TRUE(l->wet_paint_plane.IsValid());
  const uint32_t wet[2] = {0x00808080u, 0x00808080u};
  for (int32_t y = 2; y < 4; ++y) WritePictureRow(l->wet_paint_plane.GetPicture(), y, 4, 2, wet);
  wet_paint_bounds(l->wet_paint_state, l);
  const WetPaintRecord before = *l->wet_paint_state;
  ASSERT_EQ(before.dry, 0);
  ASSERT_EQ(sides(before.bounds), (std::vector<int16_t>{2, 4, 3, 5}));

  ASSERT_TRUE(fximage::resize_image_document(0.5).ok());
  const QDRect after = l->wet_paint_state->bounds;
  EXPECT_EQ(l->wet_paint_state->dry, 0);
  EXPECT_LE(after.bottom, l->height - 1);
  EXPECT_LE(after.right, l->width - 1);
  EXPECT_LE(after.top, 1);  // rows 2-3 of 10 are row 1 of 5
  EXPECT_GE(after.bottom, 1);

  undo_command(false);
  EXPECT_EQ(sides(l->wet_paint_state->bounds), sides(before.bounds));
  EXPECT_EQ(l->wet_paint_state->dry, before.dry);
  redo_command();
  EXPECT_EQ(sides(l->wet_paint_state->bounds), sides(after));
}

// A channel five samples wide doubles to ten: three words of four a row.
TEST_F(ResizeImage, AMaskChannelKeepsFourSamplesAWord) {
  canvas* c = Document(5, 5);
  ASSERT_NE(c, nullptr);
  mask_channel* channel = add_mask_channel(c, c, TVXStringUTF8("Alpha"));
  ASSERT_NE(channel, nullptr);
  const uint8_t row[5] = {0, 255, 255, 0, 255};
  for (int16_t y = 0; y < 5; ++y) PutPictureRowBytes(channel->plane.GetPicture(), y, 0, 5, row);
  ASSERT_TRUE(fximage::resize_image_document(2.0).ok());
  EXPECT_EQ(channel->width, 10);
  EXPECT_EQ(channel->height, 10);
  EXPECT_EQ((channel->width + 3) / 4, 3);
  const std::vector<uint8_t> bytes = read_channel(channel);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_GE(bytes[9], 240);  // 4/9 is no exact step: the last sample is nearly reached
}

// A factor that would leave a plane outside 1..16382 pixels is refused
// before anything changes: no undo step, no new size.
TEST_F(ResizeImage, SizesOutOfRangeAreRefusedAndChangeNothing) {
  bwtest::AppAlerts alerts({kAlertCannotResizeCanvas});
  canvas* c = Document(40, 40);
  ASSERT_NE(c, nullptr);
  AddLayer(c, 0, 0, 40, 40);
  const int32_t depth = UndoDepth(c);
  for (double scale : {0.01, 500.0, 0.0, -1.0}) {
    const Status s = fximage::resize_image_document(scale);
    EXPECT_FALSE(s.ok()) << scale;
    EXPECT_EQ(c->height, 40);
    EXPECT_EQ(UndoDepth(c), depth);
  }
  set_current_picture(nullptr);
  EXPECT_FALSE(fximage::resize_image_document(2.0).ok());
}

TEST_F(ResizeImage, TheSelectionRectangleGrowsByTwoWithinTheCanvas) {
  EXPECT_EQ(sides(fximage::scale_selection_rect(QDRect{10, 10, 20, 20}, 2.0, 200, 200)),
            (std::vector<int16_t>{18, 18, 42, 42}));
  EXPECT_EQ(sides(fximage::scale_selection_rect(QDRect{0, 1, 50, 50}, 2.0, 100, 99)),
            (std::vector<int16_t>{0, 0, 100, 99}));
}

// The dialog's answer: keep-pixels changes only the resolution (one undo
// step that gives it back); otherwise the area's ratio is the scale, and a
// scale too close to 1 is refused with alert 349.
TEST_F(ResizeImage, ADialogResultAppliesResolutionThenScale) {
  bwtest::AppAlerts alerts;
  canvas* c = Document(80, 100);
  ASSERT_NE(c, nullptr);
  const int32_t depth = UndoDepth(c);
  fximage::ResizeChoice keep{100, 80, 144.0, 2, 1, true};
  ASSERT_TRUE(fximage::apply_resize_choice(keep).ok());
  EXPECT_EQ(c->resolution, 144.0f);
  EXPECT_EQ(c->height, 80);
  EXPECT_EQ(UndoDepth(c), depth + 1);
  undo_command(false);
  EXPECT_EQ(c->resolution, 72.0f);

  fximage::ResizeChoice half{50, 40, 72.0, 2, 1, false};
  ASSERT_TRUE(fximage::apply_resize_choice(half).ok());
  EXPECT_EQ(c->width, 50);
  EXPECT_EQ(c->height, 40);

  // The same size again: nothing to resize and nothing asked.
  ASSERT_TRUE(fximage::apply_resize_choice(fximage::ResizeChoice{50, 40, 72.0, 1, 1, false}).ok());
  EXPECT_EQ(c->width, 50);
  EXPECT_TRUE(alerts.messages.empty());
  // 1000 x 1001 against 1000 x 1000 is a scale of about 1.0005.
  canvas* big = Document(1000, 1000);
  ASSERT_NE(big, nullptr);
  ASSERT_TRUE(
      fximage::apply_resize_choice(fximage::ResizeChoice{1000, 1001, 72.0, 1, 1, false}).ok());
  EXPECT_EQ(big->height, 1000);
  EXPECT_EQ(alerts.messages, (std::vector<int16_t>{349}));
}

// Text to record to text, and a played record resizes the document and
// records itself once.
TEST_F(ResizeImage, TheScriptCommandReadsPrintsAndPlays) {
  const bw::scriptcore::ScriptCommandDecl* decl =
      bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordResizeImage);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(bw::scriptcore::parse_script_fields(*decl, "resize_image scale 1.5", &record),
            bw::scriptcore::ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 20u);
  EXPECT_EQ(bw::platform::LoadBE16(&record[0]), 79);
  EXPECT_EQ(bw::platform::LoadBE16(&record[2]), 0);
  EXPECT_EQ(bw::platform::LoadBE32(&record[4]), 20u);
  std::string line;
  ASSERT_TRUE(bw::scriptcore::print_script_fields(*decl, record.data(), record.size(), &line));
  EXPECT_EQ(line, "resize_image scale  1.50000");
  std::vector<uint8_t> refused;
  EXPECT_NE(bw::scriptcore::parse_script_fields(*decl, "resize_image scale 500", &refused),
            bw::scriptcore::ScriptTextError::kNone);
  EXPECT_TRUE(refused.empty());

  canvas* c = Document(10, 20);
  ASSERT_NE(c, nullptr);
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  ASSERT_NE(s, nullptr);
  s->flags |= kStreamWriting | kStreamRecording;
  ASSERT_NE(decl->entries.play, nullptr);
  EXPECT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  const std::vector<uint8_t> recorded(s->block.begin(), s->block.begin() + s->write_position);
  finish_record_stream(s);
  delete s;
  EXPECT_EQ(c->height, 15);
  EXPECT_EQ(c->width, 30);
  EXPECT_EQ(recorded, record);
}

}  // namespace
}  // namespace resize_image_test
