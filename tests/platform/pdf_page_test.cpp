#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pdf_image.h"
#include "platform/pdf_page.h"

namespace {

using namespace bw::platform;

TEST(PdfPage, PageWrittenByUsReadsBackWithItsAlpha) {
  // 32 x 24: the left half opaque orange, the right half fully transparent.
  const int32_t w = 32, h = 24;
  std::vector<uint8_t> rgba;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      rgba.insert(rgba.end(), {200, 120, 40, uint8_t(x < w / 2 ? 255 : 0)});
  std::vector<uint8_t> pdf;
  ASSERT_TRUE(EncodeImagePDF(w, h, rgba.data(), &pdf));
  double pw = 0, ph = 0;
  ASSERT_TRUE(PdfFirstPageSize(pdf.data(), pdf.size(), &pw, &ph));
  EXPECT_EQ(pw, 32.0);
  EXPECT_EQ(ph, 24.0);
  std::vector<uint8_t> page;
  ASSERT_TRUE(DrawPdfFirstPage(pdf.data(), pdf.size(), w, h, &page));
  ASSERT_EQ(page.size(), rgba.size());
  auto at = [&](int32_t x, int32_t y) {
    const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
    return std::vector<int>{page[i], page[i + 1], page[i + 2], page[i + 3]};
  };
  // Well inside each half (the renderer may soften the edge between them).
  const std::vector<int> inside = at(5, 10);
  EXPECT_NEAR(inside[0], 200, 2);
  EXPECT_NEAR(inside[1], 120, 2);
  EXPECT_NEAR(inside[2], 40, 2);
  EXPECT_EQ(inside[3], 255);
  EXPECT_EQ(at(27, 10)[3], 0);
}

TEST(PdfPage, DataThatIsNoPdfIsRefused) {
  const std::string junk = "%PDF-1.4 but nothing after it";
  double w = 0, h = 0;
  std::vector<uint8_t> page;
  EXPECT_FALSE(
      PdfFirstPageSize(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), &w, &h));
  EXPECT_FALSE(
      DrawPdfFirstPage(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), 4, 4, &page));
  EXPECT_FALSE(PdfFirstPageSize(nullptr, 0, &w, &h));
}

}  // namespace
