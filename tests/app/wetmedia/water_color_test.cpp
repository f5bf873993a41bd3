// The watercolour layer: its making, tables, display, deposit pass and
// diffusion, painted through the real tile store.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <bit>
#include <vector>

#include "BrushEngine/engine_host_fixture.h"
#include "BrushEngine/merge/WetLookupTables.h"
#include "app/document/layers/LayerCreation.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/model/LayerListRows.h"
#include "app/document/picture_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/seams/WetMediaSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/wetmedia/WaterColorCommands.h"
#include "app/wetmedia/WaterColorCommit.h"
#include "app/wetmedia/WaterColorDiffusion.h"
#include "app/wetmedia/WaterColorDisplay.h"
#include "app/wetmedia/WaterColorIcon.h"
#include "app/wetmedia/WaterColorIdle.h"
#include "app/wetmedia/WaterColorLayer.h"
#include "app/wetmedia/WaterColorNewLayer.h"
#include "app/wetmedia/WaterColorStep.h"
#include "app/wetmedia/wetmedia_wiring.h"
#include "platform/os/clock.h"
#include "rip/PackedDensity.h"
#include "rip/Random.h"

using namespace bw::scriptcore;

namespace {

class WaterColorTest : public doctest::PictureTest {
 protected:
  void SetUp() override {
    PictureTest::SetUp();
    enginetest::ResetEngine();
    reset_wetmedia_for_tests();
    host_.variant.diffuse_accurate = 1;
    host_.Install();
    doc_ = Doc(100, 100, 0xFFFFFF);
    ASSERT_NE(doc_, nullptr);
    layer_ = new_watercolor_layer_object(doc_, nullptr);
    ASSERT_NE(layer_, nullptr);
  }
  void TearDown() override {
    release_cruiser(layer_);
    reset_wetmedia_for_tests();
    enginetest::ResetEngine();
    PictureTest::TearDown();
  }
  brush_variant& v() { return host_.variant; }
  void PutWord(TilePicture* plane, int y, int x, uint32_t w) {
    ASSERT_TRUE(WritePictureRow(plane, y, x, 1, &w));
  }
  void PutWater(int y, int x, float w) {
    PutWord(watercolor_water_plane(layer_), y, x, std::bit_cast<uint32_t>(w));
  }
  float Water(int y, int x) {
    return std::bit_cast<float>(GetPicturePixel(watercolor_water_plane(layer_), y, x));
  }
  uint32_t Deposit(int y, int x) { return GetPicturePixel(watercolor_deposit_plane(layer_), y, x); }
  uint32_t Pigment(int y, int x) { return GetPicturePixel(watercolor_pigment_plane(layer_), y, x); }
  void Wet(const QDRect& r) {
    layer_->wet_rect = r;
    layer_->dry = 0;
  }
  // A wash of water and pigment over the rectangle.
  void Wash(const QDRect& r, float water, uint32_t pigment) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        PutWater(y, x, water + 0.01f * float((x * 7 + y * 3) % 11));
        PutWord(watercolor_pigment_plane(layer_), y, x, pigment);
      }
    Wet(r);
  }
  void Clear() {
    const std::vector<uint32_t> zero(100, 0u);
    for (TilePicture* p : {watercolor_deposit_plane(layer_), watercolor_pigment_plane(layer_),
                           watercolor_water_plane(layer_)})
      for (int16_t y = 0; y < 100; ++y) ASSERT_TRUE(PutPictureRow(p, y, 0, 100, zero.data()));
  }
  std::vector<uint32_t> Planes() {
    std::vector<uint32_t> out;
    for (TilePicture* p : {watercolor_deposit_plane(layer_), watercolor_pigment_plane(layer_),
                           watercolor_water_plane(layer_)})
      for (int16_t y = 0; y < 100; ++y) {
        std::vector<uint32_t> row(100);
        GetPictureRow(p, y, 0, 100, row.data());
        out.insert(out.end(), row.begin(), row.end());
      }
    return out;
  }

  enginetest::FakeHost host_;
  canvas* doc_ = nullptr;
  water_color_layer* layer_ = nullptr;
};

TEST_F(WaterColorTest, NewLayersHaveTheirPlanesAndGeometry) {
  water_color_layer* l = new_watercolor_layer_for_canvas(doc_);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->kind, kFloaterWaterColour);
  EXPECT_EQ(l->bounds.top, -50);
  EXPECT_EQ(l->bounds.left, -50);
  EXPECT_EQ(l->bounds.bottom, 150);
  EXPECT_EQ(l->bounds.right, 150);
  EXPECT_EQ(l->origin_h, -50);
  EXPECT_EQ(l->width, 240);
  EXPECT_EQ(l->height, 240);
  for (TilePicture* p : {colour_plane_of(l), watercolor_deposit_plane(l),
                         watercolor_pigment_plane(l), watercolor_water_plane(l)}) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->tiles_across, 1);  // made at 200 x 200
  }
  EXPECT_EQ(l->dry, 1);
  EXPECT_EQ(l->wet_rect.top, 32767);
  EXPECT_EQ(l->wet_rect.bottom, -32768);
  // Plain, it paints and copies as a pixel layer; back, its planes return.
  l->set_plain(true);
  EXPECT_EQ(l->kind, kFloaterPixel);
  EXPECT_EQ(watercolor_water_plane(l), nullptr);
  l->set_plain(false);
  EXPECT_NE(watercolor_water_plane(l), nullptr);
  release_cruiser(l);

  // The document's copies go through the installed hooks and the kind.
  install_wetmedia_services();
  const QDRect r{10, 20, 40, 60};
  layer* copy = document_wet_media_services().new_watercolor_layer(doc_, &r);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->width, 40);
  EXPECT_EQ(copy->origin_v, 10);
  layer_->dry = 0;
  layer_->wet_rect = {1, 2, 3, 4};
  wet_layer_kind(kFloaterWaterColour).copy_settings(copy, layer_);
  EXPECT_EQ(static_cast<water_color_layer*>(copy)->wet_rect.right, 4);
  EXPECT_EQ(static_cast<water_color_layer*>(copy)->dry, 0);
  release_cruiser(copy);
}

TEST_F(WaterColorTest, NewWatercolourLayerIsLinkedNamedRecordedAndSelected) {
  static std::vector<int16_t> recorded;
  recorded.clear();
  install_seam_member(&DocumentScriptServices::record_simple_command,
                      [](int16_t type) { recorded.push_back(type); });
  water_color_layer* first = new_watercolor_layer(true, false).value_or(nullptr);
  ASSERT_NE(first, nullptr);
  water_color_layer* second = new_watercolor_layer(true, false).value_or(nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first_child(doc_), first);
  EXPECT_EQ(doc_->current_floater, second);
  EXPECT_NE(first->name, second->name);
  EXPECT_EQ(second->bounds.bottom, 150);
  EXPECT_EQ(second->width, 240);
  // Laid over by dye absorption, as its copies are.
  EXPECT_EQ(first->composite_method, 1);
  EXPECT_EQ(second->composite_method, 1);
  EXPECT_EQ(recorded,
            (std::vector<int16_t>{kRecordCreateWaterColorLayer, kRecordCreateWaterColorLayer}));
  // Each new layer is one undo step.
  std::vector<int16_t> prepared;
  for (ListLinks* l = doc_->undo_list.previous; l != &doc_->undo_list; l = l->previous)
    prepared.push_back(static_cast<undo_stack_entry*>(queue_of(l))->command_id);
  EXPECT_EQ(prepared,
            (std::vector<int16_t>{kRecordCreateWaterColorLayer, kRecordCreateWaterColorLayer}));
  // With after-current and no current layer it goes to the front.
  doc_->current_floater = nullptr;
  water_color_layer* front = new_watercolor_layer(false, true).value_or(nullptr);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(first_child(doc_), front);
}

// New Layer with the watercolour flag (as "create_water_color" plays it)
// makes the wet-media object the wet passes work on, not a plain layer of
// that kind.
TEST_F(WaterColorTest, NewFloaterWithTheWatercolourFlagIsAWetLayer) {
  install_wetmedia_services();
  layer* l = new_floater_at(doc_, 10, 20, 30, 40, true, false, 0xFF000000, false, false, false);
  ASSERT_NE(l, nullptr);
  auto* wet = dynamic_cast<water_color_layer*>(l);
  ASSERT_NE(wet, nullptr);
  EXPECT_EQ(l->kind, kFloaterWaterColour);
  EXPECT_EQ(l->composite_method, 1);
  EXPECT_EQ(l->bounds.top, 20);
  EXPECT_EQ(l->bounds.left, 10);
  EXPECT_EQ(l->bounds.bottom, 60);
  EXPECT_EQ(l->bounds.right, 40);
  EXPECT_NE(watercolor_water_plane(wet), nullptr);
  EXPECT_EQ(last_child(doc_), l);
}

TEST_F(WaterColorTest, CommitPutsAPixelLayerWithItsColourInItsPlace) {
  water_color_layer* l = new_watercolor_layer_object(doc_, nullptr);
  ASSERT_NE(l, nullptr);
  append_child(doc_, l);
  PutWord(colour_plane_of(l), 3, 4, 0x00123456u);
  install_wetmedia_services();
  ASSERT_TRUE(wet_layer_kind(kFloaterWaterColour).convert_to_pixels(l));  // l is gone
  cruiser* only = first_child(doc_);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(only->kind, kFloaterPixel);
  EXPECT_EQ(dynamic_cast<water_color_layer*>(only), nullptr);
  auto* pixels = dynamic_cast<layer*>(only);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(pixels), 3, 4), 0x00123456u);
  EXPECT_FALSE(pixels->depth_plane.IsValid() && pixels->wet_paint_plane.IsValid());
  EXPECT_FALSE(commit_watercolor_layer(pixels));
}

TEST_F(WaterColorTest, DisplayShowsPigmentOpaqueAndNothingAsClear) {
  const uint8_t* a = wet_absorption_table();
  EXPECT_EQ(watercolor_display_pixel(0, 0, a), 0xFFFFFFFFu);
  EXPECT_EQ(watercolor_display_pixel(pack_10bit_triple(1023, 1023, 1023),
                                     pack_10bit_triple(1023, 1023, 1023), a),
            0u);
  EXPECT_EQ(watercolor_display_pixel(pack_10bit_triple(1023, 0, 0), 0, a), 0x0000FFFFu);
  PutWord(watercolor_pigment_plane(layer_), 5, 6, pack_10bit_triple(0, 1023, 0));
  const QDRect r{0, 0, 20, 20};
  EXPECT_EQ(update_watercolor_rect(layer_, &r, true), 1);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(layer_), 5, 6), 0x00FF00FFu);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(layer_), 5, 7), 0xFFFFFFFFu);
  const QDRect outside{200, 200, 220, 220};
  EXPECT_EQ(update_watercolor_rect(layer_, &outside, false), 0);
  // Along a row, every pixel shows its own pair: one plane changing while
  // the other stays, both changing, and both coming back.
  const uint32_t red = pack_10bit_triple(600, 0, 0), blue = pack_10bit_triple(0, 0, 400);
  const uint32_t pairs[][2] = {{0, 0},    {0, red},    {0, red},   {blue, red}, {blue, red},
                               {blue, 0}, {red, blue}, {red, red}, {0, 0},      {0, blue}};
  for (int16_t x = 0; x < int16_t(std::size(pairs)); ++x) {
    PutWord(watercolor_deposit_plane(layer_), 9, x, pairs[x][0]);
    PutWord(watercolor_pigment_plane(layer_), 9, x, pairs[x][1]);
  }
  EXPECT_EQ(update_watercolor_rect(layer_, &r, true), 1);
  for (int16_t x = 0; x < int16_t(std::size(pairs)); ++x)
    EXPECT_EQ(GetPicturePixel(colour_plane_of(layer_), 9, x),
              watercolor_display_pixel(pairs[x][0], pairs[x][1], a))
        << "x " << x;
}

TEST_F(WaterColorTest, ShallowWaterDriesInOneStepAndSettlesItsPigment) {
  v().evaporation_threshold = 0.5f;
  v().pickup = 0.0f;
  PutWater(10, 10, 0.3f);
  PutWord(watercolor_pigment_plane(layer_), 10, 10, pack_10bit_triple(600, 300, 900));
  PutWord(watercolor_deposit_plane(layer_), 10, 10, pack_10bit_triple(600, 0, 0));
  Wet({10, 10, 11, 11});
  deposit_step(layer_);
  EXPECT_EQ(Water(10, 10), 0.0f);
  EXPECT_EQ(Pigment(10, 10), 0u);
  EXPECT_EQ(Deposit(10, 10), pack_10bit_triple(1023, 300, 900));  // 1200 stored as 1023
  EXPECT_EQ(layer_->dry, 1);
  EXPECT_EQ(layer_->wet_rect.top, 32767);
  EXPECT_EQ(layer_->wet_rect.left, 32767);
  EXPECT_EQ(layer_->wet_rect.bottom, -32768);
  EXPECT_EQ(layer_->wet_rect.right, -32768);
  QDRect out{1, 1, 1, 1};
  EXPECT_EQ(watercolor_step(layer_, &out), 0);  // dry: nothing to do
  EXPECT_EQ(out.bottom, 0);
}

TEST_F(WaterColorTest, DeepWaterShrinksTheWetRectangleToWhatStaysWet) {
  v().evaporation_threshold = 0.5f;
  v().dry_rate = 0.0f;
  Wash({20, 20, 30, 30}, 0.05f, pack_10bit_triple(100, 100, 100));  // below: dries
  PutWater(25, 27, 2.0f);
  deposit_step(layer_);
  EXPECT_EQ(layer_->dry, 0);
  EXPECT_EQ(layer_->wet_rect.top, 25);
  EXPECT_EQ(layer_->wet_rect.left, 27);
  EXPECT_EQ(layer_->wet_rect.bottom, 26);
  EXPECT_EQ(layer_->wet_rect.right, 28);
  // E = T, f = T / W: a quarter of the wet pigment settles.
  EXPECT_FLOAT_EQ(Water(25, 27), 1.5f);
  EXPECT_EQ(density_red(Deposit(25, 27)), 25);
  EXPECT_EQ(density_red(Pigment(25, 27)), 75);
}

// A buffer prepared at start-up and written at its first draw holds the
// values an eager fill would have drawn, and generator B moves on alike.
TEST_F(WaterColorTest, APreparedRandomBufferDrawsWhatAFilledOneDraws) {
  constexpr int32_t kCount = 300;
  std::vector<float> eager, prepared;
  int32_t eager_state = 0, prepared_state = 0;
  for (const bool defer : {false, true}) {
    random_state_b = {1.0f / 2147483648.0f, 987654321, 1};
    if (defer)
      prepare_watercolor_random_buffer(kCount);
    else
      init_watercolor_random_buffer(kCount);
    (defer ? prepared_state : eager_state) = random_state_b.state;
    std::vector<float>& drawn = defer ? prepared : eager;
    for (int32_t i = 0; i < kCount + 5; ++i) drawn.push_back(next_random_float());
    free_watercolor_random_buffer();
  }
  EXPECT_EQ(prepared, eager);
  EXPECT_EQ(prepared_state, eager_state);
  // A reseed of a prepared buffer keeps its count.
  prepare_watercolor_random_buffer(kCount);
  watercolor_random_reseter().reseed(7);
  std::vector<float> reseeded;
  for (int32_t i = 0; i < kCount; ++i) reseeded.push_back(next_random_float());
  init_watercolor_random_buffer(kCount);
  watercolor_random_reseter().reseed(7);
  for (int32_t i = 0; i < kCount; ++i) EXPECT_EQ(next_random_float(), reseeded[size_t(i)]) << i;
  free_watercolor_random_buffer();
  ResetRandomGenerators();
}

// A reseed gives the buffer generator B's first values from the seed,
// drawn from seed mod count on and wrapping, and leaves the generator at
// the seed, however it found the buffer (filled, prepared or freed) and
// whatever the generator did between the reseed and the first draw.
TEST_F(WaterColorTest, AReseedDrawsTheSeedsValuesFromItsCursorAndLeavesTheGeneratorAtTheSeed) {
  constexpr int32_t kCount = 300, kSeed = 1000;  // the cursor starts at 100
  constexpr float kScale = 1.0f / 2147483648.0f;
  std::vector<float> values;
  random_state_b = {kScale, kSeed, 1};
  for (int32_t i = 0; i < kWaterColorRandomCount; ++i) values.push_back(random_unit());
  for (const int how : {0, 1, 2}) {
    SCOPED_TRACE(how);
    random_state_b = {kScale, 55, 1};
    if (how == 0) init_watercolor_random_buffer(kCount);
    if (how == 1) prepare_watercolor_random_buffer(kCount);
    watercolor_random_reseter().reseed(kSeed);
    EXPECT_EQ(random_state_b.state, kSeed);
    EXPECT_EQ(random_unit(), values[0]);  // the generator moves on alone
    const int32_t count = how == 2 ? kWaterColorRandomCount : kCount;  // a freed one's
    for (int32_t i = 0; i < kCount + 5; ++i) {
      const float drawn = next_random_float();
      const int32_t at = (kSeed + i) % count;
      EXPECT_EQ(drawn, values[size_t(at)]) << i;
    }
    free_watercolor_random_buffer();
  }
  ResetRandomGenerators();
}

TEST_F(WaterColorTest, StepsRepeatAfterAReseedAndAtAnyThreadCount) {
  v().evaporation_threshold = 0.2f;
  v().dry_rate = 0.1f;
  v().pickup = 0.05f;
  v().grain_soak_in = 0.3f;
  v().diffuse_accurate = 0;
  v().diffuse_direction_amount = 0.5f;
  const int kept = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> runs;
  for (int threads : {1, 4, 4}) {
    omp_set_num_threads(threads);
    Clear();
    Wash({30, 30, 60, 70}, 1.0f, pack_10bit_triple(400, 200, 800));
    watercolor_random_reseter().reseed(99);
    for (int i = 0; i < 4; ++i) watercolor_step(layer_, nullptr);
    runs.push_back(Planes());
  }
  omp_set_num_threads(kept);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(runs[1], runs[2]);
}

TEST_F(WaterColorTest, NoDiffusionAmountMovesNothingButTheRectangleGrows) {
  v().diffusion_amount = 0.0f;
  for (bool accurate : {true, false}) {
    Wash({40, 40, 50, 50}, 1.0f, pack_10bit_triple(300, 300, 300));
    PutWater(45, 45, 3.0f);
    const std::vector<uint32_t> before = Planes();
    if (accurate)
      diffuse_step_accurate(layer_);
    else
      diffuse_step(layer_);
    EXPECT_EQ(Planes(), before);
    const int R = accurate ? 1 : 2;
    EXPECT_EQ(layer_->wet_rect.top, 40 - R);
    EXPECT_EQ(layer_->wet_rect.right, 50 + R);
  }
  // With an amount the water runs downhill and carries pigment along.
  v().diffusion_amount = 0.5f;
  Clear();
  Wash({40, 40, 41, 41}, 1.0f, pack_10bit_triple(300, 300, 300));
  const float start = Water(40, 40);
  diffuse_step_accurate(layer_);
  float total = 0.0f;
  uint32_t moved = 0;
  for (int y = 38; y < 44; ++y)
    for (int x = 38; x < 44; ++x) {
      total += Water(y, x);
      if (y != 40 || x != 40) moved |= Pigment(y, x);
    }
  EXPECT_FLOAT_EQ(total, start);
  EXPECT_FLOAT_EQ(Water(40, 40), start / 2);
  EXPECT_EQ(moved, pack_10bit_triple(150, 150, 150));
}

// The neighbours choose their target from the water as the pass found it,
// so a pixel left dry inside a wash is the target of all eight at once and
// takes 87% (the default diffusion-amount) of the pigment of each: the dark
// pixels a fresh wash shows while it spreads. They carry their water along
// and spread again as the wash evens out.
TEST_F(WaterColorTest, EveryNeighbourOfADryPixelPoursIntoItInOnePass) {
  ASSERT_FLOAT_EQ(v().diffusion_amount, 0.87f);
  Wash({40, 40, 49, 49}, 10.0f, pack_10bit_triple(100, 100, 100));
  PutWater(44, 44, 0.0f);
  PutWord(watercolor_pigment_plane(layer_), 44, 44, 0u);
  float poured = 0.0f;
  for (int y = 43; y <= 45; ++y)
    for (int x = 43; x <= 45; ++x) poured += 0.87f * Water(y, x);
  diffuse_step_accurate(layer_);
  // Each gives (100 x 0.87 in 16.16) >> 16 = 86 of its 100.
  EXPECT_EQ(Pigment(44, 44), pack_10bit_triple(8 * 86, 8 * 86, 8 * 86));
  EXPECT_NEAR(Water(44, 44), poured, 1e-3f);
}

// Every pass saves the tiles it changes first; a tile that cannot be saved
// stops the pass before anything changes.
TEST_F(WaterColorTest, PassesSaveTheirTilesAndStopWhenASaveFails) {
  static std::vector<TilePicture*> saved;
  static int16_t answer = 0;
  saved.clear();
  answer = 0;
  host_.callbacks.save_tile_for_undo = [](TilePicture* plane, int16_t, int16_t, bool,
                                          TilePicture*) -> int16_t {
    saved.push_back(plane);
    return answer;
  };
  host_.Install();
  Wash({10, 10, 20, 20}, 1.0f, pack_10bit_triple(200, 200, 200));
  deposit_step(layer_);
  for (TilePicture* p : {watercolor_deposit_plane(layer_), watercolor_pigment_plane(layer_),
                         watercolor_water_plane(layer_)})
    EXPECT_NE(std::find(saved.begin(), saved.end(), p), saved.end());
  answer = 1;
  Wash({10, 10, 20, 20}, 1.0f, pack_10bit_triple(200, 200, 200));
  const std::vector<uint32_t> before = Planes();
  deposit_step(layer_);
  diffuse_step(layer_);
  EXPECT_EQ(Planes(), before);
  EXPECT_EQ(update_watercolor_rect(layer_, nullptr, true), 0);
  EXPECT_EQ(GetPicturePixel(colour_plane_of(layer_), 12, 12), 0xFFFFFFFFu);
}

TEST_F(WaterColorTest, TheLayersIconRunsWhileWetAndRedrawsOnlyOnAChange) {
  EXPECT_EQ(wet_layer_icon(layer_, 1000), kWetLayerDryIcon);
  layer_->dry = 0;
  EXPECT_EQ(wet_layer_icon(layer_, 14 * 3 + 5), kWetLayerFirstFrame + 5);
  static int redraws = 0;
  static const cruiser* seen = nullptr;
  redraws = 0;
  layer_list_rows_changed.connect([] {
    ++redraws;
    seen = wet_layer_icon_redraw_layer();
  });
  layer_->dry = 1;
  update_wet_layer_icon(layer_);
  update_wet_layer_icon(layer_);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(seen, layer_);
  EXPECT_EQ(wet_layer_icon_redraw_layer(), nullptr);
  layer_->flags |= kFloaterHidden;
  layer_->dry = 0;
  update_wet_layer_icon(layer_);
  EXPECT_EQ(redraws, 1);
}

TEST_F(WaterColorTest, AFlowNeverTakesMoreThanThePixelHolds) {
  // A diffusion-amount above 1 once borrowed across the packed channels
  // and left negative water behind.
  uint32_t pigment = pack_10bit_triple(10, 0, 500), neighbour = 0;
  float water = 1.0f, other = 0.0f;
  flow_between(pigment, 1.0f, &pigment, &water, 0.0f, &neighbour, &other, 3.0f);
  EXPECT_EQ(water, 0.0f);
  EXPECT_EQ(other, 1.0f);
  EXPECT_EQ(pigment, 0u);
  EXPECT_EQ(neighbour, pack_10bit_triple(10, 0, 500));
  // Uphill nothing moves.
  flow_between(neighbour, 0.2f, &neighbour, &other, 0.5f, &pigment, &water, 1.0f);
  EXPECT_EQ(pigment, 0u);
}

TEST_F(WaterColorTest, DryingSettlesEveryPixelMarginsIncludedAndIsRecorded) {
  static std::vector<int16_t> recorded;
  recorded.clear();
  install_seam_member(&DocumentScriptServices::record_simple_command,
                      [](int16_t type) { recorded.push_back(type); });
  Clear();
  doc_->current_floater = layer_;
  Wash({0, 0, 3, 3}, 1.0f, pack_10bit_triple(600, 10, 0));  // the top-left corner
  PutWord(watercolor_deposit_plane(layer_), 1, 1, pack_10bit_triple(600, 1, 0));
  PutWater(50, 50, std::bit_cast<float>(0x7FC00000u));  // NaN water counts as wet
  PutWord(watercolor_pigment_plane(layer_), 50, 50, pack_10bit_triple(5, 5, 5));
  ASSERT_TRUE(dry_watercolor_layer());
  EXPECT_EQ(Water(1, 1), 0.0f);
  EXPECT_EQ(Pigment(1, 1), 0u);
  EXPECT_EQ(Deposit(1, 1), pack_10bit_triple(1023, 11, 0));  // clamped per channel
  EXPECT_EQ(Deposit(50, 50), pack_10bit_triple(5, 5, 5));
  EXPECT_EQ(layer_->dry, 1);
  EXPECT_EQ(recorded, (std::vector<int16_t>{kRecordDryWaterColorLayer}));
  // A locked layer is refused.
  layer_->flags |= kFloaterLocked;
  EXPECT_FALSE(dry_watercolor_layer());
  layer_->flags &= ~kFloaterLocked;
  doc_->current_floater = nullptr;
}

TEST_F(WaterColorTest, WettingLiftsTheDepositIntoWaterOnlyWherePigmentLies) {
  Clear();
  doc_->current_floater = layer_;
  v().wetness = 20.0f;
  PutWord(watercolor_deposit_plane(layer_), 4, 4, pack_10bit_triple(100, 0, 0));
  ASSERT_TRUE(wet_entire_watercolor_layer());
  EXPECT_EQ(Pigment(4, 4), pack_10bit_triple(100, 0, 0));
  EXPECT_EQ(Deposit(4, 4), 0u);
  EXPECT_FLOAT_EQ(Water(4, 4), 20.0f * (255.0f * 0.00392157f));
  EXPECT_EQ(Water(4, 5), 0.0f);  // no deposit stays dry
  doc_->current_floater = nullptr;
}

TEST_F(WaterColorTest, LiftingTheCanvasAddsItsDensitiesAndLeavesItWhite) {
  Clear();
  doc_->current_floater = layer_;
  const uint32_t black = 0x00000000u;
  ASSERT_TRUE(WritePictureRow(doc_->colour_plane.GetPicture(), 7, 9, 1, &black));
  ASSERT_TRUE(load_background_into_watercolor_layer(true));
  EXPECT_EQ(Deposit(7 - layer_->origin_v, 9 - layer_->origin_h),
            pack_10bit_triple(1023, 1023, 1023));
  EXPECT_EQ(Deposit(8 - layer_->origin_v, 9 - layer_->origin_h), 0u);  // white adds nothing
  EXPECT_EQ(GetPicturePixel(doc_->colour_plane.GetPicture(), 7, 9) & 0xFFFFFFu, 0xFFFFFFu);
  doc_->current_floater = nullptr;
}

TEST(WaterColorScripts, LinesAreTheNameAloneAndReadBack) {
  for (const WaterColorScriptCommand& c : watercolor_script_commands()) {
    std::vector<uint8_t> record;
    ASSERT_TRUE(parse_watercolor_script_line(c.name, &record)) << c.name;
    EXPECT_EQ(record.size(), 8u);
    std::string line;
    ASSERT_TRUE(print_watercolor_script_record(record.data(), record.size(), &line));
    EXPECT_EQ(line, c.name);
    EXPECT_FALSE(parse_watercolor_script_line(std::string(c.name) + " now", &record)) << c.name;
  }
  EXPECT_EQ(watercolor_script_commands()[1].type, 321);
  EXPECT_FALSE(parse_watercolor_script_line("dry_water_colour_layer", nullptr));
  const uint8_t with_payload[10] = {1, 65, 0, 0, 0, 0, 0, 10, 0, 0};
  EXPECT_FALSE(print_watercolor_script_record(with_payload, 10, nullptr));
}

// The water a stroke left goes on spreading between strokes: the idle
// pass's steps, each recorded, and the same number of played records give
// the same planes.
class WaterColorIdleTest : public WaterColorTest {
 protected:
  void SetUp() override {
    WaterColorTest::SetUp();
    recorded().clear();
    install_seam_member(&DocumentScriptServices::record_simple_command,
                        [](int16_t type) { recorded().push_back(type); });
    v().evaporation_threshold = 0.2f;
    v().dry_rate = 0.1f;
    v().pickup = 0.05f;
    v().grain_soak_in = 0.3f;
    v().diffusion_amount = 0.5f;
    v().diffuse_accurate = 0;
    v().delayed_diffuse = 1;
    doc_->current_floater = layer_;
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    doc_->current_floater = nullptr;
    WaterColorTest::TearDown();
  }
  static std::vector<int16_t>& recorded() {
    static std::vector<int16_t> r;
    return r;
  }
  // A stroke's wash: water and pigment left under the stroke's undo entry,
  // the stroke's last display update at tick 100.
  void StrokeWash() {
    Clear();
    ASSERT_TRUE(push_floater_undo_entry(doc_, layer_, false, kRecordStrokeStart, nullptr));
    Wash({40, 40, 50, 56}, 1.0f, pack_10bit_triple(400, 200, 800));
    layer_->time_stamp = 100;
    watercolor_random_reseter().reseed(7);
  }
};

TEST_F(WaterColorIdleTest, DelayedWaterSpreadsOnceTheStrokeIsHalfASecondOld) {
  StrokeWash();
  const std::vector<uint32_t> before = Planes();
  QDRect changed{0, 0, 0, 0};
  bw::platform::SetVirtualTickCount(100 + kDelayedDiffusionTicks);
  EXPECT_FALSE(run_pending_watercolor_step(doc_, &changed));
  EXPECT_EQ(Planes(), before);
  EXPECT_EQ(layer_->wet_rect.top, 40);
  EXPECT_TRUE(recorded().empty());

  bw::platform::SetVirtualTickCount(101 + kDelayedDiffusionTicks);
  ASSERT_TRUE(run_pending_watercolor_step(doc_, &changed));
  EXPECT_LT(layer_->wet_rect.top, 40) << "the water spread beyond the stroke";
  EXPECT_GT(layer_->wet_rect.right, 56);
  EXPECT_GT(Water(39, 45), 0.0f);
  EXPECT_NE(Pigment(39, 45), 0u) << "the water carried pigment along";
  // What changed, in canvas pixels, is shown: the display rebuilt there.
  EXPECT_LE(changed.top, 39 + layer_->origin_v);
  EXPECT_GE(changed.bottom, 50 + layer_->origin_v);
  EXPECT_NE(GetPicturePixel(colour_plane_of(layer_), 39, 45), 0xFFFFFFFFu);
  EXPECT_EQ(recorded(), std::vector<int16_t>{kRecordDiffuseWaterColorLayer});
  // The steps go on while the layer is wet.
  EXPECT_TRUE(run_pending_watercolor_step(doc_, nullptr));
  EXPECT_EQ(recorded().size(), 2u);
}

TEST_F(WaterColorIdleTest, NoStepWithoutWaterOrAfterOtherWork) {
  struct Case {
    const char* what;
    void (*change)(canvas*, water_color_layer*);
  };
  const Case cases[] = {
      {"a dry layer", [](canvas*, water_color_layer* l) { l->dry = 1; }},
      {"another current layer",
       [](canvas* d, water_color_layer*) { d->current_floater = nullptr; }},
      {"an undo entry of other work on top",
       [](canvas* d, water_color_layer* l) {
         ASSERT_TRUE(push_floater_undo_entry(d, l, false, kRecordDryWaterColorLayer, nullptr));
       }},
      {"a stroke of the canvas on top",
       [](canvas* d, water_color_layer*) {
         ASSERT_TRUE(push_undo_entry_kind(d, false, kRecordStrokeStart, nullptr));
       }},
  };
  bw::platform::SetVirtualTickCount(1000);
  for (const Case& c : cases) {
    StrokeWash();
    c.change(doc_, layer_);
    const std::vector<uint32_t> before = Planes();
    recorded().clear();
    EXPECT_FALSE(run_pending_watercolor_step(doc_, nullptr)) << c.what;
    EXPECT_EQ(Planes(), before) << c.what;
    EXPECT_TRUE(recorded().empty()) << c.what;
    doc_->current_floater = layer_;
  }
}

TEST_F(WaterColorIdleTest, LiveStepsAndTheirPlayedRecordsGiveTheSameBytesAtAnyThreadCount) {
  const int kept = omp_get_max_threads();
  std::vector<std::vector<uint32_t>> live, played;
  for (int threads : {1, 4}) {
    omp_set_num_threads(threads);
    // Without delayed diffusion every idle pass takes a step, until the
    // water has dried.
    v().delayed_diffuse = 0;
    StrokeWash();
    recorded().clear();
    while (recorded().size() < 100 && run_pending_watercolor_step(doc_, nullptr)) {
    }
    EXPECT_EQ(layer_->dry, 1);
    ASSERT_GT(recorded().size(), 2u);
    live.push_back(Planes());
    // The player plays each recorded step as the command does.
    const std::vector<int16_t> script = recorded();
    StrokeWash();
    for (int16_t type : script) {
      ASSERT_EQ(type, kRecordDiffuseWaterColorLayer);
      ASSERT_TRUE(diffuse_watercolor_layer());
    }
    played.push_back(Planes());
  }
  omp_set_num_threads(kept);
  EXPECT_EQ(live[0], played[0]);
  EXPECT_EQ(live[0], live[1]);
  EXPECT_EQ(played[0], played[1]);
}

}  // namespace
