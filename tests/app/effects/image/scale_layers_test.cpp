// The "scale_selection" command: its line and record, a pixel layer
// resampled about its centre with one undo step, the identity factor, and
// a factor whose result would pass the largest picture side.
#include "app/effects/image/ScaleLayers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/dabs/WetPaint.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/LayerMasks.h"
#include "app/document/undo/UndoStack.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptFields.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/shape_fixture.h"
#include "platform/os/endian.h"
#include "rip/CubicWeightTable.h"
#include "rip/PicDB.h"

namespace scale_layers_test {
namespace {

namespace sc = bw::scriptcore;

std::vector<int16_t> sides(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

std::vector<uint32_t> content(layer* l) {
  const int32_t w = l->bounds.right - l->bounds.left, h = l->bounds.bottom - l->bounds.top;
  std::vector<uint32_t> words(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    ReadPictureRow(l->colour_plane.GetPicture(), l->bounds.top - l->origin_v + y,
                   l->bounds.left - l->origin_h, w, words.data() + size_t(y) * size_t(w));
  return words;
}

class ScaleLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    build_cubic_weight_table();
    install_effectsimage_services();
    doc_ = NewPicture(300, 400, "scale", 0xFFFFFFFF, false);
    ASSERT_NE(doc_, nullptr);
    set_current_picture(doc_);
  }
  void TearDown() override {
    set_current_picture(nullptr);
    release_picture(doc_);
    reset_effectsimage_for_tests();
  }
  layer* CurrentLayer(const QDRect& bounds) {
    layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
    l->bounds = bounds;
    std::vector<uint32_t> row(size_t(bounds.right - bounds.left));
    uint32_t seed = 9;
    for (int32_t y = bounds.top; y < bounds.bottom; ++y) {
      for (auto& w : row) w = (seed = seed * 1664525u + 1013904223u) & 0x00FFFFFFu;
      WritePictureRow(l->colour_plane.GetPicture(), y - l->origin_v, bounds.left - l->origin_h,
                      int32_t(row.size()), row.data());
    }
    append_child(doc_, l);
    l->selected = 1;
    doc_->current_floater = l;
    return l;
  }
  canvas* doc_ = nullptr;
};

TEST_F(ScaleLayers, TheLineReadsHoldsAndPrintsItsFactors) {
  const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(sc::kRecordScaleSelection);
  ASSERT_NE(decl, nullptr);
  std::vector<uint8_t> record;
  ASSERT_EQ(sc::parse_script_fields(*decl, "scale_selection xfactor 200 yfactor 0.05", &record),
            sc::ScriptTextError::kNone);
  ASSERT_EQ(record.size(), 16u);
  EXPECT_EQ(bw::platform::LoadBE16(&record[0]), 78);
  EXPECT_EQ(bw::platform::LoadBE32(&record[4]), 16u);
  EXPECT_EQ(std::bit_cast<float>(bw::platform::LoadBE32(&record[8])), 200.0f);
  EXPECT_EQ(std::bit_cast<float>(bw::platform::LoadBE32(&record[12])), 0.0999f);
  std::string line;
  ASSERT_TRUE(sc::print_script_fields(*decl, record.data(), record.size(), &line));
  EXPECT_EQ(line, "scale_selection xfactor  200.00 yfactor    0.10");
  std::vector<uint8_t> none;
  EXPECT_NE(sc::parse_script_fields(*decl, "scale_selection xfactor 200", &none),
            sc::ScriptTextError::kNone);
  EXPECT_TRUE(none.empty());
}

TEST_F(ScaleLayers, ALayerIsResampledAboutItsCentreAndOneUndoGivesItBack) {
  layer* l = CurrentLayer(QDRect{100, 150, 160, 250});  // 100 x 60
  const std::vector<uint32_t> before = content(l);
  ASSERT_TRUE(fximage::scale_selected_layers(200, 50).ok());
  EXPECT_EQ(sides(l->bounds), (std::vector<int16_t>{115, 100, 145, 300}));
  undo_command(false);
  EXPECT_EQ(sides(l->bounds), (std::vector<int16_t>{100, 150, 160, 250}));
  EXPECT_EQ(content(l), before);
  // 100 % keeps the pixels and the place.
  ASSERT_TRUE(fximage::scale_selected_layers(100, 100).ok());
  EXPECT_EQ(sides(l->bounds), (std::vector<int16_t>{100, 150, 160, 250}));
  EXPECT_EQ(content(l), before);
}

// The layer's selection outline and its mask scale with its pixels (the
// outline centre on centre, the mask's rectangle within the layer), and
// one Undo gives both back.
TEST_F(ScaleLayers, TheOutlineAndTheMaskFollowTheLayer) {
  layer* l = CurrentLayer(QDRect{100, 150, 160, 250});  // 100 x 60
  const int32_t x0 = (150 - l->origin_h) * 65536, y0 = (100 - l->origin_v) * 65536;
  const int32_t x1 = x0 + 100 * 65536, y1 = y0 + 60 * 65536;
  const LongPoint corners[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  ASSERT_NE(add_outline_frisket(l, corners, TVXStringUTF8("Outline")), nullptr);
  ASSERT_TRUE(create_layer_mask(l, l->bounds, l->bounds, 255));
  LayerMask* mask = l->mask_entry;
  const QDRect mask_rect = mask->mask_rect, mask_bounds = mask->layer_bounds;
  const int16_t mask_width = mask->width, mask_height = mask->height;
  const auto outline = [l] {
    const int32_t* b = frisket_of(l->friskets.next)->bounds;
    return std::vector<int32_t>{b[0], b[1], b[2], b[3]};
  };
  const std::vector<int32_t> outline_before = outline();

  ASSERT_TRUE(fximage::scale_selected_layers(200, 50).ok());
  ASSERT_FALSE(list_is_empty(&l->friskets));
  const int32_t left = (l->bounds.left - l->origin_h) * 65536;
  const int32_t top = (l->bounds.top - l->origin_v) * 65536;
  EXPECT_EQ(outline(), (std::vector<int32_t>{left, top, left + 200 * 65536, top + 30 * 65536}));
  EXPECT_EQ(sides(mask->mask_rect), (std::vector<int16_t>{0, 0, 30, 200}));
  EXPECT_EQ(sides(mask->layer_bounds), sides(l->bounds));
  EXPECT_NE(mask->width, mask_width);

  undo_command(false);
  EXPECT_EQ(outline(), outline_before);
  EXPECT_EQ(sides(mask->mask_rect), sides(mask_rect));
  EXPECT_EQ(sides(mask->layer_bounds), sides(mask_bounds));
  EXPECT_EQ(mask->width, mask_width);
  EXPECT_EQ(mask->height, mask_height);
}

TEST_F(ScaleLayers, AResultBeyondTheLargestSideIsRefused) {
  layer* l = CurrentLayer(QDRect{0, 0, 10, 4000});
  EXPECT_FALSE(fximage::scale_selected_layers(1000, 100).ok());
  EXPECT_EQ(sides(l->bounds), (std::vector<int16_t>{0, 0, 10, 4000}));
}

// Dry paper (0) in the wet-paint plane neither darkens the paint it is
// averaged with nor comes back wet.
TEST_F(ScaleLayers, WetPaintKeepsDryPaperDry) {
  layer* l = CurrentLayer(QDRect{100, 100, 140, 140});
  ASSERT_TRUE(l->wet_paint_plane.Create(l, l->width, l->height, 0, kPixelARGB, 0, 0.0, 0.0));
  l->wet_paint_state = new WetPaintRecord;
  const std::vector<uint32_t> paint(10, 0x80808080u);
  for (int32_t y = 15; y < 25; ++y)
    WritePictureRow(l->wet_paint_plane.GetPicture(), l->content_v + y, l->content_h + 15, 10,
                    paint.data());
  ASSERT_TRUE(fximage::scale_selected_layers(200, 200).ok());
  TilePicture* wet = l->wet_paint_plane.GetPicture();
  const int16_t top = int16_t(l->bounds.top - l->origin_v);
  const int16_t left = int16_t(l->bounds.left - l->origin_h);
  EXPECT_EQ(GetPicturePixel(wet, int16_t(top + 2), int16_t(left + 2)), 0u);
  EXPECT_EQ(GetPicturePixel(wet, int16_t(top + 40), int16_t(left + 40)), 0x80808080u);
  // At the paint's edge the white of dry paper is blended in, never black.
  const uint32_t edge = GetPicturePixel(wet, int16_t(top + 40), int16_t(left + 30));
  EXPECT_GE(edge & 0xFF, 0x80u);
}

// Two selected shapes scale about the mean of their centres: (30, 20) and
// (70, 40) give (50, 30), so a corner at (20, 10) goes to (-10, -10).
TEST_F(ScaleLayers, ShapesScaleAboutTheirMeanCentre) {
  using shapes_test::px;
  shape* a = shapes_test::add_shape_layer(
      doc_, shapes_test::polygon({{20, 10}, {40, 10}, {40, 30}, {20, 30}}, false));
  shape* b = shapes_test::add_shape_layer(
      doc_, shapes_test::polygon({{60, 30}, {80, 30}, {80, 50}, {60, 50}}, false));
  a->selected = 1;
  b->selected = 1;
  doc_->current_floater = a;
  ASSERT_TRUE(fximage::scale_selected_layers(200, 200).ok());
  EXPECT_EQ(shape_points(a)[0].x, px(-10));
  EXPECT_EQ(shape_points(a)[0].y, px(-10));
  EXPECT_EQ(shape_points(b)[2].x, px(110));
  EXPECT_EQ(shape_points(b)[2].y, px(70));
}

}  // namespace
}  // namespace scale_layers_test
