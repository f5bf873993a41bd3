#include "BrushEngine/merge/ColourMerges.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <bit>
#include <cstdlib>
#include <vector>

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/DabStamp.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/pen_fixture.h"
#include "app/document/model/Picture.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/RandomData.h"
#include "rip/Renderer.h"
#include "rip/Tiles.h"
#include "rip/tile_test_support.h"

namespace {

using enginetest::FakeHost;

// Runs of up to eight pixels with every row a member may read.
class ColourMergesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginetest::ResetEngine();
    host_.globals.stroke_layer = &stroke_layer_;
    host_.globals.stroke_canvas = &stroke_canvas_;
    host_.Install();
    s_ = &host_.dab;
    store_dab_opacity(s_, 65536);
    store_dab_grain(s_, 65536);
    s_->density_table = Renderer::getAbsorptionTable();
    s_->absorption_table = Renderer::getDensityTable();
    s_->dab_colour = 0xFF0000;
    s_->paper_colour = 0xF0E0D0;
  }
  void TearDown() override { enginetest::ResetEngine(); }

  // Paints `dest` through `proc` with the fixture's rows.
  void Paint(merge_proc_t proc, uint16_t mode, std::vector<uint32_t>& dest) {
    merge_run run;
    run.mode = mode;
    run.count = int16_t(dest.size());
    run.destination = reinterpret_cast<uint8_t*>(dest.data());
    run.coverage = coverage.data();
    run.grain = grain.data();
    run.source_words = source.data();
    run.second_row = second.data();
    run.mask_pixels = under.data();
    proc(&run, s_);
  }
  // Paints the 240-pixel span of `rows` at row y through `proc`, placed at
  // (column, y), with the fixture's coverage and mask pixels.
  void PaintSpan(merge_proc_t proc, uint16_t mode, std::vector<uint32_t>& rows, int y, int column) {
    merge_run run;
    run.mode = mode;
    run.count = 240;
    run.destination = reinterpret_cast<uint8_t*>(rows.data() + y * 240);
    run.coverage = coverage.data();
    run.mask_pixels = under.data();
    run.column = int16_t(column);
    run.row = int16_t(y);
    proc(&run, s_);
  }
  void Rows(size_t n, uint8_t c, uint8_t g, uint32_t src, uint32_t sel, uint32_t wet) {
    coverage.assign(n, c);
    grain.assign(n, g);
    source.assign(n, src);
    under.assign(n, sel);
    second.assign(n, wet);
  }

  FakeHost host_;
  dab_state* s_ = nullptr;
  PaintTarget* stroke_layer_ = nullptr;
  PaintTarget* stroke_canvas_ = nullptr;
  std::vector<uint8_t> coverage, grain;
  std::vector<uint32_t> source, under, second;
};

struct Member {
  const char* name;
  merge_proc_t proc;
};
const Member kMembers[] = {
    {"flat_overwrite", paint_flat_overwrite},
    {"flat_overwrite_source", paint_flat_overwrite_source},
    {"opacity", paint_opacity},
    {"opacity_source", paint_opacity_source},
    {"subtractive", paint_subtractive},
    {"grain_flat_opacity", paint_grain_flat_opacity},
    {"grain_opacity", paint_grain_opacity},
    {"grain_opacity_source", paint_grain_opacity_source},
    {"grain_pen_subtractive", paint_grain_pen_subtractive},
    {"grain_threshold_overwrite", paint_grain_threshold_overwrite},
    {"grain_bandpass_opacity", paint_grain_bandpass_opacity},
    {"grain_bandpass_opacity_source", paint_grain_bandpass_opacity_source},
    {"grain_bandpass_subtractive", paint_grain_bandpass_subtractive},
    {"bandpass_subtractive", paint_bandpass_subtractive},
    {"eraser", paint_eraser},
    {"mask_colorize", paint_mask_colorize},
    {"remove_density", paint_remove_density},
    {"increase_density", paint_increase_density},
    {"grain_threshold_subtractive", paint_grain_threshold_subtractive},
    {"grain_wet_subtractive", paint_grain_wet_subtractive},
    {"wet_remove_density", paint_wet_remove_density},
    {"wet_diffuse_subtractive", paint_wet_diffuse_subtractive},
    {"grain_colorize", paint_grain_colorize},
    {"grain_digital_wet_subtractive", paint_grain_digital_wet_subtractive},
    {"digital_wet_remove_density", paint_digital_wet_remove_density},
    {"digital_wet_diffuse_subtractive", paint_digital_wet_diffuse_subtractive},
    {"grain_marker_opacity", paint_grain_marker_opacity},
};

// Every member is named by the dab method table, and writes nothing where it
// has no weight: no coverage, a mode other than 1 to 3, a selection byte that
// shuts it out.
TEST_F(ColourMergesTest, EveryMemberLeavesPixelsWithoutWeightAlone) {
  EXPECT_EQ(find_dab_method(kPenOpacity)->layer.merge, paint_opacity);
  EXPECT_EQ(find_dab_method(kPenGrainMarkerOpacity)->layer.merge, paint_grain_marker_opacity);
  std::vector<EnginePixel> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint32_t(i) * 0x010101u;
  s_->colour_ramp = ramp.data();
  const uint32_t wet_float = std::bit_cast<uint32_t>(0.5f);
  // Wet words are non-zero and their top bytes keep bit 1 clear.
  const std::vector<uint32_t> start = {0x00336699u, 0x40123456u, 0x01FEDCBAu, 0x80000001u};
  for (const Member& m : kMembers) {
    for (const bool layer : {false, true}) {
      s_->write_layer_transparency = layer;
      struct Case {
        uint16_t mode;
        uint8_t coverage;
        uint32_t selection;
      } cases[] = {{kMaskNone, 0, 0},
                   {kMaskSelection, 0, 0xFF000000u},
                   {0, 255, 0xFF000000u},
                   {4, 255, 0xFF000000u},
                   {15, 255, 0xFF000000u},
                   {kMaskSelection, 255, 0},
                   {kMaskInverted, 255, 0xFF000000u}};
      for (const Case& c : cases) {
        Rows(start.size(), c.coverage, 200, 0x00ABCDEFu, c.selection, wet_float);
        std::vector<uint32_t> dest = start;
        // The colorize member reads its selection from the pixel itself.
        if (m.proc == paint_mask_colorize && c.mode == kMaskSelection)
          for (uint32_t& p : dest) p &= 0x00FFFFFFu;
        if (m.proc == paint_mask_colorize && c.mode == kMaskInverted)
          for (uint32_t& p : dest) p |= 0xFF000000u;
        const std::vector<uint32_t> before = dest;
        Paint(m.proc, uint16_t(c.mode | kRunGrain | kRunSource), dest);
        EXPECT_EQ(dest, before) << m.name << " layer " << layer << " mode " << c.mode
                                << " coverage " << int(c.coverage);
        EXPECT_EQ(second, std::vector<uint32_t>(start.size(), wet_float)) << m.name;
      }
    }
  }
}

TEST_F(ColourMergesTest, FullWeightLandsExactlyOnTheTarget) {
  // With opacity 1.0 and full coverage the opacity members write the target
  // colour exactly, the dithered one included, and keep the top byte.
  std::vector<uint32_t> dest, src;
  for (int v = 0; v < 256; v += 5) {
    dest.push_back(0x5A000000u | uint32_t(v) * 0x010101u);
    src.push_back(0x00000000u | uint32_t(255 - v) << 16 | uint32_t(v) << 8 | uint32_t(v / 2));
  }
  Rows(dest.size(), 255, 0, 0, 0, 0);
  source = src;
  std::vector<uint32_t> d = dest;
  Paint(paint_opacity_source, kMaskNone | kRunSource, d);
  for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i], 0x5A000000u | src[i]) << i;
  for (uint32_t colour : {0xFF0000u, 0x00FF00u, 0x000000u, 0xFFFFFFu, 0x7F80A1u}) {
    s_->dab_colour = colour;
    d = dest;
    Paint(paint_opacity, kMaskNone, d);
    for (uint32_t p : d) ASSERT_EQ(p, 0x5A000000u | colour) << std::hex << colour;
    // The flat overwrite at 0xFFFF comes within one step.
    d = dest;
    Paint(paint_flat_overwrite, kMaskNone, d);
    for (size_t i = 0; i < d.size(); ++i)
      for (int shift : {0, 8, 16})
        EXPECT_LE(std::abs(int((d[i] >> shift) & 0xFF) - int((colour >> shift) & 0xFF)), 1);
  }
}

// On a layer whose transparency may change, opaque paint at full weight over
// a wholly transparent pixel leaves it opaque in the brush colour.
TEST_F(ColourMergesTest, LayerPathMakesTransparentPixelsOpaque) {
  s_->write_layer_transparency = 1;
  s_->dab_colour = 0x2040C0;
  Rows(3, 255, 255, 0x002040C0u, 0, 0);
  for (merge_proc_t proc : {paint_opacity, paint_opacity_source, paint_grain_opacity}) {
    std::vector<uint32_t> d = {0xFFFFFFFFu, 0xFF123456u, 0xFF000000u};
    Paint(proc, kMaskNone | kRunGrain | kRunSource, d);
    for (uint32_t p : d) EXPECT_EQ(p, 0x002040C0u) << std::hex << p;
  }
  // Half coverage leaves part of the transparency, and the eraser never
  // touches it.
  Rows(1, 128, 255, 0, 0, 0);
  std::vector<uint32_t> d = {0xFFFFFFFFu};
  Paint(paint_opacity, kMaskNone, d);
  EXPECT_GT(d[0] >> 24, 0u);
  EXPECT_LT(d[0] >> 24, 255u);
  d = {0x80FFFFFFu};
  Paint(paint_eraser, kMaskNone, d);
  EXPECT_EQ(d[0] >> 24, 0x80u);
}

// Modes 2 and 3 weight by the selection: the target's own top byte on the
// canvas, the mask pixel under it on a layer.
TEST_F(ColourMergesTest, SelectionComesFromTheCanvasPixelOrTheMaskUnder) {
  canvas c;
  stroke_canvas_ = &c;
  s_->dab_colour = 0x000000;
  Rows(2, 255, 0, 0, 0xFF000000u, 0);  // the mask under says "inside"
  // On the canvas the pixels' own bytes: the first is outside, the second in.
  stroke_layer_ = &c;
  std::vector<uint32_t> d = {0x00FFFFFFu, 0xFFFFFFFFu};
  Paint(paint_opacity, kMaskSelection, d);
  EXPECT_EQ(d[0], 0x00FFFFFFu);
  EXPECT_EQ(d[1], 0xFF000000u);
  d = {0x00FFFFFFu, 0xFFFFFFFFu};
  Paint(paint_opacity, kMaskInverted, d);
  EXPECT_EQ(d[0], 0x00000000u);
  EXPECT_EQ(d[1], 0xFFFFFFFFu);
  // On a layer the mask under decides for both.
  layer l;
  stroke_layer_ = &l;
  d = {0x00FFFFFFu, 0xFFFFFFFFu};
  Paint(paint_opacity, kMaskSelection, d);
  EXPECT_EQ(d[0], 0x00000000u);
  EXPECT_EQ(d[1], 0xFF000000u);
  stroke_layer_ = nullptr;
  stroke_canvas_ = nullptr;
}

TEST_F(ColourMergesTest, GrainMembersPaintWhereTheGrainLetsThem) {
  s_->dab_colour = 0x102030;
  store_dab_grain(s_, 0x1000);  // grain_16 4096: (255 x 4096) >> 13 = 127
  coverage = {255, 255, 255};
  grain = {127, 128, 0};
  under = {0, 0, 0};
  std::vector<uint32_t> d = {0x44FFFFFFu, 0x44FFFFFFu, 0x44FFFFFFu};
  Paint(paint_grain_threshold_overwrite, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x44102030u, 0x44FFFFFFu, 0x44102030u}));
  // Bandpass: level (255 x 4096) >> 16 = 15; a grain byte of 128 (band 16)
  // stops it, 0 lets part of the paint through.
  grain = {128, 0, 0};
  coverage = {255, 255, 0};
  d = {0x44FFFFFFu, 0x44FFFFFFu, 0x44FFFFFFu};
  Paint(paint_grain_bandpass_opacity, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d[0], 0x44FFFFFFu);
  EXPECT_NE(d[1], 0x44FFFFFFu);
  EXPECT_NE(d[1], 0x44102030u);
  EXPECT_EQ(d[2], 0x44FFFFFFu);
  // The flat grain member is weighted by the grain byte, not the coverage.
  grain = {0, 255, 255};
  coverage = {255, 255, 1};
  d = {0x44FFFFFFu, 0x44FFFFFFu, 0x44FFFFFFu};
  Paint(paint_grain_flat_opacity, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x44FFFFFFu, 0x44102030u, 0x44102030u}));
  // On a layer the threshold makes the pixel the opaque colour.
  grain = {127, 128, 0};
  coverage = {255, 255, 255};
  s_->write_layer_transparency = 1;
  d = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  Paint(paint_grain_threshold_overwrite, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x00102030u, 0xFFFFFFFFu, 0x00102030u}));
}

TEST_F(ColourMergesTest, ColorizeReadsTheRampOnlyWhenThereIsOne) {
  Rows(2, 255, 7, 0, 0, 0);
  std::vector<uint32_t> d = {0x03000000u, 0x09111111u};
  const std::vector<uint32_t> before = d;
  Paint(paint_mask_colorize, kMaskNone, d);
  Paint(paint_grain_colorize, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d, before);
  std::vector<EnginePixel> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint32_t(i) << 16 | 0x0000FFu;
  s_->colour_ramp = ramp.data();
  Paint(paint_mask_colorize, kMaskNone, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x030300FFu, 0x090900FFu}));
  Paint(paint_grain_colorize, kMaskNone | kRunGrain, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x030700FFu, 0x090700FFu}));
}

TEST_F(ColourMergesTest, CloneFlagsObeyAndCopyTheSourceSelection) {
  Rows(3, 255, 0, 0, 0, 0);
  source = {0x00FF0000u, 0x80FF0000u, 0xFFFF0000u};
  const std::vector<uint32_t> start(3, 0x40000000u);
  // Obey: scaled by 255 - the source's top byte; the flat overwrite skips
  // from 128 on.
  host_.variant.clone_flags = 0x01;
  std::vector<uint32_t> d = start;
  Paint(paint_opacity_source, kMaskNone | kRunSource, d);
  EXPECT_EQ(d[0], 0x40FF0000u);
  EXPECT_GT(d[1] & 0xFF0000u, 0x700000u);
  EXPECT_LT(d[1] & 0xFF0000u, 0x900000u);
  EXPECT_EQ(d[2], 0x40000000u);
  d = start;
  Paint(paint_flat_overwrite_source, kMaskNone | kRunSource, d);
  EXPECT_EQ(d[1], 0x40000000u);
  EXPECT_EQ(d[2], 0x40000000u);
  EXPECT_NE(d[0], 0x40000000u);
  // Copy: the smaller top byte, and the direct path even on a layer.
  host_.variant.clone_flags = 0x02;
  s_->write_layer_transparency = 1;
  d = start;
  Paint(paint_opacity_source, kMaskNone | kRunSource, d);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x00FF0000u, 0x40FF0000u, 0x40FF0000u}));
}

TEST_F(ColourMergesTest, DensityMembersAddScaleAndKeepTransparency) {
  s_->dab_colour = 0x00FFFF;  // cyan: density in red only
  Rows(1, 255, 255, 0, 0, 0);
  std::vector<uint32_t> d = {0x12FFFFFFu};
  Paint(paint_subtractive, kMaskNone, d);
  EXPECT_EQ(d[0], 0x1200FFFFu);  // full density of red over white
  // Removing density lightens, adding darkens; no weight changes nothing.
  const uint32_t grey = 0x00808080u;
  d = {grey};
  Paint(paint_remove_density, kMaskNone, d);
  EXPECT_GT(d[0] & 0xFF, 0x80u);
  d = {grey};
  Paint(paint_increase_density, kMaskNone, d);
  EXPECT_LT(d[0] & 0xFF, 0x80u);
  store_dab_opacity(s_, 0);
  for (merge_proc_t proc : {paint_remove_density, paint_increase_density, paint_subtractive}) {
    d = {grey};
    Paint(proc, kMaskNone, d);
    EXPECT_EQ(d[0], grey);
  }
  // On a layer the shown colour changes, the transparency does not, and a
  // wholly transparent pixel stays as it is.
  store_dab_opacity(s_, 65536);
  s_->write_layer_transparency = 1;
  d = {0x00808080u, 0xFF123456u};
  coverage.assign(2, 255);
  Paint(paint_remove_density, kMaskNone, d);
  EXPECT_EQ(d[0] >> 24, 0u);
  EXPECT_GT(d[0] & 0xFF, 0x80u);
  EXPECT_EQ(d[1], 0xFF123456u);
}

TEST_F(ColourMergesTest, WatercolourMembersMoveDensitiesAndAddWater) {
  host_.variant.wetness = 2.0f;
  host_.variant.opacity = 0.5f;
  store_dab_grain(s_, 0);  // grain contrast neutral
  s_->dab_colour = 0x000000;
  Rows(2, 255, 128, 0, 0, std::bit_cast<uint32_t>(1.0f));
  std::vector<uint32_t> d = {pack_10bit_triple(0, 100, 1023), 0};
  Paint(paint_grain_wet_subtractive, kMaskNone | 0xA000, d);
  // Toward black's density (beyond 1023): every field grows and is held to
  // 1023.
  for (uint32_t w : d) {
    EXPECT_GT(packed10_red(&w), 0);
    EXPECT_LE(packed10_red(&w), 1023);
  }
  EXPECT_EQ(packed10_blue(&d[0]), 1023);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(second[0]), 1.0f + 255.0f * 2.0f * 0.5f / 255.0f);
  // Diffuse adds; pixels outside the selection get neither paint nor water.
  under = {0xFF000000u, 0};
  second.assign(2, std::bit_cast<uint32_t>(1.0f));
  d = {0, 0};
  Paint(paint_wet_diffuse_subtractive, kMaskSelection | 0xA000, d);
  EXPECT_NE(d[0], 0u);
  EXPECT_EQ(d[1], 0u);
  EXPECT_FLOAT_EQ(std::bit_cast<float>(second[1]), 1.0f);
  // Remove density scales both rows where either holds pigment.
  second = {pack_10bit_triple(400, 400, 400), 0};
  d = {pack_10bit_triple(800, 0, 10), 0};
  Paint(paint_wet_remove_density, kMaskNone | 0xA000, d);
  EXPECT_LT(packed10_red(&d[0]), 10);
  EXPECT_LT(packed10_red(&second[0]), 10);
  EXPECT_EQ(d[1], 0u);
}

// The wetness byte: even/odd rules, the 0 word as white, bit 1 the wet edge
// flag; and the skip rule over transparent layer pixels.
TEST_F(ColourMergesTest, DigitalWetSetsTheWetnessByte) {
  s_->dab_colour = 0x808080;
  struct Case {
    uint32_t old_word;
    uint8_t coverage;
    uint32_t top;
  } cases[] = {
      {0x00000000u, 100, 0xFD},  // 0 counts as 0xFF...: odd T, even c keeps T
      {0x10FFFFFFu, 51, 49},     // even T, odd c -> c (bit 1 cleared)
      {0x10FFFFFFu, 40, 40},     // even T, even c -> max
      {0x50FFFFFFu, 40, 80},     // even T, even c -> max
      {0x51FFFFFFu, 33, 33},     // odd T, odd c -> min
      {0x15FFFFFFu, 33, 21},     // odd T, odd c -> min
      {0x15FFFFFFu, 60, 21},     // odd T, even c -> T
  };
  for (const Case& c : cases) {
    Rows(1, c.coverage, 255, 0, 0, 0x00000000u);
    std::vector<uint32_t> d = {c.old_word};
    Paint(paint_grain_digital_wet_subtractive, kMaskNone | 0xA000, d);
    EXPECT_EQ(d[0] >> 24, c.top) << std::hex << c.old_word << " " << int(c.coverage);
  }
  s_->wet_diffuse_mode = 2;
  Rows(1, 40, 255, 0, 0, 0);
  std::vector<uint32_t> d = {0x10FFFFFFu};
  Paint(paint_digital_wet_diffuse_subtractive, kMaskNone | 0xA000, d);
  EXPECT_EQ(d[0] >> 24, 42u);
  // Off the canvas, a dry pixel over a transparent layer pixel is skipped.
  Rows(1, 255, 255, 0, 0, 0xFF000000u);
  d = {0};
  Paint(paint_grain_digital_wet_subtractive, kMaskNone | 0xA000, d);
  EXPECT_EQ(d[0], 0u);
  // The remove member leaves untouched words alone and sets the edge bit.
  d = {0, 0x11FFFFFFu};
  coverage.assign(2, 255);
  grain.assign(2, 0);
  under.assign(2, 0);
  second.assign(2, 0);
  Paint(paint_digital_wet_remove_density, kMaskNone | 0x2000, d);
  EXPECT_EQ(d[0], 0u);
  EXPECT_EQ(d[1] >> 24, 0x13u);
}

TEST_F(ColourMergesTest, MarkerInkDarkerWins) {
  store_dab_grain(s_, 0);
  s_->dab_colour = 0x804020;
  Rows(3, 255, 255, 0, 0, 0);
  std::vector<uint32_t> d = {0x00000000u, 0x01000000u, 0xFFFFFFFFu};
  Paint(paint_grain_marker_opacity, kMaskNone | 0xA000, d);
  // Unpainted: always written, the ink's lightness in the top byte.
  const uint32_t ink = d[0];
  for (int shift : {0, 8, 16})
    EXPECT_LE(std::abs(int((ink >> shift) & 0xFF) - int((0x804020u >> shift) & 0xFF)), 1);
  EXPECT_EQ(ink >> 24, (((ink >> 16) & 0xFF) + ((ink >> 8) & 0xFF) + (ink & 0xFF)) / 3);
  EXPECT_EQ(d[1], 0x01000000u);  // already darker: kept
  EXPECT_EQ(d[2], ink);          // lighter ink: replaced
  // Black ink is still ink: never a word of 0.
  s_->dab_colour = 0;
  d = {0};
  coverage.assign(1, 255);
  Paint(paint_grain_marker_opacity, kMaskNone | 0xA000, d);
  EXPECT_EQ(d[0], 0x01000000u);
}

// The same spans give the same dithered bytes on one thread and on each of
// four threads at once.
TEST_F(ColourMergesTest, DitheredSpansDoNotDependOnTheThread) {
  store_dab_opacity(s_, 20000);
  s_->dab_colour = 0x3C78B4;
  coverage.assign(240, 0);
  for (int i = 0; i < 240; ++i) coverage[size_t(i)] = uint8_t(i + 16);
  under.assign(240, 0);
  auto paint_rows = [&](std::vector<uint32_t>& rows) {
    for (int y = 0; y < 20; ++y)
      for (int repeat = 0; repeat < 3; ++repeat)
        PaintSpan(paint_opacity, kMaskNone, rows, y, repeat * 3);
  };
  std::vector<uint32_t> serial(240 * 20, 0x00FFFFFFu);
  paint_rows(serial);
  std::vector<std::vector<uint32_t>> each(4, std::vector<uint32_t>(240 * 20, 0x00FFFFFFu));
#pragma omp parallel for num_threads(4) schedule(static, 1)
  for (int t = 0; t < 4; ++t) paint_rows(each[size_t(t)]);
  for (const auto& rows : each) EXPECT_EQ(rows, serial);
  // The dither spreads the rounding: rows of the same coverage differ.
  int differ = 0;
  for (int i = 0; i < 240; ++i) differ += serial[size_t(i)] != serial[size_t(i + 240)];
  EXPECT_GT(differ, 0);
}

// A span scope changes neither the bytes its spans paint nor where the
// thread's dither cursor is left, for a member that places its terms by
// the span's position and for one that draws them through the cursor; and
// its spans keep the canvas test the scope began with.
TEST_F(ColourMergesTest, ASpanScopeKeepsTheBytesAndTheCursor) {
  store_dab_opacity(s_, 20000);
  s_->dab_colour = 0x3C78B4;
  // Uncovered ends on both sides, as a round pen's rows have.
  coverage.assign(240, 0);
  for (int i = 9; i < 230; ++i) coverage[size_t(i)] = uint8_t(i * 7 + 3);
  under.assign(240, 0xFF000000u);
  auto paint_rows = [&](merge_proc_t proc, uint16_t mode, std::vector<uint32_t>& rows) {
    for (int y = 0; y < 12; ++y) PaintSpan(proc, mode, rows, y, y * 5);
  };
  RIP::RRandomData* data = GetRandomData();
  ASSERT_TRUE(data->HasTable());
  for (merge_proc_t proc : {paint_opacity, paint_opacity_per_pixel}) {
    data->SeekCursor(5);
    std::vector<uint32_t> one_by_one(240 * 12, 0x00FFFFFFu);
    paint_rows(proc, kMaskNone, one_by_one);
    const int left_at = data->CursorIndex(0);
    data->SeekCursor(5);
    std::vector<uint32_t> scoped(240 * 12, 0x00FFFFFFu);
    {
      const MergeSpanScope scope;
      paint_rows(proc, kMaskNone, scoped);
    }
    EXPECT_EQ(scoped, one_by_one);
    EXPECT_EQ(data->CursorIndex(0), left_at);
  }
  // Begun on the canvas, the scope's spans take the pixels' own bytes as
  // the selection though the stroke's picture changes meanwhile.
  canvas c;
  layer l;
  stroke_canvas_ = &c;
  stroke_layer_ = &c;
  std::vector<uint32_t> on_canvas(240 * 12, 0x00FFFFFFu), scoped(240 * 12, 0x00FFFFFFu);
  paint_rows(paint_opacity, kMaskSelection, on_canvas);
  {
    const MergeSpanScope scope;
    stroke_layer_ = &l;
    paint_rows(paint_opacity, kMaskSelection, scoped);
  }
  EXPECT_EQ(scoped, on_canvas);
  EXPECT_EQ(on_canvas, std::vector<uint32_t>(240 * 12, 0x00FFFFFFu));  // nothing selected
  stroke_layer_ = nullptr;
  stroke_canvas_ = nullptr;
}

// --- Through the dab path ------------------------------------------------------

class ColourMergesDabTest : public ColourMergesTest {
 protected:
  void SetUp() override {
    ColourMergesTest::SetUp();
    ASSERT_TRUE(tiletest::StartFreshTileStore());
    host_.globals.stroke_plane_flag = &plane_flag_;
    host_.Install();
    ASSERT_TRUE(alloc_dab_thread_state());
    s_->mask_mode = kMaskNone;
  }
  void TearDown() override {
    if (layer_ != nullptr) release_picture(layer_);
    reset_dab_stamp_for_tests();
    reset_tile_store_for_tests();
    ColourMergesTest::TearDown();
  }
  layer* layer_ = nullptr;
  uint8_t plane_flag_ = 1;
};

// "Opacity" at 1.0, red on white: every fully covered pixel becomes red
// exactly with its top byte kept, every uncovered one stays white.
TEST_F(ColourMergesDabTest, OpacityMethodPaintsFullCoverageExactly) {
  layer_ = new layer();
  layer_->width = layer_->height = 256;
  layer_->colour_plane.Create(layer_, 256, 256, int32_t(0x00FFFFFFu), kPixelARGB, 1, 0, 0);
  stroke_layer_ = layer_;
  host_.variant.pen_type = kPenOpacity;
  const DabMethod* method = find_dab_method(kPenOpacity);
  ASSERT_NE(method, nullptr);
  engine_state().row_proc = method->layer.row;
  engine_state().merge_proc = method->layer.merge;
  ASSERT_EQ(engine_state().merge_proc, paint_opacity);
  s_->dab_colour = 0xFF0000;
  auto bytes = enginetest::RoundPen(20, 250);
  const pen_image* pen = enginetest::Pen(bytes);
  stamp_dab_on_layer(pen, enginetest::Pos(128, 128), nullptr, layer_, s_);
  int full = 0;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int py = y - 128 + pen->origin_row, px = x - 128 + pen->origin_column;
      const bool inside = py >= 0 && py < pen->rows && px >= 0 && px < pen->columns;
      const uint8_t c = inside ? pen->Coverage()[py * pen->columns + px] : 0;
      const uint32_t p = GetPicturePixel(layer_->colour_plane.GetPicture(), int16_t(y), int16_t(x));
      if (c == 255) {
        ++full;
        ASSERT_EQ(p, 0x00FF0000u) << x << "," << y;
      } else if (c == 0) {
        ASSERT_EQ(p, 0x00FFFFFFu) << x << "," << y;
      }
    }
  }
  EXPECT_GT(full, 0);
}

}  // namespace
