// The randomizer: random relatives of a variant drawn from a fixed seed,
// their windows, and the page's grid, amount slider, cell choice and saved
// amount.
#include "app/brushcreator/BLRandomizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/brushcreator/BLBrushController.h"
#include "app/brushcreator/BLControls.h"
#include "app/brushcreator/BLTransposer.h"
#include "app/brushcreator/BLWindow.h"
#include "app/brushcreator/VariantEnumerator.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushcreator/creator_library_fixture.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/brush_tree.h"
#include "app/palettes/BrushSelectors.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/controls.h"
#include "support/shipped_resources.h"
#include "support/test_env.h"

namespace bl_randomizer_test {
namespace {

namespace pf = bw::platform;
namespace bc = Quarn::Brushwerk::BrushCreator;

int32_t index_of(const char* attribute) {
  for (int32_t i = 0; i < bc::VariantEnumerator::kCount; ++i)
    if (std::string(bc::VariantEnumerator::AttributeOf(i)) == attribute) return i;
  return -1;
}

// The parameters in which two records differ.
std::vector<int32_t> differing(brush_variant a, brush_variant b) {
  const bc::VariantEnumerator ea(&a), eb(&b);
  std::vector<int32_t> out;
  for (int32_t i = 0; i < bc::VariantEnumerator::kCount; ++i)
    if (bc::enumerator_values_differ(*ea.GetValue(i), *eb.GetValue(i))) out.push_back(i);
  return out;
}

// A variant the dab-based parameters apply to, off the ends of most ranges.
brush_variant base_variant() {
  brush_variant v;
  v.radius = 6.0f;
  v.opacity = 0.5f;
  v.grain = 0.5f;
  v.profile = 3;
  v.min_advance = 5.0f;
  v.jitter = 1.0f;
  return v;
}

// How many generator steps lead from `seed` to `state` (-1 past `limit`).
int32_t steps_between(int32_t seed, int32_t state, int32_t limit) {
  for (int32_t n = 0; n <= limit; ++n, seed = park_miller_step(seed))
    if (seed == state) return n;
  return -1;
}

template <class T>
T value_of(const std::unique_ptr<bc::EnumeratorValue>& v) {
  return static_cast<const bc::EnumeratorCValue<T>&>(*v).Get();
}

TEST(RandomWindow, SpreadsByTheRangeAndStaysInsideIt) {
  const float amount = 0.3f;
  brush_variant v = base_variant();
  bc::VariantEnumerator e(&v);
  std::unique_ptr<bc::EnumeratorValue> lo, hi;

  // A choice: the spread 5 x 0.3 rounds to 2.
  ASSERT_TRUE(bc::random_window(e, index_of("profile"), amount, &lo, &hi));
  EXPECT_EQ(value_of<int32_t>(lo), 1);
  EXPECT_EQ(value_of<int32_t>(hi), 5);

  // A quantity at its maximum: the window's top is the maximum.
  v.opacity = 1.0f;
  ASSERT_TRUE(bc::random_window(e, index_of("opacity"), amount, &lo, &hi));
  EXPECT_FLOAT_EQ(value_of<float>(lo), 1.0f - 0.3f * 0.95f);
  EXPECT_EQ(value_of<float>(hi), 1.0f);

  // A byte at 0 whose spread is 1: the subtraction wraps, the window starts
  // at the minimum.
  const int32_t pressure = index_of("pressure-radius");
  v.pressure_radius = 0;
  ASSERT_TRUE(bc::random_window(e, pressure, 0.6f, &lo, &hi));
  EXPECT_EQ(value_of<uint8_t>(lo), 0);
  EXPECT_EQ(value_of<uint8_t>(hi), 1);
  // A spread rounding to 0 collapses the window: the whole range.
  v.pressure_radius = 1;
  ASSERT_TRUE(bc::random_window(e, pressure, 0.3f, &lo, &hi));
  EXPECT_EQ(value_of<uint8_t>(lo), 0);
  EXPECT_EQ(value_of<uint8_t>(hi), 1);

  EXPECT_FALSE(bc::random_window(e, bc::VariantEnumerator::kCount, amount, &lo, &hi));
  EXPECT_EQ(lo, nullptr);
}

class RandomizeVariantTest : public ::testing::Test {
 protected:
  void SetUp() override { bc::reset_brush_creator_random_for_tests(); }
  void TearDown() override { bc::reset_brush_creator_random_for_tests(); }
  brush_variant randomized(int32_t seed, int32_t number, float amount) {
    bc::brush_creator_random().SetSeed(seed);
    brush_variant d;
    bc::RandomizeVariant(bc::RandomizeSettings(&source, number, amount), &d);
    return d;
  }
  brush_variant source = base_variant();
};

TEST_F(RandomizeVariantTest, AFixedSeedGivesTheSameVariantAndNCountsRealChanges) {
  for (const int32_t seed : {1, 4242, 99991, 123456789}) {
    const brush_variant a = randomized(seed, 3, 0.3f);
    const brush_variant b = randomized(seed, 3, 0.3f);
    EXPECT_TRUE(differing(a, b).empty()) << seed;
    EXPECT_EQ(a.radius, source.radius) << "not one of the parameters";
    EXPECT_EQ(differing(source, a).size(), 3u) << seed;
    EXPECT_EQ(differing(source, randomized(seed, 1, 0.3f)).size(), 1u) << seed;
  }
  EXPECT_TRUE(differing(source, randomized(7, 0, 0.3f)).size() >= 5u) << "0 asks for 5 to 16";
  EXPECT_TRUE(differing(source, randomized(7, -2, 0.3f)).empty());
}

TEST_F(RandomizeVariantTest, ANumberPastWhatCanChangeStopsOnceEveryParameterWasDrawn) {
  for (const int32_t seed : {11, 5555}) {
    const brush_variant hundred = randomized(seed, 100, 0.4f);
    const int32_t after_hundred = bc::brush_creator_random().GetSeed();
    const brush_variant thousand = randomized(seed, 1000, 0.4f);
    EXPECT_EQ(bc::brush_creator_random().GetSeed(), after_hundred) << seed;
    EXPECT_TRUE(differing(hundred, thousand).empty()) << seed;
    // One draw per parameter, and a second one for each that applied.
    const int32_t draws = steps_between(seed, after_hundred, 200);
    EXPECT_GE(draws, bc::VariantEnumerator::kCount) << seed;
    EXPECT_LE(draws, 2 * bc::VariantEnumerator::kCount) << seed;
    EXPECT_LT(differing(source, hundred).size(), 59u);
  }
}

TEST_F(RandomizeVariantTest, SettingsDrawTheirDefaultsAndTheResultMayBeTheSource) {
  for (int32_t seed = 1; seed < 400; seed += 37) {
    bc::brush_creator_random().SetSeed(seed);
    const bc::RandomizeSettings s(&source, 0, 0.0f);
    EXPECT_GE(s.number, 5);
    EXPECT_LE(s.number, 16);
    EXPECT_GE(s.amount, 0.1f);
    EXPECT_LE(s.amount, 0.5f);
  }
  const bc::RandomizeSettings kept(&source, 7, 0.25f);
  EXPECT_EQ(kept.number, 7);
  EXPECT_EQ(kept.amount, 0.25f);

  bc::brush_creator_random().SetSeed(31);
  brush_variant in_place = source;
  bc::RandomizeVariant(bc::RandomizeSettings(&in_place, 4, 0.3f), &in_place);
  EXPECT_TRUE(differing(in_place, randomized(31, 4, 0.3f)).empty());
  brush_variant untouched = source;
  bc::RandomizeVariant(bc::RandomizeSettings(nullptr, 4, 0.3f), &untouched);
  EXPECT_TRUE(differing(untouched, source).empty());
}

TEST(RandomizerRows, FollowThePageHeight) {
  struct Case {
    int32_t height, rows;
  };
  for (const Case c :
       {Case{71, 0}, Case{72, 0}, Case{114, 0}, Case{115, 1}, Case{215, 3}, Case{265, 4}})
    EXPECT_EQ(bc::randomizer_row_count(c.height), c.rows) << c.height;
}

TEST(RandomizerAmountLabel, IsTheIntegerPartWithoutBlanks) {
  unsigned char out[256] = {};
  bc::BLRandomizer::FormatAmount(8 * 65536 + 30000, out, true);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "8");
  bc::BLRandomizer::FormatAmount(10 * 65536, out, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "10");
}

void give_opacity_03(brush_variant& v) {
  v.opacity = 0.3f;
}

class RandomizerPage : public brushcreatortest::CreatorOnALibrary {
 protected:
  void WriteLibrary() override {
    write_variant(app / "Lib" / "Pens" / "Flat.xml", 5.0f, &give_opacity_03);
    brushtest::write_image(app / "Lib" / "Pens.jpg", 30, 30);
  }
  void SetUp() override {
    CreatorOnALibrary::SetUp();
    bc::brush_creator_random().SetSeed(2027);
  }
  bc::BLRandomizer* page(int16_t height) {
    auto* r = new bc::BLRandomizer(QDRect{10, 20, int16_t(10 + height), 320});
    root->AddSubview(r);
    return r;
  }
  void move_slider(bc::BLRandomizer* r, int16_t value) {
    r->AmountSlider()->SetIntValue(value);
    r->AmountSlider()->BroadcastValue();
  }
};

TEST_F(RandomizerPage, TheGridOfTwoColumnsGrowsWithoutRerollingItsCells) {
  bc::BLRandomizer* r = page(215);
  ASSERT_EQ(r->Items().size(), 6u);
  // Column pitch (300 + 8) / 2 = 154; rows 50 apart from 38 below the top.
  const QDRect first = r->Items()[0]->Frame();
  const QDRect sixth = r->Items()[5]->Frame();
  EXPECT_EQ(first.top, 48);
  EXPECT_EQ(first.left, 20);
  EXPECT_EQ(first.bottom, 91);
  EXPECT_EQ(first.right, 167);
  EXPECT_EQ(sixth.top, 148);
  EXPECT_EQ(sixth.left, 174);
  EXPECT_EQ(sixth.right, 321);
  std::vector<brush_variant> randoms;
  for (const bc::BLRandomizer::GridItem* item : r->Items()) {
    EXPECT_EQ(item->Base().opacity, 0.3f);
    EXPECT_FALSE(differing(item->Base(), item->Random()).empty());
    EXPECT_EQ(item->Amount(), bc::kDefaultRandomAmount);
    randoms.push_back(item->Random());
  }

  r->ResizeBy(0, 50);
  ASSERT_EQ(r->Items().size(), 8u);
  for (size_t i = 0; i < 6; ++i)
    EXPECT_TRUE(differing(r->Items()[i]->Random(), randoms[i]).empty()) << i;
  for (size_t i = 6; i < 8; ++i) {
    EXPECT_FALSE(variant_is_empty(r->Items()[i]->Random())) << i;
    EXPECT_FALSE(r->Items()[i]->IsBlank()) << i;
  }
  r->ResizeBy(0, -151);  // 114 pixels: none
  EXPECT_TRUE(r->Items().empty());
}

TEST_F(RandomizerPage, TheSliderFadesEveryCellFromTheBaseToItsRandomVariant) {
  bc::BLRandomizer* r = page(215);
  ASSERT_NE(r->AmountSlider(), nullptr);
  EXPECT_EQ(r->AmountSlider()->GetIntValue(), 8);
  move_slider(r, 1);
  EXPECT_EQ(r->Amount(), 0.0f);
  for (const bc::BLRandomizer::GridItem* item : r->Items())
    EXPECT_TRUE(differing(item->Variant(), item->Base()).empty());
  move_slider(r, 10);
  EXPECT_EQ(r->Amount(), 1.0f);
  for (const bc::BLRandomizer::GridItem* item : r->Items())
    EXPECT_TRUE(differing(item->Variant(), item->Random()).empty());

  // The amount is saved, and a stored one moves the slider and the cells.
  bc::BrushCreatorSettings settings;
  r->SaveSettings(settings);
  EXPECT_EQ(settings.randomizer_amount, 1.0f);
  settings.randomizer_amount = 0.0f;
  r->ApplySettings(settings);
  EXPECT_EQ(r->AmountSlider()->GetIntValue(), 1);
  EXPECT_TRUE(differing(r->Items()[2]->Variant(), r->Items()[2]->Base()).empty());
  // A record below version 1, or an amount no slider position gives, is
  // not taken.
  for (const float bad : {1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN()}) {
    settings.randomizer_amount = bad;
    r->ApplySettings(settings);
    EXPECT_EQ(r->Amount(), 0.0f) << bad;
  }
  settings.version = 0;
  settings.randomizer_amount = 0.5f;
  r->ApplySettings(settings);
  EXPECT_EQ(r->Amount(), 0.0f);
}

TEST_F(RandomizerPage, ACellBecomesTheBrushAtTheCurrentSizeAndTheButtonRerollsAroundIt) {
  bc::BLRandomizer* r = page(165);
  ASSERT_EQ(r->Items().size(), 4u);
  bc::BLRandomizer::GridItem* cell = r->Items()[1];
  ASSERT_FALSE(differing(cell->Variant(), cell->Random()).empty()) << "a blend at 7/9";
  current_brush_variant().radius = 9.0f;
  r->ListenToMessage(bc::kBLMsgGridItemChosen, cell);
  brush_variant shown = cell->Variant();
  shown.radius = 9.0f;
  EXPECT_TRUE(differing(current_brush_variant(), shown).empty());
  EXPECT_EQ(current_brush_variant().radius, 9.0f);

  // The brush changing elsewhere leaves the grid; the button takes it.
  const brush_variant before = r->Items()[0]->Random();
  current_brush_variant().opacity = 0.9f;
  r->ListenToMessage(bc::kBLMsgVariantChanged, nullptr);
  EXPECT_TRUE(differing(r->Items()[0]->Random(), before).empty());
  r->ListenToMessage(bc::kBLMsgRandomizeFromCurrent, nullptr);
  EXPECT_EQ(r->BaseVariant().opacity, 0.9f);
  for (const bc::BLRandomizer::GridItem* item : r->Items()) EXPECT_EQ(item->Base().opacity, 0.9f);
}

// The pages' button icons and the amount slider's picture are shipped.
TEST_F(RandomizerPage, TheButtonsAndTheSliderShowTheShippedArt) {
  const ResFileRefNum shipped = bwtest::OpenShippedResourceFile();
  ASSERT_GT(shipped, 0);
  const auto icon_of = [](bc::BLView* page) -> const bw::platform::cg::ArgbImage* {
    for (bc::BLView* view : page->Subviews())
      if (auto* button = dynamic_cast<bc::BLBevelButton*>(view)) return button->GetIcon();
    return nullptr;
  };
  bc::BLRandomizer* r = page(215);
  const bw::platform::cg::ArgbImage* die = icon_of(r);
  ASSERT_NE(die, nullptr);
  EXPECT_EQ(die->width, 20);
  EXPECT_EQ(die->pixels[0] >> 24, 0u) << "transparent outside the mask";
  EXPECT_EQ(die->pixels[20 * 2 + 2], 0xFFFFFFFFu) << "the die's face";
  EXPECT_NE(r->AmountSlider()->GetPicture(), nullptr);
  auto* t = new bc::BLTransposer(QDRect{10, 20, 190, 320});
  root->AddSubview(t);
  EXPECT_NE(icon_of(t), nullptr);
  CloseResFile(shipped);
}

}  // namespace
}  // namespace bl_randomizer_test
