// Wet-media passes visit only the tiles that can change. Each case runs the
// same passes on two layers holding the same pixels: one whose untouched
// tiles are constant cells (as painting leaves them) and one whose every
// tile has been written out into memory, which no pass can skip (the form
// that walks everything). Both must end pixel for pixel alike, at one to
// eight threads; and a small wash on a large layer must leave the large
// layer's cells constant.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "app/document/engine/EngineHostServices.h"
#include "app/document/model/Floater.h"
#include "app/document/picture_fixture.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WaterColorStep.h"
#include "app/wetmedia/WetTiles.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "rip/PackedDensity.h"
#include "rip/PicDB.h"
#include "rip/Tiles.h"

namespace {

// Runs `body` with a team of 1, 2, 3 and 8 threads in turn, each traced,
// and gives the team size back afterwards, also when an assertion in
// `body` ends the test (later tests then run with their own team).
template <class Body>
void AtEachTeamSize(Body body) {
  struct Restore {
    int kept = omp_get_max_threads();
    Restore() = default;
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
    ~Restore() { omp_set_num_threads(kept); }
  } restore;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    omp_set_num_threads(threads);
    body();
    if (::testing::Test::HasFatalFailure()) return;
  }
}

std::vector<TilePicture*> PlanesOf(picture* l) {
  std::vector<TilePicture*> out;
  for (TilePictureRef* r : {&l->colour_plane, &l->depth_plane, &l->wet_plane, &l->wet_paint_plane})
    if (r->IsValid()) out.push_back(r->GetPicture());
  return out;
}

std::vector<uint32_t> Pixels(picture* l) {
  std::vector<uint32_t> out, row(size_t(l->width));
  for (TilePicture* p : PlanesOf(l))
    for (int16_t y = 0; y < l->height; ++y) {
      GetPictureRow(p, y, 0, l->width, row.data());
      out.insert(out.end(), row.begin(), row.end());
    }
  return out;
}

std::vector<int> Box(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

int32_t CellsInMemory(TilePicture* p) {
  int32_t n = 0;
  for (int32_t i = 0; i < GetTilesAcross(p) * GetTilesDown(p); ++i)
    if (!TileSlotHasFlags(GetTileSlot(p, i), kSlotConstant)) ++n;
  return n;
}

// Writes every row of every plane back as it reads, so that no cell stays
// constant.
void WriteOutEveryTile(picture* l) {
  std::vector<uint32_t> row(size_t(l->width));
  for (TilePicture* p : PlanesOf(l)) {
    for (int16_t y = 0; y < l->height; ++y) {
      GetPictureRow(p, y, 0, l->width, row.data());
      PutPictureRow(p, y, 0, l->width, row.data());
    }
    ASSERT_EQ(CellsInMemory(p), GetTilesAcross(p) * GetTilesDown(p));
  }
}

void PutArea(TilePicture* p, const QDRect& r, uint32_t (*value)(int y, int x)) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t w = value(y, x);
      ASSERT_TRUE(WritePictureRow(p, y, x, 1, &w));
    }
}

class WetTilesTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    enginetest::ResetEngine();
    reset_wetmedia_for_tests();
    install_wetmedia_services();
    host_.variant.evaporation_threshold = 0.2f;
    host_.variant.dry_rate = 0.1f;
    host_.variant.pickup = 0.05f;
    host_.variant.diffusion_amount = 0.4f;
    host_.variant.diffuse_direction_amount = 0.5f;
    host_.variant.wetness = 3.0f;
    host_.Install();
  }
  void TearDown() override {
    for (layer* l : made_) release_cruiser(l);
    reset_wetmedia_for_tests();
    enginetest::ResetEngine();
    PictureTest::TearDown();
  }
  // The document's own undo saving, which the passes save through into
  // the document's top entry.
  void SaveUndoInto(canvas* doc) {
    static PaintTarget* stroke_canvas = nullptr;
    stroke_canvas = doc;
    static uint8_t save_planes = 1;
    host_.globals.stroke_canvas = &stroke_canvas;
    host_.globals.stroke_plane_flag = &save_planes;
    fill_document_host_callbacks(&host_.callbacks);
    host_.Install();
  }
  water_color_layer* Watercolour(canvas* doc) {
    water_color_layer* l = new_watercolor_layer_object(doc, nullptr);
    if (l != nullptr) made_.push_back(l);
    return l;
  }
  enginetest::FakeHost host_;
  std::vector<layer*> made_;
};

// A new watercolour layer over `doc` wet over many tiles (the wash of the
// drying tests, with `pigment` in it), its colour shown as it is. Null if
// the layer could not be made.
water_color_layer* AddShownWash(canvas* doc, uint32_t (*pigment)(int y, int x)) {
  water_color_layer* l = new_watercolor_layer_object(doc, nullptr);
  if (l == nullptr) return nullptr;
  append_child(doc, l);
  auto water = [](int y, int x) {
    return std::bit_cast<uint32_t>(1.0f + 0.1f * float((x + y) % 7));
  };
  const QDRect wash{100, 150, 700, 820};
  PutArea(watercolor_water_plane(l), wash, +water);
  PutArea(watercolor_pigment_plane(l), wash, pigment);
  l->wet_rect = wash;
  l->dry = 0;
  update_watercolor_rect(l, nullptr, false);
  return l;
}

// Washes across a corner where four tiles meet, beside a tile border whose
// far tile nothing touched (the diffusion spills into it), and into the
// plane's bottom-right corner; then steps (fast and accurate diffusion),
// the display, drying, wetting and a step more.
void PaintAndStep(water_color_layer* l, canvas* doc) {
  auto water = [](int y, int x) {
    return std::bit_cast<uint32_t>(0.6f + 0.05f * float((x + 2 * y) % 9));
  };
  auto pigment = [](int y, int x) { return pack_10bit_triple(100 + x % 300, 50 + y % 200, 700); };
  const QDRect washes[] = {{225, 228, 252, 255}, {400, 474, 420, 480}, {488, 690, 500, 700}};
  for (const QDRect& r : washes) {
    PutArea(watercolor_water_plane(l), r, +water);
    PutArea(watercolor_pigment_plane(l), r, +pigment);
  }
  l->wet_rect = {225, 228, 500, 700};
  l->dry = 0;
  watercolor_random_reseter().reseed(7);
  brush_variant* v = const_cast<brush_variant*>(engine_current_variant());
  for (int i = 0; i < 5; ++i) {
    v->diffuse_accurate = i >= 3;
    QDRect out{0, 0, 0, 0};
    watercolor_step(l, &out);
    update_watercolor_rect(l, &out, false);
  }
  update_watercolor_rect(l, nullptr, false);
  doc->current_floater = l;
  ASSERT_TRUE(dry_watercolor_layer());
  ASSERT_TRUE(wet_entire_watercolor_layer());
  watercolor_step(l, nullptr);
  doc->current_floater = nullptr;
}

TEST_F(WetTilesTest, WatercolourPassesEndAsTheWholeLayerWalkEndsAtAnyThreadCount) {
  canvas* doc = Doc(500, 700, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  const int kept = omp_get_max_threads();
  std::vector<uint32_t> first;
  // The whole layer's display is shared by rows among the team.
  for (int threads : {1, 2, 3, 4, 8}) {
    omp_set_num_threads(threads);
    water_color_layer* sparse = Watercolour(doc);
    water_color_layer* whole = Watercolour(doc);
    ASSERT_NE(sparse, nullptr);
    ASSERT_NE(whole, nullptr);
    WriteOutEveryTile(whole);
    PaintAndStep(sparse, doc);
    PaintAndStep(whole, doc);
    const std::vector<uint32_t> pixels = Pixels(sparse);
    EXPECT_EQ(pixels, Pixels(whole)) << threads << " threads";
    EXPECT_EQ(Box(sparse->wet_rect), Box(whole->wet_rect));
    EXPECT_EQ(sparse->dry, whole->dry);
    // The tile right of the second wash, which no wash touched, took
    // pigment from it.
    TilePicture* deposit = watercolor_deposit_plane(sparse);
    EXPECT_FALSE(
        TileSlotHasFlags(GetTileSlot(deposit, 1 * GetTilesAcross(deposit) + 2), kSlotConstant));
    if (first.empty())
      first = pixels;
    else
      EXPECT_EQ(pixels, first);
  }
  omp_set_num_threads(kept);
}

TEST_F(WetTilesTest, DryingThenUndoGivesTheLayerBackAndLeavesUntouchedTilesConstant) {
  canvas* doc = Doc(240 * 10, 240 * 10, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  SaveUndoInto(doc);
  water_color_layer* l = new_watercolor_layer_object(doc, nullptr);
  ASSERT_NE(l, nullptr);
  append_child(doc, l);
  auto water = [](int, int x) { return std::bit_cast<uint32_t>(3.0f + 0.1f * float(x % 3)); };
  auto pigment = [](int y, int) { return pack_10bit_triple(300, y % 500, 20); };
  const QDRect wash{100, 100, 130, 140};
  PutArea(watercolor_water_plane(l), wash, +water);
  PutArea(watercolor_pigment_plane(l), wash, +pigment);
  l->wet_rect = wash;
  l->dry = 0;
  watercolor_step(l, nullptr);
  update_watercolor_rect(l, nullptr, false);
  int32_t counts[3] = {0, 0, 0};
  GetTileStats(counts);
  const int32_t tiles_before = counts[0] - counts[2];
  const std::vector<uint32_t> before = Pixels(l);
  doc->current_floater = l;
  ASSERT_TRUE(dry_watercolor_layer());
  // 100 tiles a plane, one touched.
  for (TilePicture* p : PlanesOf(l)) EXPECT_LE(CellsInMemory(p), 1);
  GetTileStats(counts);
  EXPECT_LE(counts[0] - counts[2] - tiles_before, 8);
  EXPECT_NE(Pixels(l), before);
  undo_command(false);
  EXPECT_EQ(Pixels(l), before);
  doc->current_floater = nullptr;
}

// A dry over many tiles has its undo copies made by the team: the layer it
// leaves and the one Undo gives back are the same at any thread count, and
// the deposit, of one value before the first dry, is saved as that value,
// as one thread saves it, not copied tile by tile.
TEST_F(WetTilesTest, DryingManyTilesThenUndoGivesTheSameLayersAtAnyThreadCount) {
  canvas* doc = Doc(240 * 4, 240 * 4, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  SaveUndoInto(doc);
  std::vector<uint32_t> first_dried, first_before;
  AtEachTeamSize([&] {
    water_color_layer* l =
        AddShownWash(doc, [](int y, int x) { return pack_10bit_triple(x % 900, y % 500, 20); });
    ASSERT_NE(l, nullptr);
    const std::vector<uint32_t> before = Pixels(l);
    doc->current_floater = l;
    ASSERT_TRUE(dry_watercolor_layer());
    const undo_stack_entry* e = top_undo_entry(doc);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->saved_planes[kSavedDepth].IsValid());
    EXPECT_EQ(CellsInMemory(e->saved_planes[kSavedDepth].GetPicture()), 0);
    const std::vector<uint32_t> dried = Pixels(l);
    EXPECT_NE(dried, before);
    undo_command(false);
    EXPECT_EQ(Pixels(l), before);
    if (first_dried.empty()) {
      first_dried = dried;
      first_before = before;
    } else {
      EXPECT_EQ(dried, first_dried);
      EXPECT_EQ(before, first_before);
    }
    doc->current_floater = nullptr;
  });
}

// A dry checks each wet row's colour as it moves the row's pigment, and its
// rebuild reads through only the tiles it did not visit: a wet tile and a
// tile without water, both of whose colours were never brought up to their
// pigment, show it after the dry, every pixel, at any thread count, and
// Undo gives back the stale colours.
TEST_F(WetTilesTest, DryingShowsThePigmentOfWetAndDryTilesWhoseColourWasStale) {
  canvas* doc = Doc(240 * 4, 240 * 4, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  SaveUndoInto(doc);
  std::vector<uint32_t> first;
  AtEachTeamSize([&] {
    auto pigment = [](int y, int x) { return pack_10bit_triple(x % 600, y % 400, 20); };
    auto deposit = [](int y, int) { return pack_10bit_triple(100, 30 + y % 50, 0); };
    // A wash over many tiles shown as it is, then pigment without its
    // colour: in a wet tile, across a tile border, and in a tile with no
    // water (which the dry does not visit).
    water_color_layer* l = AddShownWash(doc, +pigment);
    ASSERT_NE(l, nullptr);
    PutArea(watercolor_deposit_plane(l), QDRect{300, 200, 330, 260}, +deposit);
    PutArea(watercolor_deposit_plane(l), QDRect{470, 470, 490, 500}, +deposit);
    PutArea(watercolor_pigment_plane(l), QDRect{800, 20, 850, 90}, +pigment);
    const std::vector<uint32_t> before = Pixels(l);
    doc->current_floater = l;
    ASSERT_TRUE(dry_watercolor_layer());
    std::vector<uint32_t> c(size_t(l->width)), d(c.size()), p(c.size());
    int32_t wrong = 0;
    for (int16_t y = 0; y < l->height; ++y) {
      ASSERT_TRUE(GetPictureRow(colour_plane_of(l), y, 0, l->width, c.data()));
      ASSERT_TRUE(GetPictureRow(watercolor_deposit_plane(l), y, 0, l->width, d.data()));
      ASSERT_TRUE(GetPictureRow(watercolor_pigment_plane(l), y, 0, l->width, p.data()));
      for (size_t x = 0; x < c.size(); ++x)
        if (c[x] != watercolor_display_pixel(d[x], p[x], wet_absorption_table())) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    const std::vector<uint32_t> dried = Pixels(l);
    undo_command(false);
    EXPECT_EQ(Pixels(l), before);
    if (first.empty())
      first = dried;
    else
      EXPECT_EQ(dried, first);
    doc->current_floater = nullptr;
  });
}

// A refresh of an area whose edges lie inside tiles saves the tiles it
// writes whole (the team making each copy's rows piece by piece): the
// area shows its pigment, the rest keeps its old colour, and Undo gives
// the old colour back, the same at any thread count.
TEST_F(WetTilesTest, ShowingAnAreaInsideTilesThenUndoGivesTheColourBackAtAnyThreadCount) {
  canvas* doc = Doc(240 * 4, 240 * 4, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  SaveUndoInto(doc);
  std::vector<uint32_t> first;
  AtEachTeamSize([&] {
    auto pigment = [](int y, int x) { return pack_10bit_triple(x % 600, y % 400, 20); };
    water_color_layer* l = AddShownWash(doc, +pigment);
    ASSERT_NE(l, nullptr);
    // New pigment, not shown yet, over more than the area shown.
    PutArea(watercolor_pigment_plane(l), QDRect{90, 100, 720, 900},
            [](int y, int x) { return pack_10bit_triple(700 - x % 500, 300, 40 + y % 600); });
    const std::vector<uint32_t> before = Pixels(l);
    const QDRect area{130, 170, 650, 800};
    ASSERT_TRUE(push_floater_undo_entry(doc, l, false, kRecordDryWaterColorLayer, nullptr));
    ASSERT_EQ(update_watercolor_rect(l, &area, true), 1);
    finish_undo_entry();
    std::vector<uint32_t> c(size_t(l->width)), d(c.size()), p(c.size()), old(c.size());
    int32_t wrong = 0;
    for (int16_t y = 0; y < l->height; ++y) {
      ASSERT_TRUE(GetPictureRow(colour_plane_of(l), y, 0, l->width, c.data()));
      ASSERT_TRUE(GetPictureRow(watercolor_deposit_plane(l), y, 0, l->width, d.data()));
      ASSERT_TRUE(GetPictureRow(watercolor_pigment_plane(l), y, 0, l->width, p.data()));
      std::copy_n(before.begin() + ptrdiff_t(y) * l->width, l->width, old.begin());
      for (int16_t x = 0; x < l->width; ++x) {
        const bool inside = y >= area.top && y < area.bottom && x >= area.left && x < area.right;
        const uint32_t want =
            inside ? watercolor_display_pixel(d[size_t(x)], p[size_t(x)], wet_absorption_table())
                   : old[size_t(x)];
        if (c[size_t(x)] != want) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
    const std::vector<uint32_t> shown = Pixels(l);
    EXPECT_NE(shown, before);
    undo_command(false);
    EXPECT_EQ(Pixels(l), before);
    if (first.empty())
      first = shown;
    else
      EXPECT_EQ(shown, first);
  });
}

// A whole rebuild writes only the tiles whose colour changes: a tile whose
// pigment was written out as nothing (its colour already what it shows)
// keeps its constant colour cell, at any thread count, while a tile with
// pigment takes its colour.
TEST_F(WetTilesTest, AWholeRebuildWritesOnlyTheTilesWhoseColourChanges) {
  canvas* doc = Doc(500, 700, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  std::vector<uint32_t> first;
  AtEachTeamSize([&] {
    water_color_layer* l = Watercolour(doc);
    ASSERT_NE(l, nullptr);
    TilePicture* colour = colour_plane_of(l);
    TilePicture* pigment = watercolor_pigment_plane(l);
    auto nothing = [](int, int) { return 0u; };
    auto some = [](int y, int x) { return pack_10bit_triple(200 + x % 300, 100 + y % 200, 600); };
    PutArea(pigment, QDRect{250, 250, 480, 480}, +nothing);  // tile (1, 1), written out
    PutArea(pigment, QDRect{10, 10, 40, 60}, +some);         // tile (0, 0)
    const int32_t across = GetTilesAcross(colour);
    ASSERT_TRUE(TileSlotHasFlags(GetTileSlot(colour, 1 * across + 1), kSlotConstant));
    update_watercolor_rect(l, nullptr, false);
    EXPECT_TRUE(TileSlotHasFlags(GetTileSlot(colour, 1 * across + 1), kSlotConstant))
        << "a tile whose colour stays was written";
    EXPECT_FALSE(TileSlotHasFlags(GetTileSlot(colour, 0), kSlotConstant));
    uint32_t shown = 0;
    ASSERT_TRUE(ReadPictureRow(colour, 20, 30, 1, &shown));
    const uint32_t d = 0, pg = some(20, 30);
    EXPECT_EQ(shown, watercolor_display_pixel(d, pg, wet_absorption_table()));
    if (first.empty())
      first = Pixels(l);
    else
      EXPECT_EQ(Pixels(l), first);
  });
}

void PaintInk(liquid_ink_layer_record* l) {
  l->threshold = 0.1f;
  l->relief = 0.0f;
  auto height = [](int y, int x) {
    return std::bit_cast<uint32_t>(0.5f - 0.01f * float((x + y) % 40));
  };
  auto colour = [](int y, int x) { return 0xFF000000u | uint32_t(x * 977 + y * 131) % 0xFFFFFFu; };
  // Across a tile corner, and along the plane's right and bottom edges.
  for (const QDRect& r :
       {QDRect{230, 230, 250, 250}, QDRect{300, 470, 479, 480}, QDRect{470, 100, 480, 130}}) {
    PutArea(l->depth_plane.GetPicture(), r, +height);
    PutArea(l->wet_plane.GetPicture(), r, +colour);
  }
}

TEST_F(WetTilesTest, InkShadingEndsAsTheWholeLayerWalkEndsAndSkipsBlankTiles) {
  canvas* doc = Doc(480, 480, 0xFFFFFF);
  ASSERT_NE(doc, nullptr);
  std::vector<uint32_t> shown[2];
  for (int whole = 0; whole < 2; ++whole) {
    const QDRect all{0, 0, 480, 480};
    liquid_ink_layer_record* l = new_liquid_ink_layer_object(doc, &all);
    ASSERT_NE(l, nullptr);
    made_.push_back(l);
    if (whole) WriteOutEveryTile(l);
    PaintInk(l);
    for (float relief : {0.0f, 2.0f}) {
      l->relief = relief;
      shade_liquid_ink_rect(l, nullptr);
    }
    shown[whole] = Pixels(l);
    if (!whole) {
      EXPECT_LE(CellsInMemory(l->colour_plane.GetPicture()), 4);
    }
  }
  EXPECT_EQ(shown[0], shown[1]);
}

TEST(WetTileMaps, RunsCoverTheMarkedTilesOfTheAreaAndGrowIntoTheirNeighbours) {
  WetTileMap map({10, 100, 500, 700}, 720, 720);
  map.mark_where([](int32_t c, int32_t r) { return (c == 0 || c == 1) && r == 1; });
  std::vector<std::pair<int32_t, int32_t>> runs;
  map.for_each_run(300, [&](int32_t a, int32_t b) { runs.emplace_back(a, b); });
  EXPECT_EQ(runs, (std::vector<std::pair<int32_t, int32_t>>{{100, 480}}));
  runs.clear();
  map.for_each_run(100, [&](int32_t a, int32_t b) { runs.emplace_back(a, b); });
  EXPECT_TRUE(runs.empty());
  const WetTileMap grown = map.grown(2);
  EXPECT_EQ(Box(grown.area()), (std::vector<int>{8, 98, 502, 702}));
  EXPECT_TRUE(grown.marked(0, 0) && grown.marked(2, 1) && grown.marked(1, 2));
  EXPECT_EQ(grown.marked_count(), 9);
  EXPECT_TRUE(WetTileMap({0, 0, 10, 10}, 0, 0).empty());
}

// The marked pixels of rows y0 .. y1 - 1, by the map's runs.
int64_t RunPixels(const WetTileMap& map, int32_t y0, int32_t y1) {
  int64_t n = 0;
  for (int32_t y = y0; y < y1; ++y) map.for_each_run(y, [&](int32_t a, int32_t b) { n += b - a; });
  return n;
}

// A pass shared by rows cuts the marked tiles' rows into slices of even
// work, wherever they lie on a large plane: a stroke across the top of a
// tall layer is not left to the first slice alone.
TEST(WetTileMaps, RowCutsShareTheMarkedRowsEvenlyAndLeaveTheRestOut) {
  struct Case {
    const char* what;
    QDRect area;
    std::vector<std::pair<int32_t, int32_t>> tiles;  // (column, row)
    int32_t slices, top, bottom;
  };
  const Case cases[] = {
      {"a band along the top",
       {0, 0, 2400, 2400},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}},
       8,
       0,
       480},
      {"apart, with empty tile rows between", {0, 0, 2400, 2400}, {{4, 1}, {9, 6}}, 5, 240, 1680},
      {"clipped by the area", {30, 50, 500, 700}, {{0, 0}, {2, 1}}, 3, 30, 480},
      {"one slice", {0, 0, 720, 720}, {{1, 1}}, 1, 240, 480},
      {"more slices than rows", {0, 0, 240, 240}, {{0, 0}}, 300, 0, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WetTileMap map(c.area, 2400, 2400);
    for (const auto& [column, row] : c.tiles)
      map.mark_rect(QDRect{int16_t(row * 240), int16_t(column * 240), int16_t(row * 240 + 240),
                           int16_t(column * 240 + 240)});
    const std::vector<int32_t> cuts = map.row_cuts(c.slices);
    ASSERT_EQ(cuts.size(), size_t(c.slices) + 1);
    EXPECT_EQ(cuts.front(), c.top);
    EXPECT_EQ(cuts.back(), c.bottom);
    const int64_t total = map.marked_pixels();
    EXPECT_EQ(RunPixels(map, c.area.top, c.area.bottom), total);
    // Each slice holds its share, give or take one row of marked pixels.
    int64_t widest = 0, widest_run = 0;
    for (int32_t y = c.top; y < c.bottom; ++y) {
      widest = std::max(widest, RunPixels(map, y, y + 1));
      map.for_each_run(
          y, [&](int32_t a, int32_t b) { widest_run = std::max<int64_t>(widest_run, b - a); });
    }
    EXPECT_EQ(map.widest_run(), widest_run);
    for (int32_t s = 0; s < c.slices; ++s) {
      ASSERT_LE(cuts[size_t(s)], cuts[size_t(s) + 1]);
      EXPECT_LE(std::abs(RunPixels(map, cuts[size_t(s)], cuts[size_t(s) + 1]) - total / c.slices),
                widest)
          << "slice " << s;
    }
  }
  // Nothing marked: nothing to share, and no slice is run.
  WetTileMap blank({0, 0, 2400, 2400}, 2400, 2400);
  EXPECT_EQ(blank.marked_pixels(), 0);
  EXPECT_EQ(blank.widest_run(), 0);
  EXPECT_EQ(blank.row_cuts(4), (std::vector<int32_t>(5, 0)));
  bool ran = false;
  run_marked_row_slices(blank, 4, [&](int32_t, int32_t, int32_t) { ran = true; });
  EXPECT_FALSE(ran);
}

// Every marked row is run once, at any team size, by a slice below the
// count asked for, whose calls never overlap (they share its scratch).
TEST(WetTileMaps, MarkedRowSlicesRunEachMarkedRowOnce) {
  WetTileMap map({0, 0, 2400, 2400}, 2400, 2400);
  map.mark_rect({0, 0, 300, 1200});
  map.mark_rect({1900, 2000, 1910, 2010});
  AtEachTeamSize([&] {
    const int32_t slices = wet_row_slices(map.marked_pixels());
    std::vector<std::atomic<int32_t>> seen(2400);
    std::vector<std::atomic<int32_t>> busy(static_cast<size_t>(slices));
    std::atomic<int32_t> bad_slice{0}, overlaps{0};
    run_marked_row_slices(map, slices, [&](int32_t slice, int32_t y0, int32_t y1) {
      if (slice < 0 || slice >= slices) {
        ++bad_slice;
        return;
      }
      if (busy[size_t(slice)].fetch_add(1) != 0) ++overlaps;
      for (int32_t y = y0; y < y1; ++y) ++seen[size_t(y)];
      busy[size_t(slice)].fetch_sub(1);
    });
    EXPECT_EQ(bad_slice.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    // The rows of both marked bands and the empty rows between them, once
    // each; none below.
    for (int32_t y = 0; y < 2400; ++y)
      EXPECT_EQ(seen[size_t(y)].load(), y < 1920 ? 1 : 0) << "row " << y;
  });
}

// A pass over marked tiles in place gets every marked pixel of the area
// once, in a piece inside one tile, at any team size, from a slice below
// the count whose calls never overlap; nothing outside the marked tiles or
// the area.
TEST(WetTileMaps, TilePiecesCoverEachMarkedPixelOnceInsideOneTile) {
  const QDRect area{30, 50, 700, 1190};
  WetTileMap map(area, 720, 1200);
  map.mark_rect({30, 50, 40, 60});        // the clipped top-left tile
  map.mark_rect({300, 700, 500, 1000});   // four tiles across a corner
  map.mark_rect({690, 1180, 700, 1190});  // the clipped bottom-right tile
  AtEachTeamSize([&] {
    const int32_t slices = wet_row_slices(map.marked_pixels());
    std::vector<std::atomic<int32_t>> seen(size_t(720) * 1200);
    std::vector<std::atomic<int32_t>> busy(static_cast<size_t>(slices));
    std::atomic<int32_t> bad{0}, overlaps{0};
    run_marked_tile_pieces(map, slices, [&](int32_t slice, const WetTilePiece& p) {
      if (slice < 0 || slice >= slices || p.top / 240 != p.row || (p.bottom - 1) / 240 != p.row ||
          p.left / 240 != p.column || (p.right - 1) / 240 != p.column || p.bottom <= p.top ||
          p.right <= p.left) {
        ++bad;
        return;
      }
      if (busy[size_t(slice)].fetch_add(1) != 0) ++overlaps;
      for (int32_t y = p.top; y < p.bottom; ++y)
        for (int32_t x = p.left; x < p.right; ++x) ++seen[size_t(y) * 1200 + size_t(x)];
      busy[size_t(slice)].fetch_sub(1);
    });
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(overlaps.load(), 0);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 720; ++y)
      for (int32_t x = 0; x < 1200; ++x) {
        const bool inside = y >= area.top && y < area.bottom && x >= area.left && x < area.right;
        const int32_t want = inside && map.marked(x / 240, y / 240) ? 1 : 0;
        if (seen[size_t(y) * 1200 + size_t(x)].load() != want) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  });
  bool ran = false;
  run_marked_tile_pieces(WetTileMap(area, 720, 1200), 4,
                         [&](int32_t, const WetTilePiece&) { ran = true; });
  EXPECT_FALSE(ran);
}

}  // namespace
