// Depth of Field: the kernel radii, the blur against the falloff kernel's
// own sample (colour, weighted layer and channel), the growth of a
// spreading layer, one thread against four, the record and its text (held
// radii, wide "using"), replay, a missing control channel and cancel.
#include "app/effects/image/DepthOfField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BrushEngine/host/ChannelKinds.h"
#include "app/brushes/FalloffKernel.h"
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
#include "rip/PicDB.h"
#include "stylise_fixture.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace depth_of_field_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

constexpr int32_t kH = 24, kW = 36;

class DepthOfField : public stylise_test::StyliseDocument {
 protected:
  DepthOfField()
      : StyliseDocument({.height = kH,
                         .width = kW,
                         .path = "/docs/art/dof.rif",
                         .seed = 5,
                         .script_engine = true}) {}
  static void Set(double maximum, double minimum, int16_t using_source) {
    fximage::VariableBlurSettings& s = fximage::variable_blur_settings();
    s.maximum = maximum;
    s.minimum = minimum;
    s.using_source = using_source;
  }
};

// Radii as the pass takes them: 16.16, rounded.
int32_t Fixed(double r) {
  return int32_t(r * 65536.0 + 0.5);
}

int32_t Luminance(uint32_t p) {
  return (30 * int32_t((p >> 16) & 0xFF) + 59 * int32_t((p >> 8) & 0xFF) + 11 * int32_t(p & 0xFF)) /
         100;
}

// The blur of a whole canvas pixel by pixel through the falloff kernel's
// own gather and sample, the kernel chosen by `control`.
std::vector<uint32_t> Reference(canvas* c, double maximum, double minimum,
                                int32_t (*control)(uint32_t)) {
  const std::vector<uint32_t> src = bwtest::PicturePixels(c);
  FalloffKernel kernels[256];
  for (int32_t i = 0; i < 256; ++i) {
    init_falloff_kernel(&kernels[i],
                        fximage::variable_blur_radius(Fixed(minimum), Fixed(maximum), i));
    EXPECT_TRUE(build_falloff_kernel_weights(&kernels[i]));
  }
  const FalloffSource source{colour_plane_of(c), c->width, c->height, false};
  std::vector<uint32_t> out(src.size()), buffer;
  for (int32_t y = 0; y < c->height; ++y)
    for (int32_t x = 0; x < c->width; ++x) {
      const uint32_t own = src[size_t(y * c->width + x)];
      const FalloffKernel& k = kernels[255 - control(own)];
      buffer.assign(k.weights.size(), 0);
      EXPECT_TRUE(fetch_kernel_source_rows(k, source, nullptr, y, x, buffer.data()));
      out[size_t(y * c->width + x)] =
          (own & 0xFF000000u) | falloff_kernel_sample(k, buffer.data(), {});
    }
  return out;
}

TEST(VariableBlurRadius, KernelIFollowsTheRoundedShare) {
  struct Case {
    double minimum, maximum;
    int32_t i;
  } const cases[] = {{1, 20, 0},  {1, 20, 255}, {1, 20, 128}, {1, 20, 77},
                     {3, 3, 200}, {20, 1, 13},  {0, 100, 1},  {0.25, 0.5, 255}};
  for (const Case& c : cases) {
    const int32_t lo = Fixed(c.minimum), hi = Fixed(c.maximum);
    const int64_t want = lo + ((int64_t(hi - lo) * c.i + 128) >> 8);
    EXPECT_EQ(fximage::variable_blur_radius(lo, hi, c.i), want) << c.minimum << " " << c.i;
  }
  EXPECT_EQ(fximage::variable_blur_radius(Fixed(1), Fixed(20), 0), Fixed(1));
  EXPECT_EQ(fximage::variable_blur_radius(Fixed(4), Fixed(4), 255), Fixed(4));
}

// The estimate grows with the limit; the sliders' limit stays within
// 20..100.
TEST(VariableBlurRadius, TheMemoryEstimateGrowsWithTheLimit) {
  const int64_t at20 = fximage::variable_blur_memory_estimate(1000, Fixed(20));
  const int64_t at100 = fximage::variable_blur_memory_estimate(1000, Fixed(100));
  EXPECT_GT(at100, at20);
  // One kernel of radius 1 (3 x 3) is the smallest of the 256.
  EXPECT_GE(at20, 9 * 1000 + 4 * 41 * 41 + 4 * 256 * 9);
  const int32_t limit = fximage::variable_blur_slider_limit(1000);
  EXPECT_GE(limit, Fixed(20) - 1);
  EXPECT_LE(limit, Fixed(100));
}

// Uniform control (using 1) takes the minimum radius everywhere, and the
// luminance (using 3) a radius per pixel: both exactly as the falloff
// kernel samples them.
TEST_F(DepthOfField, TheBlurIsTheFalloffKernelsOwnSample) {
  struct Case {
    double maximum, minimum;
    int16_t using_source;
    int32_t (*control)(uint32_t);
  } const cases[] = {
      {9.0, 2.5, 1, [](uint32_t) { return 255; }},
      {6.0, 0.0, 3, &Luminance},
      {3.0, 3.0, 3, &Luminance},  // one radius everywhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    const std::vector<uint32_t> want = Reference(doc_, c.maximum, c.minimum, c.control);
    Set(c.maximum, c.minimum, c.using_source);
    ASSERT_TRUE(fximage::run_variable_blur(false).ok());
    EXPECT_EQ(bwtest::PicturePixels(doc_), want);
    undo_command(false);
  }
  EXPECT_EQ(Records().size(), 3u);
}

// A selection limits the result to what it selects; the pixels inside are
// blurred from the whole picture around them, outside they stay.
TEST_F(DepthOfField, ASelectionLimitsTheBlur) {
  const QDRect selected{6, 9, 15, 25};
  TilePicture* plane = colour_plane_of(doc_);
  for (int32_t y = selected.top; y < selected.bottom; ++y)
    for (int32_t x = selected.left; x < selected.right; ++x) {
      // The canvas keeps its selection mask in bits 24-31, 0 selected.
      const uint32_t v = GetPicturePixel(plane, int16_t(y), int16_t(x)) & 0x00FFFFFFu;
      ASSERT_TRUE(WritePictureRow(plane, y, x, 1, &v));
    }
  doc_->selection_active = 1;
  doc_->has_marquee = 1;
  doc_->marquee_rect = selected;
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const std::vector<uint32_t> blurred = Reference(doc_, 4.0, 4.0, [](uint32_t) { return 255; });
  Set(4.0, 4.0, 1);
  ASSERT_TRUE(fximage::run_variable_blur(false).ok());
  const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const size_t i = size_t(y * kW + x);
      const bool inside =
          y >= selected.top && y < selected.bottom && x >= selected.left && x < selected.right;
      ASSERT_EQ(after[i], inside ? blurred[i] : before[i]) << x << "," << y;
    }
}

// A radius of 0.5 or less is a 1 x 1 kernel: nothing changes.
TEST_F(DepthOfField, HalfAPixelOrLessChangesNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  Set(0.5, 0.0, 3);
  ASSERT_TRUE(fximage::run_variable_blur(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
}

TEST_F(DepthOfField, OneAndFourThreadsGiveTheSameBytes) {
  ASSERT_NO_FATAL_FAILURE(UseNoiseDocument(70, 300, 9));
  Set(7.3, 0.4, 3);
  const auto results = PixelsAtOneAndFourThreads(&fximage::run_variable_blur);
  EXPECT_EQ(results[0], results[1]);
}

// A layer whose transparency takes part grows by ceil(maximum): its colour
// spreads into the empty pixels around it, weighted as the kernel weighs
// it, and Undo puts the bounds back.
TEST_F(DepthOfField, ASpreadingLayerGrowsByTheMaximumRadius) {
  const QDRect bounds{8, 10, 16, 20};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  const QDRect inside{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 8),
                      int16_t(l->content_h + 10)};
  fill_layer_rect(l, inside, 0x00336699u, true, false);
  // The layer's pixels as the pass reads them: the rectangle before
  // growing, empty copies of its edge outside it.
  std::vector<uint32_t> before(size_t(l->width) * size_t(l->height));
  for (int32_t y = 0; y < l->height; ++y)
    ReadPictureRow(colour_plane_of(l), y, 0, l->width, &before[size_t(y) * size_t(l->width)]);
  Set(2.5, 2.5, 1);
  ASSERT_TRUE(fximage::run_variable_blur(false).ok());
  EXPECT_EQ(l->bounds.top, 5);
  EXPECT_EQ(l->bounds.left, 7);
  EXPECT_EQ(l->bounds.bottom, 19);
  EXPECT_EQ(l->bounds.right, 23);
  FalloffKernel k;
  init_falloff_kernel(&k, Fixed(2.5));
  ASSERT_TRUE(build_falloff_kernel_weights(&k));
  const auto at = [&](int32_t y, int32_t x) {
    const int32_t cy = std::clamp<int32_t>(y, inside.top, inside.bottom - 1);
    const int32_t cx = std::clamp<int32_t>(x, inside.left, inside.right - 1);
    const uint32_t p = before[size_t(cy) * size_t(l->width) + size_t(cx)];
    return y == cy && x == cx ? p : p | 0xFF000000u;
  };
  std::vector<uint32_t> buffer(k.weights.size()), row(size_t(l->width));
  for (int32_t y = inside.top - 3; y < inside.bottom + 3; ++y) {
    ReadPictureRow(colour_plane_of(l), y, 0, l->width, row.data());
    for (int32_t x = inside.left - 3; x < inside.right + 3; ++x) {
      size_t n = 0;
      for (int32_t i = k.top; i < k.bottom; ++i)
        for (int32_t j = k.left; j < k.right; ++j) buffer[n++] = at(y + i, x + j);
      ASSERT_EQ(row[size_t(x)],
                falloff_kernel_sample(k, buffer.data(), {.with_transparency = true}))
          << x << "," << y;
    }
  }
  // Beside the content the colour has spread.
  ReadPictureRow(colour_plane_of(l), inside.top + 4, 0, l->width, row.data());
  EXPECT_LT(row[size_t(inside.left - 1)] >> 24, 0xFFu);
  EXPECT_EQ(row[size_t(inside.left - 1)] & 0xFFFFFF, 0x336699u);
  undo_command(false);
  EXPECT_EQ(l->bounds.left, 10);
  EXPECT_EQ(l->bounds.bottom, 16);
}

// A mask channel is blurred from its own samples; the colours stay.
TEST_F(DepthOfField, AChannelIsBlurredAlone) {
  ASSERT_NE(seltest::select_channel_kind(doc_, kChannelMask), nullptr);
  TilePicture* channel = current_channel_plane(doc_);
  ASSERT_NE(channel, nullptr);
  std::vector<uint8_t> bytes(kW);
  for (int16_t y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) bytes[size_t(x)] = x < kW / 2 ? 0 : 200;
    PutPictureRowBytes(channel, y, 0, kW, bytes.data());
  }
  const std::vector<uint32_t> colour = bwtest::PicturePixels(doc_);
  Set(3.0, 3.0, 1);
  ASSERT_TRUE(fximage::run_variable_blur(false).ok());
  GetPictureRowBytes(channel, 10, 0, kW, bytes.data(), false);
  EXPECT_EQ(bytes[2], 0);
  EXPECT_GT(bytes[kW / 2 - 1], 0);
  EXPECT_LT(bytes[kW / 2], 200);
  EXPECT_EQ(bytes[size_t(kW - 2)], 200);
  EXPECT_EQ(bwtest::PicturePixels(doc_), colour);
}

// The record is 18 bytes and prints in its own form; radii beyond 0..100
// are held there (a line and a stored record alike), and "using" names any
// channel entry the record can hold.
TEST_F(DepthOfField, TheRecordPrintsAndHoldsItsRadii) {
  bool ok = false;
  const std::vector<uint8_t> record =
      bwtest::ImportScriptText("variable_blur_concentration maximum 20 minimum 1 using 3\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 18u);
  EXPECT_EQ(bp::LoadBE16(record.data()), 257);
  EXPECT_EQ(bp::LoadBE32(record.data() + 4), 18u);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 8)), 20 * 65536);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 12)), 65536);
  EXPECT_EQ(bp::LoadBE16(record.data() + 16), 3);
  EXPECT_EQ(bwtest::ExportScriptText(record),
            "variable_blur_concentration maximum   20.000 minimum    1.000 using 3\n");

  const std::vector<uint8_t> held = bwtest::ImportScriptText(
      "variable_blur_concentration maximum 5000 minimum -4 using 12\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(held.size(), 18u);
  EXPECT_EQ(int32_t(bp::LoadBE32(held.data() + 8)), 100 * 65536);
  EXPECT_EQ(int32_t(bp::LoadBE32(held.data() + 12)), 0);
  EXPECT_EQ(bp::LoadBE16(held.data() + 16), 12);

  // A stored record beyond the range plays held to it, and records itself.
  std::vector<uint8_t> stored = record;
  bp::StoreBE32(stored.data() + 8, uint32_t(-7 * 65536));
  bp::StoreBE32(stored.data() + 12, uint32_t(0x7FFFFFFF));
  bp::StoreBE16(stored.data() + 16, 1);
  const sc::ScriptCommandDecl* decl =
      sc::script_command_decl_of_type(sc::kRecordVariableBlurConcentration);
  ASSERT_NE(decl, nullptr);
  ASSERT_TRUE(decl->entries.play(stored.data(), stored.size(), {}));
  EXPECT_EQ(fximage::variable_blur_settings().maximum, 0.0);
  EXPECT_EQ(fximage::variable_blur_settings().minimum, 100.0);
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(int32_t(bp::LoadBE32(records[0].data() + 12)), 100 * 65536);
}

// A control channel the document does not have fails the run: nothing
// changes, no undo entry stays, nothing is recorded.
TEST_F(DepthOfField, AMissingControlChannelChangesNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  Set(5.0, 1.0, 9);
  EXPECT_FALSE(fximage::run_variable_blur(false).ok());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
  EXPECT_FALSE(undo_enabled_state());
}

TEST_F(DepthOfField, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  Set(4.0, 1.0, 3);
  EXPECT_TRUE(fximage::run_variable_blur(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace depth_of_field_test
