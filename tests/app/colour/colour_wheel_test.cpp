#include "app/colour/ColourWheel.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <vector>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/BristleTeam.h"
#include "app/colour/ColourPaletteMenuCommands.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/colour_wiring.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/EditAreaMouse.h"
#include "platform/toolbox/cg/context.h"
#include "rip/HlsFloat.h"

namespace colour_wheel_test {

int& recorded() {
  static int n = 0;
  return n;
}

class ColourWheelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine_host_for_tests();
    reset_colour_for_tests();
    recorded() = 0;
    install_seam_member(&DocumentScriptServices::write_script_field,
                        [](const void*, int32_t, int16_t) { ++recorded(); });
    reset_colors();
    set_current_color_hls(0x20FF8000u, false);  // a saturated colour
    recorded() = 0;
    wheel_.SetSize(200);
    wheel_.EnsureBitmaps();
  }
  void TearDown() override {
    install_seam_member(&DocumentScriptServices::write_script_field, nullptr);
    reset_colour_for_tests();
    reset_engine_host_for_tests();
  }
  uint32_t Edited() const { return current_colour_slot().hls; }
  CColorWheelBuddy wheel_;
};

TEST_F(ColourWheelTest, RingHuesRunClockwiseFromTheBottom) {
  const CColorWheelBuddy::Point c = wheel_.RingCentre();
  const float mid = float((wheel_.InnerRadius() + wheel_.OuterRadius()) / 2);
  struct Case {
    float dx, dy;
    uint32_t hue;
  };
  for (const Case k : {Case{mid, 0, 191}, Case{-mid, 0, 64}, Case{0, -mid, 128}, Case{0, mid, 0}}) {
    ASSERT_TRUE(wheel_.InRing(c.x + k.dx, c.y + k.dy));
    EXPECT_EQ(wheel_.HueAt(c.x + k.dx, c.y + k.dy) >> 24, k.hue) << k.dx << "," << k.dy;
    EXPECT_EQ(wheel_.HueAt(c.x + k.dx, c.y + k.dy) & 0x00FFFF00u, Edited() & 0x00FFFF00u);
  }
  // Exactly on either radius is not in the ring.
  EXPECT_FALSE(wheel_.InRing(c.x + float(wheel_.InnerRadius()), c.y));
  EXPECT_FALSE(wheel_.InRing(c.x + float(wheel_.OuterRadius()), c.y));
}

TEST_F(ColourWheelTest, DragsKeepTheirModeAndAGapPressWaitsForTheTriangle) {
  const CColorWheelBuddy::Point c = wheel_.RingCentre();
  const float mid = float((wheel_.InnerRadius() + wheel_.OuterRadius()) / 2);
  wheel_.BeginTrack();
  EXPECT_TRUE(wheel_.TrackSample(c.x - mid, c.y));  // left: 64
  EXPECT_EQ(Edited() >> 24, 64u);
  wheel_.TrackSample(c.x, c.y - 5);  // inside the triangle, still a ring drag
  EXPECT_EQ(Edited() >> 24, 128u);
  EXPECT_EQ(recorded(), 0) << "wheel changes are not recorded";

  // The gap between the ring and the triangle's left edge selects nothing.
  const CColorWheelBuddy::Point k = wheel_.Corner(0);
  const float gap_x = k.x - 6;
  ASSERT_FALSE(wheel_.InRing(gap_x, c.y));
  ASSERT_FALSE(wheel_.InTriangle(gap_x, c.y));
  const uint32_t before = Edited();
  static int field_commits = 0;
  field_commits = 0;
  install_seam_member(&DocWindowShellServices::commit_palette_field, [] { ++field_commits; });
  wheel_.BeginTrack();
  EXPECT_FALSE(wheel_.TrackSample(gap_x, c.y));
  EXPECT_EQ(Edited(), before);
  EXPECT_EQ(field_commits, 1) << "a sample that selects nothing ends the palette field's typing";
  EXPECT_TRUE(wheel_.TrackSample(c.x, c.y));
  EXPECT_EQ(field_commits, 1);
  install_seam_member(&DocWindowShellServices::commit_palette_field, nullptr);
  EXPECT_EQ(Edited() >> 24, before >> 24) << "a triangle drag keeps the hue";
  EXPECT_EQ(wheel_.Marker(), (CColorWheelBuddy::Point{c.x, c.y}));
  // Leaving the triangle clamps onto it: far right is the full-hue corner.
  wheel_.TrackSample(c.x + 500, c.y);
  EXPECT_EQ(wheel_.Marker(), wheel_.Corner(1));
  EXPECT_EQ((Edited() >> 16) & 255, 255u);
}

// A nudge is a finished change: the text layer hears it live, then done.
TEST_F(ColourWheelTest, ANudgeFinishesItsChangeOfTheCurrentColour) {
  static std::vector<bool> heard;
  const CColorWheelBuddy::Point c = wheel_.RingCentre();
  wheel_.BeginTrack();
  wheel_.TrackSample(c.x, c.y);
  heard.clear();
  current_paint_colour_changed.connect([](bool live) { heard.push_back(live); });
  EXPECT_TRUE(wheel_.KeyPress(28, 0x200));
  EXPECT_EQ(heard, (std::vector<bool>{true, false}));
  bw::signals::reset_signals_for_tests();
}

TEST_F(ColourWheelTest, NudgesStopAtTheEdgesAndTheCornersGiveNumbers) {
  wheel_.BeginTrack();
  const CColorWheelBuddy::Point u = wheel_.Corner(1);
  wheel_.TrackSample(u.x, u.y);
  const uint32_t at_corner = Edited();
  EXPECT_TRUE(wheel_.KeyPress(29, 0));
  EXPECT_TRUE(wheel_.KeyPress(29, 0x200));
  EXPECT_EQ(Edited(), at_corner) << "further right at corner U changes nothing";
  EXPECT_EQ(wheel_.Marker(), u);
  EXPECT_FALSE(wheel_.KeyPress(12, 0));

  // Ten pixels left and back up again: the marker stays in the triangle.
  EXPECT_TRUE(wheel_.KeyPress(28, 0x200));
  EXPECT_EQ(wheel_.Marker().x, u.x - 10);
  for (int i = 0; i < 40; ++i) wheel_.KeyPress(30, 0x200);
  const CColorWheelBuddy::Point m = wheel_.Marker();
  EXPECT_NEAR(m.y, u.y - (u.x - m.x) * std::tan(0.5235987755982988), 1e-3) << "on the upper edge";

  // The black and white corners have no width: saturation 0, never NaN.
  for (int corner : {0, 2}) {
    const CColorWheelBuddy::Point p = wheel_.Corner(corner);
    const uint32_t v = wheel_.SaturationLightnessAt(p.x, p.y);
    EXPECT_EQ((v >> 16) & 255, 0u);
    EXPECT_EQ((v >> 8) & 255, corner == 0 ? 0u : 255u);
  }
}

TEST_F(ColourWheelTest, AHueChangeRendersTheTrianglesAgainButNotTheRings) {
  EXPECT_EQ(wheel_.ring_renders(), 1);
  EXPECT_EQ(wheel_.triangle_renders(), 1);
  wheel_.EnsureBitmaps();
  EXPECT_EQ(wheel_.triangle_renders(), 1) << "cached";
  apply_wheel_color((Edited() & 0x00FFFFFFu) | 0x90000000u);
  wheel_.EnsureBitmaps();
  EXPECT_EQ(wheel_.ring_renders(), 1);
  EXPECT_EQ(wheel_.triangle_renders(), 2);
  // The grey triangle is made for a grey wheel alone, and for its hue.
  EXPECT_TRUE(wheel_.TriangleWords(3).empty());
  wheel_.SetGrey(true);
  wheel_.EnsureBitmaps();
  ASSERT_EQ(wheel_.TriangleWords(3).size(), wheel_.TriangleWords(2).size());
  EXPECT_NE(wheel_.TriangleWords(3), wheel_.TriangleWords(2));
  const std::vector<uint32_t> grey = wheel_.TriangleWords(3);
  apply_wheel_color((Edited() & 0x00FFFFFFu) | 0x20000000u);
  wheel_.EnsureBitmaps();
  EXPECT_NE(wheel_.TriangleWords(3), grey);
  wheel_.SetGrey(false);
  wheel_.SetSize(240);
  wheel_.EnsureBitmaps();
  EXPECT_EQ(wheel_.ring_renders(), 2);
  EXPECT_EQ(wheel_.Bitmap(0).size(), 240u * 240u * 4u);
  EXPECT_FALSE(apply_wheel_color(Edited())) << "the same colour is no change";
}

TEST_F(ColourWheelTest, TooltipShowsHexWithOptionAndTheSlidersNumbersOtherwise) {
  set_current_color(0x00FF0A00u, false);
  EXPECT_EQ(wheel_.GetHelpText(true, false), "FF A 0");
  const std::string rgb = wheel_.GetHelpText(false, true);
  EXPECT_NE(rgb.find(" 255 "), std::string::npos);
  EXPECT_NE(rgb.find(" 10 "), std::string::npos);
  const uint32_t hls = current_colour_slot().hls;
  const std::string hsv = wheel_.GetHelpText(false, false);
  EXPECT_NE(hsv.find(" " + std::to_string(hls >> 24) + " "), std::string::npos);
}

TEST_F(ColourWheelTest, DrawsIntoThePalettePixelsBlendingByItsAlpha) {
  std::vector<uint32_t> pixels(220 * 210, 0x00D9D9D9u);
  wheel_.DrawOffscreen(pixels.data(), 220, QDRect{0, 0, 210, 220});
  EXPECT_EQ(wheel_.Size(), 210);
  EXPECT_EQ(pixels[0], 0x00D9D9D9u) << "outside the ring";
  const CColorWheelBuddy::Point c = wheel_.RingCentre();
  const int mid = int((wheel_.InnerRadius() + wheel_.OuterRadius()) / 2);
  const uint32_t bottom = pixels[size_t(c.y + mid) * 220 + size_t(c.x)];
  EXPECT_EQ(bottom >> 24, 0u) << "the top byte is cleared";
  EXPECT_NE(bottom, 0x00D9D9D9u);
  // Hue 0 is blue: the bottom of the ring is blue.
  EXPECT_GT(bottom & 255, (bottom >> 16) & 255);
  EXPECT_NE(wheel_.OwnContext(), nullptr);
}

// FNV-1a over the pixels' words.
uint64_t Hash(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;
  for (const uint32_t p : pixels)
    for (int k = 0; k < 32; k += 8) h = (h ^ ((p >> k) & 0xFFu)) * 1099511628211ull;
  return h;
}

// What the palette shows after each change, over a patterned background
// (the wheel's soft edges blend with it), against the pictures the wheel
// drew before its layers and cut-outs were kept; the same at any team size
// (the triangle's rows and the blending are shared among the team).
TEST_F(ColourWheelTest, EachChangeDrawsThePictureItDrewBeforeAtAnyTeamSize) {
  struct Step {
    const char* what;
    uint32_t hls;
    bool grey;
    int16_t width, height;
    uint64_t expected;
  };
  const Step steps[] = {
      {"first picture", 0x20FF8000u, false, 192, 172, 0xb26c77a6dc5167e4ull},
      {"the mark moves, same hue", 0x20604000u, false, 192, 172, 0x98dedae2fa8b9641ull},
      {"a new hue", 0xA0C0A000u, false, 192, 172, 0x6b5c0575f6c2b454ull},
      {"grey look", 0xA0C0A000u, true, 192, 172, 0xa485bbc6a2bd4081ull},
      {"coloured again, new hue", 0x50804000u, false, 192, 172, 0x924dd87d8ca65badull},
      {"a new size", 0x50804000u, false, 230, 240, 0x6cfb1620784676abull},
  };
  bristle_team::use_helpers_always_for_tests(true);
  const int before = omp_get_max_threads();
  for (const int threads : {1, 2, 3, 8}) {
    omp_set_num_threads(threads);
    CColorWheelBuddy wheel;
    for (const Step& step : steps) {
      set_current_color_hls(step.hls, false);
      wheel.SetGrey(step.grey);
      const int32_t w = step.width + 8, h = step.height + 6;
      std::vector<uint32_t> pixels(size_t(w) * size_t(h));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          pixels[size_t(y) * size_t(w) + size_t(x)] =
              uint32_t(x * 5) << 16 | uint32_t(y * 3) << 8 | 0x60u;
      wheel.DrawOffscreen(pixels.data(), w,
                          QDRect{3, 4, int16_t(3 + step.height), int16_t(4 + step.width)});
      EXPECT_EQ(Hash(pixels), step.expected) << step.what << " at " << threads << " threads";
    }
  }
  omp_set_num_threads(before);
  bristle_team::reset_helpers_for_tests();
}

// The triangle's colours are worked out from a part kept per pixel and
// the hue: every hue, saturation and lightness gives the colour of the
// whole conversion.
TEST(ColourWheelColours, TheKeptPartAndTheHueGiveTheWholeConversionsColour) {
  namespace cwd = colour_wheel_detail;
  size_t wrong = 0;
  uint32_t first_wrong = 0;
  for (uint32_t sl = 0; sl < 65536; ++sl) {
    const cwd::HueFreeColour part = cwd::hue_free_colour(sl << 8);
    for (uint32_t hue = 0; hue < 256; ++hue) {
      const uint32_t word = hue << 24 | sl << 8;
      if (cwd::colour_of_hue(part, hue) != hls_to_rgb_float(word) && wrong++ == 0)
        first_wrong = word;
    }
  }
  EXPECT_EQ(wrong, 0u) << std::hex << "first at 0x" << first_wrong;
}

// A wheel that keeps its pictures from one drawing to the next shows, after
// each change, what a wheel drawing it afresh shows: the markers moving in
// small and large steps, over and off the triangle's edges, a hue turning
// both ways, the same colour again, the grey look and back, other pixels
// under the wheel, another size and back, earlier colours again.
TEST_F(ColourWheelTest, AKeptWheelDrawsWhatAFreshWheelDrawsAfterEachChange) {
  struct Step {
    uint32_t hls;
    bool grey;
    int16_t side;
    uint32_t under = 0;  // a change of the pixels under the wheel
  };
  const Step steps[] = {
      {0x20FF8000u, false, 190},    {0x20FF8000u, false, 190}, {0x20F08000u, false, 190},
      {0x20108000u, false, 190},    {0x2000FF00u, false, 190}, {0x20FF0000u, false, 190},
      {0x21FF0000u, false, 190},    {0x1FFF0000u, false, 190}, {0x90C06000u, false, 190},
      {0x90C06000u, false, 190, 1}, {0x90C06000u, false, 190}, {0x91C06000u, false, 190, 2},
      {0x90C06000u, true, 190},     {0x90406000u, true, 190},  {0x10406000u, true, 190},
      {0x10406000u, false, 190},    {0xFF80FF00u, false, 190}, {0x00808000u, false, 190},
      {0x00808000u, false, 211},    {0x40808000u, false, 211}, {0x40808000u, false, 190},
      {0x41818100u, false, 190},    {0xC0FFC000u, false, 190}, {0x41818100u, false, 190},
      {0x40808000u, false, 190},    {0xC0FFC000u, false, 190}, {0xC0FFC000u, false, 190, 3},
  };
  CColorWheelBuddy kept;
  for (size_t k = 0; k < std::size(steps); ++k) {
    const Step& step = steps[k];
    set_current_color_hls(step.hls, false);
    const int32_t w = step.side + 5, h = step.side + 3;
    std::vector<uint32_t> background(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        background[size_t(y) * size_t(w) + size_t(x)] =
            (uint32_t(x * 3) << 16 | uint32_t(y * 5) << 8 | uint32_t((x + y) & 0xFF)) ^
            (step.under * 0x00102040u);
    const QDRect rect{2, 1, int16_t(2 + step.side), int16_t(1 + step.side)};
    std::vector<uint32_t> drawn = background, fresh_drawn = background;
    kept.SetGrey(step.grey);
    kept.DrawOffscreen(drawn.data(), w, rect);
    CColorWheelBuddy fresh;
    fresh.SetGrey(step.grey);
    fresh.DrawOffscreen(fresh_drawn.data(), w, rect);
    ASSERT_NE(drawn, background) << "step " << k;
    EXPECT_EQ(drawn, fresh_drawn) << "step " << k;
  }
}

}  // namespace colour_wheel_test
