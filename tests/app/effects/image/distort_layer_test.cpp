// Distort: the perspective fit (affine branch, no inverse), the current
// layer carried through it into bounds one pixel larger with the fill value
// around, undo, and the record's three lines.
#include "app/effects/image/DistortLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/shape_fixture.h"
#include "app/shapes/shapes_wiring.h"
#include "platform/os/endian.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/script_text_bytes.h"

namespace distort_layer_test {
namespace {

namespace bp = bw::platform;
using fximage::DistortQuad;

DistortQuad Corners(std::initializer_list<double> xy) {
  DistortQuad q;
  int i = 0;
  for (double v : xy) q.corners[i++] = v;
  return q;
}

TEST(DistortMapping, TheFitTakesTheCornersWhereTheyGo) {
  // A parallelogram: the affine branch.
  DistortQuad q = Corners({10, 10, 30, 14, 36, 40, 16, 36});
  ASSERT_TRUE(fximage::distort_setup_mapping(&q, 20, 26));
  EXPECT_EQ(q.forward[2], 0.0);  // g
  EXPECT_EQ(q.forward[5], 0.0);  // h
  // Any quadrilateral: the corners and back through the inverse.
  q = Corners({10, 10, 40, 5, 45, 50, 3, 30});
  ASSERT_TRUE(fximage::distort_setup_mapping(&q, 20, 26));
  EXPECT_NE(q.forward[2], 0.0);
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    double x = 0, y = 0;
    fximage::distort_forward(q, uv[k][0], uv[k][1], &x, &y);
    EXPECT_NEAR(x, q.corners[2 * k], 1e-9) << k;
    EXPECT_NEAR(y, q.corners[2 * k + 1], 1e-9) << k;
    const double* m = q.inverse;
    const double w = m[2] * x + m[5] * y + m[8];
    EXPECT_NEAR((m[0] * x + m[3] * y + m[6]) / w, uv[k][0] * 20, 1e-9);
    EXPECT_NEAR((m[1] * x + m[4] * y + m[7]) / w, uv[k][1] * 26, 1e-9);
  }
  fximage::distort_edge_midpoints(&q);
  double x = 0, y = 0;
  fximage::distort_forward(q, 1, 0.5, &x, &y);
  EXPECT_EQ(q.midpoints[2], x);
  EXPECT_EQ(q.midpoints[3], y);
  // Corners on one line, and corners that are no numbers, give no map.
  DistortQuad flat = Corners({0, 0, 10, 0, 20, 0, 5, 0});
  EXPECT_FALSE(fximage::distort_setup_mapping(&flat, 20, 26));
  DistortQuad none = Corners({0, 0, 10, 0, 10, std::nan(""), 0, 10});
  EXPECT_FALSE(fximage::distort_setup_mapping(&none, 20, 26));
}

class DistortLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsimage_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(60, 60, "/docs/art/distort.rif", 4);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 60, 60};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
    // A 20 x 16 layer of noise at (10, 12).
    const QDRect bounds{12, 10, 28, 30};
    layer_ = new_layer_for_rect(doc_, bounds, kTransparentFill);
    ASSERT_NE(layer_, nullptr);
    layer_->bounds = bounds;
    append_child(doc_, layer_);
    doc_->current_floater = layer_;
    uint32_t seed = 77;
    std::vector<uint32_t> row(20);
    for (int y = 0; y < 16; ++y) {
      for (uint32_t& p : row) p = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
      WritePictureRow(colour_plane_of(layer_), layer_->content_v + y, layer_->content_h, 20,
                      row.data());
    }
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
    reset_effectsimage_for_tests();
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const auto* decl = bw::scriptcore::script_command_decl_of_type(bw::scriptcore::kRecordDistort);
    return decl != nullptr && decl->entries.play(r.data(), r.size(), {});
  }
  // The layer's pixel at canvas point (x, y).
  uint32_t At(int x, int y) const {
    return GetPicturePixel(colour_plane_of(layer_), int16_t(y - layer_->origin_v),
                           int16_t(x - layer_->origin_h));
  }
  std::vector<uint32_t> Pixels(const QDRect& r) const {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(At(x, y));
    return out;
  }

  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
  layer* layer_ = nullptr;
};

constexpr const char* kIdentity =
    "distort top 12 left 10 bottom 28 right 30\n"
    "quad1 p0X 10 p0Y 12 p1X 30 p1Y 12 p2X 30 p2Y 28 p3X 10 p3Y 28\n"
    "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n";

TEST_F(DistortLayer, CornersOnTheBoundsGrowThemByAPixelOfFill) {
  const QDRect old_bounds = layer_->bounds;
  const std::vector<uint32_t> before = Pixels(old_bounds);
  const std::vector<uint8_t> line = Line(kIdentity);
  ASSERT_EQ(line.size(), 418u);
  ASSERT_TRUE(Play(line));
  const QDRect b = layer_->bounds;
  EXPECT_EQ(b.top, 11);
  EXPECT_EQ(b.left, 9);
  EXPECT_EQ(b.bottom, 29);
  EXPECT_EQ(b.right, 31);
  // The inside is the layer pixel for pixel; the ring is the fill value.
  EXPECT_EQ(Pixels(old_bounds), before);
  for (int x = b.left; x < b.right; ++x) {
    EXPECT_EQ(At(x, b.top), kTransparentFill) << x;
    EXPECT_EQ(At(x, b.bottom - 1), kTransparentFill) << x;
  }
  for (int y = b.top; y < b.bottom; ++y) {
    EXPECT_EQ(At(b.left, y), kTransparentFill) << y;
    EXPECT_EQ(At(b.right - 1, y), kTransparentFill) << y;
  }
  // One record, 418 bytes, with the midpoints computed.
  const std::vector<uint8_t> recorded = Recorded();
  ASSERT_EQ(recorded.size(), 418u);
  EXPECT_EQ(bwtest::ExportScriptText(recorded),
            "distort top 12 left 10 bottom 28 right 30\n"
            "quad1 p0X   10.000 p0Y   12.000 p1X   30.000 p1Y   12.000 p2X   30.000 p2Y   28.000 "
            "p3X   10.000 p3Y   28.000\n"
            "quad2 p01X   20.000 p01Y   12.000 p12X   30.000 p12Y   20.000 p23X   20.000 p23Y   "
            "28.000 p30X   10.000 p30Y   20.000\n");
  undo_command(false);
  EXPECT_EQ(layer_->bounds.left, old_bounds.left);
  EXPECT_EQ(layer_->bounds.right, old_bounds.right);
  EXPECT_EQ(Pixels(old_bounds), before);
}

// The outline's points in canvas pixels.
std::vector<std::pair<double, double>> OutlineOnCanvas(const layer* l) {
  std::vector<std::pair<double, double>> out;
  for (const ListLinks* k = l->friskets.next; k != &l->friskets; k = k->next)
    for (const LongPoint& p : frisket_of(k)->points)
      out.emplace_back(p.x / 65536.0 + l->origin_h, p.y / 65536.0 + l->origin_v);
  return out;
}

TEST_F(DistortLayer, TheLayersOutlineGoesWithItAndUndoBringsItBack) {
  // An outline over the layer's bounds (picture coordinates: its margin
  // added), then corners that move the layer by (5, 3) and stretch it to
  // twice its width.
  const int32_t mx = layer_->content_h * 65536, my = layer_->content_v * 65536;
  const LongPoint square[5] = {{mx, my},
                               {mx + 20 * 65536, my},
                               {mx + 20 * 65536, my + 16 * 65536},
                               {mx, my + 16 * 65536},
                               {mx, my}};
  ASSERT_NE(add_outline_frisket(layer_, square, TVXStringUTF8()), nullptr);
  const std::vector<std::pair<double, double>> before = OutlineOnCanvas(layer_);
  ASSERT_EQ(before.front(), (std::pair<double, double>{10, 12}));
  ASSERT_TRUE(
      Play(Line("distort top 12 left 10 bottom 28 right 30\n"
                "quad1 p0X 15 p0Y 15 p1X 55 p1Y 15 p2X 55 p2Y 31 p3X 15 p3Y 31\n"
                "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n")));
  const std::vector<std::pair<double, double>> after = OutlineOnCanvas(layer_);
  const std::pair<double, double> expected[5] = {{15, 15}, {55, 15}, {55, 31}, {15, 31}, {15, 15}};
  ASSERT_EQ(after.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(after[i].first, expected[i].first, 1e-4) << i;
    EXPECT_NEAR(after[i].second, expected[i].second, 1e-4) << i;
  }
  const frisket* f = frisket_of(layer_->friskets.next);
  EXPECT_NEAR(f->bounds[2] / 65536.0 - f->bounds[0] / 65536.0, 40, 1e-4);
  undo_command(false);
  EXPECT_EQ(OutlineOnCanvas(layer_), before);
}

TEST_F(DistortLayer, ALayerWithoutAnOutlineGetsItsBoundsOutlineDistorted) {
  ASSERT_TRUE(list_is_empty(&layer_->friskets));
  ASSERT_TRUE(
      Play(Line("distort top 12 left 10 bottom 28 right 30\n"
                "quad1 p0X 20 p0Y 12 p1X 40 p1Y 12 p2X 40 p2Y 28 p3X 20 p3Y 28\n"
                "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n")));
  ASSERT_FALSE(list_is_empty(&layer_->friskets));
  // The outline moved with the pixels: 10 pixels to the right.
  const std::vector<std::pair<double, double>> moved = OutlineOnCanvas(layer_);
  undo_command(false);
  const std::vector<std::pair<double, double>> kept = OutlineOnCanvas(layer_);
  ASSERT_EQ(moved.size(), kept.size());
  ASSERT_FALSE(kept.empty());
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_NEAR(moved[i].first, kept[i].first + 10, 1e-4) << i;
    EXPECT_NEAR(moved[i].second, kept[i].second, 1e-4) << i;
  }
}

TEST_F(DistortLayer, TheMidpointsLineNeverSteersAndOversamplingOnlySamples) {
  ASSERT_TRUE(
      Play(Line("distort top 12 left 10 bottom 28 right 30\n"
                "quad1 p0X 12 p0Y 10 p1X 40 p1Y 14 p2X 35 p2Y 33 p3X 8 p3Y 30\n"
                "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n")));
  const QDRect b = layer_->bounds;
  const std::vector<uint32_t> first = Pixels(b);
  undo_command(false);
  ASSERT_TRUE(
      Play(Line("distort top 12 left 10 bottom 28 right 30\n"
                "quad1 p0X 12 p0Y 10 p1X 40 p1Y 14 p2X 35 p2Y 33 p3X 8 p3Y 30\n"
                "quad2 p01X 5 p01Y -7 p12X 99 p12Y 1 p23X 3 p23Y 3 p30X 0 p30Y 1e6\n")));
  EXPECT_EQ(Pixels(b), first);
  undo_command(false);
  ASSERT_TRUE(
      Play(Line("distort top 12 left 10 bottom 28 right 30 oversampled\n"
                "quad1 p0X 12 p0Y 10 p1X 40 p1Y 14 p2X 35 p2Y 33 p3X 8 p3Y 30\n"
                "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n")));
  EXPECT_EQ(layer_->bounds.left, b.left);
  EXPECT_EQ(layer_->bounds.bottom, b.bottom);
  EXPECT_NE(Pixels(b), first);
  // The printed record reads back to the same corners (a line carries no
  // coefficients: every reader computes them).
  const std::vector<uint8_t> all = Recorded();
  ASSERT_GE(all.size(), 418u);
  const std::vector<uint8_t> last(all.end() - 418, all.end());
  const std::string printed = bwtest::ExportScriptText(last);
  EXPECT_EQ(bwtest::ExportScriptText(Line(printed)), printed);
}

TEST_F(DistortLayer, CornersThatFoldOrRunAwayChangeNothing) {
  const QDRect old_bounds = layer_->bounds;
  const std::vector<uint32_t> before = Pixels(old_bounds);
  for (const char* quad : {"quad1 p0X 0 p0Y 0 p1X 10 p1Y 0 p2X 20 p2Y 0 p3X 5 p3Y 0\n",
                           "quad1 p0X 0 p0Y 0 p1X 1e9 p1Y 0 p2X 1e9 p2Y 10 p3X 0 p3Y 10\n"}) {
    EXPECT_FALSE(Play(Line(std::string("distort top 12 left 10 bottom 28 right 30\n") + quad +
                           "quad2 p01X 0 p01Y 0 p12X 0 p12Y 0 p23X 0 p23Y 0 p30X 0 p30Y 0\n")))
        << quad;
    EXPECT_EQ(layer_->bounds.left, old_bounds.left);
    EXPECT_EQ(Pixels(old_bounds), before);
  }
  EXPECT_TRUE(Recorded().empty());
  bool ok = true;
  bwtest::ImportScriptText("distort top 12 left 10 bottom 28 right 30\nquad2 p01X 0\n", &ok);
  EXPECT_FALSE(ok);
}

// Selected shapes move relative to their union bounds, (20, 10)-(80, 50)
// here: the corners doubling it about its top-left take (40, 30), a third of
// the way across and half way down, to (60, 50).
TEST_F(DistortLayer, ShapesMapRelativeToTheSelectionsUnionBounds) {
  using shapes_test::px;
  install_shapes_services();  // the shape kind that keeps outlines for Undo
  shape* a = shapes_test::add_shape_layer(
      doc_, shapes_test::polygon({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, false));
  shape* b = shapes_test::add_shape_layer(
      doc_, shapes_test::polygon({{60, 30}, {80, 30}, {80, 50}, {60, 50}}, false));
  a->selected = 1;
  b->selected = 1;
  doc_->current_floater = a;
  const DistortQuad q = Corners({20, 10, 140, 10, 140, 90, 20, 90});
  ASSERT_TRUE(fximage::distort_current_layer(q, false).ok());
  EXPECT_EQ(shape_points(a)[0].x, px(20));
  EXPECT_EQ(shape_points(a)[2].x, px(60));
  EXPECT_EQ(shape_points(a)[2].y, px(50));
  EXPECT_EQ(shape_points(b)[2].x, px(140));
  EXPECT_EQ(shape_points(b)[2].y, px(90));
  EXPECT_EQ(Recorded().size(), 418u);
  undo_command(false);
  ShapeOutlinePoint* back = nullptr;
  for (ListLinks* l = doc_->children.next; l != &doc_->children; l = l->next)
    if (floater_of(l)->kind == kFloaterShape && back == nullptr)
      back = shape_points(static_cast<shape*>(floater_of(l)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back[2].x, px(40));
}

}  // namespace
}  // namespace distort_layer_test
