// The palettes' text object: its record, the numbers it shows through a
// format it does not trust, and the text cut to its width.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/TextObject.h"
#include "app/palettes/palettes_wiring.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/NumberFormat.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace text_object_test {

int g_draws = 0;
void count_draw(legacy_palette*, QDRect) {
  ++g_draws;
}

// Every byte 6 pixels wide.
int32_t six_wide(const unsigned char*, int32_t length, InterfaceFont) {
  return length * 6;
}

std::string shown(const text_object& t) {
  return counted_text(t.name, sizeof t.name);
}

void set_counted(uint8_t* field, const std::string& text) {
  field[0] = static_cast<uint8_t>(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

class TextObject : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    window = bp::NewWindow({100, 100, 200, 200}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
    palette.window = window;
    set_text_width_function(&six_wide);
    g_draws = 0;
    palette_object_draw_now.connect(&count_draw);
  }
  void TearDown() override {
    palette_object_draw_now.disconnect(&count_draw);
    set_text_width_function(nullptr);
    window->surface = nullptr;
    bp::DisposeWindow(window);
    bp::reset_events_for_tests();
  }
  // A text object in the palette over `rect` with the given format.
  std::unique_ptr<text_object> Make(const std::string& format, QDRect rect = {10, 10, 30, 70}) {
    unsigned char fmt[64] = {}, caption[64] = {}, source[64] = {};
    set_counted(fmt, format);
    set_counted(caption, "Size");
    return std::make_unique<text_object>(1, 0, &palette, nullptr, rect, caption, fmt, source);
  }

  bp::Surface surface{100, 100};
  bp::WindowRef window = nullptr;
  legacy_palette palette;
};

// The format reaches printf only as literal text and one integer
// conversion; anything else shows the plain number.
TEST(TextObjectFormat, OnlyOneIntegerConversionIsTrusted) {
  const struct {
    const char* format;
    int32_t value;
    const char* expected;
  } cases[] = {
      {"%d", 42, "42"},        {"%ld px", -7, "-7 px"}, {"%3ld%%", 5, "  5%"},
      {"%05.3d", 12, "  012"}, {"0x%X", 255, "0xFF"},   {"%s", 42, "42"},
      {"%n", 42, "42"},        {"%d of %d", 42, "42"},  {"no conversion", 42, "42"},
      {"%*d", 42, "42"},       {"%999d", 42, "42"},     {"%f", 42, "42"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_palette_number(c.format, c.value), c.expected) << c.format;
  EXPECT_EQ(format_palette_number("%62d", 1).size(), 62u);
  EXPECT_EQ(format_palette_number("abcd%60d", 1).size(), 63u);
}

TEST_F(TextObject, AnEmptyFormatIgnoresNumbersAndDoesNotRedraw) {
  auto t = Make("");
  t->SetShortValue(5, 1);
  t->SetFixedValue(5, 1);
  t->SetNumberValue(5, true);
  EXPECT_EQ(shown(*t), "Size");
  EXPECT_EQ(g_draws, 0);
  // Enabling an enabled object changes nothing either.
  t->SetEnabled(true, true);
  EXPECT_EQ(g_draws, 0);
  t->SetEnabled(false, true);
  EXPECT_TRUE(t->disabled);
  EXPECT_EQ(g_draws, 1);
}

TEST_F(TextObject, NumbersShowThroughTheFormatWithTheUsersSeparator) {
  auto t = Make("%d.5");
  t->SetShortValue(-3, 1);
  EXPECT_EQ(shown(*t), "-3.5");
  EXPECT_EQ(g_draws, 1);
  t->SetFixedValue(12, 0);
  EXPECT_EQ(shown(*t), std::string("12") + decimal_separator() + "5");
  t->SetNumberValue(12, false);
  EXPECT_EQ(shown(*t), "12.5");
}

TEST_F(TextObject, ATooWideTextIsCutWithDotsAndAnEmptyOneStaysEmpty) {
  auto t = Make("", {10, 10, 30, 70});  // 60 pixels: ten characters
  const unsigned char longer[] = {12, 'B', 'r', 'u', 's', 'h', ' ', 'v', 'a', 'r', 'i', 'a', 'n'};
  t->SetStringValue(longer, 0);
  EXPECT_EQ(shown(*t), "Brush v...");
  const unsigned char empty[] = {0};
  t->SetObjectText(empty);
  EXPECT_EQ(shown(*t), "");
  // Outside a palette window nothing is cut, and the name keeps 31 bytes.
  text_object loose;
  std::string forty(40, 'x');
  unsigned char counted[64] = {};
  set_counted(counted, forty);
  loose.SetStringValue(counted, 0);
  EXPECT_EQ(shown(loose), std::string(31, 'x'));
}

TEST_F(TextObject, TheRecordRoundTripsAndWidensTheFrameToTheName) {
  std::vector<uint8_t> record(text_object::kRecordSize, 0);
  record[0] = 1;
  record[1] = 7;
  record[3] = 4;
  record[5] = 9;
  record[6] = 0xFF;
  record[7] = 0xFF;
  record[11] = 3;
  set_counted(record.data() + 12, "Zoom Factor");
  set_counted(record.data() + 76, "%d%%");
  text_object t;
  t.name[0] = 4;
  std::memcpy(t.name + 1, "Zoom", 4);
  t.kind = kTextObjectKind;
  t.bounds_ = t.frame = {0, 10, 20, 12};
  t.read_record(record);
  EXPECT_TRUE(t.disabled);
  EXPECT_EQ(t.style_words[2], -1);
  EXPECT_EQ(t.format_text(), "%d%%");
  EXPECT_GT(t.frame.right, 12);
  std::vector<uint8_t> written;
  t.write_record(written);
  EXPECT_EQ(written, record);
  // It listens to its source: a text set by the source reaches it.
  const unsigned char text[] = {3, '2', '0', '0'};
  set_data_source_text(348, text);
  EXPECT_EQ(shown(t), "200");
  // Read from a palette, the kind code makes one.
  install_palettes_services();
  auto made = new_palette_object_of_kind(kTextObjectKind, 0);
  EXPECT_NE(dynamic_cast<text_object*>(made.get()), nullptr);
}

}  // namespace text_object_test
