// Zoom Blur: the factors, amount 0, the blur against the 12-bit samplers
// (colour and weighted, a centre in the picture and one far outside it),
// the growth of a spreading layer, one thread against four, the record and
// its text, replay, the centre picked by a click, and cancel.
#include "app/effects/image/ZoomBlur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/compositing/PointCompositing.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/effects/image/effectsimage_wiring.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scripts/ScriptText.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/endian.h"
#include "platform/os/extended_number.h"
#include "rip/FixedMath.h"
#include "rip/PicDB.h"
#include "rip/SubpixelSampling.h"
#include "stylise_fixture.h"
#include "support/picture_pixels.h"
#include "support/progress_watch.h"
#include "support/script_text_bytes.h"

namespace zoom_blur_test {
namespace {

namespace bp = bw::platform;
namespace sc = bw::scriptcore;

constexpr int32_t kOne = 65536;
constexpr int32_t kH = 22, kW = 34;

class ZoomBlur : public stylise_test::StyliseDocument {
 protected:
  ZoomBlur()
      : StyliseDocument({.height = kH,
                         .width = kW,
                         .path = "/docs/art/zoom.rif",
                         .seed = 3,
                         .script_engine = true}) {}
  static void Set(double amount, bool in, int32_t cx, int32_t cy) {
    fximage::ZoomBlurSettings& s = fximage::zoom_blur_settings();
    s.amount = amount;
    s.in = in;
    s.centre_x = cx;
    s.centre_y = cy;
  }
};

TEST(ZoomFactors, NearAndFarFollowTheAmountWithTenAsTheCap) {
  struct Case {
    double amount;
    bool in;
    int32_t near, far;
  } const cases[] = {
      {0.0, false, kOne, kOne},     {0.5, false, kOne, 2 * kOne}, {0.5, true, kOne / 2, kOne},
      {0.95, false, kOne, 0xA0000}, {1.0, false, kOne, 0xA0000},  {0.9, true, 6554, kOne},
      {1.0, true, 0, kOne},
  };
  for (const Case& c : cases) {
    const fximage::ZoomFactors f = fximage::zoom_factors(c.amount, c.in);
    EXPECT_EQ(f.near, c.near) << c.amount << " " << c.in;
    EXPECT_EQ(f.far, c.far) << c.amount << " " << c.in;
  }
}

// Amount 0 takes two samples at the pixel itself: nothing changes, either
// way.
TEST_F(ZoomBlur, AmountZeroLeavesEveryPixel) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  for (const bool in : {false, true}) {
    Set(0.0, in, 5 * kOne, 7 * kOne);
    ASSERT_TRUE(fximage::run_zoom_blur(false).ok());
    EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  }
}

// Every pixel is the mean of the 12-bit samplers' values on its segment,
// for a centre inside the picture and one far outside it (whose positions
// pass 32 bits).
uint32_t ReferencePixel(const SampleLayer& layer, int32_t x, int32_t y, int64_t cx, int64_t cy,
                        const fximage::ZoomFactors& f, uint32_t own, bool weighted) {
  const int64_t px = int64_t(x) * kOne, py = int64_t(y) * kOne;
  const int64_t ax = cx + f.near * (px - cx) / kOne, ay = cy + f.near * (py - cy) / kOne;
  const int64_t bx = cx + f.far * (px - cx) / kOne, by = cy + f.far * (py - cy) / kOne;
  const int64_t dx = bx - ax, dy = by - ay;
  int32_t n = 120;
  if (std::llabs(dx) < (int64_t(1) << 31) && std::llabs(dy) < (int64_t(1) << 31))
    n = std::clamp((int_distance(int32_t(dx), int32_t(dy)) + 0x8000) >> 16, 2, 120);
  int64_t sum[4] = {0, 0, 0, 0};
  for (int32_t k = 0; k < n; ++k) {
    // Beyond the picture a sample takes its edge: any position past it
    // samples as one just past it.
    const auto fit = [](int64_t v) {
      return int32_t(std::clamp<int64_t>(v + 0x8000, -4 * kOne, 1000 * kOne));
    };
    int16_t s[4] = {0, 0, 0, 0};
    if (weighted) {
      EXPECT_TRUE(sample_layer_argb12(&layer, fit(ax + k * (dx / n)), fit(ay + k * (dy / n)), s));
      const int64_t w = 4080 - s[3];
      for (int c = 0; c < 3; ++c) sum[c] += (s[c] * w + 2048) >> 12;
      sum[3] += w;
    } else {
      EXPECT_TRUE(sample_layer_rgb12(&layer, fit(ax + k * (dx / n)), fit(ay + k * (dy / n)), s));
      for (int c = 0; c < 3; ++c) sum[c] += s[c];
    }
  }
  const auto clamp = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); };
  if (!weighted) {
    const auto avg = [&](int64_t v) { return clamp(((v + n / 2) / n + 8) >> 4); };
    return (own & 0xFF000000u) | avg(sum[0]) << 16 | avg(sum[1]) << 8 | avg(sum[2]);
  }
  const int64_t c6 = sum[3] >> 6;
  if (c6 == 0) return 0xFF000000u;
  const auto ch = [&](int64_t v) { return clamp((((v << 6) + c6 / 2) / c6 + 8) >> 4); };
  const uint32_t alpha = clamp(((sum[3] + n / 2) / n + 8) >> 4);
  return (255 - alpha) << 24 | ch(sum[0]) << 16 | ch(sum[1]) << 8 | ch(sum[2]);
}

TEST_F(ZoomBlur, TheBlurIsTheMeanOfTheSamplersValues) {
  struct Case {
    double amount;
    bool in;
    int32_t cx, cy;
  } const cases[] = {
      {0.3, false, 11 * kOne + 3000, 9 * kOne},
      {0.6, true, -20000 * kOne, 30000 * kOne},
      // Ten times the distance to a far centre passes 32 bits.
      {0.95, false, -20000 * kOne, 30000 * kOne},
  };
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  const SampleLayer layer = sample_layer_of(doc_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cx);
    Set(c.amount, c.in, c.cx, c.cy);
    ASSERT_TRUE(fximage::run_zoom_blur(false).ok());
    const std::vector<uint32_t> after = bwtest::PicturePixels(doc_);
    undo_command(false);
    const fximage::ZoomFactors f = fximage::zoom_factors(c.amount, c.in);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        ASSERT_EQ(after[size_t(y * kW + x)],
                  ReferencePixel(layer, x, y, c.cx, c.cy, f, before[size_t(y * kW + x)], false))
            << x << "," << y;
  }
  EXPECT_EQ(Records().size(), 3u);
}

// A layer whose transparency takes part grows by how far its corners'
// samples reach, so its colour streaks beyond its former edges, weighted by
// opacity as the samplers see it.
TEST_F(ZoomBlur, ASpreadingLayerGrowsByTheZoomedExtent) {
  const QDRect bounds{8, 10, 16, 20};
  layer* l = new_layer_for_rect(doc_, bounds, kTransparentFill);
  ASSERT_NE(l, nullptr);
  l->bounds = bounds;
  append_child(doc_, l);
  doc_->current_floater = l;
  const QDRect inside{int16_t(l->content_v), int16_t(l->content_h), int16_t(l->content_v + 8),
                      int16_t(l->content_h + 10)};
  fill_layer_rect(l, inside, 0x00336699u, true, false);
  const SampleLayer before = sample_layer_of(l);
  std::vector<uint32_t> own(size_t(l->width) * size_t(l->height));
  for (int32_t y = 0; y < l->height; ++y)
    ReadPictureRow(colour_plane_of(l), y, 0, l->width, &own[size_t(y) * size_t(l->width)]);
  // Zooming in about the layer's middle: content at q reaches c + 2 (q - c).
  Set(0.5, true, 15 * kOne, 12 * kOne);
  // The reference reads the layer before the run: a copy of its plane.
  TilePictureRef copy;
  ASSERT_TRUE(copy.Create(nullptr, l->width, l->height, int32_t(kTransparentFill), kPixelARGB, 0,
                          0.0, 0.0));
  for (int32_t y = 0; y < l->height; ++y)
    WritePictureRow(copy.GetPicture(), y, 0, l->width, &own[size_t(y) * size_t(l->width)]);
  SampleLayer frozen = before;
  frozen.colour = copy.GetPicture();
  ASSERT_TRUE(fximage::run_zoom_blur(false).ok());
  EXPECT_EQ(l->bounds.top, 3);
  EXPECT_EQ(l->bounds.left, 4);
  EXPECT_EQ(l->bounds.bottom, 19);
  EXPECT_EQ(l->bounds.right, 24);
  const fximage::ZoomFactors f = fximage::zoom_factors(0.5, true);
  const int64_t cx = 15 * int64_t(kOne) - int64_t(l->origin_h) * kOne;
  const int64_t cy = 12 * int64_t(kOne) - int64_t(l->origin_v) * kOne;
  std::vector<uint32_t> row(size_t(l->width));
  for (int32_t y = inside.top - 5; y < inside.bottom + 3; ++y) {
    ReadPictureRow(colour_plane_of(l), y, 0, l->width, row.data());
    for (int32_t x = inside.left - 6; x < inside.right + 4; ++x)
      ASSERT_EQ(row[size_t(x)], ReferencePixel(frozen, x, y, cx, cy, f,
                                               own[size_t(y) * size_t(l->width) + size_t(x)], true))
          << x << "," << y;
  }
  // Below the former bottom edge the colour has streaked out.
  ReadPictureRow(colour_plane_of(l), inside.bottom + 1, 0, l->width, row.data());
  EXPECT_LT(row[size_t(inside.left + 5)] >> 24, 0xFFu);
  undo_command(false);
  EXPECT_EQ(l->bounds.top, 8);
  EXPECT_EQ(l->bounds.right, 20);
}

TEST_F(ZoomBlur, OneAndFourThreadsGiveTheSameBytes) {
  ASSERT_NO_FATAL_FAILURE(UseNoiseDocument(60, 260, 8));
  Set(0.2, false, 90 * kOne + 123, 17 * kOne);
  const auto results = PixelsAtOneAndFourThreads(&fximage::run_zoom_blur);
  EXPECT_EQ(results[0], results[1]);
}

// The record is 30 bytes and prints in its own form; a replay records it
// once, its centre unclamped.
TEST_F(ZoomBlur, TheRecordPrintsAndReplays) {
  bool ok = false;
  const std::vector<uint8_t> record =
      bwtest::ImportScriptText("zoom_blur amount 0.1 in 0 cen_x 12.5 cen_y -30000.25\n", &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(record.size(), 30u);
  EXPECT_EQ(bp::LoadBE16(record.data()), 258);
  EXPECT_EQ(bp::LoadBE32(record.data() + 4), 30u);
  EXPECT_DOUBLE_EQ(bp::extended_to_double(record.data() + 8), 0.1);
  EXPECT_EQ(bp::LoadBE16(record.data() + 20), 0);
  EXPECT_EQ(int32_t(bp::LoadBE32(record.data() + 22)), 12 * kOne + kOne / 2);
  const std::string text = bwtest::ExportScriptText(record);
  EXPECT_EQ(text.substr(0, 32), "zoom_blur amount  0.10000 in 0 c") << text;
  EXPECT_NE(text.find("cen_x 12.5000 cen_y"), std::string::npos) << text;
  EXPECT_EQ(bwtest::ImportScriptText(text, &ok), record);

  const sc::ScriptCommandDecl* decl = sc::script_command_decl_of_type(sc::kRecordZoomBlur);
  ASSERT_NE(decl, nullptr);
  ASSERT_TRUE(decl->entries.play(record.data(), record.size(), {}));
  const auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], record);
  EXPECT_EQ(fximage::zoom_blur_settings().centre_x, 12 * kOne + kOne / 2);
}

// Unset, the centre is the middle of the target; a click on the document
// while the dialog is up moves it there.
TEST_F(ZoomBlur, TheCentreIsTheMiddleUntilAClickPicksIt) {
  ASSERT_TRUE(fximage::run_zoom_blur(false).ok());
  EXPECT_EQ(fximage::zoom_blur_settings().centre_x, (kW / 2) * kOne);
  EXPECT_EQ(fximage::zoom_blur_settings().centre_y, (kH / 2) * kOne);
  fximage::ZoomBlurEventDelegate delegate;
  DocEventContext click;
  click.document = doc_;
  click.where = DocEventPosition{5, 7};
  delegate.HandleEvent(click);
  EXPECT_EQ(fximage::zoom_blur_settings().centre_x, 7 * kOne);
  EXPECT_EQ(fximage::zoom_blur_settings().centre_y, 5 * kOne);
}

TEST_F(ZoomBlur, ACancelUndoesTheRunAndRecordsNothing) {
  const std::vector<uint32_t> before = bwtest::PicturePixels(doc_);
  bwtest::ProgressWatch watch;
  watch.cancel = [&] { return watch.checks >= 3; };
  Set(0.4, false, 3 * kOne, 3 * kOne);
  EXPECT_TRUE(fximage::run_zoom_blur(false).cancelled());
  EXPECT_EQ(bwtest::PicturePixels(doc_), before);
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace zoom_blur_test
