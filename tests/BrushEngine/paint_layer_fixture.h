// A layer with its planes in a fresh tile store, the engine's host tables
// installed with an undo save that can be told to fail, for the tests of the
// per-point painting services.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "BrushEngine/dabs/LockedTiles.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "app/document/model/Picture.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"
#include "support/test_env.h"

namespace enginetest {

struct SaveCall {
  TilePicture* plane;
  int16_t column, row;
  bool save;
};

class PaintLayerTest : public ::testing::Test {
 protected:
  static inline std::vector<SaveCall> saves;
  static inline std::set<std::tuple<TilePicture*, int16_t, int16_t>> refused;

  void SetUp() override {
    ResetEngine();
    reset_locked_tiles_for_tests();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    saves.clear();
    refused.clear();
    layer_ = new layer();
    layer_->width = 500;
    layer_->height = 300;
    layer_->colour_plane.Create(layer_, 500, 300, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
    layer_->depth_plane.Create(layer_, 500, 300, 0x080000, kPixelInt32, 1, 0, 0);
    layer_->wet_plane.Create(layer_, 500, 300, 0, kPixelARGB, 1, 0, 0);
    layer_->wet_paint_plane.Create(layer_, 500, 300, 0, kPixelInt32, 1, 0, 0);
    stroke_layer_ = layer_;
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_channel = &channel_entry_;
    host_.globals.stroke_plane_flag = &plane_flag_;
    host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row,
                                            bool save, TilePicture*) -> int16_t {
      saves.push_back({plane, column, row, save});
      return refused.count({plane, column, row}) ? 1 : 0;
    };
    host_.dab.mask_mode = kMaskNone;
    host_.Install();
  }
  void TearDown() override {
    reset_locked_tiles_for_tests();
    release_picture(layer_);
    ResetEngine();
    reset_tile_store_for_tests();
  }
  TilePicture* Colour() { return layer_->colour_plane.GetPicture(); }
  TilePicture* Depth() { return layer_->depth_plane.GetPicture(); }
  uint32_t Pixel(int16_t x, int16_t y) { return GetPicturePixel(Colour(), y, x); }
  uint32_t DepthAt(int16_t x, int16_t y) { return GetPicturePixel(Depth(), y, x); }

  FakeHost host_;
  layer* layer_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  void* channel_entry_ = nullptr;
  uint8_t plane_flag_ = 1;
};

}  // namespace enginetest
