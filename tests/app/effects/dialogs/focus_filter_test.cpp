// The elliptical-kernel engine against a plain per-pixel sum over the same
// spans, its kernel shapes, uniform images and the lightness filters, and
// the four focus commands: their lines and ranges, a played record on the
// canvas under undo, a mask channel, a cancel and a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/dialogs/FocusCommands.h"
#include "app/effects/dialogs/FocusFilter.h"
#include "app/effects/dialogs/effectsdialogs_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptPlayer.h"
#include "platform/os/endian.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace focus_filter_test {
namespace {

using namespace bw::effectsdialogs;
using namespace bw::scriptcore;
namespace bp = bw::platform;

std::vector<int> Widths(const FocusKernel& k) {
  std::vector<int> w;
  for (const FocusSpan& s : k.rows) w.push_back(s.n);
  return w;
}

TEST(FocusKernel, SpansFloorBothEnds) {
  FocusKernel k;
  ASSERT_TRUE(build_focus_kernel(3.0f, 0.0f, 1.0f, &k));
  EXPECT_EQ(Widths(k), (std::vector<int>{1, 6, 6, 7, 6, 6, 1}));
  EXPECT_EQ(k.first_v, -3);
  EXPECT_EQ(k.rows[1].x0, -3);
  EXPECT_EQ(k.rows[0].x0, 0);
  EXPECT_EQ(k.count, 33);
  ASSERT_TRUE(build_focus_kernel(1.0f, 0.0f, 1.0f, &k));
  EXPECT_EQ(k.count, 5);
  ASSERT_TRUE(build_focus_kernel(2.0f, 0.0f, 1.0f, &k));
  EXPECT_EQ(k.count, 15);
  ASSERT_TRUE(build_focus_kernel(0.5f, 0.0f, 1.0f, &k));
  ASSERT_EQ(k.rows.size(), 1u);
  EXPECT_EQ(k.rows[0].x0, -1);
  EXPECT_EQ(k.rows[0].n, 2);
  // A radius past the span array's 201 rows is the largest there is.
  ASSERT_TRUE(build_focus_kernel(150.0f, 0.0f, 1.0f, &k));
  EXPECT_EQ(k.rows.size(), 201u);
  // A vertical motion is taller than wide; a horizontal one wider.
  ASSERT_TRUE(build_focus_kernel(10.0f, float(M_PI / 2), 0.1f, &k));
  EXPECT_EQ(k.rows.size(), 21u);
  EXPECT_LE(k.reach_right - k.reach_left, 3);
  ASSERT_TRUE(build_focus_kernel(10.0f, 0.0f, 0.1f, &k));
  EXPECT_EQ(k.rows.size(), 3u);
  EXPECT_EQ(k.reach_right - k.reach_left, 20);
  // No shape: thinness 0 across a vertical angle.
  EXPECT_FALSE(build_focus_kernel(5.0f, 0.0f, 0.0f, &k));
}

std::vector<uint32_t> Noise(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (uint32_t& p : px) p = (seed = seed * 1664525u + 1013904223u);
  return px;
}

// The mean over the kernel, pixel by pixel, with the edges repeated.
uint32_t MeanAt(const std::vector<uint32_t>& px, int w, int h, const FocusKernel& k, int x, int y,
                bool weighted) {
  int64_t sum[4] = {0, 0, 0, 0};
  for (size_t r = 0; r < k.rows.size(); ++r) {
    const int sy = std::clamp(y + k.first_v + int(r), 0, h - 1);
    for (int i = 0; i < k.rows[r].n; ++i) {
      const uint32_t p =
          px[size_t(sy) * size_t(w) + size_t(std::clamp(x + k.rows[r].x0 + i, 0, w - 1))];
      const int64_t wt = weighted ? 255 - (p >> 24) : 1;
      for (int c = 0; c < 3; ++c) sum[c] += wt * ((p >> (16 - 8 * c)) & 0xFF);
      sum[3] += wt;
    }
  }
  const uint32_t centre = px[size_t(y) * size_t(w) + size_t(x)];
  if (!weighted) {
    uint32_t out = centre & 0xFF000000u;
    for (int c = 0; c < 3; ++c) out |= uint32_t((sum[c] + k.count / 2) / k.count) << (16 - 8 * c);
    return out;
  }
  if (sum[3] == 0) return 0xFF000000u;
  uint32_t out = (255u - uint32_t((sum[3] + k.count / 2) / k.count)) << 24;
  for (int c = 0; c < 3; ++c) out |= uint32_t((sum[c] + sum[3] / 2) / sum[3]) << (16 - 8 * c);
  return out;
}

TEST(FocusFilterImage, TheRunningSumsEqualThePlainSums) {
  constexpr int w = 23, h = 17;
  const std::vector<uint32_t> px = Noise(w, h, 9);
  struct Case {
    int16_t mode;
    float radius, angle, thinness;
    bool weighted;
  };
  for (const Case& c : {Case{kFocusSoften, 3.0f, 0, 1, false}, Case{kFocusSoften, 4.5f, 0, 1, true},
                        Case{kFocusMotionBlur, 6.0f, 0.7f, 0.3f, false},
                        Case{kFocusMotionBlur, 5.0f, 2.5f, 0.2f, true}}) {
    FocusRun run;
    run.mode = c.mode;
    run.radius = c.radius;
    run.p1 = c.angle;
    run.p2 = c.thinness;
    run.alpha_weighting = c.weighted;
    FocusKernel k;
    ASSERT_TRUE(build_focus_kernel(c.radius, c.mode == kFocusMotionBlur ? c.angle : 0.0f,
                                   c.mode == kFocusMotionBlur ? c.thinness : 1.0f, &k));
    std::vector<uint32_t> out;
    ASSERT_TRUE(focus_filter_image(run, px, w, h, &out));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(out[size_t(y) * w + size_t(x)], MeanAt(px, w, h, k, x, y, c.weighted))
            << c.radius << " at " << x << "," << y;
  }
}

TEST(FocusFilterImage, UniformAreasAndTheLightnessFilters) {
  constexpr int w = 12, h = 9;
  const std::vector<uint32_t> flat(size_t(w * h), 0x40A05020u);
  std::vector<uint32_t> out;
  FocusRun run;
  run.radius = 4.0f;
  ASSERT_TRUE(focus_filter_image(run, flat, w, h, &out));
  EXPECT_EQ(out, flat);  // the borders included
  // High pass: the lightness becomes 128, hue and saturation kept.
  run.mode = kFocusHighPass;
  ASSERT_TRUE(focus_filter_image(run, flat, w, h, &out));
  const uint32_t hls = rgb_to_hls(flat[0]);
  EXPECT_EQ(out[5], hls_to_rgb((hls & 0xFFFF00FFu) | (128u << 8)));
  run.channel = FocusChannel::kMask;
  ASSERT_TRUE(focus_filter_image(run, flat, w, h, &out));
  EXPECT_EQ(out[5], 0x40A05080u);
  run.channel = FocusChannel::kTransparency;
  ASSERT_TRUE(focus_filter_image(run, flat, w, h, &out));
  EXPECT_EQ(out[5], 0x80A05020u);
  // Sharpen with no strength leaves a mask as it was.
  const std::vector<uint32_t> noise = Noise(w, h, 4);
  run.mode = kFocusSharpen;
  run.channel = FocusChannel::kMask;
  run.p1 = run.p2 = 0.0f;
  ASSERT_TRUE(focus_filter_image(run, noise, w, h, &out));
  EXPECT_EQ(out, noise);
}

// A current 30 x 40 noise document in an edit area, with a recording
// session and the focus commands registered.
class FocusCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    install_effectsdialogs_services();
    ASSERT_TRUE(InitScriptEngine());
    doc_ = bwtest::NoisePicture(30, 40, "/docs/art/focus.rif", 7);
    ASSERT_NE(doc_, nullptr);
    static constexpr int32_t kUnit[4] = {65536, 0, 0, 65536};
    set_view_transform(&doc_->view_transform, LongPoint{0, 0}, LongPoint{0, 0}, 65536, kUnit);
    view_.document = doc_;
    view_.visible = QDRect{0, 0, 30, 40};
    doc_->edit_area = &view_;
    set_current_picture(doc_);
    stream_ = create_record_stream(StreamMedium::kMemory);
    ASSERT_NE(stream_, nullptr);
    stream_->flags |= kStreamWriting | kStreamRecording;
  }
  void TearDown() override {
    close_record_stream(stream_);
    delete stream_;
    set_current_picture(nullptr);
    doc_->edit_area = nullptr;
    release_picture(doc_);
  }
  std::vector<uint8_t> Recorded() const {
    return std::vector<uint8_t>(stream_->block.begin(),
                                stream_->block.begin() + stream_->write_position);
  }
  static bool Play(const std::vector<uint8_t>& r) {
    const ScriptCommandDecl* decl = script_command_decl_of_type(int16_t(bp::LoadBE16(r.data())));
    return decl != nullptr && decl->entries.play != nullptr &&
           decl->entries.play(r.data(), r.size(), ScriptPlayback{});
  }
  static std::vector<uint8_t> Line(const std::string& text) {
    bool ok = false;
    std::vector<uint8_t> bytes = bwtest::ImportScriptText(text, &ok);
    EXPECT_TRUE(ok) << text;
    return bytes;
  }
  canvas* doc_ = nullptr;
  EditArea view_;
  record_stream* stream_ = nullptr;
};

TEST_F(FocusCommands, TheLinesReadPrintAndHoldTheirRanges) {
  struct Case {
    const char* line;
    const char* printed;
  };
  for (const Case& c : {
           Case{"soften radius 0.5\n", "soften radius    0.50000\n"},
           Case{"soften radius 150\n", "soften radius  100.00000\n"},
           Case{"highpass radius 0.5\n", "highpass radius    1.00000\n"},
           Case{"sharpen radius 150 highlight 0.5 shadow 2\n",
                "sharpen radius  100.00000 highlight    0.50000 shadow    1.00000\n"},
           Case{"motion_blur radius 10 angle 4 thinness 0\n",
                "motion_blur radius   10.00000 angle    3.14259 thinness    0.00990\n"},
       })
    EXPECT_EQ(bwtest::ExportScriptText(Line(c.line)), c.printed) << c.line;
  EXPECT_EQ(Line("soften radius 2\n"),
            (std::vector<uint8_t>{0, 21, 0, 0, 0, 0, 0, 12, 0x40, 0, 0, 0}));
  EXPECT_EQ(Line("motion_blur radius 10 angle 0 thinness 1\n").size(), 20u);
  bool ok = true;
  for (const char* bad : {"soften\n", "soften radius\n", "sharpen radius 3 highlight 1\n",
                          "highpass radius 3 more\n"}) {
    bwtest::ImportScriptText(bad, &ok);
    EXPECT_FALSE(ok) << bad;
  }
}

TEST_F(FocusCommands, APlayedSoftenFiltersTheCanvasUnderUndoAndIsRecordedOnce) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint8_t> record = Line("soften radius 2.5\n");
  ASSERT_TRUE(Play(record));
  FocusRun run;
  run.radius = 2.5f;
  std::vector<uint32_t> want;
  ASSERT_TRUE(focus_filter_image(run, before, 40, 30, &want));
  EXPECT_EQ(bwtest::PicturePixels(doc_), want);
  EXPECT_EQ(Recorded(), record);
  undo_command(false);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(FocusCommands, ThePreviewShowsTheFilteredMiddleAndLeavesTheDocument) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  FocusPreview p;
  ASSERT_TRUE(
      focus_filter_preview(kFocusSoften, doc_, QDRect{0, 0, 30, 40}, 3.0f, 1.0f, 1.0f, 16, &p));
  ASSERT_EQ(p.width, 16);
  ASSERT_EQ(p.height, 16);
  FocusRun run;
  run.radius = 3.0f;
  std::vector<uint32_t> want;
  ASSERT_TRUE(focus_filter_image(run, before, 40, 30, &want));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      ASSERT_EQ(p.pixels[size_t(y * 16 + x)], want[size_t((7 + y) * 40 + 12 + x)] & 0x00FFFFFFu)
          << x << "," << y;
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(FocusCommands, AMaskChannelIsHighPassedAndTheCanvasKept) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* plane = current_channel_plane(doc_);
  const std::vector<uint8_t> grey(40, 77);
  for (int y = 0; y < 30; ++y)
    ASSERT_TRUE(PutPictureRowBytes(plane, int16_t(y), 0, 40, grey.data()));
  const std::vector<uint32_t> canvas_before = bwtest::PicturePixels(doc_);
  ASSERT_TRUE(Play(Line("highpass radius 3\n")));
  std::vector<uint8_t> row(40);
  for (int y = 0; y < 30; ++y) {
    ASSERT_TRUE(GetPictureRowBytes(plane, int16_t(y), 0, 40, row.data(), false));
    ASSERT_EQ(row, std::vector<uint8_t>(40, 128)) << y;
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), canvas_before);
}

TEST_F(FocusCommands, ACancelOrAFailureLeavesThePixelsAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  {
    bwtest::ProgressWatch watch;
    watch.cancel = [&] { return watch.checks >= 4; };
    ASSERT_TRUE(Play(Line("sharpen radius 4 highlight 1 shadow 1\n")));
    EXPECT_GE(watch.checks, 4);
  }
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  focus_filter_faults().fail_buffers = true;
  const Status failed = do_focus_command(kFocusMotionBlur, true);
  EXPECT_EQ(failed.message, 11);
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Recorded().empty());
  // Neither left an undo entry behind for the user's next Undo to spend.
  EXPECT_EQ(top_undo_entry(doc_), nullptr);
}

}  // namespace
}  // namespace focus_filter_test
