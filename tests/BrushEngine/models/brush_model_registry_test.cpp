#include "BrushEngine/models/BrushModelRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "BrushEngine/brushengine_wiring.h"
#include "BrushEngine/models/airbrush/PureAirbrush.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/models/bristle_blend/BristleBlendBrush.h"
#include "BrushEngine/models/bristle_model_fixture.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/models/knife/KnifeBrush.h"
#include "BrushEngine/models/rendered/RenderedBrush.h"
#include "BrushEngine/models/spatter/SpatterBrush.h"
#include "BrushEngine/models/spray/SprayBrush.h"

namespace {

CBrush* NoBrush(int8_t, engine_context*) {
  return nullptr;
}

class BrushModelRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_brush_models_for_tests(); }
  void TearDown() override { reset_brush_models_for_tests(); }
};

// The engine's registrations: every brush-model dab-type (5 to 26) is served
// by exactly one model, with the type code the brush table and the variant
// files have always given it; every type code 0 to 21 by exactly one; any
// other dab-type by none (the classic dab-types 0 to 4 paint without a model).
TEST_F(BrushModelRegistryTest, EveryBrushTypeMapsToExactlyOneModel) {
  register_engine_brush_models();
  ASSERT_EQ(brush_models().size(), 8u);
  struct Case {
    int16_t dab_type;
    int8_t type_code;
    const char* model;
  } cases[] = {
      {5, 0, "bristle"},       {6, 1, "bristle"},         {7, 6, "knife"},
      {8, 7, "spray"},         {9, 2, "spatter"},         {10, 3, "spatter"},
      {11, 8, "spatter"},      {12, 4, "pure airbrush"},  {13, 5, "rendered"},
      {14, 9, "bristle"},      {15, 10, "bristle"},       {16, 11, "knife"},
      {17, 12, "spray"},       {18, 13, "spatter"},       {19, 14, "bristle"},
      {20, 15, "bristle"},     {21, 16, "knife"},         {22, 17, "spray"},
      {23, 18, "spatter"},     {24, 19, "bristle blend"}, {25, 20, "bristle blend"},
      {26, 21, "digital oil"},
  };
  std::map<int32_t, int> dab_types, type_codes;
  for (const BrushModel& m : brush_models()) {
    for (const BrushType& t : m.types) {
      ++dab_types[t.dab_type];
      ++type_codes[t.type_code];
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dab_type);
    EXPECT_EQ(dab_types[c.dab_type], 1);
    EXPECT_EQ(type_codes[c.type_code], 1);
    const BrushModel* m = brush_model_for_dab_type(c.dab_type);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->name), c.model);
    EXPECT_EQ(brush_model_for_type_code(c.type_code), m);
    EXPECT_EQ(brush_table_index_for_dab_type(c.dab_type), c.type_code);
  }
  EXPECT_EQ(dab_types.size(), std::size(cases));
  EXPECT_EQ(type_codes.size(), std::size(cases));
  EXPECT_EQ(brush_type_code_count(), 22);
  for (int32_t dab_type : {-1, 0, 1, 2, 3, 4, 27, 40, 127, 32767}) {
    EXPECT_EQ(brush_model_for_dab_type(dab_type), nullptr) << dab_type;
    EXPECT_EQ(brush_table_index_for_dab_type(dab_type), -1) << dab_type;
  }
  EXPECT_EQ(brush_model_for_type_code(22), nullptr);
  EXPECT_EQ(brush_model_for_type_code(-1), nullptr);
  // The factories are the models' own.
  EXPECT_EQ(brush_model_for_dab_type(5)->factory, &new_bristle_brush);
  EXPECT_EQ(brush_model_for_dab_type(7)->factory, &new_knife_brush);
  EXPECT_EQ(brush_model_for_dab_type(9)->factory, &new_spatter_brush);
  EXPECT_EQ(brush_model_for_dab_type(26)->factory, &new_digital_oil_tool);
  // The wiring may run again: the models are registered once each still.
  register_engine_brush_models();
  EXPECT_EQ(brush_models().size(), 8u);
}

// The dab-type families agree with the models that paint them: the family
// predicates the controls and the dab path ask answer for the types the
// registry hands to the matching model, and a brush model serves every type
// above the classic ones.
TEST_F(BrushModelRegistryTest, DabTypeFamiliesAreTheModelsTheyPaintWith) {
  register_engine_brush_models();
  for (int32_t t = kDabCircular; t < kDabTypeCount; ++t) {
    SCOPED_TRACE(t);
    const BrushModel* m = brush_model_for_dab_type(t);
    ASSERT_EQ(m != nullptr, is_brush_model_dab_type(t));
    if (m == nullptr) continue;
    const std::string name = m->name;
    const bool blend = is_blend_or_digital_oil_dab_type(t);
    const bool bristle = dab_type_has_form(t, DabForm::kCamelHair) || is_flat_dab_type(t);
    EXPECT_EQ(name == "knife", is_palette_knife_dab_type(t));
    EXPECT_EQ(name == "spray", is_bristle_spray_dab_type(t));
    EXPECT_EQ(name == "bristle", bristle && !blend);
    EXPECT_EQ(name == "bristle blend", bristle && blend);
    EXPECT_EQ(name == "digital oil", dab_type_has_form(t, DabForm::kDigitalOilTool));
    EXPECT_EQ(name == "spatter", dab_type_has_form(t, DabForm::kAirbrush) ||
                                     dab_type_has_form(t, DabForm::kPixelAirbrush) ||
                                     dab_type_has_form(t, DabForm::kLineAirbrush));
  }
  EXPECT_FALSE(is_liquid_ink_dab_type(kDabTypeCount));
  EXPECT_TRUE(is_brush_model_dab_type(kDabTypeCount));
}

// Every registered model's factory makes, for each of its type codes, an
// object of the model's own class carrying that code and the context it was
// given: a model whose factory made a sibling's object (the knife and the
// spray derive from the bristle brush) would paint the wrong brush.
// (The bristle models need the shipped bristle pattern to be made at all.)
class BrushModelFactoryTest : public enginetest::BristleModelTest {};

TEST_F(BrushModelFactoryTest, EveryModelsFactoryMakesABrushOfItsType) {
  reset_brush_models_for_tests();
  register_engine_brush_models();
  const std::map<std::string, std::type_index> classes = {
      {"bristle", typeid(CBristleBrush)},
      {"knife", typeid(CKnifeBrush)},
      {"spray", typeid(CSprayBrush)},
      {"spatter", typeid(CSpatterBrush)},
      {"pure airbrush", typeid(CPureAirbrush)},
      {"rendered", typeid(CRenderedBrush)},
      {"bristle blend", typeid(CBristleBlendBrush)},
      {"digital oil", typeid(CDigitalOilTool)},
  };
  ASSERT_EQ(brush_models().size(), classes.size());
  for (const BrushModel& m : brush_models()) {
    SCOPED_TRACE(m.name);
    const auto expected = classes.find(m.name);
    ASSERT_NE(expected, classes.end());
    for (const BrushType& t : m.types) {
      SCOPED_TRACE(t.dab_type);
      std::unique_ptr<CBrush> brush(m.factory(t.type_code, &context_));
      ASSERT_NE(brush, nullptr);
      EXPECT_EQ(std::type_index(typeid(*brush)), expected->second);
      EXPECT_EQ(brush->type_code(), t.type_code);
      EXPECT_EQ(brush->context(), &context_);
    }
  }
}

// A registration that would give a dab-type or a type code two models, or
// is incomplete, is refused whole; a model registered again under its name
// replaces its registration.
TEST_F(BrushModelRegistryTest, ConflictingOrIncompleteRegistrationsAreRefused) {
  static constexpr BrushType kFirst[] = {{5, 0}, {6, 1}};
  ASSERT_TRUE(register_brush_model({"first", NoBrush, kFirst}));
  struct Case {
    const char* why;
    BrushType types[2];
    size_t count;
  } cases[] = {
      {"a dab-type served", {{6, 2}, {7, 3}}, 2},
      {"a type code served", {{7, 1}, {8, 3}}, 2},
      {"a classic dab-type", {{4, 2}}, 1},
      {"a negative type code", {{7, -1}}, 1},
      {"a dab-type twice", {{7, 2}, {7, 3}}, 2},
      {"a type code twice", {{7, 2}, {8, 2}}, 2},
      {"no types", {}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(register_brush_model({"second", NoBrush, {c.types, c.count}})) << c.why;
    EXPECT_EQ(brush_models().size(), 1u) << c.why;
    EXPECT_EQ(brush_model_for_dab_type(7), nullptr) << c.why;
  }
  static constexpr BrushType kSecond[] = {{7, 2}};
  EXPECT_FALSE(register_brush_model({"second", nullptr, kSecond}));
  EXPECT_FALSE(register_brush_model({nullptr, NoBrush, kSecond}));
  EXPECT_TRUE(register_brush_model({"second", NoBrush, kSecond}));
  EXPECT_EQ(brush_type_code_count(), 3);

  // "first" again, now serving dab-type 6 alone: 5 is no longer served.
  static constexpr BrushType kFirstAgain[] = {{6, 1}};
  EXPECT_TRUE(register_brush_model({"first", NoBrush, kFirstAgain}));
  EXPECT_EQ(brush_models().size(), 2u);
  EXPECT_EQ(brush_model_for_dab_type(5), nullptr);
  EXPECT_EQ(brush_table_index_for_dab_type(6), 1);
  // Taking over another model's type under a known name is refused too.
  static constexpr BrushType kTakeOver[] = {{7, 2}};
  EXPECT_FALSE(register_brush_model({"first", NoBrush, kTakeOver}));
  EXPECT_EQ(brush_table_index_for_dab_type(6), 1);
}

}  // namespace
