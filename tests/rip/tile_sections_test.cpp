// The tile store's sections: their nesting order and the per-thread record
// of held sections.
#include <gtest/gtest.h>

#include "rip/TileSections.h"

using namespace bw::rip;

TEST(TileSections, OrderTable) {
  auto bit = [](TileSection s) { return 1u << int(s); };
  struct Case {
    uint32_t held;
    TileSection next;
    bool allowed;
  } cases[] = {
      {0, TileSection::File, true},
      {bit(TileSection::Slot), TileSection::List, true},
      {bit(TileSection::Slot) | bit(TileSection::List), TileSection::File, true},
      {bit(TileSection::Attach), TileSection::File, true},
      {bit(TileSection::Slot), TileSection::Attach, false},
      {bit(TileSection::Attach), TileSection::List, false},
      {bit(TileSection::List), TileSection::Slot, false},
      {bit(TileSection::File), TileSection::List, false},
      {bit(TileSection::List), TileSection::List, false},  // not reentrant
  };

  for (const Case& c : cases)
    EXPECT_EQ(SectionOrderAllows(c.held, c.next), c.allowed)
        << c.held << " then " << TileSectionName(c.next);
}

TEST(TileSections, HeldSectionsAreTracked) {
  EXPECT_EQ(HeldSections(), 0u);
  {
    SectionLock slot(TileSection::Slot);
    SectionLock list(TileSection::List);
    EXPECT_TRUE(HoldsSection(TileSection::Slot));
    EXPECT_TRUE(HoldsSection(TileSection::List));
    list.Unlock();
    EXPECT_FALSE(HoldsSection(TileSection::List));
  }
  EXPECT_EQ(HeldSections(), 0u);
}

#ifndef NDEBUG
TEST(TileSectionsDeathTest, WrongOrderAborts) {
  EXPECT_DEATH(
      {
        SectionLock file(TileSection::File);
        SectionLock list(TileSection::List);
      },
      "\"list\" taken while \"file\" is held");
}
#endif
