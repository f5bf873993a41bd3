#include "app/palettes/PaletteTextFont.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/services/services_wiring.h"
#include "platform/os/fonts.h"
#include "support/test_env.h"

namespace {

namespace pf = bw::platform;

TEST(PaletteTextFont, TheShippedNameGivesTenPointDejaVuSans) {
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  install_application_services();
  ASSERT_TRUE(prepare_palette_text_font());
  const PaletteTextFont& f = palette_text_font();
  EXPECT_EQ(f.font.size, kPaletteFontSize);
  EXPECT_EQ(pf::FontFamilyName(f.font.font), "DejaVu Sans");
  EXPECT_GT(f.ascent, 0);
  EXPECT_GT(f.descent, 0);
  EXPECT_LT(f.ascent + f.descent, 16);  // 10 points, not the default 12
  const unsigned char wide[] = "\4MMMM";
  const unsigned char narrow[] = "\4iiii";
  EXPECT_GT(palette_text_width(wide), palette_text_width(narrow));
  EXPECT_GT(palette_text_width(narrow), 0);
}

TEST(PaletteTextFont, WithoutANameTheApplicationFontStandsIn) {
  // No string tables: entry 124 cannot be found.
  ASSERT_TRUE(prepare_palette_text_font());
  EXPECT_EQ(palette_text_font().font.font, pf::ApplicationFontFamily());
  EXPECT_EQ(palette_text_font().font.size, kPaletteFontSize);
  reset_palette_text_font_for_tests();
  const unsigned char text[] = "\2ab";
  EXPECT_EQ(palette_text_width(text), 0);  // not prepared: nothing to measure with
}

}  // namespace
