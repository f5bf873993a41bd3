// The document the effect benchmarks run a whole command over: a canvas
// with room for all of it in memory (as the application's budget gives a
// picture of this size), shown at 100 % in a view as the current picture.
#pragma once

#include <cstdint>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace bench_canvas {

// A row of noise in the low 24 bits (the top byte clear), from `seed`.
inline std::vector<uint32_t> noise_row(int32_t width, uint32_t* seed) {
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (uint32_t& p : row) p = ((*seed = *seed * 1664525u + 1013904223u) >> 8);
  return row;
}

class ShownCanvas {
 public:
  ShownCanvas(int32_t width, int32_t height, const char* path) : width_(width), height_(height) {
    GetTileManager()->max_tiles = 2000;
    canvas_ = NewPicture(height, width, path, 0xFF000000u, false);
  }
  ShownCanvas(const ShownCanvas&) = delete;
  ShownCanvas& operator=(const ShownCanvas&) = delete;
  ~ShownCanvas() {
    if (canvas_ == nullptr) return;
    if (shown_) {
      set_current_picture(nullptr);
      canvas_->edit_area = nullptr;
    }
    release_picture(canvas_);
  }

  canvas* get() const { return canvas_; }

  // Every row noise, as a picture's rows all differ.
  void FillWithNoise() {
    uint32_t seed = 1;
    for (int32_t y = 0; y < height_; ++y)
      WritePictureRow(colour_plane_of(canvas_), y, 0, width_, noise_row(width_, &seed).data());
  }

  // In its view, as the current picture (after filling it).
  void Show() {
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&canvas_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = canvas_;
    view_.visible = QDRect{0, 0, int16_t(height_), int16_t(width_)};
    canvas_->edit_area = &view_;
    set_current_picture(canvas_);
    shown_ = true;
  }

 private:
  int32_t width_, height_;
  canvas* canvas_ = nullptr;
  EditArea view_;
  bool shown_ = false;
};

}  // namespace bench_canvas
