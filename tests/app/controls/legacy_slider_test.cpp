#include "app/controls/LegacySlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/quickdraw/PictDecode.h"
#include "app/services/PixelMaps.h"
#include "app/services/services_wiring.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/theme.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace {

int g_changes = 0;
std::vector<bool> g_box_inverted_at_change;
LegacySlider* g_slider = nullptr;
LegacyPort* g_port = nullptr;

void count_change() {
  ++g_changes;
}

// Whether the right arrow's box shows inverted where its white would be.
bool right_box_inverted() {
  const QDRect box = slider_arrow_box(*g_slider, SliderArrow::kRight);
  return g_port->pixel(box.right - 2, box.top + 1) == 0x000000u;
}

void record_highlight() {
  ++g_changes;
  g_box_inverted_at_change.push_back(right_box_inverted());
}

void format_plain(int32_t value, unsigned char out[256], bool) {
  const std::string text = std::to_string(value);
  out[0] = uint8_t(text.size());
  for (size_t i = 0; i < text.size(); ++i) out[i + 1] = uint8_t(text[i]);
}

int32_t six_per_character(const unsigned char*, int32_t length, InterfaceFont) {
  return 6 * length;
}

void post_mouse(uint32_t kind, int32_t h, int32_t v, double tick) {
  bw::platform::PointerEvent e;
  e.kind = kind;
  e.hasLocation = true;
  e.h = h;
  e.v = v;
  e.timeSeconds = tick / 60.0;
  bw::platform::PostPointerEvent(e);
}

class LegacySliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
    bw::platform::reset_events_for_tests();
    set_text_width_function(&six_per_character);
    g_changes = 0;
    g_box_inverted_at_change.clear();
    g_port = &port_;
  }
  void TearDown() override {
    bw::platform::ClearVirtualTickCount();
    bw::platform::SetMouseCoalescingEnabled(true);
    reset_application_for_tests();
    bw::platform::reset_pointer_events_for_tests();
  }

  // Frame {11, 21, 22, 219}: h 11, track 33 .. 207, range 174.
  LegacySlider* make(int32_t minimum, int32_t maximum, SliderChangeProc change = &count_change) {
    g_slider = new_slider(QDRect{10, 20, 26, 220}, minimum, maximum, &value_, &port_, change,
                          "Size", &format_plain, 5, true);
    return g_slider;
  }

  LegacyPort port_{300, 60};
  int32_t value_ = 0;
};

TEST_F(LegacySliderTest, GeometryAndMapping) {
  LegacySlider* s = make(0, 100);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame.top, 11);
  EXPECT_EQ(s->frame.bottom, 22);
  EXPECT_EQ(s->track.left, 33);
  EXPECT_EQ(s->track.right, 207);
  EXPECT_EQ(s->range, 174);
  ASSERT_EQ(slider_list().size(), 1u);

  struct Case {
    int32_t value;
    int16_t position;
  } cases[] = {{0, 0}, {50, 87}, {100, 174}, {1, 2}, {-5, 0}, {500, 174}};
  for (const Case& c : cases)
    EXPECT_EQ(slider_value_to_position(*s, c.value), c.position) << c.value;
  EXPECT_EQ(slider_position_to_value(*s, 87), 50);
  EXPECT_EQ(slider_position_to_value(*s, 174), 100);
  // Position 0 puts the thumb at the track's left edge, not one before it.
  EXPECT_EQ(slider_thumb_x(*s, 0), 33);
  EXPECT_EQ(slider_thumb_x(*s, 1), 33);
  EXPECT_EQ(slider_thumb_x(*s, 10), 42);

  dispose_slider(s);
  EXPECT_TRUE(slider_list().empty());
}

TEST_F(LegacySliderTest, SetValueLimitsWithoutCallback) {
  LegacySlider* s = make(0, 100);
  slider_set_value(s, 250, true);
  EXPECT_EQ(value_, 100);
  EXPECT_EQ(s->position, s->range);
  EXPECT_EQ(s->thumb.left, 207 - 1 - 3);
  EXPECT_EQ(g_changes, 0);
  // The value text was drawn right of the frame, in black.
  ASSERT_FALSE(port_.texts.empty());
  EXPECT_EQ(port_.texts.back().text, "100");
  EXPECT_EQ(port_.texts.back().x, s->frame.right + 7);
  EXPECT_EQ(port_.texts.back().y, s->frame.bottom);

  slider_set_value(s, 7, false);
  EXPECT_EQ(s->value_text_length, 2);  // one character keeps room for two
  slider_set_value_quietly(s, -3);
  EXPECT_EQ(value_, 0);
  EXPECT_EQ(s->position, 0);
}

TEST_F(LegacySliderTest, EmptySpanOrTrackMapsToTheMinimum) {
  LegacySlider* same = make(40, 40);
  EXPECT_EQ(same->position, 0);
  EXPECT_EQ(slider_position_to_value(*same, 30), 40);
  const QDPoint in_track{16, 100};
  post_mouse(bw::platform::kMouseUp, 150, 16, 0);
  slider_track(same, &in_track);
  EXPECT_EQ(value_, 40);

  int32_t narrow_value = 3;
  LegacySlider* narrow = new_slider(QDRect{30, 0, 46, 24}, 0, 10, &narrow_value, &port_, nullptr,
                                    nullptr, nullptr, 1, false);
  EXPECT_LE(narrow->range, 0);
  EXPECT_EQ(narrow->position, 0);
  EXPECT_EQ(slider_position_to_value(*narrow, 5), 0);
}

TEST_F(LegacySliderTest, ThumbDragAndTrackJump) {
  LegacySlider* s = make(0, 174);
  slider_set_value(s, 50, false);
  // Drag the thumb 20 pixels right, then far beyond the end.
  const QDPoint on_thumb{int16_t(s->thumb.top + 1), slider_thumb_x(*s, s->position)};
  post_mouse(bw::platform::kMouseDragged, on_thumb.h + 20, on_thumb.v, 0);
  post_mouse(bw::platform::kMouseUp, on_thumb.h + 20, on_thumb.v, 0);
  slider_track(s, &on_thumb);
  // Position 70 of 174 is 69: the 16.16 ratio truncates.
  EXPECT_EQ(value_, 69);
  EXPECT_EQ(g_changes, 1);

  post_mouse(bw::platform::kMouseUp, on_thumb.h + 900, on_thumb.v, 0);
  const QDPoint again{int16_t(s->thumb.top + 1), slider_thumb_x(*s, s->position)};
  slider_track(s, &again);
  EXPECT_EQ(value_, 174);

  // A click in the track moves there at once; the release stays put.
  const QDPoint in_track{15, 43};
  post_mouse(bw::platform::kMouseUp, 43, 15, 0);
  slider_track(s, &in_track);
  EXPECT_EQ(value_, 9);
}

TEST_F(LegacySliderTest, ValueFilterDecidesWhatTrackingStores) {
  LegacySlider* s = make(0, 174);
  s->value_filter = [](int32_t, int32_t v) { return v - v % 10; };
  const QDPoint in_track{15, 33 + 57};
  post_mouse(bw::platform::kMouseUp, 33 + 57, 15, 0);
  slider_track(s, &in_track);
  EXPECT_EQ(value_, 50);
}

TEST_F(LegacySliderTest, HeldArrowStepsAfterTheInitialDelay) {
  LegacySlider* s = make(0, 1000, &record_highlight);
  slider_set_value(s, 500, false);
  bw::platform::SetVirtualTickCount(1000);
  const QDRect box = slider_arrow_box(*s, SliderArrow::kRight);
  const QDPoint in_box{int16_t(box.top + 2), int16_t(box.left + 2)};
  // Held in the box until tick 1043: once at once, none at 1030, then at
  // 1033, 1036, 1039 and 1042.
  post_mouse(bw::platform::kMouseUp, in_box.h, in_box.v, 1043);
  slider_track(s, &in_box);
  EXPECT_EQ(value_, 500 + 5 * 5);
  EXPECT_EQ(g_changes, 5);
  EXPECT_EQ(bw::platform::TickCount(), 1043u);
  for (bool inverted : g_box_inverted_at_change) EXPECT_TRUE(inverted);
  EXPECT_FALSE(right_box_inverted());
  EXPECT_FALSE(slider_arrow_pressed(SliderArrow::kRight));
}

TEST_F(LegacySliderTest, LeavingTheArrowStopsStepsAndHighlight) {
  LegacySlider* s = make(0, 1000, &record_highlight);
  slider_set_value(s, 500, false);
  bw::platform::SetVirtualTickCount(1000);
  const QDRect box = slider_arrow_box(*s, SliderArrow::kRight);
  const QDPoint in_box{int16_t(box.top + 2), int16_t(box.left + 2)};
  bw::platform::SetMouseCoalescingEnabled(false);
  // Steps at once and at 1033; out at 1034, back in at 1050, up at 1052.
  post_mouse(bw::platform::kMouseDragged, in_box.h, in_box.v + 40, 1034);
  post_mouse(bw::platform::kMouseDragged, in_box.h, in_box.v, 1050);
  post_mouse(bw::platform::kMouseUp, in_box.h, in_box.v, 1052);
  slider_track(s, &in_box);
  // Steps at once and at 1033 only: none while out, the release came
  // before the next 3-tick step after the return (1050 + 3 > 1052).
  EXPECT_EQ(value_, 510);
  EXPECT_EQ(g_changes, 2);
  EXPECT_FALSE(right_box_inverted());
}

TEST_F(LegacySliderTest, GapBetweenArrowAndTrackDoesNothing) {
  LegacySlider* s = make(0, 100);
  slider_set_value(s, 40, false);
  const QDPoint left_gap{15, int16_t(s->track.left - 1)};
  const QDPoint right_gap{15, s->track.right};
  slider_track(s, &left_gap);
  slider_track(s, &right_gap);
  EXPECT_EQ(value_, 40);
  EXPECT_EQ(g_changes, 0);
  EXPECT_TRUE(slider_hit_test(left_gap, s));
  EXPECT_FALSE(slider_hit_test(QDPoint{40, 100}, s));
}

TEST_F(LegacySliderTest, DrawsTrackFillArrowsAndTitle) {
  LegacySlider* s = make(0, 100);
  slider_set_value(s, 50, false);
  slider_sync_from_value(s);
  const uint32_t accent = port_rgb(slider_colour(SliderColour::kAccentAqua));
  const uint32_t light = port_rgb(slider_colour(SliderColour::kTrackLight));
  EXPECT_EQ(port_.pixel(s->track.left + 10, s->track.top + 1), accent);
  EXPECT_EQ(port_.pixel(s->track.right - 10, s->track.top + 1), light);
  // The left triangle's first column, black, three pixels outside the track.
  EXPECT_EQ(port_.pixel(s->track.left - 3, s->frame.top + 1), 0x000000u);
  EXPECT_EQ(port_.pixel(s->frame.left + 1, s->frame.top), 0xFFFFFFu);
  bool titled = false;
  for (const auto& t : port_.texts)
    if (t.text == "Size") titled = t.x == s->frame.left - 24 - 5 && t.y == s->frame.bottom;
  EXPECT_TRUE(titled);

  // The older look's bevel colours are the theme's, read as the slider draws.
  bw::platform::RGBColor16 dark;
  ASSERT_EQ(bw::platform::GetThemeBrushColour(bw::platform::kThemeBrushControlDark, &dark),
            bw::platform::kNoErr);
  EXPECT_EQ(slider_colour(SliderColour::kThemeDark), dark);
  EXPECT_FALSE(is_graphite_appearance());

  s->dimmed = 1;
  slider_sync_from_value(s);
  EXPECT_EQ(port_.pixel(s->track.left + 10, s->track.top + 1),
            port_rgb(slider_colour(SliderColour::kRingGrey)));
  invalidate_slider(s);
  ASSERT_EQ(port_.invalid.size(), 3u);
  EXPECT_EQ(port_.invalid[0].left, s->frame.left);
}

// A port font of the size the title's own drawing leaves current (12)
// measures twice as wide as the slider size: what a dialog slider's title
// must not be placed by.
int32_t wider_at_twelve(const unsigned char*, int32_t length, InterfaceFont font) {
  return (font.size >= 12 ? 12 : 6) * length;
}

int32_t theme_width(const std::wstring& text) {
  int32_t width = 0, height = 0;
  EXPECT_EQ(bw::platform::GetThemeTextDimensions(text, slider_text_size(), &width, &height),
            bw::platform::kNoErr);
  return width;
}

// A dialog shows a slider only inside its item: the bar leaves the title
// and the widest value their room there, measured in the text the canvas
// draws, so the whole title shows from near the item's left edge however
// often it is drawn; an item too short for that keeps the whole bar.
TEST_F(LegacySliderTest, ADialogSlidersTitleAndValueShowWholeInsideItsItem) {
  set_text_width_function(&wider_at_twelve);
  value_ = 100;
  LegacySlider* s = new_dialog_slider(QDRect{10, 20, 26, 220}, -100, 100, &value_, &port_,
                                      &count_change, "Size", &format_plain, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frame.left, 20 + theme_width(L"Size") + 8 + 1);
  EXPECT_EQ(s->frame.right, 220 - theme_width(L"-100") - 10 - 1);
  bw::platform::Surface surface(300, 60);
  bw::platform::DialogCanvas canvas{&surface, {20, 10, 220, 26}};
  for (int pass = 0; pass < 2; ++pass) {
    draw_slider_on_dialog(s, port_, canvas);
    int32_t first = -1, last = -1, value_dark = 0;
    for (int32_t y = 10; y < 26; ++y)
      for (int32_t x = 20; x < 220; ++x) {
        if ((surface.pixel(x, y) & 0xFF) >= 0x80) continue;
        if (x < s->frame.left - 1) {
          first = first < 0 ? x : std::min(first, x);
          last = std::max(last, x);
        } else if (x > s->frame.right) {
          ++value_dark;
        }
      }
    EXPECT_GT(first, 20) << "pass " << pass << ": the title begins inside the item";
    EXPECT_LE(first, 28) << "pass " << pass << ": with its first letter";
    EXPECT_LT(last, s->frame.left - 3) << "pass " << pass << ": clear of the bar";
    EXPECT_GT(value_dark, 3) << "pass " << pass << ": the value";
  }

  LegacySlider* narrow = new_dialog_slider(QDRect{40, 20, 56, 80}, -100, 100, &value_, &port_,
                                           &count_change, "Size", &format_plain, 5);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->frame.left, 21);
  EXPECT_EQ(narrow->frame.right, 79);
}

// An untitled dialog slider (its label the dialog's own text) still shows
// its value from the first drawing, before any change.
TEST_F(LegacySliderTest, AnUntitledDialogSliderShowsItsValue) {
  value_ = 100;
  LegacySlider* s = new_dialog_slider(QDRect{10, 20, 26, 220}, -100, 100, &value_, &port_,
                                      &count_change, nullptr, &format_plain, 5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->has_title, 0);
  EXPECT_EQ(s->frame.left, 21);
  bw::platform::Surface surface(300, 60);
  bw::platform::DialogCanvas canvas{&surface, {20, 10, 220, 26}};
  draw_slider_on_dialog(s, port_, canvas);
  int32_t value_dark = 0;
  for (int32_t y = 10; y < 26; ++y)
    for (int32_t x = s->frame.right + 1; x < 220; ++x)
      value_dark += (surface.pixel(x, y) & 0xFF) < 0x80 ? 1 : 0;
  EXPECT_GT(value_dark, 3);
}

// Sliders stacked in a column start their bars together, after the
// widest title, and keep their values; a bar that would grow too short
// stays whole.
TEST_F(LegacySliderTest, AlignedDialogSlidersStartTheirBarsTogether) {
  int32_t a = 50, b = 50;
  LegacySlider* shorter = new_dialog_slider(QDRect{10, 20, 26, 220}, -100, 100, &a, &port_, nullptr,
                                            "Gamma", &format_plain, 5);
  LegacySlider* longer = new_dialog_slider(QDRect{30, 20, 46, 220}, -100, 100, &b, &port_, nullptr,
                                           "Brightness", &format_plain, 5);
  ASSERT_NE(shorter, nullptr);
  ASSERT_NE(longer, nullptr);
  const int16_t start = longer->frame.left;
  ASSERT_LT(shorter->frame.left, start);
  align_dialog_slider_bars({shorter, nullptr, longer});
  EXPECT_EQ(shorter->frame.left, start);
  EXPECT_EQ(longer->frame.left, start);
  EXPECT_EQ(shorter->track.left, longer->track.left);
  EXPECT_EQ(shorter->thumb.left, longer->thumb.left) << "equal values, one place";
  EXPECT_EQ(a, 50);

  LegacySlider* narrow = new_dialog_slider(QDRect{50, 20, 66, 80}, -100, 100, &a, &port_, nullptr,
                                           "Size", &format_plain, 5);
  ASSERT_NE(narrow, nullptr);
  align_dialog_slider_bars({narrow, longer});
  EXPECT_EQ(narrow->frame.left, 21);
}

// A version 2 picture of one row, red then blue: a direct pixel map of
// unpacked 32-bit words.
std::string TwoPixelPicture() {
  std::string b;
  auto u16 = [&b](int v) {
    b.push_back(char(v >> 8));
    b.push_back(char(v));
  };
  auto u32 = [&u16](uint32_t v) {
    u16(int(v >> 16));
    u16(int(v & 0xFFFF));
  };
  auto rect = [&u16] { u16(0), u16(0), u16(1), u16(2); };
  u16(0), rect(), u16(0x0011), u16(0x02FF);
  u16(0x009A), u32(0xFF), u16(0x8000 | 8), rect();
  u16(0), u16(1), u32(0), u32(72 << 16), u32(72 << 16);  // version, pack type 1
  u16(16), u16(32), u16(3), u16(8), u32(0), u32(0), u32(0);
  rect(), rect(), u16(0);
  u32(0x00FF0000), u32(0x000000FF);
  u16(0x00FF);
  return b;
}

TEST_F(LegacySliderTest, APictureResourceTakesThePlaceOfTheFill) {
  const std::string picture = TwoPixelPicture();
  {
    bw::platform::PictImage image;
    std::string why;
    ASSERT_TRUE(bw::platform::decode_pict(reinterpret_cast<const uint8_t*>(picture.data()),
                                          picture.size(), 100, &image, &why))
        << why;
  }
  const std::string rsrc = (bwtest::FreshDir("slider-picture") / "Pictures.rsrc").string();
  bwtest::MakeRawResourceFile(rsrc, {{"PICT", 300, picture}});
  TVXStringUTF8 path;
  path.SetUTF8(rsrc.c_str());
  const ResFileRefNum file = OpenResFileAtPath(path, kResPermRead, true);
  ASSERT_GE(file, 0);

  LegacySlider* s = make(0, 100);
  s->has_picture = 1;
  s->picture_id = 300;
  slider_set_value(s, 50, false);
  slider_sync_from_value(s);
  const int16_t y = int16_t(s->track.top + 1);
  EXPECT_EQ(port_.pixel(s->track.left + 10, y), 0xFF0000u);
  EXPECT_EQ(port_.pixel(s->track.right - 10, y), 0x0000FFu);

  // No such picture: the filled part shows the value as without one.
  s->picture_id = 301;
  slider_sync_from_value(s);
  EXPECT_EQ(port_.pixel(s->track.left + 10, y), port_rgb(slider_colour(SliderColour::kAccentAqua)));
  EXPECT_EQ(port_.pixel(s->track.right - 10, y),
            port_rgb(slider_colour(SliderColour::kTrackLight)));
  CloseResFile(file);
}

TEST(PixelMaps, ArgbAndGreyMaps) {
  PixMap* argb = new_argb_pixmap();
  ASSERT_NE(argb, nullptr);
  EXPECT_EQ(argb->pixel_size, 32);
  EXPECT_EQ(argb->pixel_format, kArgbPixelFormat);
  EXPECT_EQ(argb->row_bytes, kPixMapRowBytesFlag);
  attach_pixmap_buffer(argb, 13, 11, new uint32_t[13 * 11]);
  EXPECT_EQ(pixmap_row_bytes(*argb), 44);
  EXPECT_EQ(argb->bounds.bottom, 13);
  EXPECT_EQ(argb->bounds.right, 11);
  dispose_argb_pixmap(argb);
  dispose_argb_pixmap(nullptr);

  PixMap* grey = new_gray_pixmap();
  ASSERT_NE(grey, nullptr);
  ASSERT_NE(grey->color_table, nullptr);
  EXPECT_EQ(grey->color_table->size, 255);
  EXPECT_EQ(grey->color_table->table[0].rgb, (bw::platform::RGBColor16{0, 0, 0}));
  EXPECT_EQ(grey->color_table->table[255].rgb, (bw::platform::RGBColor16{65535, 65535, 65535}));
  EXPECT_EQ(grey->color_table->table[128].rgb.green, 128 * 257);
  uint8_t rows[4 * 7];
  attach_gray_pixmap_buffer(grey, 4, 7, rows);
  EXPECT_EQ(pixmap_row_bytes(*grey), 7);
  PixMap* second = new_gray_pixmap();
  EXPECT_NE(second->color_table->seed, grey->color_table->seed);
  dispose_gray_pixmap(second);
  dispose_gray_pixmap(grey);
}

}  // namespace
