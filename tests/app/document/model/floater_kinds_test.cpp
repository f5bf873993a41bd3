// The registry of the floater kinds whose code lives above the document.
#include "app/document/model/FloaterKinds.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"

namespace {

struct CountingText : TextKind {
  static inline int destroyed = 0;
  void destroy_attributes(TextAttributes*) override { ++destroyed; }
};
struct NamedShape : ShapeKind {};
struct NamedPlugin : PluginLayerKind {
  static inline int detached = 0;
  void detach(cruiser_plugin*) override { ++detached; }
};
struct NamedWet : WetLayerKind {};

class FloaterKindsTest : public ::testing::Test {
 protected:
  void TearDown() override { reset_floater_kinds_for_tests(); }
};

}  // namespace

// The document asks a floater's kind by its code: the registered object for
// the kinds above the document, the defaults for every other code and after
// the reset.
TEST_F(FloaterKindsTest, EachKindCodeReachesItsOwnObject) {
  FloaterKind& plain = floater_kind(kFloaterPixel);
  const FloaterKind* defaults[] = {
      &floater_kind(kFloaterText), &floater_kind(kFloaterShape), &floater_kind(kFloaterPlugin),
      &floater_kind(kFloaterWaterColour), &floater_kind(kFloaterLiquidInk)};
  register_text_kind(std::make_unique<CountingText>());
  register_shape_kind(std::make_unique<NamedShape>());
  register_plugin_layer_kind(std::make_unique<NamedPlugin>());
  auto watercolour = std::make_unique<NamedWet>();
  const WetLayerKind* registered_watercolour = watercolour.get();
  register_wet_layer_kind(kFloaterWaterColour, std::move(watercolour));
  register_wet_layer_kind(kFloaterGroup, std::make_unique<NamedWet>());  // no wet kind: ignored

  EXPECT_EQ(&floater_kind(kFloaterText), &text_kind());
  EXPECT_NE(dynamic_cast<CountingText*>(&text_kind()), nullptr);
  EXPECT_NE(dynamic_cast<NamedShape*>(&floater_kind(kFloaterShape)), nullptr);
  EXPECT_NE(dynamic_cast<NamedPlugin*>(&floater_kind(kFloaterPlugin)), nullptr);
  EXPECT_EQ(&floater_kind(kFloaterWaterColour), registered_watercolour);
  EXPECT_EQ(&floater_kind(kFloaterLiquidInk), defaults[4]);  // not registered
  for (int16_t code : {int16_t(kFloaterPixel), int16_t(kFloaterGroup), int16_t(9)})
    EXPECT_EQ(&floater_kind(code), &plain) << code;

  reset_floater_kinds_for_tests();
  EXPECT_EQ(&floater_kind(kFloaterText), defaults[0]);
  EXPECT_EQ(&floater_kind(kFloaterShape), defaults[1]);
  EXPECT_EQ(&floater_kind(kFloaterPlugin), defaults[2]);
  EXPECT_EQ(&floater_kind(kFloaterWaterColour), defaults[3]);
}

// A dying text or plug-in layer lets its kind free the kind's own state; the
// defaults keep nothing and copy, convert and hit nothing.
TEST_F(FloaterKindsTest, DyingLayersReachTheirKindAndDefaultsDoNothing) {
  CountingText::destroyed = 0;
  NamedPlugin::detached = 0;
  register_text_kind(std::make_unique<CountingText>());
  register_plugin_layer_kind(std::make_unique<NamedPlugin>());
  auto* text = new text_cruiser();
  text->text_attributes = reinterpret_cast<TextAttributes*>(0x10);  // opaque, the kind's
  release_cruiser(text);
  release_cruiser(new text_cruiser());  // no attributes: nothing to free
  release_cruiser(new cruiser_plugin());
  EXPECT_EQ(CountingText::destroyed, 1);
  EXPECT_EQ(NamedPlugin::detached, 1);

  reset_floater_kinds_for_tests();
  shape s;
  for (int16_t code : {kFloaterText, kFloaterShape, kFloaterPlugin, kFloaterWaterColour}) {
    FloaterKind& k = floater_kind(code);
    EXPECT_EQ(k.copy(&s), nullptr) << code;
    EXPECT_FALSE(k.convert_to_pixels(&s)) << code;
    EXPECT_FALSE(k.hit_test(&s, LongPoint{0, 0})) << code;
    EXPECT_EQ(k.second_text(&s), nullptr) << code;
  }
  void* handle = &s;
  plugin_layer_kind().swap_data_handle(&s, &handle);
  EXPECT_EQ(handle, &s);  // kept for the record to dispose of
}
