#include "app/palettes/PaletteSections.h"

#include <gtest/gtest.h>

#include "app/palettes/wiring.h"

namespace {

TEST(PaletteSections, TableGrowsWithNullEntries) {
  reset_palettes_for_tests();
  auto* a = reinterpret_cast<palette_object*>(uintptr_t(0x10));
  auto* b = reinterpret_cast<palette_object*>(uintptr_t(0x20));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(set_legacy_palette_entry(i, a), nullptr);
  EXPECT_EQ(set_legacy_palette_entry(10, b), nullptr);
  ASSERT_EQ(legacy_palette_entries().size(), 11u);
  for (int32_t i = 3; i <= 9; ++i) EXPECT_EQ(legacy_palette_entry(i), nullptr) << i;
  EXPECT_EQ(set_legacy_palette_entry(10, a), b);
  EXPECT_EQ(legacy_palette_entry(-1), nullptr);
  EXPECT_EQ(legacy_palette_entry(11), nullptr);
  reset_palettes_for_tests();
}

TEST(PaletteSections, LayoutClassesById) {
  struct Case {
    int32_t id;
    int16_t layout_class;
  };
  for (const Case c : {Case{47, 1}, Case{300, 1}, Case{1, 3}, Case{2, 3}, Case{8, 3}, Case{9, 2},
                       Case{30, 2}, Case{34, 2}, Case{37, 2}, Case{0, 4}, Case{3, 4}, Case{35, 4},
                       Case{36, 4}, Case{46, 4}, Case{-1, 4}}) {
    EXPECT_EQ(palette_layout_class(c.id), c.layout_class) << c.id;
    EXPECT_EQ(palette_id_has_layout_class(c.id), c.layout_class != 4) << c.id;
  }
}

}  // namespace
