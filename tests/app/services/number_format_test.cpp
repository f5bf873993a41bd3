#include "app/databinding/FeatureSwitches.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "app/services/ServiceSeams.h"
#include "platform/os/locale.h"
#include "support/feature_rule.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include "platform/os/text.h"

#include <cstdlib>
#include <string>

namespace {

std::string text_of(const unsigned char* p) {
  return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

TEST(NumberText, PaddedAndPercentTexts) {
  struct Case {
    int16_t value;
    bool percent;
    bool padded;
    const char* want;
  } cases[] = {
      {5, true, true, "  5%"},          {-5, false, true, " -5"}, {100, false, true, "100"},
      {-32767, true, false, "-32767%"}, {7, false, false, "7"},
  };
  for (const Case& c : cases) {
    unsigned char out[256];
    if (c.padded)
      int16_to_pstring_padded(c.value, out, c.percent);
    else
      short_to_pstring_percent(c.value, out, c.percent);
    EXPECT_EQ(text_of(out), c.want) << c.value;
  }
}

TEST(NumberText, PercentTextDropsTrailingZeros) {
  bw::platform::override_user_decimal_point_for_tests('.');
  struct Case {
    float value;
    bool percent;
    const char* want;
  } cases[] = {{12.5f, false, "12.5"},   {100.0f, false, "100"}, {5.0f, true, "5%"},
               {1500.4f, false, "1500"}, {0.25f, false, "0.25"}, {999.95f, false, "1000"}};
  for (const Case& c : cases) {
    char out[256];
    format_percent_text(c.value, out, c.percent);
    EXPECT_STREQ(out, c.want) << c.value;
  }
}

TEST(NumberText, SliderFormatters) {
  bw::platform::override_user_decimal_point_for_tests('.');
  unsigned char out[256];
  format_fixed_pixels(0x18000, out);
  EXPECT_EQ(text_of(out), "2 px");
  format_fixed_pixels(0x17FFF, out);
  EXPECT_EQ(text_of(out), "1 px");
  format_fixed_pixels(-0x18000, out);
  EXPECT_EQ(text_of(out), "-1 px");  // the shift is arithmetic: halves go up
  format_fixed_1dp(0x18000, out);
  EXPECT_EQ(text_of(out), "1.5");
  format_fixed_3dp(0x10000, out);
  EXPECT_EQ(text_of(out), "1.000");
  format_fixed_percent(0x8000, out, true);  // 0.5 -> 50%
  EXPECT_EQ(text_of(out), "50%");
  format_fixed_percent_padded(0x1000, out, false);  // 6.25 -> 6
  EXPECT_EQ(text_of(out), "  6");
}

TEST(NumberText, RoundingHelpersDifferOnPurpose) {
  EXPECT_EQ(round_to_int(2.5), 2);
  EXPECT_EQ(round_to_int(-2.5), -2);
  EXPECT_EQ(round_to_int(-3.7), -4);
  EXPECT_EQ(round_to_int(2.6), 3);
  EXPECT_EQ(round_float_to_short(2.5f), 3);
  EXPECT_EQ(round_float_to_short(-2.5f), -3);
}

TEST(NumberText, DialogItemsUseTheUsersSeparator) {
  bw::platform::override_user_decimal_point_for_tests(',');
  reset_number_format_for_tests();
  bw::platform::DialogItem item;
  set_dialog_item_float1(&item, 12.34);
  EXPECT_EQ(item.text, "12,3");
  set_dialog_item_float_w10(&item, 3.14159, 3);
  EXPECT_EQ(item.text, "3,142");
  set_dialog_item_int(&item, -42);
  EXPECT_EQ(item.text, "-42");
  set_dialog_item_long(&item, 100000);
  EXPECT_EQ(item.text, "100000");
  // Read once: a later change of the system setting is not seen.
  bw::platform::override_user_decimal_point_for_tests('.');
  set_dialog_item_float_w7(&item, 0.5, 1);
  EXPECT_EQ(item.text, "0,5");
}

// Each byte is 6 pixels wide, the ellipsis 4.
int32_t fixed_width(const unsigned char* text, int32_t length, InterfaceFont) {
  int32_t w = 0;
  for (int32_t i = 0; i < length; ++i) w += text[i] == 0xC9 ? 4 : 6;
  return w;
}

TEST(InterfaceText, FitShortensWithAnEllipsis) {
  set_text_width_function(&fixed_width);
  unsigned char s[256] = {5, 'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(fit_pstring_to_width(s, 30));
  EXPECT_EQ(text_of(s), "hello");
  EXPECT_TRUE(fit_pstring_to_width(s, 22));  // 18 for text: three characters
  EXPECT_EQ(text_of(s), std::string("hel") + char(0xC9));
  unsigned char one[256] = {1, 'x'};
  EXPECT_TRUE(fit_pstring_to_width(one, 2));
  EXPECT_EQ(text_of(one), std::string("x") + char(0xC9));
  unsigned char full[256];
  full[0] = 255;
  for (int i = 1; i <= 255; ++i) full[i] = 'a';
  EXPECT_TRUE(fit_pstring_to_width(full, 255 * 6 - 1));
  EXPECT_EQ(full[0], 255);
  EXPECT_EQ(full[255], 0xC9);
}

// Palette texts end in "..." (or the two-byte ellipsis) and keep cutting
// down to one character; a text that fits is left alone.
TEST(InterfaceText, TruncateToWidthEndsInDotsOrTheTwoByteEllipsis) {
  set_text_width_function(&fixed_width);
  unsigned char s[256] = {6, 'p', 'a', 'l', 'e', 't', 't'};
  EXPECT_FALSE(truncate_to_width(s, 36));
  EXPECT_EQ(text_of(s), "palett");
  EXPECT_TRUE(truncate_to_width(s, 35));  // 35 - 18 for the dots: two characters
  EXPECT_EQ(text_of(s), "pa...");
  unsigned char narrow[256] = {3, 'a', 'b', 'c'};
  EXPECT_TRUE(truncate_to_width(narrow, 1));
  EXPECT_EQ(text_of(narrow), "a...");

  ASSERT_TRUE(bw::platform::SetSystemEncoding("SHIFT_JIS"));
  // Two two-byte characters (0x82A0, 0x82A2) after an 'x': the cut never
  // leaves the lead byte 0x82 before the ellipsis.
  unsigned char wide[256] = {5, 'x', 0x82, 0xA0, 0x82, 0xA2};
  EXPECT_TRUE(truncate_to_width(wide, 29));  // 29 - 12: at most two bytes
  EXPECT_EQ(text_of(wide), std::string("x") + char(0x81) + char(0x63));
  ASSERT_TRUE(bw::platform::SetSystemEncoding("MACINTOSH"));
}

InterfaceFont g_measured_font;
int32_t recording_width(const unsigned char*, int32_t length, InterfaceFont font) {
  g_measured_font = font;
  return length * font.size;
}

TEST(InterfaceText, ShorthandFontsAndTheWidestText) {
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("no-strings").c_str(), 1);
  set_text_width_function(&recording_width);
  const unsigned char text[] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(pstring_width_in_font(text, 3, 9), 30);  // dialog font at the slider size
  EXPECT_EQ(g_measured_font.font, 3);
  EXPECT_EQ(g_measured_font.size, 10);
  pstring_width_in_font(text, 4, 9);  // the fixed font
  EXPECT_EQ(g_measured_font.font, fixed_font_number());
  EXPECT_EQ(pstring_width_in_font(text, 21, 12), 36);  // any other font as given
  // A missing numbered string measures its placeholder, "~1_2~".
  EXPECT_EQ(indexed_string_width(1, 2, 21, 12), 60);
  indexed_string_width(1, 2, 21, 2);
  EXPECT_EQ(widest_indexed_string_width(), 60);
}

TEST(InterfaceText, FontsDefaultWithoutTables) {
  setenv("BRUSHWERK_RESOURCES", bwtest::FreshDir("no-strings").c_str(), 1);
  const InterfaceFont dialog = dialog_font();
  EXPECT_EQ(dialog.font, 3);
  EXPECT_EQ(dialog.size, 9);
  EXPECT_EQ(fixed_font_number(), 4);
  EXPECT_EQ(fixed_font_size(), 9);
  EXPECT_EQ(slider_text_size(), 10);
}

bool cancel_key_once() {
  static int calls = 0;
  return ++calls == 1;
}

TEST(CancelAndChrome, CancelStaysUntilCleared) {
  EXPECT_FALSE(user_cancelled());
  bw::seams::install(ServicesShellServices{&cancel_key_once});
  EXPECT_TRUE(user_cancelled());
  EXPECT_TRUE(user_cancelled());  // the key is gone from the queue by now
  clear_user_cancelled();
  EXPECT_FALSE(user_cancelled());
  post_user_cancel();
  EXPECT_TRUE(user_cancelled());
}

TEST(CancelAndChrome, ChromelessIsTheSwitchOrTheSilentFlag) {
  EXPECT_FALSE(is_chromeless_mode());
  set_silent_mode(true);
  EXPECT_TRUE(is_chromeless_mode());
  set_silent_mode(false);
  bwtest::UseFeatureRule([](const char* name) { return std::string(name) == "Chromeless-Mode"; });
  EXPECT_TRUE(is_chromeless_mode());
  EXPECT_FALSE(feature_enabled("Scriblo-UI"));
}

}  // namespace
