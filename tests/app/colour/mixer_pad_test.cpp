// The mixer pad: view steps and modes, display, sampling, the colour patch
// and bristle colours the engine exchanges with it, and the swatches.
#include "app/colour/MixerPad.h"

#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "app/colour/ColorSetEngineCallbacks.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerTools.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/PaletteServices.h"
#include "support/data_source_log.h"

namespace mixer_pad_test {

class Pad : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_mixer_pad_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
    log = std::make_unique<bwtest::DataSourceLog>();
  }
  void TearDown() override {
    log.reset();
    reset_mixer_pad_for_tests();
    reset_current_colours_for_tests();
    reset_engine_host_for_tests();
  }
  static uint32_t& pixel(int x, int y) {
    return mixer_pad().GetPixels()[size_t(y) * kMixerPadSize + size_t(x)];
  }
  std::unique_ptr<bwtest::DataSourceLog> log;
};

TEST_F(Pad, ZoomStepsStopAtAQuarterAndAtEight) {
  MixerPad& pad = mixer_pad();
  const float out[] = {0.5f, 0.25f, 0.25f};
  for (float expected : out) {
    pad.ZoomOut();
    EXPECT_EQ(pad.GetScale(), expected);
  }
  pad.ResetZoom();
  const float in[] = {2, 4, 8, 8};
  for (float expected : in) {
    pad.ZoomIn();
    EXPECT_EQ(pad.GetScale(), expected);
  }
  EXPECT_GE(log->of('c').size(), 8u);
  EXPECT_EQ(log->of('c').back().id, kSourceMixerPaletteUpdate);
}

TEST_F(Pad, ModesOutsideTheRangeLeaveNoModeAndPublishAllOnes) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.EnsureReady(), 0);
  EXPECT_EQ(pad.GetMode(), kMixerPaint) << "the default tool without an application default";
  EXPECT_EQ(pad.SetMode(kMixerSmear), 0);
  EXPECT_EQ(log->values[kSourceCurrentMixerToolId], kMixerSmear);
  for (int32_t bad : {7, -2, 6}) {
    EXPECT_EQ(pad.SetMode(bad), 0);
    EXPECT_EQ(pad.GetMode(), kMixerNoMode) << bad;
    EXPECT_EQ(uint16_t(log->values[kSourceCurrentMixerToolId]), 0xFFFF) << bad;
  }
}

TEST_F(Pad, TheToolSourceDrivesTheMode) {
  install_mixer_data_sources();
  EXPECT_EQ(mixer_pad().GetMode(), kMixerPaint) << "the listener is told at once";
  mixer_current_tool_source()->SetValue(int16_t(kMixerSampleArea));
  EXPECT_EQ(mixer_pad().GetMode(), kMixerSampleArea);
  mixer_pad().Clear(false);
  EXPECT_TRUE(mixer_needs_update_source()->GetValue());
  MixerRect r;
  mixer_pad().TakeChangedRect(&r);
  EXPECT_EQ(r, (MixerRect{0, 0, 1600, 1600}));
  EXPECT_FALSE(mixer_needs_update_source()->GetValue());
}

TEST_F(Pad, BadSizesAreRefused) {
  MixerPad& pad = mixer_pad();
  EXPECT_EQ(pad.SetSize(0, 0), 6);
  EXPECT_EQ(pad.SetSize(0, 10), 6);
  EXPECT_EQ(pad.GetPixels(), nullptr);
  EXPECT_EQ(pad.SetSize(3, 2), 0);
  EXPECT_EQ(pad.Width(), 3);
}

TEST_F(Pad, CompositingKeepsTransparentPixelsOutOfTheColour) {
  // Half-transparent over nothing is the source itself.
  EXPECT_EQ(bw::colour::composite_over(0x80336699u, 0x00000000u), 0x80336699u);
  EXPECT_EQ(bw::colour::composite_over(0x00FFFFFFu, 0x80102030u), 0x80102030u);
  // Over an opaque pixel: the 8-bit blend, which keeps the destination's top.
  EXPECT_EQ(bw::colour::composite_over(0x80FF0000u, 0xFF0000FFu),
            bw::colour::composite_over_opaque(0x80FF0000u, 0xFF0000FFu));
  EXPECT_EQ(bw::colour::composite_over_opaque(0x80FF0000u, 0xFF0000FFu) >> 24, 0xFFu);
  // Two half-transparent layers build up coverage.
  const uint32_t both = bw::colour::composite_over(0x80FF0000u, 0x800000FFu);
  EXPECT_GT(both >> 24, 0x80u);
  EXPECT_GT((both >> 16) & 0xFF, both & 0xFF);
}

TEST_F(Pad, SamplingShowsTheBackgroundThroughEmptyPaint) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.EnsureReady(), 0);
  EXPECT_EQ(pad.ShownColourAt(10, 10, false), 0x00FFFFFBu);
  pad.SampleColourAt(10.7f, 10.2f);
  EXPECT_EQ(current_colour_slot().rgb, 0xFFFFFBu);
  // Zoomed out, a 2 x 2 block of two reds and two empty pixels shows red
  // half over the background; empty pixels carry no weight, so the red
  // stays full where two black pixels would darken it.
  pad.SetBackground(0xFF000000u);
  pixel(100, 100) = pixel(101, 101) = 0xFFFF0000u;
  pad.SetView(0.5f, {0.5f, 0.5f}, 0xFF000000u, false);
  const uint32_t sparse = pad.ShownColourAt(100, 100, true);
  EXPECT_EQ(sparse >> 24, 0u) << "leaves the mixer opaque as 0";
  EXPECT_EQ(sparse & 0xFFFF, 0u);
  EXPECT_NEAR(double((sparse >> 16) & 0xFF), 127, 2) << "half coverage of full red";
  pad.SetView(0.5f, {0.5f, 0.5f}, 0xFFFFFFFFu, false);
  const uint32_t over_white = pad.ShownColourAt(100, 100, true);
  EXPECT_GE((over_white >> 16) & 0xFF, 254u);
  pixel(101, 100) = pixel(100, 101) = 0xFF000000u;
  EXPECT_LT((pad.ShownColourAt(100, 100, true) >> 16) & 0xFF, 140u) << "black does darken";
}

TEST_F(Pad, DrawFramesTheViewAndGreysTheMarginsOutsideThePad) {
  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.EnsureReady(), 0);
  for (int y = 800; y < 804; ++y)
    for (int x = 800; x < 804; ++x) pixel(x, y) = 0xFF00FF00u;
  // A view wider than the pad at a quarter: the pad is centred.
  pad.SetView(0.25f, {0.5f, 0.5f}, kMixerDefaultBackground, false);
  const QDRect view{0, 0, 420, 500};
  std::vector<uint32_t> pixels(420 * 500, 0xDEADBEEFu);
  pad.Draw({pixels.data(), 500, view}, view);
  const auto at = [&](int x, int y) { return pixels[size_t(y) * 500 + size_t(x)]; };
  EXPECT_EQ(at(0, 10), 0x666666u);
  EXPECT_EQ(at(499, 10), 0x666666u);
  EXPECT_EQ(at(10, 419), 0x666666u);
  EXPECT_EQ(at(10, 10), 0x606060u) << "left margin outside the pad";
  EXPECT_EQ(at(250, 210) & 0xFF00FF, 0u) << "the pad's centre in the view's centre";
  EXPECT_GE((at(250, 210) >> 8) & 0xFF, 254u);
  EXPECT_EQ(at(300, 250), 0xFFFFFBu);
}

TEST_F(Pad, WindowAndPadCoordinatesRoundTrip) {
  MixerPad& pad = mixer_pad();
  pad.SetView(2.0f, {0.0f, 0.0f}, kMixerDefaultBackground, false);
  const QDRect view{20, 10, 220, 310};
  const MixerVector p = pad.WindowToPad(view, {110, 70});
  EXPECT_EQ(p, (MixerVector{50, 25}));
  const QDRect r = pad.PadRectToWindow(view, {50, 25, 60, 30});
  EXPECT_EQ(r.left, 110);
  EXPECT_EQ(r.top, 70);
  EXPECT_EQ(r.right, 130);
  EXPECT_EQ(r.bottom, 80);
  // Far outside: clamped to the view.
  const QDRect c = pad.PadRectToWindow(view, {-500, -500, 5000, 5000});
  EXPECT_EQ(c.left, 10);
  EXPECT_EQ(c.right, 310);
}

TEST_F(Pad, ThePatchIsSampledAcrossItsCornersAndTheBristlesFromItsMiddle) {
  MixerPad& pad = mixer_pad();
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      pad.SetPatchEntry(i, j, 0xFF000000u | uint32_t(i) << 8 | uint32_t(j));
  EXPECT_EQ(pad.SamplePatch(-1, -1), pad.PatchEntry(0, 0));
  EXPECT_EQ(pad.SamplePatch(1, 1), pad.PatchEntry(99, 99));
  EXPECT_EQ(pad.SamplePatch(-5, 7), pad.PatchEntry(0, 99)) << "beyond the range: the edge";
  pad.MakeBristleColours();
  ASSERT_TRUE(pad.BristleColoursValid());
  for (int a = 0; a < 100; ++a) {
    const uint32_t c = pad.BristleColours()[size_t(a)];
    EXPECT_EQ((c >> 8) & 0xFF, uint32_t(a)) << "row a";
    EXPECT_GE(c & 0xFF, 25u);
    EXPECT_LE(c & 0xFF, 75u);
  }
}

TEST_F(Pad, TheEngineCallbacksExchangeColoursThroughThePad) {
  register_engine_globals();
  install_mixer_engine_callbacks();
  register_color_set_engine_callbacks();
  register_engine_globals();  // a rebuild of the table keeps the pad's entries
  engine_host_callbacks& cb = engine_state().callbacks;
  MixerPad& pad = mixer_pad();
  std::vector<EnginePixel> grid(100 * 100, 0x00123456u);
  grid[0] = 0x00FF0000u;
  EXPECT_FALSE(cb.mixer_has_brush_grid());
  cb.mixer_store_brush_grid(grid.data());
  EXPECT_TRUE(cb.mixer_has_brush_grid());
  EXPECT_EQ(cb.mixer_sample_brush_grid(-1, -1), 0xFFFF0000u) << "alpha forced to full";
  EXPECT_FALSE(pad.BristleColoursValid()) << "the bristles follow only in dirty-brush mode";

  EnginePixel a[100], b[100];
  uint8_t mirror = 9;
  EXPECT_FALSE(cb.mixer_take_brush_profile(a, b, &mirror));
  std::vector<EnginePixel> profile(100, 0xFF00FF00u);
  cb.mixer_store_brush_profile(profile.data(), 1);
  EXPECT_FALSE(pad.BristleColoursValid()) << "refused outside dirty-brush mode";
  pad.ToggleDirtyBrush();
  cb.mixer_store_brush_profile(profile.data(), 1);
  ASSERT_TRUE(cb.mixer_take_brush_profile(a, b, &mirror));
  EXPECT_EQ(a[42], 0xFF00FF00u);
  EXPECT_EQ(b[99], 0xFF00FF00u);
  EXPECT_EQ(mirror, 1);
  cb.clear_mixer_brush_colours();
  EXPECT_FALSE(pad.BristleColoursValid());
  EXPECT_FALSE(cb.mixer_has_brush_grid());
}

TEST_F(Pad, PublishedBristlesStampThePatchAlongTheStroke) {
  MixerPad& pad = mixer_pad();
  std::array<uint32_t, kBristles> colours{};
  for (int k = 0; k < kBristles; ++k) colours[size_t(k)] = 0xFF000000u | uint32_t(k);
  pad.PublishBristles(colours, 0, {1, 0});
  EXPECT_EQ(pad.PatchEntry(7, 3), colours[3]) << "rows carry the sequence";
  pad.PublishBristles(colours, 0, {-1, 0});
  EXPECT_EQ(pad.PatchEntry(7, 3), colours[96]);
  pad.PublishBristles(colours, 1, {0, -1});
  EXPECT_EQ(pad.PatchEntry(3, 7), colours[3]) << "columns, mirrored twice";
}

TEST_F(Pad, SwatchesStartAtTheirDefaultsAndIgnoreIndicesBeyondTheRow) {
  MixerSwatches& s = mixer_swatches();
  EXPECT_EQ(s.GetSwatch(0), 0xE01D2Du);
  EXPECT_EQ(s.GetSwatch(41), 0xFFFFFFu);
  EXPECT_EQ(s.GetSwatch(42), 0xFF000000u);
  EXPECT_EQ(s.GetSwatch(-1), 0xFF000000u);
  s.SetSwatch(42, 0x123456);
  s.SetSwatch(3, 0x123456);
  EXPECT_EQ(s.GetSwatch(3), 0x123456u);
  // A palette control's colour loses its top byte and the control redraws.
  struct Control : Quarn::Brushwerk::DataBinding::PaletteValueObject {
    int refreshes = 0;
    void Refresh(bool) override { ++refreshes; }
  } control;
  s.ClearChanged();
  s.SetSwatchFromPalette(4, 0xFF654321, &control);
  EXPECT_EQ(s.GetSwatch(4), 0x654321u);
  EXPECT_TRUE(s.Changed());
  EXPECT_EQ(control.refreshes, 1);
  s.SetSwatchFromPalette(42, 0x1, &control);
  EXPECT_EQ(control.refreshes, 1);
  s.ResetSwatches();
  EXPECT_EQ(s.GetSwatch(3), 0x8ECB2Eu);
  EXPECT_EQ(s.Selected(), -1);
}

TEST_F(Pad, BilinearBlendWeighsByAlpha) {
  EXPECT_EQ(bilinear_argb(0, 0, 0, 0, 0.5f, 0.5f), 0u);
  // An empty neighbour lowers the alpha, not the colour.
  const uint32_t c = bilinear_argb(0xFFFF0000u, 0, 0, 0, 0.5f, 0.0f);
  EXPECT_EQ(c & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(c >> 24, 127u);
}

}  // namespace mixer_pad_test
