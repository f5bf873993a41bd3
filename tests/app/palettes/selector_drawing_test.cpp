// The selectors' drawing helpers: pixel handles blended into a window by
// their transparency (faded or not), 'PIKT' pictures read from file order
// and bounded by their size, the drag tracker's three answers, the
// highlight gradient and the brush name label.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/palettes/SelectorDrawing.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/ResourceFileHelpers.h"
#include "app/workspace/ShadingBlend.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "support/test_env.h"

namespace bp = bw::platform;

namespace selector_drawing_test {

// A pixel handle of native pixels, row by row.
bp::Handle pixels_of(int16_t height, int16_t width, const std::vector<uint32_t>& pixels) {
  bp::Handle h = bp::NewHandle(bp::Size(8 + pixels.size() * 4));
  const int16_t header[4] = {0, 0, height, width};
  std::memcpy(*h, header, 8);
  std::memcpy(*h + 8, pixels.data(), pixels.size() * 4);
  return h;
}

class SelectorDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::reset_events_for_tests();
    window = bp::NewWindow({100, 100, 140, 140}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
  }
  void TearDown() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    palettes::reset_selector_drawing_for_tests();
    bp::reset_events_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y) & 0xFFFFFFu; }

  bp::Surface surface{40, 40};
  bp::WindowRef window = nullptr;
};

TEST_F(SelectorDrawing, AlphaBlitBlendsByTransparencyAndFade) {
  // Black opaque, black fully transparent, black half transparent.
  bp::Handle h = pixels_of(1, 3, {0x00000000u, 0xFF000000u, 0x80000000u});
  const QDRect dest{2, 2, 3, 5}, clip{0, 0, 40, 40};
  palettes::AlphaBlit(window, h, dest, clip, uint32_t{0});
  EXPECT_EQ(At(2, 2), 0x000000u);
  EXPECT_EQ(At(3, 2), 0xFFFFFFu);
  EXPECT_EQ(At(4, 2), 0x808080u);
  // Dimmed: the opaque pixel at half opacity over white, the transparent
  // one still untouched.
  const QDRect row2{4, 2, 5, 5};
  palettes::AlphaBlit(window, h, row2, clip, true);
  EXPECT_EQ(At(2, 4), 0x808080u);
  EXPECT_EQ(At(3, 4), 0xFFFFFFu);
  EXPECT_EQ(palettes::alpha_blit_mask(0, palettes::kDimmedFade), 128);
  EXPECT_EQ(palettes::alpha_blit_mask(255, palettes::kDimmedFade), 255);
  // Cut by the clip.
  palettes::AlphaBlit(window, h, QDRect{6, 2, 7, 5}, QDRect{6, 3, 7, 40}, uint32_t{0});
  EXPECT_EQ(At(2, 6), 0xFFFFFFu);
  bp::DisposeHandle(h);
}

TEST_F(SelectorDrawing, AlphaBlitRefusesAMismatchOrAShortHandle) {
  const std::filesystem::path log = bwtest::FreshDir("selector_drawing_log") / "alerts.txt";
  set_silent_mode(true);
  set_alert_log_path(log.string());
  bp::Handle h = pixels_of(2, 2, {0, 0, 0, 0});
  palettes::AlphaBlit(window, h, QDRect{0, 0, 3, 3}, QDRect{0, 0, 40, 40}, uint32_t{0});
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  EXPECT_NE(bwtest::ReadFileBytes(log).find("AlphaBlit: size mismatch"), std::string::npos);
  // A header that claims more pixels than the block holds draws nothing.
  const int16_t big[4] = {0, 0, 100, 100};
  std::memcpy(*h, big, 8);
  palettes::AlphaBlit(window, h, QDRect{0, 0, 100, 100}, QDRect{0, 0, 40, 40}, uint32_t{0});
  EXPECT_EQ(At(0, 0), 0xFFFFFFu);
  set_silent_mode(false);
  bp::DisposeHandle(h);
}

TEST_F(SelectorDrawing, FlipIsBoundedByTheBlockAndRoundTrips) {
  // File order: header and pixels big-endian.
  std::vector<uint8_t> file(8 + 4 * 2);
  bp::StoreBE16(&file[4], 1);
  bp::StoreBE16(&file[6], 2);
  bp::StoreBE32(&file[8], 0x11223344u);
  bp::StoreBE32(&file[12], 0xFF0000FFu);
  bp::Handle h = bp::NewHandle(bp::Size(file.size()));
  std::memcpy(*h, file.data(), file.size());
  ASSERT_TRUE(palettes::flip_pixel_handle(h, true));
  EXPECT_EQ(palettes::pixel_handle_bounds(h).right, 2);
  uint32_t p = 0;
  std::memcpy(&p, *h + 8, 4);
  EXPECT_EQ(p, 0x11223344u);
  ASSERT_TRUE(palettes::flip_pixel_handle(h, false));
  EXPECT_EQ(std::memcmp(*h, file.data(), file.size()), 0);
  // A header claiming 100 x 100 pixels in a block of two is refused whole.
  bp::StoreBE16(*h + 4, 100);
  bp::StoreBE16(*h + 6, 100);
  std::vector<uint8_t> before(*h, *h + file.size());
  EXPECT_FALSE(palettes::flip_pixel_handle(h, true));
  EXPECT_EQ(std::memcmp(*h, before.data(), before.size()), 0);
  bp::DisposeHandle(h);
}

TEST_F(SelectorDrawing, PiktIsCentredOrDrawnFromTheTopLeftAndReadFreshEachTime) {
  const std::filesystem::path dir = bwtest::FreshDir("selector_drawing_pikt");
  const std::string path = (dir / "app.rsrc").string();
  ASSERT_TRUE(
      create_resource_file(TVXStringUTF8(path.c_str()), bp::FourCC("rsrc"), bp::FourCC("BRWK")));
  const int16_t file = open_resource_file(TVXStringUTF8(path.c_str()), true);
  ASSERT_GE(file, 0);
  // 4 x 4 opaque black in file order, and a short one.
  std::vector<uint8_t> pikt(8 + 16 * 4, 0);
  bp::StoreBE16(&pikt[4], 4);
  bp::StoreBE16(&pikt[6], 4);
  int16_t id = 128, short_id = 129;
  ASSERT_TRUE(write_resource_bytes(file, uint32_t(pikt.size()), pikt.data(), bp::FourCC("PIKT"),
                                   &id, "", true));
  ASSERT_TRUE(write_resource_bytes(file, 40, pikt.data(), bp::FourCC("PIKT"), &short_id, "", true));
  palettes::set_pikt_resource_file(file);
  const QDRect all{0, 0, 40, 40};
  ASSERT_TRUE(palettes::draw_pikt_resource_centered(128, QDRect{0, 0, 10, 10}, all, window));
  EXPECT_EQ(At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(At(3, 3), 0x000000u);
  EXPECT_EQ(At(6, 6), 0x000000u);
  EXPECT_EQ(At(7, 7), 0xFFFFFFu);
  // Larger than its bounds: at its own size from their top-left, cut by
  // the clip; a second draw reads the file order again.
  ASSERT_TRUE(palettes::draw_pikt_resource_centered(128, QDRect{20, 20, 22, 22},
                                                    QDRect{20, 20, 23, 23}, window));
  EXPECT_EQ(At(22, 22), 0x000000u);
  EXPECT_EQ(At(23, 23), 0xFFFFFFu);
  EXPECT_FALSE(palettes::draw_pikt_resource_centered(129, QDRect{30, 30, 40, 40}, all, window));
  EXPECT_FALSE(palettes::draw_pikt_resource_centered(200, QDRect{30, 30, 40, 40}, all, window));
  CloseResFile(file);
}

void post_pointer(uint32_t kind, int32_t h, int32_t v) {
  bp::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  bp::PostPointerEvent(p);
}

TEST_F(SelectorDrawing, TrackItemDragAnswersNoDragBackOrElsewhere) {
  const QDRect drag{100, 100, 132, 132};  // global
  LongPoint offset{0, 0};
  // Released inside the slop (window-local press at 16, 16).
  post_pointer(bp::kMouseDragged, 118, 118);
  post_pointer(bp::kMouseUp, 118, 118);
  EXPECT_EQ(palettes::track_item_drag(drag, QDPoint{16, 16}, int16_t(10), &offset, window),
            palettes::kNoDrag);
  // Out of the slop, dropped on the menu bar strip.
  const QDRect strip = palettes::menu_bar_strip();
  ASSERT_GT(strip.bottom, strip.top);
  post_pointer(bp::kMouseDragged, 300, 300);
  post_pointer(bp::kMouseUp, 300, strip.top + 1);
  EXPECT_EQ(palettes::track_item_drag(drag, QDPoint{16, 16}, int16_t(10), &offset, window),
            palettes::kDragDroppedBack);
  // Dropped elsewhere: the outline's movement.
  post_pointer(bp::kMouseDragged, 300, 300);
  post_pointer(bp::kMouseUp, 316, 400);
  EXPECT_EQ(palettes::track_item_drag(drag, QDPoint{16, 16}, int16_t(10), &offset, window),
            palettes::kDragDroppedElsewhere);
  EXPECT_EQ(offset.x, 316 - 116);
  EXPECT_EQ(offset.y, 400 - 116);
}

TEST_F(SelectorDrawing, DragOutlineIsTranslucentInsideAStrongerEdge) {
  std::vector<uint32_t> px(6 * 6);
  palettes::paint_drag_outline(px.data(), 6, 6);
  EXPECT_EQ(px[0] >> 24, 179u);              // 0.7
  EXPECT_EQ(px[1 * 6 + 1] >> 24, 179u);      // the edge is 2 pixels wide
  EXPECT_EQ(px[2 * 6 + 2] >> 24, 32u);       // 0.125
  EXPECT_EQ(px[2 * 6 + 2] & 0xFFFFFFu, 0u);  // black
}

TEST_F(SelectorDrawing, HighlightGradientColoursFollowTheirRules) {
  const HighlightGradientColours blue = highlight_gradient_colours(0.2f, 0.4f, 0.8f);
  // Top brighter, bottom darker, both of the same hue.
  EXPECT_NEAR(blue.top[2], 1.0f, 1e-5);
  EXPECT_NEAR(blue.bottom[2], 0.755f, 1e-5);
  const HighlightGradientColours grey = highlight_gradient_colours(0.5f, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(grey.bottom[0], grey.bottom[2]);
  EXPECT_FLOAT_EQ(grey.top[0], grey.top[1]);
  // Filled into a window: lighter at the top than at the bottom.
  palettes::fill_highlight_rect(window, QDRect{0, 0, 20, 10}, palettes::theme_highlight_color(),
                                true);
  EXPECT_GT(At(5, 0) & 0xFF, At(5, 19) & 0xFF);
  palettes::fill_highlight_rect(window, QDRect{30, 30, 32, 32}, 0x123456, false);
  EXPECT_EQ(At(31, 31), 0x123456u);
}

TEST_F(SelectorDrawing, BrushNameLabelKeepsTextsAndDrawsItsMiddleLine) {
  palettes::set_brush_name_label_frame(QDRect{0, 0, 21, 40}, 7);
  const unsigned char upper[] =
      "\x06"
      "Pencil";
  palettes::set_brush_name_upper(upper);
  palettes::set_brush_name_lower(nullptr);
  palettes::BrushNameLabel* label = palettes::get_brush_name_label();
  EXPECT_EQ(label->value, 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(label->upper + 1), label->upper[0]),
            "Pencil");
  EXPECT_EQ(label->lower[0], 0);
  palettes::draw_brush_name_label(label, window, label->frame);
  EXPECT_EQ(At(20, 10), 0x000000u);  // the line between the halves
  EXPECT_EQ(At(20, 15), 0xFFFFFFu);
  palettes::dispose_brush_name_label();
  EXPECT_EQ(palettes::get_brush_name_label()->value, 0);
}

// With a two-byte system script a name is read as two-byte characters (not
// byte by byte), and a name too wide for its box is cut between whole
// characters.
TEST_F(SelectorDrawing, ThemeTextReadsTwoByteNamesAsWholeCharacters) {
  ASSERT_TRUE(bp::SetSystemEncoding("SHIFT_JIS"));
  reset_text_encoding_for_tests();
  ASSERT_TRUE(IsDoubleByteScript());
  // Three katakana, two bytes each.
  const unsigned char name[] = {6, 0x83, 0x65, 0x83, 0x58, 0x83, 0x67};
  int32_t width = 0, height = 0;
  ASSERT_EQ(bp::GetThemeTextDimensions(L"\u30C6\u30B9\u30C8",
                                       palettes::theme_font_pixels(palettes::kThemeLabelFont),
                                       &width, &height),
            bp::kNoErr);
  EXPECT_EQ(palettes::theme_text_width(name, palettes::kThemeLabelFont).width, width);
  bp::Surface s(40, 20);
  const palettes::TextExtent shown =
      palettes::draw_theme_text_centered(&s, 0, 0, name, QDRect{0, 0, 20, int16_t(width - 1)},
                                         palettes::kThemeLabelFont, palettes::kJustifyLeft, 0);
  EXPECT_GT(shown.width, 0);
  EXPECT_LT(shown.width, width);
  ASSERT_TRUE(bp::SetSystemEncoding("MACINTOSH"));
  reset_text_encoding_for_tests();
}

// A text drawn again takes the pixels it made before only over the same
// pixels, at the same place, cut the same way: each drawing here equals
// the same drawing made with nothing kept, and the pixels beyond the
// text's box stay as they were.
TEST_F(SelectorDrawing, KeptTextIsTheTextDrawnAfreshOverTheSamePixels) {
  const unsigned char size[] = {4, 'S', 'i', 'z', 'e'};
  const unsigned char other[] = {5, '1', '2', '.', '0', '%'};
  struct Case {
    const char* what;
    const unsigned char* text;
    uint32_t under;  // the background
    int16_t left;    // the box's left
    bool clip_half;  // the surface cut through the text
    int16_t justify;
  };
  const Case cases[] = {
      {"first drawing", size, 0xD9D9D9u, 2, false, palettes::kJustifyLeft},
      {"again, the same", size, 0xD9D9D9u, 2, false, palettes::kJustifyLeft},
      {"over other pixels", size, 0xFFFFFFu, 2, false, palettes::kJustifyLeft},
      {"back over the first", size, 0xD9D9D9u, 2, false, palettes::kJustifyLeft},
      {"another place", size, 0xD9D9D9u, 7, false, palettes::kJustifyLeft},
      {"cut by the clip", size, 0xD9D9D9u, 2, true, palettes::kJustifyLeft},
      {"centred", size, 0xD9D9D9u, 2, false, palettes::kJustifyCenter},
      {"another text", other, 0xD9D9D9u, 2, false, palettes::kJustifyLeft},
      {"the first once more", size, 0xD9D9D9u, 2, false, palettes::kJustifyLeft},
  };
  const auto draw = [](const Case& c, bool fresh) {
    if (fresh) palettes::reset_selector_drawing_for_tests();
    bp::Surface s(60, 24);
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 60; ++x)
        s.pixels()[size_t(y) * 60 + size_t(x)] = c.under + uint32_t(x % 3);
    if (c.clip_half) s.SetClip(0, 0, 60, 9);
    palettes::draw_theme_text_centered(&s, 0, 0, c.text,
                                       QDRect{3, c.left, 19, int16_t(c.left + 44)},
                                       palettes::kThemeSystemFont, c.justify, 0x102030u);
    return std::vector<uint32_t>(s.pixels(), s.pixels() + 60 * 24);
  };
  std::vector<std::vector<uint32_t>> kept;
  for (const Case& c : cases) kept.push_back(draw(c, false));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<uint32_t> fresh = draw(c, true);
    EXPECT_EQ(kept[i], fresh) << c.what;
    for (int32_t y = 0; y < 24; ++y)
      for (int32_t x = 0; x < 60; ++x) {
        if (y < 3 || y >= 19 || x < c.left || x >= c.left + 44) {
          ASSERT_EQ(fresh[size_t(y) * 60 + size_t(x)], c.under + uint32_t(x % 3)) << c.what;
        }
      }
  }
  EXPECT_NE(kept[0], kept[2]) << "the text shows over other pixels";
  EXPECT_NE(kept[0], kept[4]);
  EXPECT_NE(kept[0], kept[5]);
  EXPECT_NE(kept[0], std::vector<uint32_t>(kept[0].size(), 0xD9D9D9u)) << "something was drawn";
}

}  // namespace selector_drawing_test
