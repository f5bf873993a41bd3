// The digital-oil brush painting: the stroke path and its stamps, the
// pick-up, the footprint fill and the pixel deposit, driven through the
// brush's entry points on a 500 x 300 layer.
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include <omp.h>

#include "BrushEngine/dabs/BristleTeam.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "app/document/selection/MaskChannels.h"

namespace {

using enginetest::BristleModelTest;

class DigitalOilPaintingTest : public BristleModelTest {
 protected:
  void SetUp() override {
    BristleModelTest::SetUp();
    v().dab_type = 26;  // "DigitalOilTool"
    v().oil_load = 0.5f;
    v().oil_blend = 0.5f;
    v().oil_viscosity = 0.2f;
    v().oil_wetness = 0.5f;
    v().oil_profile = 11;  // "Flat"
    draws_depth_ = false;
  }
  std::unique_ptr<CDigitalOilTool> Make() {
    auto oil = std::unique_ptr<CDigitalOilTool>(
        static_cast<CDigitalOilTool*>(new_digital_oil_tool(21, &context_)));
    oil->set_planes_drawn(draws_depth_, true);
    oil->Reset();
    return oil;
  }  // The planes the next Make()'s tool paints: colour, and depth when asked.
  bool draws_depth_ = false;

  void Begin(CBrush& brush, float x, float y) {
    brush.Attach(layer_, layer_, nullptr);
    previous_ = Point(x, y);
    brush.PaintSegment(nullptr, &previous_, 1, 0, 0);
  }
  void To(CBrush& brush, float x, float y) {
    const stroke_point p = Point(x, y);
    brush.PaintSegment(&previous_, &p, 0, 0, 0);
    previous_ = p;
  }
  IntRect End(CBrush& brush) {
    IntRect r{};
    brush.EndStroke(&r);
    return r;
  }
  // A stroke through the points, ended.
  void Stroke(CBrush& brush, const std::vector<std::pair<float, float>>& points) {
    Begin(brush, points[0].first, points[0].second);
    for (size_t i = 1; i < points.size(); ++i) To(brush, points[i].first, points[i].second);
    End(brush);
  }
  static std::vector<std::pair<float, float>> Line(float x0, float y0, float x1, float y1,
                                                   float step) {
    std::vector<std::pair<float, float>> out;
    const float dx = x1 - x0, dy = y1 - y0, d = std::sqrt(dx * dx + dy * dy);
    for (float t = 0.0f; t <= d; t += step) out.push_back({x0 + dx * t / d, y0 + dy * t / d});
    return out;
  }
  // The box of the pixels that differ from `before`, {left, top, right, bottom}.
  IntRect Changed(const std::vector<uint32_t>& before) {
    const std::vector<uint32_t> now = Picture();
    IntRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 500; ++x)
        if (now[size_t(y) * 500 + size_t(x)] != before[size_t(y) * 500 + size_t(x)]) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  stroke_point previous_{};
};

TEST(DigitalOilPixels, MixPaintOver) {
  const struct {
    EnginePixel src, dst, out;
  } cases[] = {
      {0x00112233u, 0x80445566u, 0x80445566u},  // sa 0: dst
      {0xFF112233u, 0x80445566u, 0xFF112233u},  // sa 255: src
      {0x40112233u, 0x00445566u, 0x40112233u},  // da 0: src
      {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mix_paint_over(c.src, c.dst), c.out) << std::hex << c.src << " " << c.dst;
  // Half black over opaque white is mid grey and stays opaque; half over
  // half covers three quarters.
  const EnginePixel grey = mix_paint_over(0x80000000u, 0xFFFFFFFFu);
  EXPECT_EQ(grey >> 24, 0xFFu);
  EXPECT_NEAR(double(grey & 0xFF), 127.0, 1.0);
  const EnginePixel both = mix_paint_over(0x80FF0000u, 0x800000FFu);
  EXPECT_NEAR(double(both >> 24), 191.0, 1.0);
  EXPECT_GT((both >> 16) & 0xFF, both & 0xFF);
  EXPECT_EQ(flip_top_byte(0x12345678u), 0xED345678u);
}

// A click without movement paints one rounded blot centred on the point
// and makes no stamp, however often the pen reports the same point.
TEST_F(DigitalOilPaintingTest, ClickPaintsOneBlotAndNoStamp) {
  v().oil_bristling = 0.0f;  // every bristle at full strength
  auto oil = Make();
  const auto before = Picture();
  Begin(*oil, 200.0f, 150.0f);
  for (int i = 0; i < 4; ++i) To(*oil, 200.0f, 150.0f);
  EXPECT_EQ(Picture(), before);
  EXPECT_TRUE(oil->first_point());
  const IntRect reported = End(*oil);
  EXPECT_EQ(oil->stamp_count(), 0);
  EXPECT_EQ(oil->phase(), 0);
  const IntRect r = Changed(before);
  ASSERT_LT(r.left, r.right);
  EXPECT_NEAR((r.left + r.right) / 2.0, 200.0, 2.5);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 150.0, 2.5);
  EXPECT_LE(r.right - r.left, 22);
  EXPECT_LE(reported.left, r.left);
  EXPECT_GE(reported.bottom, r.bottom);
  // Paint of the brush's colour lands at the centre.
  EXPECT_EQ(Pixel(200, 150) & 0xFFFFFF, 0x802010u);
}

// Nothing is painted until the pen is 6 pixels from its first point; then
// the first stamp paints.
TEST_F(DigitalOilPaintingTest, NothingUntilSixPixelsFromTheStart) {
  auto oil = Make();
  const auto before = Picture();
  Begin(*oil, 100.0f, 100.0f);
  To(*oil, 102.0f, 101.0f);
  To(*oil, 104.0f, 103.0f);
  To(*oil, 100.5f, 105.5f);
  EXPECT_EQ(Picture(), before);
  EXPECT_EQ(oil->stamp_count(), 0);
  To(*oil, 106.5f, 100.0f);
  EXPECT_FALSE(oil->first_point());
  EXPECT_EQ(oil->stamp_count(), 1);
  // The stamp's rows may still be painting on the team: the picture is
  // read once its fill has ended.
  oil->FinishPendingFill();
  EXPECT_NE(Picture(), before);
}

// Straight strokes stamp every size / 16 pixels, at least every 6.
TEST_F(DigitalOilPaintingTest, StraightStrokeSpacing) {
  const struct { float radius, spacing; } cases[] = {{100.0f, 12.0f}, {25.0f, 6.0f}};
  for (const auto& c : cases) {
    v().radius = c.radius;
    auto oil = Make();
    Begin(*oil, 40.0f, 150.0f);
    std::vector<float> stamps;
    for (float x = 43.0f; x <= 460.0f; x += 3.0f) {
      const int32_t n = oil->stamp_count();
      To(*oil, x, 150.0f);
      if (oil->stamp_count() == n + 1) stamps.push_back(oil->stamp_position().x);
      ASSERT_LE(oil->stamp_count(), n + 1) << "several stamps at one point";
    }
    End(*oil);
    ASSERT_GT(stamps.size(), 10u) << c.radius;
    for (size_t i = 2; i < stamps.size(); ++i) {
      EXPECT_GT(stamps[i] - stamps[i - 1], c.spacing) << c.radius << " at " << i;
      EXPECT_LE(stamps[i] - stamps[i - 1], c.spacing + 1.01f) << c.radius << " at " << i;
    }
  }
}

TEST_F(DigitalOilPaintingTest, ZeroOpacityPaintsNothingAndRecordsNothing) {
  for (int which = 0; which < 2; ++which) {
    v().opacity = which == 0 ? 0.0f : 1.0f;
    // The second: the wheel animator, which the points' wheel of 0 takes to 0.
    v().opacity_animator = which == 0 ? 1 : 5;
    auto oil = Make();
    const auto before = Picture();
    Begin(*oil, 100.0f, 150.0f);
    for (float x = 103.0f; x < 300.0f; x += 3.0f) {
      To(*oil, x, 150.0f);
      const CFootprint& f = oil->footprint();
      for (int32_t i = 0; i < f.row_count; ++i)
        ASSERT_GT(f.RowSpan(i).first_x, f.RowSpan(i).last_x);
    }
    End(*oil);
    EXPECT_GT(oil->stamp_count(), 5);
    EXPECT_EQ(Picture(), before) << which;
  }
}

// On a layer, transparent pixels stay transparent unless the stroke may
// paint transparency; opaque ones take the paint.
TEST_F(DigitalOilPaintingTest, TransparentLayerPixelsStayTransparent) {
  for (uint8_t writable : {0, 1}) {
    Fill(0xFF000000u);  // fully transparent
    const std::vector<uint32_t> opaque(40, 0x00FFFFFFu);
    for (int16_t y = 130; y < 170; ++y)
      ASSERT_TRUE(PutPictureRow(Colour(), y, 200, 40, opaque.data()));
    host_.dab.write_layer_transparency = writable;
    auto oil = Make();
    Stroke(*oil, Line(100.0f, 150.0f, 350.0f, 150.0f, 3.0f));
    EXPECT_NE(Pixel(220, 150), 0x00FFFFFFu);
    EXPECT_EQ(Pixel(220, 150) >> 24, 0u);
    if (writable == 0) {
      EXPECT_EQ(Pixel(150, 150), 0xFF000000u);
      EXPECT_EQ(Pixel(300, 150), 0xFF000000u);
    } else {
      EXPECT_LT(Pixel(150, 150) >> 24, 0xFFu);
    }
  }
}

// The pick-up: an empty bristle takes the picture's colour at the
// picture's coverage; "oil-blend" 0 keeps full bristles' colours.
TEST_F(DigitalOilPaintingTest, PickUpEmptyBristlesTakeThePictureColour) {
  const std::vector<uint32_t> row(500, 0x00123456u);  // opaque
  for (int16_t y = 0; y < 100; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, row.data()));
  const std::vector<uint32_t> half(500, 0x80654321u);  // half transparent
  for (int16_t y = 100; y < 200; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, half.data()));
  v().oil_load = 0.0f;
  auto oil = Make();
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  ASSERT_EQ(oil->colour()[0], 0u);
  oil->PickUpAlongEdge(OilPoint{100, 50}, OilPoint{120, 50});
  for (int32_t i = 0; i < oil->count(); ++i) ASSERT_EQ(oil->colour()[size_t(i)], 0xFF123456u) << i;
  oil->LoadPaint(nullptr);
  oil->PickUpAlongEdge(OilPoint{100, 150}, OilPoint{120, 150});
  EXPECT_EQ(oil->colour()[50], 0x7F654321u);

  // Full bristles over paint with no blending keep their colour; outside
  // the picture nothing changes.
  v().oil_load = 0.5f;
  v().oil_blend = 0.0f;
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  oil->PickUpAlongEdge(OilPoint{100, 50}, OilPoint{120, 50});
  EXPECT_EQ(oil->colour()[50], 0xFF802010u);
  const auto amounts = oil->amount();
  oil->PickUpAlongEdge(OilPoint{-100, -50}, OilPoint{-80, -50});
  EXPECT_EQ(oil->amount(), amounts);
}

// The first row of a footprint is recorded, so the next footprint does not
// paint it again.
TEST_F(DigitalOilPaintingTest, FootprintRecordsItsFirstRow) {
  CFootprint f;
  f.SetRows(10, 20, 5, 8);
  f.SetSpan(0, 5, 11, 15);
  f.SetSpan(3, 8, 11, 15);  // past the last row: ignored
  EXPECT_TRUE(f.Covers(12, 5));
  EXPECT_FALSE(f.Covers(12, 6));  // never set
  EXPECT_FALSE(f.Covers(16, 5));
  EXPECT_FALSE(f.Covers(12, 8));

  auto oil = Make();
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  oil->SetPhaseForTests(2);
  oil->SetEdgeForTests(OilPoint{100, 100}, OilPoint{200, 100});
  IntRect r = empty_brush_rect();
  oil->DepositEdge(OilPoint{100, 110}, OilPoint{200, 110}, &r);
  const CFootprint& first = oil->footprint();
  ASSERT_GT(first.row_count, 2);
  const CFootprint::Span& top = first.RowSpan(0);
  ASSERT_EQ(top.row, first.y_min);
  ASSERT_LE(top.first_x, top.last_x);
  const int32_t y = first.y_min, x = (top.first_x + top.last_x) / 2;
  const uint32_t once = Pixel(int16_t(x), int16_t(y));
  EXPECT_NE(once, 0x00FFFFFFu);
  // The same sweep again with the overlap check leaves that row alone.
  oil->SetCheckOverlapForTests(true);
  oil->SetEdgeForTests(OilPoint{100, 100}, OilPoint{200, 100});
  oil->DepositEdge(OilPoint{100, 110}, OilPoint{200, 110}, &r);
  EXPECT_EQ(Pixel(int16_t(x), int16_t(y)), once);
  EXPECT_EQ(oil->footprint_history_count(), 2);
}

// Every tile a stroke changes, colour and depth, is saved before its first
// change: putting the saved tiles back restores the picture bit for bit.
TEST_F(DigitalOilPaintingTest, UndoRestoresEveryTouchedTile) {
  static std::map<std::tuple<TilePicture*, int16_t, int16_t>, std::vector<uint32_t>> saved;
  saved.clear();
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t column, int16_t row, bool,
                                          TilePicture*) -> int16_t {
    auto key = std::make_tuple(plane, column, row);
    if (saved.count(key)) return 0;
    std::vector<uint32_t> words(static_cast<size_t>(kTileWords));
    for (int32_t y = 0; y < kTileSize; ++y)
      ReadPictureRowClipped(plane, int16_t(row * kTileSize + y), int16_t(column * kTileSize),
                            kTileSize, words.data() + size_t(y) * kTileSize);
    saved[key] = std::move(words);
    return 0;
  };
  host_.Install();
  const std::vector<uint32_t> level(500, 0x8000u);
  for (int16_t y = 0; y < 300; ++y) ASSERT_TRUE(PutPictureRow(Depth(), y, 0, 500, level.data()));
  // Some paint of another colour to pick up and smear.
  const std::vector<uint32_t> band(500, 0x000040C0u);
  for (int16_t y = 140; y < 160; ++y) ASSERT_TRUE(PutPictureRow(Colour(), y, 0, 500, band.data()));
  v().depth = 0.5f;
  v().radius = 30.0f;
  auto snapshot = [&](TilePicture* p) {
    std::vector<uint32_t> out(size_t(500) * 300);
    for (int16_t y = 0; y < 300; ++y) GetPictureRow(p, y, 0, 500, out.data() + size_t(y) * 500);
    return out;
  };
  for (uint8_t depth : {0, 1}) {
    saved.clear();
    draws_depth_ = depth != 0;
    const auto colour_before = snapshot(Colour()), depth_before = snapshot(Depth());
    auto oil = Make();
    // Across the tile border at x = 240, back again (a reversal) and off
    // the picture's edge.
    auto points = Line(150.0f, 150.0f, 330.0f, 200.0f, 3.0f);
    const auto back = Line(330.0f, 200.0f, 160.0f, 120.0f, 3.0f);
    points.insert(points.end(), back.begin() + 1, back.end());
    const auto off = Line(160.0f, 120.0f, 230.0f, -20.0f, 3.0f);
    points.insert(points.end(), off.begin() + 1, off.end());
    Stroke(*oil, points);
    ASSERT_NE(snapshot(Colour()), colour_before);
    if (depth) {
      ASSERT_NE(snapshot(Depth()), depth_before);
    }
    for (const auto& [key, words] : saved) {
      const auto& [plane, column, row] = key;
      for (int32_t y = 0; y < kTileSize; ++y) {
        const int32_t py = row * kTileSize + y;
        if (py >= 300) break;
        const int32_t width = std::min(kTileSize, 500 - column * kTileSize);
        WritePictureRow(plane, py, column * kTileSize, width, words.data() + size_t(y) * kTileSize);
      }
    }
    EXPECT_EQ(snapshot(Colour()), colour_before) << int(depth);
    EXPECT_EQ(snapshot(Depth()), depth_before) << int(depth);
  }
}

// A tile whose undo save is refused is never painted.
TEST_F(DigitalOilPaintingTest, RefusedTilesAreNotPainted) {
  refused.insert({Colour(), 1, 0});
  auto oil = Make();
  const auto before = Picture();
  Stroke(*oil, Line(150.0f, 150.0f, 350.0f, 150.0f, 3.0f));
  const auto after = Picture();
  size_t left = 0;
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 500; ++x) {
      const size_t i = size_t(y) * 500 + size_t(x);
      if (x >= 240 && x < 480) {
        ASSERT_EQ(after[i], before[i]) << x << "," << y;
      }
      left += x < 240 && after[i] != before[i];
    }
  EXPECT_GT(left, 100u);
}

// A reversal paints a cap and restarts the stroke with the bristles
// mirrored; the straight-line draw style paints each part of its line once.
TEST_F(DigitalOilPaintingTest, ReversalMirrorsAndStraightLinesPaintOnce) {
  auto oil = Make();
  Begin(*oil, 100.0f, 150.0f);
  for (float x = 103.0f; x <= 200.0f; x += 3.0f) To(*oil, x, 150.0f);
  const uint8_t mirrored = oil->mirrored();
  for (float x = 197.0f; x >= 120.0f; x -= 3.0f) To(*oil, x, 150.0f);
  EXPECT_NE(oil->mirrored(), mirrored);
  End(*oil);

  host_.callbacks.brush_draw_style_flag = [] { return uint8_t(1); };
  host_.Install();
  Fill(0x00FFFFFFu);
  auto line = Make();
  Begin(*line, 100.0f, 100.0f);
  To(*line, 160.0f, 100.0f);
  const int32_t stamps = line->stamp_count();
  EXPECT_GT(stamps, 10);
  To(*line, 161.0f, 100.0f);  // less than a step further: nothing new
  EXPECT_EQ(line->stamp_count(), stamps);
  To(*line, 200.0f, 100.0f);
  EXPECT_GT(line->stamp_count(), stamps);
  EXPECT_LT(line->stamp_count(), stamps + 12);
  End(*line);
  EXPECT_NE(Pixel(180, 100), 0x00FFFFFFu);
}

// The texture follows the noise position: the same stroke from the same
// position paints the same pixels; the position moves on with every stroke.
TEST_F(DigitalOilPaintingTest, SameNoisePositionSameStroke) {
  auto oil = Make();
  const auto blank = Picture();
  const auto path = Line(100.0f, 120.0f, 380.0f, 180.0f, 3.0f);
  oil->SetNoisePosition(4711);
  Stroke(*oil, path);
  const auto first = Picture();
  const int32_t moved = oil->noise_position();
  EXPECT_GT(moved, 4711 + 2500000);
  Fill(0x00FFFFFFu);
  ASSERT_EQ(Picture(), blank);
  oil->SetNoisePosition(4711);
  Stroke(*oil, path);
  EXPECT_EQ(Picture(), first);
  EXPECT_EQ(oil->noise_position(), moved);
  Fill(0x00FFFFFFu);
  Stroke(*oil, path);
  EXPECT_NE(Picture(), first);
}

// On the canvas the top byte is the selection: with the selection mode the
// paint lands inside it only, and the selection bytes stay as they were.
TEST_F(DigitalOilPaintingTest, CanvasPaintsInsideTheSelection) {
  canvas* doc = new canvas();
  doc->width = 300;
  doc->height = 200;
  doc->colour_plane.Create(doc, 300, 200, 0x00FFFFFF, kPixelARGB, 1, 0, 0);
  const std::vector<uint32_t> selected(300, 0xFFFFFFFFu);
  for (int16_t y = 0; y < 100; ++y)
    ASSERT_TRUE(PutPictureRow(doc->colour_plane.GetPicture(), y, 0, 300, selected.data()));
  PaintTarget* holder = doc;
  host_.globals.stroke_canvas = &holder;
  host_.dab.mask_mode = kMaskSelection;
  host_.Install();
  v().oil_bristling = 0.0f;
  auto oil = Make();
  oil->Attach(doc, doc, nullptr);
  previous_ = Point(150.0f, 30.0f);
  oil->PaintSegment(nullptr, &previous_, 1, 0, 0);
  for (float y = 33.0f; y <= 170.0f; y += 3.0f) To(*oil, 150.0f, y);
  End(*oil);
  TilePicture* plane = doc->colour_plane.GetPicture();
  // The brush's colour, with a little of the white it picked up.
  const uint32_t inside = GetPicturePixel(plane, 60, 150);
  EXPECT_EQ(inside >> 24, 0xFFu);
  EXPECT_NEAR(double((inside >> 16) & 0xFF), 0x80, 16.0);
  EXPECT_NEAR(double((inside >> 8) & 0xFF), 0x20, 16.0);
  EXPECT_NEAR(double(inside & 0xFF), 0x10, 16.0);
  EXPECT_EQ(GetPicturePixel(plane, 140, 150), 0x00FFFFFFu);
  oil.reset();
  delete doc;
}

// In clone mode empty bristles take the clone source's colours along the
// edge and keep their paint amounts (outside it they would take paint up).
TEST_F(DigitalOilPaintingTest, ClonePickUpTakesColoursKeepsAmounts) {
  v().oil_load = 0.0f;
  layer* source = new layer();
  source->width = 500;
  source->height = 300;
  source->colour_plane.Create(source, 500, 300, 0x00336699, kPixelARGB, 1, 0, 0);
  PaintTarget* source_ptr = source;
  host_.globals.clone_source = &source_ptr;
  host_.callbacks.sample_layer_pixel = [](PaintTarget* p, int32_t x, int32_t y) {
    return GetPicturePixel(p->plane_tiles(TargetPlane::colour), int16_t(y >> 16), int16_t(x >> 16));
  };
  host_.Install();
  v().clone_sample = 1;
  auto oil = Make();
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  const auto amounts = oil->amount();
  oil->PickUpAlongEdge(OilPoint{100, 50}, OilPoint{120, 50});
  EXPECT_EQ(oil->amount(), amounts);
  for (int32_t i = 0; i < oil->count(); ++i) ASSERT_EQ(oil->colour()[size_t(i)], 0xFF336699u) << i;
  v().clone_sample = 0;
  oil->LoadPaint(nullptr);
  oil->PickUpAlongEdge(OilPoint{100, 50}, OilPoint{120, 50});
  EXPECT_GT(oil->amount()[50], 0);
  oil.reset();
  release_picture(source);
}

// With pick-up of the underlying colour an empty bristle on a transparent
// layer pixel takes the colour seen through it, fully covering.
TEST_F(DigitalOilPaintingTest, UnderlyingPickUpSeesThroughTheLayer) {
  canvas* doc = new canvas();
  doc->width = 500;
  doc->height = 300;
  PaintTarget* holder = doc;
  host_.globals.stroke_canvas = &holder;
  host_.callbacks.composite_below_layer_at = [](PaintTarget*, int16_t, int16_t) {
    return EnginePixel{0x00AA5500u};
  };
  // The layer's pixel over the colour below: a transparent one leaves it.
  host_.callbacks.composite_pixel_over = [](PaintTarget*, EnginePixel* below, EnginePixel* pixel) {
    if ((*pixel >> 24) != 0xFF) *below = *pixel;
  };
  host_.dab.sample_layers_below = 1;
  host_.Install();
  Fill(0xFF000000u);
  v().oil_load = 0.0f;
  auto oil = Make();
  oil->Attach(layer_, layer_, nullptr);
  oil->LoadPaint(nullptr);
  oil->PickUpAlongEdge(OilPoint{100, 50}, OilPoint{120, 50});
  EXPECT_EQ(oil->colour()[10], 0xFFAA5500u);
  oil.reset();
  delete doc;
}

// Paint height: a pit below bare canvas is built up from where it is; at or
// above bare canvas the new height replaces the old one.
TEST_F(DigitalOilPaintingTest, DepthBuildsUpFromPitsAndReplacesAbove) {
  draws_depth_ = true;
  v().depth = 1.0f;
  auto oil = Make();
  oil->Attach(layer_, layer_, nullptr);
  oil->PrepareFill();
  oil->SetPhaseForTests(0);
  const struct {
    uint32_t before, after;
  } cases[] = {{32668, 32718}, {33068, 32818}, {32768, 32818}};
  for (const auto& c : cases) {
    uint32_t word = c.before;
    oil->ComputeDepth(&word, 50.0f, 1.0f, 1.0f, 0.0f, float(c.before) - 32768.0f, 0.0f, false,
                      false);
    EXPECT_EQ(word, c.after) << c.before;
  }
}

// A stroke into a mask (a channel of kind 2-4) paints the mask's bytes
// toward the paint's blue value and leaves the layer's colours alone.
TEST_F(DigitalOilPaintingTest, MaskStrokesPaintTheMaskBytes) {
  mask_channel channel;
  ASSERT_TRUE(channel.plane.Create(nullptr, 125, 300, 0, kPixelARGB, 0, 0, 0));  // 500 bytes
  TilePicture* mask = channel.plane.GetPicture();
  channel_entry entry;
  entry.kind = kChannelMask;
  entry.mask = &channel;
  channel_entry_ = static_cast<channel_object*>(&entry);
  context_.colour = 0x000000FF;  // blue: the mask goes toward 255
  auto oil = Make();
  const auto before = Picture();
  Stroke(*oil, Line(100.0f, 150.0f, 300.0f, 150.0f, 3.0f));
  EXPECT_EQ(Picture(), before);
  EXPECT_GT(GetPictureByte(mask, 150, 200) >> 24, 128u);
  EXPECT_EQ(GetPictureByte(mask, 20, 200), 0u);
  channel_entry_ = nullptr;
  channel.plane.Release();
}

TilePicture* g_oil_undo[2] = {nullptr, nullptr};  // colour, depth

// The undo save: each tile saved is copied into g_oil_undo.
int16_t SaveIntoOilUndo(TilePicture* plane, int16_t column, int16_t row, bool save, TilePicture*) {
  if (save) CopyPictureTile(plane, g_oil_undo[plane->kind == kPixelInt32 ? 1 : 0], column, row);
  return 0;
}

// Large footprints are painted by the team: the pick-up before each (the
// bristles updated, smoothed and their terms built, a slice a job), the
// undo copies of its new tiles and then its rows in bands, while the
// stroke goes on to the next stamp's reads along its edge (which wait for
// the rows they meet, as in a curl tighter than the brush), its pick-up
// into the next fill's terms and, over tiles saved already, the next
// fill's record, values and held tiles, which the team takes while the
// rows of the fill before are still in flight (a band waiting only for
// the rows before it that lie under it), and whose pick-up the team makes
// from the bristle states of the fill before, a slice of bristles at a
// time, each band waiting only for the slices its rows read (a fill
// reaching tiles not saved yet saves them beside the rows in flight). Two crossing
// strokes (the second picks up and blends into the first's paint, over a
// grey ramp) and one that turns back on itself, with and without paint
// height, give the picture, the heights and the bristles of one thread at
// every team size, and every tile saved for undo holds the picture as it
// was before the strokes.
TEST_F(DigitalOilPaintingTest, FootprintsPaintAsOnOneThreadOnAnyTeam) {
  host_.callbacks.save_tile_for_undo = &SaveIntoOilUndo;
  host_.Install();
  v().radius = 24.0f;
  const int kept_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  auto paint = [&] {
    for (int16_t y = 0; y < 300; ++y) {
      std::vector<uint32_t> row(500);
      for (int16_t x = 0; x < 500; ++x) row[size_t(x)] = 0x00010101u * uint32_t((x + y) % 256);
      PutPictureRow(Colour(), y, 0, 500, row.data());
      std::vector<uint32_t> heights(500);
      for (int16_t x = 0; x < 500; ++x) heights[size_t(x)] = 0x8000u + uint32_t(x % 7) * 40u;
      PutPictureRow(Depth(), y, 0, 500, heights.data());
    }
    std::vector<uint32_t> before = Picture();
    for (int16_t y = 0; y < 300; ++y)
      for (int16_t x = 0; x < 500; ++x) before.push_back(DepthAt(x, y));
    g_oil_undo[0] = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelARGB, 0, 0);
    g_oil_undo[1] = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelInt32, 0, 0);
    auto oil = Make();
    context_.random->Reseed(4711);
    oil->SetupRandom();
    oil->RestartRandom();
    Stroke(*oil, Line(60.0f, 80.0f, 440.0f, 220.0f, 3.0f));
    Stroke(*oil, Line(100.0f, 260.0f, 400.0f, 40.0f, 3.0f));
    auto back = Line(120.0f, 150.0f, 330.0f, 170.0f, 3.0f);
    const auto again = Line(330.0f, 170.0f, 150.0f, 120.0f, 3.0f);
    back.insert(back.end(), again.begin() + 1, again.end());
    Stroke(*oil, back);
    // A curl tighter than the brush: a stamp's new edge reaches back over
    // the rows of the footprint before it.
    std::vector<std::pair<float, float>> curl;
    for (float a = 0.0f; a < 4.5f; a += 0.2f)
      curl.push_back({380.0f + 16.0f * std::cos(a), 200.0f + 16.0f * std::sin(a)});
    Stroke(*oil, curl);
    std::vector<uint32_t> out = Picture();
    for (int16_t y = 0; y < 300; ++y)
      for (int16_t x = 0; x < 500; ++x) out.push_back(DepthAt(x, y));
    for (int32_t i = 0; i < kOilMaxBristles; ++i) {
      out.push_back(oil->colour()[size_t(i)]);
      out.push_back(uint32_t(oil->amount()[size_t(i)]));
      out.push_back(uint32_t(oil->depth()[size_t(i)]));
    }
    // The saved tiles (none of the untouched bottom-left one).
    int saved = 0;
    size_t differ = 0;
    for (int plane = 0; plane < (draws_depth_ ? 2 : 1); ++plane)
      for (int32_t r = 0; r * kTileSize < 300; ++r)
        for (int32_t c = 0; c * kTileSize < 500; ++c) {
          if (!(GetTileSlot(g_oil_undo[plane], r * 3 + c)->flags.load() & kSlotSaved)) continue;
          ++saved;
          for (int y = r * kTileSize; y < std::min(300, (r + 1) * kTileSize); ++y)
            for (int x = c * kTileSize; x < std::min(500, (c + 1) * kTileSize); ++x)
              differ += GetPicturePixel(g_oil_undo[plane], int16_t(y), int16_t(x)) !=
                        before[size_t(plane * 150000 + y * 500 + x)];
        }
    EXPECT_GE(saved, draws_depth_ ? 8 : 4);
    EXPECT_EQ(differ, 0u);
    for (TilePicture*& undo : g_oil_undo) {
      FreeTilePicture(undo);
      undo = nullptr;
    }
    return out;
  };
  for (const bool depth : {false, true}) {
    SCOPED_TRACE(depth);
    draws_depth_ = depth;
    v().depth = depth ? 1.0f : 0.0f;
    omp_set_num_threads(1);
    const std::vector<uint32_t> alone = paint();
    for (const int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(threads);
      omp_set_num_threads(threads);
      const int64_t teams = digital_oil_fills_painted_by_teams();
      const int64_t pick_ups = digital_oil_pick_ups_made_by_teams();
      const int64_t beside = digital_oil_edges_read_beside_fills();
      const int64_t waited = digital_oil_edge_reads_waiting_for_fills();
      const int64_t picked_beside = digital_oil_pick_ups_beside_fills();
      const int64_t readied_beside = digital_oil_fills_readied_beside_fills();
      const int64_t overlapping = digital_oil_fills_overlapping_fills();
      const int64_t behind = digital_oil_fills_behind_fills_in_flight();
      const int64_t in_runs = digital_oil_pick_ups_made_in_runs();
      const int64_t saving = digital_oil_fills_saving_tiles_beside_runs();
      const int64_t ahead = digital_oil_bands_ahead_of_pick_ups();
      EXPECT_EQ(paint(), alone);
      EXPECT_EQ(digital_oil_fills_painted_by_teams() > teams, threads > 1);
      EXPECT_EQ(digital_oil_pick_ups_made_by_teams() > pick_ups, threads > 1);
      EXPECT_EQ(digital_oil_edges_read_beside_fills() > beside, threads > 1);
      EXPECT_EQ(digital_oil_edge_reads_waiting_for_fills() > waited, threads > 1);
      EXPECT_EQ(digital_oil_pick_ups_beside_fills() > picked_beside, threads > 1);
      EXPECT_EQ(digital_oil_fills_readied_beside_fills() > readied_beside, threads > 1);
      EXPECT_EQ(digital_oil_fills_overlapping_fills() > overlapping, threads > 1);
      EXPECT_EQ(digital_oil_fills_behind_fills_in_flight() > behind, threads > 1);
      EXPECT_EQ(digital_oil_pick_ups_made_in_runs() > in_runs, threads > 1);
      EXPECT_EQ(digital_oil_fills_saving_tiles_beside_runs() > saving, threads > 1);
      EXPECT_EQ(digital_oil_bands_ahead_of_pick_ups() > ahead, threads > 1);
      // Rows of a run's fills that no thread could paint with terms of its
      // own are the painting thread's, in their order.
      if (threads > 1) {
        digital_oil_fail_lane_fills_for_tests(true);
        EXPECT_EQ(paint(), alone);
        digital_oil_fail_lane_fills_for_tests(false);
        // Slices made late: a band's rows that read a bristle of a slice
        // they did not wait for would read it from a fill before.
        digital_oil_slow_run_slices_for_tests(true);
        EXPECT_EQ(paint(), alone);
        digital_oil_slow_run_slices_for_tests(false);
      }
    }
  }
  omp_set_num_threads(kept_threads);
  bristle_team::reset_helpers_for_tests();
}

// A tile is pinned only while fills paint it: a stroke's end, a fill ended
// mid-stroke for another reader of the picture, a brush dropped in the
// middle of a stroke and the saved tiles put back (an undo) all leave every
// tile of the planes and of their undo copies with the pins it had before,
// on any team (a run's fills keep their tiles for the fills after them).
TEST_F(DigitalOilPaintingTest, NoTileStaysPinnedAfterAStrokeOrItsUndo) {
  host_.callbacks.save_tile_for_undo = &SaveIntoOilUndo;
  host_.Install();
  v().radius = 24.0f;
  v().depth = 1.0f;
  draws_depth_ = true;
  const std::vector<uint32_t> level(500, 0x8000u);
  for (int16_t y = 0; y < 300; ++y) ASSERT_TRUE(PutPictureRow(Depth(), y, 0, 500, level.data()));
  // The pins of every tile of the planes and of their undo copies.
  auto pins = [&] {
    std::vector<int32_t> out;
    for (TilePicture* plane : {Colour(), Depth(), g_oil_undo[0], g_oil_undo[1]})
      for (int32_t n = 0; n < GetTilesAcross(plane) * GetTilesDown(plane); ++n) {
        const Tile* t = GetTileSlot(plane, n)->tile.load();
        out.push_back(t != nullptr ? t->pins.load() : 0);
      }
    return out;
  };
  const int kept_threads = omp_get_max_threads();
  bristle_team::use_helpers_always_for_tests(true);
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    g_oil_undo[0] = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelARGB, 0, 0);
    g_oil_undo[1] = CreateTilePicture(500, 300, 0x5A5A5A5A, kPixelInt32, 0, 0);
    const std::vector<int32_t> unpinned(pins().size(), 0);
    ASSERT_EQ(pins(), unpinned);
    const int64_t runs = digital_oil_fills_readied_beside_fills();
    auto oil = Make();
    // Across the tile borders at x = 240 and y = 240.
    Stroke(*oil, Line(60.0f, 200.0f, 440.0f, 280.0f, 3.0f));
    EXPECT_EQ(pins(), unpinned) << "after the stroke";
    const auto line = Line(420.0f, 60.0f, 80.0f, 260.0f, 3.0f);
    Begin(*oil, line[0].first, line[0].second);
    for (size_t i = 1; i < line.size() / 2; ++i) To(*oil, line[i].first, line[i].second);
    oil->FinishPendingFill();
    EXPECT_EQ(pins(), unpinned) << "after the fills in flight";
    for (size_t i = line.size() / 2; i < line.size(); ++i) To(*oil, line[i].first, line[i].second);
    oil.reset();
    EXPECT_EQ(pins(), unpinned) << "after the brush dropped mid-stroke";
    EXPECT_EQ(digital_oil_fills_readied_beside_fills() > runs, threads > 1);
    // The saved tiles put back.
    std::vector<uint32_t> row(kTileSize);
    for (int plane = 0; plane < 2; ++plane)
      for (int32_t n = 0; n < 6; ++n) {
        if (!(GetTileSlot(g_oil_undo[plane], n)->flags.load() & kSlotSaved)) continue;
        const int32_t x = n % 3 * kTileSize, width = std::min(kTileSize, 500 - x);
        for (int32_t y = n / 3 * kTileSize; y < std::min(300, (n / 3 + 1) * kTileSize); ++y) {
          GetPictureRow(g_oil_undo[plane], int16_t(y), int16_t(x), int16_t(width), row.data());
          WritePictureRow(plane == 0 ? Colour() : Depth(), y, x, width, row.data());
        }
      }
    EXPECT_EQ(pins(), unpinned) << "after the undo";
    for (TilePicture*& undo : g_oil_undo) {
      FreeTilePicture(undo);
      undo = nullptr;
    }
  }
  omp_set_num_threads(kept_threads);
  bristle_team::reset_helpers_for_tests();
}

// Registered for its brush type, the model paints a variant of its method
// through the engine's brush interface.
TEST_F(DigitalOilPaintingTest, FactoryInstalledPaintsThroughTheEngine) {
  register_digital_oil_tool_model();
  const BrushModel* model = brush_model_for_dab_type(26);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->factory, &new_digital_oil_tool);
  BuildBrushTable();
  select_current_brush();
  CBrush* brush = current_engine_context()->current_brush;
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(dynamic_cast<CDigitalOilTool*>(brush), nullptr);
  const auto before = Picture();
  Stroke(*brush, Line(100.0f, 100.0f, 300.0f, 180.0f, 3.0f));
  EXPECT_NE(Picture(), before);
  reset_brush_models_for_tests();
}

}  // namespace
