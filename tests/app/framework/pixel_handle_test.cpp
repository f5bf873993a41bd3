// Pixel and byte handles, the scratch block, the icon text form and the
// drawing and tiling routines of the older interface code.
#include "app/framework/PixelHandle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/brushes/VariantSaving.h"
#include "app/document/compositing/PixelBlocks.h"
#include "app/document/model/Picture.h"
#include "app/materials/paper/PaperGrain.h"
#include "app/menus/IconText.h"
#include "app/services/LegacyPort.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "tests/support/test_env.h"

namespace pixel_handle_test {

using namespace bw::platform;

uint32_t* px(Handle h) {
  return reinterpret_cast<uint32_t*>(pixel_block_of(h, 4).data);
}

Handle filled(int16_t height, int16_t width, std::vector<uint32_t> values) {
  Handle h = new_pixel_handle(height, width);
  EXPECT_NE(h, nullptr);
  std::memcpy(px(h), values.data(), values.size() * 4);
  return h;
}

// The tile store's answer and the heap's, refused on demand.
std::vector<int64_t>& asked() {
  static std::vector<int64_t> sizes;
  return sizes;
}
bool no_room(int64_t bytes) {
  asked().push_back(bytes);
  return false;
}
bool room(int64_t) {
  return true;
}
void* refuse(size_t bytes) {
  asked().push_back(int64_t(bytes));
  return nullptr;
}

TEST(PixelHandle, BlocksCarryTheirHeaderAndSize) {
  Handle h = new_pixel_handle(2, 3);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetHandleSize(h), 32);
  int16_t header[4];
  std::memcpy(header, *h, 8);
  EXPECT_EQ(std::vector<int16_t>(header, header + 4), (std::vector<int16_t>{0, 0, 2, 3}));
  DisposeHandle(h);

  Handle bytes = new_byte_handle(2, 2);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(GetHandleSize(bytes), Size(kPixelBlockHeaderBytes + 4));
  EXPECT_EQ(std::memcmp(*bytes + 8, "\0\0\0\0", 4), 0);
  DisposeHandle(bytes);
  EXPECT_EQ(new_pixel_handle(-1, 4), nullptr);
}

// No room in the tile store: nothing is made, and nobody is told.
TEST(PixelHandle, AllocationsGiveUpWhenTheTileStoreHasNoRoom) {
  set_pixel_handle_room_check_for_tests(&no_room);
  asked().clear();
  EXPECT_EQ(new_pixel_handle(4, 4), nullptr);
  EXPECT_EQ(new_byte_handle(4, 4), nullptr);
  EXPECT_EQ(asked(), (std::vector<int64_t>{72, 24}));
  set_pixel_handle_room_check_for_tests(nullptr);
  Handle h = new_pixel_handle(1, 1);
  set_pixel_handle_room_check_for_tests(&no_room);
  EXPECT_EQ(duplicate_handle(h), nullptr);
  set_pixel_handle_room_check_for_tests(nullptr);
  DisposeHandle(h);
}

TEST(PixelHandle, ScratchBlockIsLentToOneBorrowerAtATime) {
  ScratchPixels first = borrow_scratch_pixels(10, 20);
  ASSERT_TRUE(first);
  QDRect r{};
  ASSERT_TRUE(get_pixel_handle_rect(first.pixels, &r));
  EXPECT_EQ(r.bottom, 10);
  EXPECT_EQ(r.right, 20);
  EXPECT_FALSE(borrow_scratch_pixels(1, 1));
  // Only the current loan gives the block back.
  EXPECT_FALSE(release_scratch_pixels(ScratchPixels{first.pixels, first.ticket + 1}));
  EXPECT_FALSE(release_scratch_pixels(ScratchPixels{}));
  EXPECT_TRUE(scratch_pixels_lent());
  EXPECT_TRUE(release_scratch_pixels(first));
  ScratchPixels second = borrow_scratch_pixels(1, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.pixels, first.pixels);
  EXPECT_FALSE(release_scratch_pixels(first));  // an old loan no longer counts
  EXPECT_TRUE(release_scratch_pixels(second));
  // 4 x 300 x 300 + 8 bytes do not fit 314,984.
  EXPECT_FALSE(borrow_scratch_pixels(300, 300));
  EXPECT_FALSE(scratch_pixels_lent());
}

TEST(PixelHandle, ScratchBlockHalvesWhileItCannotBeAllocated) {
  set_pixel_handle_room_check_for_tests(&room);
  SetRawAllocator(&refuse);
  asked().clear();
  EXPECT_FALSE(borrow_scratch_pixels(1, 1));
  SetRawAllocator(nullptr);
  EXPECT_EQ(asked(), (std::vector<int64_t>{314984, 157492, 78746, 39373, 19686, 9843}));
  EXPECT_EQ(scratch_pixels_size(), 9843);
  // The smaller size stays: a borrow that needs more is refused at once.
  EXPECT_FALSE(borrow_scratch_pixels(50, 50));
  ScratchPixels small = borrow_scratch_pixels(10, 10);
  EXPECT_TRUE(small);
  EXPECT_EQ(GetHandleSize(small.pixels), 9843);
  EXPECT_TRUE(release_scratch_pixels(small));
}

// Half way rounds toward minus infinity; the top byte stays; a rectangle
// reaching outside the handle writes nothing.
TEST(PixelHandle, AColourBlendsIntoARectangleByItsWeight) {
  Handle h = new_pixel_handle(2, 3);
  ASSERT_NE(h, nullptr);
  fill_pixel_rect(pixel_block_of(h, 4), QDRect{0, 0, 2, 3}, 0x11FF8041u);
  const int16_t rect[4] = {0, 1, 2, 3};
  blend_color_into_pixel_handle(h, rect, 0x000000, 0x8000);
  EXPECT_EQ(px(h)[0], 0x11FF8041u);
  EXPECT_EQ(px(h)[1], 0x117F4020u);
  EXPECT_EQ(px(h)[5], 0x117F4020u);
  blend_color_into_pixel_handle(h, rect, 0xFFFFFF, 0x8000);  // up: 127 + 64.0 = 191
  EXPECT_EQ(px(h)[1], 0x11BF9F8Fu);
  blend_color_into_pixel_handle(h, rect, 0x102030, 0x10000);
  EXPECT_EQ(px(h)[2], 0x11102030u);
  blend_color_into_pixel_handle(h, rect, 0xFFFFFF, 0);
  EXPECT_EQ(px(h)[2], 0x11102030u);
  for (const auto& outside : {std::vector<int16_t>{0, 2, 2, 9}, {-1, 0, 1, 1}, {0, 0, 3, 1}}) {
    blend_color_into_pixel_handle(h, outside.data(), 0xFFFFFF, 0x10000);
    EXPECT_EQ(px(h)[2], 0x11102030u);
    EXPECT_EQ(px(h)[0], 0x11FF8041u);
  }
  blend_color_into_pixel_handle(nullptr, rect, 0, 0x8000);
  blend_color_into_pixel_handle(h, nullptr, 0, 0x8000);
  DisposeHandle(h);
}

TEST(PixelHandle, IconTextHasCarriageReturnLinesAndReadsBack) {
  namespace cmd = Quarn::Brushwerk::Commands;
  Handle h = filled(2, 3, {0xFF000000u, 0xFFFFFFFFu, 1, 0xABCDEF12u, 0x80808080u, 0x7F});
  cmd::CommandTextOutput out;
  cmd::write_icon_text(h, out);
  const std::string golden = bwtest::ReadFileBytes(bwtest::Fixture("icons/two_by_three.txt"));
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(out.Text(), golden);
  EXPECT_EQ(out.Text().find('\n'), std::string::npos);

  cmd::CommandTextInput in(golden + "No Icon\r");
  Handle back = cmd::read_icon_text(in);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(GetHandleSize(back), GetHandleSize(h));
  EXPECT_EQ(std::memcmp(*back, *h, 32), 0);
  EXPECT_EQ(cmd::read_icon_text(in), nullptr);  // the "No Icon" line
  EXPECT_TRUE(in.AtEnd());
  DisposeHandle(back);

  // Twelve pixels: ten on the first line, two on the second.
  Handle wide = new_pixel_handle(1, 12);
  std::memset(px(wide), 0, 48);
  cmd::CommandTextOutput lines;
  cmd::write_icon_text(wide, lines);
  EXPECT_NE(lines.Text().find("\r0 0 0 0 0 0 0 0 0 0\r0 0\r"), std::string::npos);
  cmd::CommandTextOutput none;
  cmd::write_icon_text(nullptr, none);
  EXPECT_EQ(none.Text(), "No Icon\r");
  DisposeHandle(wide);
  DisposeHandle(h);
}

// A size that does not match its header is refused: the pixels read would
// not be the pixels the header describes.
TEST(PixelHandle, IconTextWithABadSizeOrHeaderIsRefused) {
  namespace cmd = Quarn::Brushwerk::Commands;
  const char* bad[] = {
      "Has Icon\r0\r0\r2\r0\r3\r",                  // no size
      "Has Icon\r-40\r0\r2\r0\r3\r",                // negative
      "Has Icon\r36\r0\r2\r0\r3\r1 2 3 4 5 6 7\r",  // one pixel too many
      "Has Icon\r32\r0\r9\r0\r9\r1 2 3 4 5 6\r",    // header larger than the size
      "Has Icon\r32\r0\r-2\r0\r-3\r1 2 3 4 5 6\r",  // negative sides
      "Has Icon\r32\r1\r3\r0\r3\r1 2 3 4 5 6\r",    // not at the origin
      "Has Icon\r32\r0\r2\r0\r3\r1 2 3 zz 5 6\r",   // not hexadecimal
      "Has Icon\r32\r0\r2\r0\r3\r1 2 3\r",          // cut short
      "Has Icon\rseven\r",                          // no number
      "Something else\r",
      "",
  };
  for (const char* text : bad) {
    cmd::CommandTextInput in(text);
    Handle h = cmd::read_icon_text(in);
    EXPECT_EQ(h, nullptr) << text;
    if (h != nullptr) DisposeHandle(h);
  }
  // A line longer than the reader's limit is not a first line.
  cmd::CommandTextInput longLine("Has Icon" + std::string(100, ' ') + "\r32\r");
  EXPECT_EQ(cmd::read_icon_text(longLine), nullptr);
}

// A resampler standing in for the image effects: nearest row and column.
bool nearest(int32_t sw, int32_t sh, int32_t dw, int32_t dh, int16_t method,
             bool (*read_row)(void*, int32_t, uint32_t*),
             void (*append_row)(void*, const uint32_t*), void* user) {
  EXPECT_EQ(method, 0);
  std::vector<uint32_t> src(static_cast<size_t>(sw));
  std::vector<uint32_t> dst(static_cast<size_t>(dw));
  std::vector<std::vector<uint32_t>> rows;
  for (int32_t y = 0; y < sh; ++y) {
    read_row(user, y, src.data());
    rows.push_back(src);
  }
  for (int32_t y = 0; y < dh; ++y) {
    for (int32_t x = 0; x < dw; ++x)
      dst[size_t(x)] = rows[size_t(y * sh / dh)][size_t(x * sw / dw)];
    append_row(user, dst.data());
  }
  return true;
}

TEST(PixelHandle, ResizingKeepsTheSameSizeAndResamplesOthers) {
  Handle h = filled(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(resize_pixel_handle(h, 2, 2), h);
  EXPECT_EQ(resize_pixel_handle(nullptr, 2, 2), nullptr);
  // No resampler in the process: no new handle.
  bw::seams::clear<BrushCaptureServices>();
  EXPECT_EQ(resize_pixel_handle(h, 4, 4), nullptr);
  bw::seams::install(BrushCaptureServices{&nearest});
  Handle big = resize_pixel_handle(h, 4, 4);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(big, h);
  EXPECT_EQ(px(big)[0], 1u);
  EXPECT_EQ(px(big)[3], 2u);
  EXPECT_EQ(px(big)[15], 4u);
  EXPECT_EQ(px(h)[3], 4u);  // the old handle is the caller's, untouched
  bw::seams::clear<BrushCaptureServices>();
  DisposeHandle(big);
  DisposeHandle(h);
}

TEST(PixelHandle, DuplicatesAreByteCopies) {
  Handle h = filled(1, 2, {0xDEADBEEFu, 7});
  Handle copy = duplicate_handle(h);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(GetHandleSize(copy), GetHandleSize(h));
  EXPECT_EQ(std::memcmp(*copy, *h, 16), 0);
  EXPECT_EQ(duplicate_handle(nullptr), nullptr);
  DisposeHandle(copy);
  DisposeHandle(h);
}

TEST(PixelHandle, OnlyAResourceThatHoldsItsDataIsLoaded) {
  EXPECT_FALSE(load_resource_if_room(nullptr));
  Handle empty = NewHandle(0);
  EXPECT_FALSE(load_resource_if_room(empty)) << "asked for with loading off: nothing to load from";
  DisposeHandle(empty);
  Handle h = filled(1, 1, {5});
  EXPECT_TRUE(load_resource_if_room(h));
  DisposeHandle(h);
}

TEST(PixelHandle, DrawingCopiesScaledAndThroughAMask) {
  LegacyPort port(4, 2);
  Handle h = filled(1, 2, {0xFF102030u, 0x00405060u});
  draw_pixel_handle(h, QDRect{0, 0, 2, 4}, port);
  EXPECT_EQ(port.pixel(0, 0), 0x102030u);
  EXPECT_EQ(port.pixel(1, 1), 0x102030u);
  EXPECT_EQ(port.pixel(2, 0), 0x405060u);
  EXPECT_EQ(port.pixel(3, 1), 0x405060u);
  // Black in the mask takes the source, white keeps what was there.
  LegacyPort masked(2, 1);
  port_paint_rect(masked, QDRect{0, 0, 1, 2}, 0xFFFFFFu);
  Handle mask = filled(1, 2, {0x000000u, 0xFFFFFFu});
  draw_pixel_handle_masked(h, QDRect{0, 0, 1, 2}, mask, true, masked);
  EXPECT_EQ(masked.pixel(0, 0), 0x102030u);
  EXPECT_EQ(masked.pixel(1, 0), 0xFFFFFFu);
  // Outside the port nothing is written.
  draw_pixel_handle(h, QDRect{-5, -5, 10, 10}, masked);
  DisposeHandle(h);
}

TEST(PixelHandle, TilingRepeatsTheSourceAndKeepsTheTopByte) {
  Handle dest = filled(2, 3, {0xAA000000u, 0, 0, 0, 0, 0xBB000000u});
  Handle src = filled(1, 2, {0x11111111u, 0x22222222u});
  tile_pixel_handle(dest, -1, 0, src);
  EXPECT_EQ(px(dest)[0], 0xAA222222u);
  EXPECT_EQ(px(dest)[1], 0x00111111u);
  EXPECT_EQ(px(dest)[5], 0xBB222222u);
  Handle grey = new_byte_handle(1, 2);
  (*grey)[8] = 0x10;
  (*grey)[9] = char(0xF0);
  tile_gray_from_byte_handle(dest, 1, 3, grey);
  EXPECT_EQ(px(dest)[0], 0xAAF0F0F0u);
  EXPECT_EQ(px(dest)[1], 0x00101010u);
  DisposeHandle(grey);
  DisposeHandle(src);
  DisposeHandle(dest);
}

TEST(PixelHandle, WhiteningMarksWhereTheSourceIsTransparent) {
  Handle src = filled(1, 3, {0x01000000u, 0, 0xFF123456u});
  Handle dest = filled(2, 2, {5, 5, 5, 5});
  whiten_transparent_pixels(src, QDRect{0, 0, 1, 3}, dest, QDPoint{1, 0});
  EXPECT_EQ(px(dest)[0], 5u);
  EXPECT_EQ(px(dest)[2], 0x00FFFFFFu);
  EXPECT_EQ(px(dest)[3], 5u);
  DisposeHandle(dest);
  DisposeHandle(src);
}

TEST(PixelHandle, GrainHandlesShowThePaper) {
  EXPECT_EQ(grain_byte_handle(), nullptr);
  const std::vector<uint8_t> values = {0, 255, 128, 64};
  const std::vector<uint8_t> item = make_paper_grain_item(2, 2, values);
  ASSERT_TRUE(install_paper_grain(item.data(), item.size(), "test").ok());
  Handle bytes = grain_byte_handle();
  ASSERT_NE(bytes, nullptr);
  QDRect r{};
  get_pixel_handle_rect(bytes, &r);
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(r.right, 2);
  Handle colours = grain_color_handle(0xFF000000u, 0x00FFFFFFu);
  ASSERT_NE(colours, nullptr);
  const uint8_t* g = pixel_block_of(bytes, 1).data;
  for (int i = 0; i < 4; ++i) {
    const uint32_t expected = uint32_t(g[i]) * 0x010101u;
    EXPECT_EQ(px(colours)[i], expected) << i;
  }
  DisposeHandle(colours);
  DisposeHandle(bytes);
}

// The bounds (less the origin) say which plane pixels a layer's handle
// holds; its mask handle keeps their top bytes.
TEST(PixelHandle, LayersGiveTheirPixelsWithinTheirBounds) {
  picture* p = new layer();
  ASSERT_TRUE(p->colour_plane.Create(p, 8, 8, 0, kPixelARGB, 1, 0, 0));
  const uint32_t row[3] = {0x01000001u, 0x02000002u, 0x03000003u};
  ASSERT_TRUE(WritePictureRow(p->colour_plane.GetPicture(), 4, 2, 3, row));
  p->bounds = QDRect{11, 20, 12, 23};  // one row, three pixels
  p->origin_h = 18;
  p->origin_v = 7;
  Handle pixels = pixel_handle_from_layer(p);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(px(pixels), px(pixels) + 3), std::vector<uint32_t>(row, row + 3));
  Handle mask = mask_handle_from_layer(p);
  ASSERT_NE(mask, nullptr);
  const uint8_t* m = pixel_block_of(mask, 1).data;
  EXPECT_EQ(std::vector<uint8_t>(m, m + 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(pixel_handle_from_layer(nullptr), nullptr);
  DisposeHandle(mask);
  DisposeHandle(pixels);
  release_picture(p);
}

}  // namespace pixel_handle_test
