// Camera Motion Blur: the path drawn from pointer samples, the record and
// its hex text, the blur in colour, weighted and channel modes, replay
// (recorded once, its path and bias current after), undo and cancel.
#include "app/effects/image/CameraMotionBlur.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/PicDB.h"
#include "stylise_fixture.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace camera_motion_blur_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;
using fximage::PathPoint;

constexpr int32_t kOne = 65536;

class CameraMotionBlur : public stylise_test::StyliseDocument {
 protected:
  CameraMotionBlur()
      : StyliseDocument({.height = 20,
                         .width = 30,
                         .path = "/docs/art/pb.rif",
                         .seed = 7,
                         .script_engine = true}) {}
  static std::vector<uint8_t> Record(const std::vector<PathPoint>& path, double bias) {
    std::vector<uint8_t> r(24, 0);
    bp::StoreBE16(r.data(), 259);
    bp::StoreBE32(r.data() + 4, uint32_t(24 + 8 * path.size()));
    bp::double_to_extended(bias, r.data() + 8);
    bp::StoreBE32(r.data() + 20, uint32_t(8 * path.size()));
    const std::vector<uint8_t> data = fximage::pack_blur_path(path);
    r.insert(r.end(), data.begin(), data.end());
    return r;
  }
  static const sc::ScriptCommandDecl* Decl() {
    return sc::script_command_decl_of_type(sc::kRecordPathBlur);
  }
};

std::vector<PathPoint> StraightPath(int32_t points) {
  std::vector<PathPoint> path;
  for (int32_t i = 0; i < points; ++i) path.push_back({i * kOne, 0});
  return path;
}

// The text of 3 and 9 points: one hex line of 48 digits, or 64 bytes then
// 8; each reads back to the same record.
TEST_F(CameraMotionBlur, TheRecordPrintsAsHexLinesAndReadsBack) {
  struct Case {
    int32_t points;
    std::vector<size_t> digits;
  };
  for (const Case& c : {Case{3, {48}}, Case{9, {128, 16}}}) {
    const std::vector<uint8_t> record = Record(StraightPath(c.points), 0.1);
    const std::string text = bwtest::ExportScriptText(record);
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), 1 + c.digits.size()) << text;
    EXPECT_EQ(lines[0], "path_blur bias  0.10000 size " + std::to_string(8 * c.points));
    for (size_t i = 0; i < c.digits.size(); ++i) {
      EXPECT_EQ(lines[i + 1].substr(0, 12), "  hex_data  ");
      EXPECT_EQ(lines[i + 1].size() - 12, c.digits[i]);
    }
    bool ok = false;
    EXPECT_EQ(bwtest::ImportScriptText(text, &ok), record);
    EXPECT_TRUE(ok);
  }
}

// Sizes the path cannot hold are refused, as is a bad hex pair (22).
TEST_F(CameraMotionBlur, SizesThePathCannotHoldAndBadDigitsAreRefused) {
  bool ok = true;
  for (const char* text : {"path_blur bias 0.5 size 12\n  hex_data  000000000000000000000000\n",
                           "path_blur bias 0.5 size 4008\n", "path_blur bias 0.5 size 0\n",
                           "path_blur bias 0.5 size 100000000\n"}) {
    ok = true;
    bwtest::ImportScriptText(text, &ok);
    EXPECT_FALSE(ok) << text;
  }
  bwtest::ImportScriptText("path_blur bias 0.5 size 8\n  hex_data  00000000000000G0\n", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(last_script_import_error().code, 22);
  // A stored record that says more than 500 points does not play.
  std::vector<uint8_t> big = Record(StraightPath(501), 0.5);
  EXPECT_FALSE(Decl()->entries.play(big.data(), big.size(), {}));
  EXPECT_EQ(fximage::path_blur_settings().path.size(), 1u);
}

// One point reproduces the source; a two-point path with the bias on its
// first point averages each pixel with its left neighbour.
TEST_F(CameraMotionBlur, ColourModeAveragesAlongThePath) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(fximage::run_path_blur(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  undo_command(false);

  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path = StraightPath(2);
  s.bias = 0.0;
  ASSERT_TRUE(fximage::run_path_blur(false).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 1; x < 30; ++x) {
      const uint32_t a = before[size_t(y * 30 + x)], b = before[size_t(y * 30 + x - 1)];
      for (int shift : {0, 8, 16}) {
        const uint32_t want = (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + 1) / 2;
        ASSERT_NEAR(double((after[size_t(y * 30 + x)] >> shift) & 0xFF), double(want), 1.0)
            << x << "," << y;
      }
      ASSERT_EQ(after[size_t(y * 30 + x)] >> 24, a >> 24);
    }
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_EQ(Records().size(), 2u);
}

// A replayed record is recorded once, and its path and bias stay current.
TEST_F(CameraMotionBlur, AReplayRecordsOnceAndLeavesItsPathCurrent) {
  const std::vector<PathPoint> path{{0, 0}, {kOne, 2 * kOne}, {3 * kOne, 2 * kOne}};
  const std::vector<uint8_t> record = Record(path, 0.5);
  ASSERT_TRUE(Decl()->entries.play(record.data(), record.size(), {}));
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  const fximage::PathBlurSettings& s = fximage::path_blur_settings();
  ASSERT_EQ(s.path.size(), 3u);
  EXPECT_EQ(s.path[1].y, 2 * kOne);
  EXPECT_DOUBLE_EQ(s.bias, 0.5);
}

// A weighted layer grows by the path's extent and carries its colour into
// the empty pixels the path reaches.
TEST_F(CameraMotionBlur, AWeightedLayerGrowsByThePathExtent) {
  const QDRect bounds{5, 5, 15, 15};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  fill_layer_rect(l,
                  QDRect{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 10),
                         int16_t(l->content_h + 10)},
                  0x00336699u, true, false);
  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path = StraightPath(4);  // 3 pixels to the right of the bias point
  s.bias = 0.0;
  ASSERT_TRUE(fximage::run_path_blur(false).ok());
  EXPECT_EQ(l->bounds.left, 5);
  EXPECT_EQ(l->bounds.right, std::min<int16_t>(18, int16_t(l->origin_h + l->width)));
  EXPECT_EQ(l->bounds.top, 5);
  EXPECT_EQ(l->bounds.bottom, 15);
}

// A mask channel is blurred from its own samples, whatever the colour
// beneath says.
TEST_F(CameraMotionBlur, AChannelIsBlurredFromItsOwnSamples) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* channel = current_channel_plane(doc_);
  ASSERT_NE(channel, nullptr);
  std::vector<uint8_t> bytes(30);
  for (int16_t y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) bytes[size_t(x)] = x < 15 ? 0 : 200;
    PutPictureRowBytes(channel, y, 0, 30, bytes.data());
  }
  const std::vector<uint32_t> colour = bwtest::PicturePixels(doc_);
  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path = StraightPath(2);
  s.bias = 0.0;
  ASSERT_TRUE(fximage::run_path_blur(false).ok());
  GetPictureRowBytes(channel, 10, 0, 30, bytes.data(), false);
  EXPECT_EQ(bytes[14], 0);
  EXPECT_EQ(bytes[15], 100);  // half of 200 from the left neighbour
  EXPECT_EQ(bytes[16], 200);
  EXPECT_EQ(bwtest::PicturePixels(doc_), colour);
}

// The rows are computed on several threads: one and four give the same
// bytes.
TEST_F(CameraMotionBlur, OneAndFourThreadsGiveTheSameBytes) {
  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path = {{0, 0}, {3 * kOne / 2, kOne / 3}, {5 * kOne, -2 * kOne}, {7 * kOne, kOne}};
  s.bias = 0.4;
  const auto results = PixelsAtOneAndFourThreads(&fximage::run_path_blur);
  EXPECT_EQ(results[0], results[1]);
}

// The blurred bytes stay exactly what they were for a path that leaves the
// picture on every side at fractional steps, in colour mode on the canvas
// and in weighted mode on a layer whose pixels are partly transparent.
uint64_t Fnv(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

TEST_F(CameraMotionBlur, TheBlurKeepsItsExactBytes) {
  const std::vector<PathPoint> path = {{-9 * kOne / 4, 7 * kOne / 5}, {0, 0},
                                       {3 * kOne / 2, -kOne / 3},     {11 * kOne, -5 * kOne},
                                       {-kOne / 7, 23 * kOne},        {-31 * kOne - 5, kOne / 9}};
  struct Case {
    bool layer;
    double bias;
    uint64_t want;
  } const cases[] = {{false, 0.0, 15751955909686021144ull},
                     {false, 0.6, 14757428059644925142ull},
                     {true, 0.3, 5456384422524188541ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer ? "layer" : "canvas");
    layer* l = nullptr;
    if (c.layer) {
      l = new_layer_for_rect(doc_, QDRect{2, 3, 17, 25}, kTransparentFill);
      ASSERT_NE(l, nullptr);
      append_child(doc_, l);
      doc_->current_floater = l;
      std::vector<uint32_t> row(size_t(l->width));
      uint32_t seed = 11;
      for (int32_t y = 0; y < l->height; ++y) {
        for (uint32_t& p : row) p = (seed = seed * 1664525u + 1013904223u);
        WritePictureRow(colour_plane_of(l), y, 0, l->width, row.data());
      }
    }
    fximage::PathBlurSettings& s = fximage::path_blur_settings();
    s.path = path;
    s.bias = c.bias;
    ASSERT_TRUE(fximage::run_path_blur(false).ok());
    std::vector<uint32_t> pixels = bwtest::PicturePixels(doc_);
    if (l != nullptr) {
      pixels.assign(size_t(l->width) * size_t(l->height), 0);
      for (int32_t y = 0; y < l->height; ++y)
        ReadPictureRow(colour_plane_of(l), y, 0, l->width, &pixels[size_t(y) * size_t(l->width)]);
    }
    EXPECT_EQ(Fnv(pixels), c.want);
    undo_command(false);
  }
}

// A row wider than the blur's work items, split among four threads, keeps
// its bytes across the items' seams.
TEST_F(CameraMotionBlur, AWideRowKeepsItsExactBytes) {
  canvas* wide = bwtest::NoisePicture(5, 1100, "/docs/art/wide.rif", 3);
  ASSERT_NE(wide, nullptr);
  static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
  set_view_transform(&wide->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
  EditArea view;
  view.document = wide;
  view.visible = QDRect{0, 0, 5, 1100};
  wide->edit_area = &view;
  set_current_picture(wide);
  fximage::PathBlurSettings& s = fximage::path_blur_settings();
  s.path = {{0, 0}, {37 * kOne / 3, kOne / 2}, {-300 * kOne + 77, -kOne}, {5, 2 * kOne}};
  s.bias = 0.5;
  const int before = omp_get_max_threads();
  omp_set_num_threads(4);
  const bool ok = fximage::run_path_blur(false).ok();
  omp_set_num_threads(before);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Fnv(bwtest::PicturePixels(wide)), 3483356491174897122ull);
  set_current_picture(doc_);
  wide->edit_area = nullptr;
  release_picture(wide);
}

TEST_F(CameraMotionBlur, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  fximage::path_blur_settings().path = StraightPath(5);
  EXPECT_TRUE(fximage::run_path_blur(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

// Acceptance by time and distance, the restart at the press, the smoothing
// of a sample near the chord and the 500-point limit.
TEST(BlurPathTracker, AcceptsSmoothsAndStopsAtFiveHundredPoints) {
  std::vector<PathPoint> path{{7, 7}, {8, 8}};
  fximage::BlurPathTracker click(&path);
  click.press({kOne, kOne}, 1, 1, 0);
  click.offer({kOne, 2 * kOne}, 1, 2, 10);  // one pixel away: too near
  click.release();
  ASSERT_EQ(path.size(), 1u);  // a click alone: the press point
  EXPECT_EQ(path[0].y, kOne);

  fximage::BlurPathTracker t(&path);
  t.press({0, 0}, 0, 0, 0);
  t.offer({2 * kOne, 0}, 2, 0, 1);  // quick and near: refused
  EXPECT_EQ(path.size(), 1u);
  t.offer({4 * kOne, 0}, 4, 0, 1);  // quick and far: accepted, restarts the path
  ASSERT_EQ(path.size(), 1u);
  EXPECT_EQ(path[0].x, 0);
  t.offer({8 * kOne, 4 * kOne}, 8, 4, 5);
  // E1 (4, 0) lies 2 pixels from the chord (0, 0)-(8, 4): smoothed.
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[1].x, (0 + 8 * kOne + 8 * kOne) >> 2);
  EXPECT_EQ(path[1].y, (0 + 0 + 4 * kOne) >> 2);
  for (int32_t i = 3; i < 600; ++i) t.offer({4 * i * kOne, 4 * kOne}, 4 * i, 4, uint32_t(5 * i));
  t.release();
  ASSERT_EQ(path.size(), 500u);
  EXPECT_EQ(path[499].x, 4 * 499 * kOne);  // later samples are dropped
}

}  // namespace
}  // namespace camera_motion_blur_test
