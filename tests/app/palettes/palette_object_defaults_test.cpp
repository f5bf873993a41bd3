// What an older palette object of a kind that overrides nothing answers:
// the hit test, the value protocol's "no value" answers, the arrow cursor,
// and the operations that leave everything as it was.
#include <gtest/gtest.h>

#include "app/palettes/PaletteObject.h"

namespace palette_object_defaults_test {
namespace {

class PlainObject : public palette_obj_base {};

TEST(PaletteObjectDefaults, AKindThatOverridesNothingHoldsNoValueAndHitsOnlyItsRectangle) {
  PlainObject object;
  object.bounds_ = QDRect{10, 20, 30, 60};  // top, left, bottom, right
  EXPECT_EQ(object.object_at(25, 15), &object);
  EXPECT_EQ(object.object_at(5, 15), nullptr);
  EXPECT_EQ(object.object_at(25, 35), nullptr);

  EXPECT_FALSE(object.HasFixedValue() || object.HasShortValue() || object.HasBoolValue() ||
               object.HasStringValue());
  EXPECT_EQ(object.GetShortValue(), -1);
  EXPECT_EQ(object.GetFixedValue(), -65536);
  EXPECT_FALSE(object.GetBoolValue());
  unsigned char text[256];
  text[0] = 7;
  object.GetStringValue(text);
  EXPECT_EQ(text[0], 0);

  const bw::platform::EventRecord event{};
  EXPECT_EQ(object.cursor_id(event), -1);
  EXPECT_FALSE(object.claims_option_click(event));
  EXPECT_FALSE(object.click(event, 25, 15));
  EXPECT_FALSE(object.key_down(event));
  PaletteDrawTarget target;
  EXPECT_FALSE(object.draw(target, object.bounds_, kPaletteDrawPhase));
  EXPECT_EQ(object.ObjectKind(), 0);

  int16_t limits[4] = {1, 2, 3, 4};
  object.size_limits(&limits[0], &limits[1], &limits[2], &limits[3]);
  EXPECT_EQ(limits[3], 4);
  QDPoint result{5, 6};
  object.constrain_size(QDPoint{100, 100}, &result);
  EXPECT_EQ(result, (QDPoint{5, 6}));
  object.set_shown(false);
  object.layout();
  object.set_picture(128, true);
  EXPECT_EQ(object.bounds().right, 60);
}

}  // namespace
}  // namespace palette_object_defaults_test
