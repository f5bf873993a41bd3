#include "app/palettes/PaletteBuddies.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

TEST(PaletteBuddies, TheDataSourceNameChoosesTheBuddy) {
  palette_rect_item rect;
  struct Case {
    const char* name;
    const std::type_info& type;
  };
  const Case cases[] = {
      {"Selection List", typeid(CSelectionBuddy)},
      {"Current Paper List", typeid(CSelectionBuddy)},
      {"Mixer Swatches", typeid(CColorSwatchBuddy)},
      {"Dynamic Swatch Draw Proc", typeid(CColorSwatchBuddy)},
      {"Color Set List", typeid(CColorSetBuddy)},
      {"Current Color", typeid(CMacColorWheelBuddy)},
      {"Tracker", typeid(BLTrackerBuddy)},
      {"Image List", typeid(CImageListBuddy)},
      {"Color Bucket Tool", typeid(CColorSelector)},
      {"PB Default Shape Stroke Color", typeid(CShapeDefaultStrokeColorSelector)},
      {"Grid Vertical Color", typeid(CGridVerticalColorSelector)},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&rect, c.name);
    ASSERT_NE(buddy, nullptr) << c.name;
    const CPalettedBuddy& b = *buddy;
    EXPECT_EQ(typeid(b), c.type) << c.name;
  }
  EXPECT_EQ(
      dynamic_cast<CColorSetBuddy*>(create_palette_buddy(&rect, "Color Set List").get())->host(),
      &rect);
  for (const char* none : {"Current Paper", "No Such Source", ""})
    EXPECT_EQ(create_palette_buddy(&rect, none), nullptr) << none;
}

TEST(PaletteBuddies, TheListBuddiesRecordTheirHeights) {
  palette_rect_item rect;
  rect.rect = QDRect{10, 0, 130, 200};
  ASSERT_NE(create_palette_buddy(&rect, "Floater List"), nullptr);
  EXPECT_EQ(floater_list_height(), 120);
  rect.rect.bottom = 60;
  ASSERT_NE(create_palette_buddy(&rect, "Mask List"), nullptr);
  EXPECT_EQ(mask_list_height(), 50);
  EXPECT_EQ(floater_list_height(), 120);
}

}  // namespace
