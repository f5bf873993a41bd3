#include "app/brushes/VariantSwitch.h"

#include <gtest/gtest.h>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibrary.h"
#include "app/brushes/CurrentBrush.h"
#include "brush_tree.h"

namespace {

class VariantSwitch : public BrushTree {
 protected:
  void SetUp() override {
    BrushTree::SetUp();
    write_variant(app / "Lib" / "Pens" / "Flat.xml", 3.0f);
    write_variant(app / "Lib" / "Pens" / "Round.xml", 9.0f);
    write_variant(app / "Lib" / "Washes" / "Wet.xml", 20.0f);
    ASSERT_TRUE(open_brush_library_by_name("Lib", false).ok());
    ASSERT_TRUE(set_current_brush("Lib", "Pens", "Flat").ok());
    // The user's own change after choosing the variant.
    current_brush_variant().radius = 4.5f;
  }
};

TEST_F(VariantSwitch, SwitchesAndRestoresTheUsersBrush) {
  brush_variant_switch s("Washes", "Wet", 0.0f);
  EXPECT_EQ(current_variant_name(), "Wet");
  EXPECT_NEAR(current_brush_variant().radius, 20.0f, 0.01f);  // its own size
  s.restore_variant();
  EXPECT_EQ(current_brush_category_name(), "Pens");
  EXPECT_EQ(current_variant_name(), "Flat");
  EXPECT_NEAR(current_brush_variant().radius, 4.5f, 0.01f);
  EXPECT_FALSE(s.switched());
}

TEST_F(VariantSwitch, SecondSwitchStillRestoresTheUsersBrush) {
  brush_variant_switch s;
  EXPECT_TRUE(s.switch_to_variant("Pens", "Round", 12.0f));
  EXPECT_NEAR(current_brush_variant().radius, 12.0f, 0.01f);
  EXPECT_TRUE(s.switch_to_variant("Washes", "Wet", 0.0f));
  s.restore_variant();
  EXPECT_EQ(current_variant_name(), "Flat");
  EXPECT_NEAR(current_brush_variant().radius, 4.5f, 0.01f);
  // Restoring again, with no switch active, changes nothing.
  current_brush_variant().radius = 6.0f;
  s.restore_variant();
  EXPECT_NEAR(current_brush_variant().radius, 6.0f, 0.01f);
}

}  // namespace
