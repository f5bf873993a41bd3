#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/pdf_image.h"

namespace {

using bw::platform::EncodeImagePDF;

std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The bytes of object n's stream.
std::string StreamOf(const std::string& pdf, int n) {
  const size_t object = pdf.find("\n" + std::to_string(n) + " 0 obj\n");
  if (object == std::string::npos) return "<none>";
  const size_t length = pdf.find("/Length ", object);
  const size_t start = pdf.find("stream\n", object) + 7;
  const auto size = static_cast<size_t>(std::strtoul(pdf.c_str() + length + 8, nullptr, 10));
  return pdf.substr(start, size);
}

// A deflated stream's bytes; "<bad>" when they do not inflate to `size`.
std::string Inflated(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  uLongf got = size;
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &got,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      got != size)
    return "<bad>";
  return out;
}

TEST(PdfImage, PageImageAndSoftMaskWithAWorkingCrossReference) {
  // 3 x 2 pixels; one is half transparent.
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {uint8_t(i), uint8_t(10 + i), 20, 255});
  rgba[4 * 4 + 3] = 128;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeImagePDF(3, 2, rgba.data(), &bytes));
  const std::string pdf = AsText(bytes);
  EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
  EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
  EXPECT_NE(pdf.find("/MediaBox [0 0 3 2]"), std::string::npos);
  // startxref names the table; each entry names its object's first byte.
  const size_t startxref = pdf.rfind("startxref\n");
  const size_t xref = std::strtoul(pdf.c_str() + startxref + 10, nullptr, 10);
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  ASSERT_EQ(pdf.compare(xref + 5, 4, "0 7\n"), 0);
  for (int n = 1; n <= 6; ++n) {
    const size_t entry = xref + 9 + 20 * size_t(n);
    const size_t offset = std::strtoul(pdf.c_str() + entry, nullptr, 10);
    EXPECT_EQ(pdf.compare(offset, 8, std::to_string(n) + " 0 obj\n"), 0) << n;
  }
  EXPECT_NE(pdf.find("/SMask 6 0 R"), std::string::npos);
  EXPECT_NE(pdf.find("/Filter /FlateDecode"), std::string::npos);
  const std::string colour = Inflated(StreamOf(pdf, 4), 18);
  ASSERT_EQ(colour.size(), 18u);
  EXPECT_EQ(uint8_t(colour[3]), 1);   // second pixel's red
  EXPECT_EQ(uint8_t(colour[4]), 11);  // and green
  const std::string alpha = Inflated(StreamOf(pdf, 6), 6);
  ASSERT_EQ(alpha.size(), 6u);
  EXPECT_EQ(uint8_t(alpha[4]), 128);
  EXPECT_EQ(uint8_t(alpha[0]), 255);
}

TEST(PdfImage, OpaqueImageHasNoMaskAndBadSizesAreRefused) {
  std::vector<uint8_t> rgba(4 * 4, 255);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(EncodeImagePDF(2, 2, rgba.data(), &bytes));
  const std::string pdf = AsText(bytes);
  EXPECT_EQ(pdf.find("/SMask"), std::string::npos);
  EXPECT_EQ(pdf.find("6 0 obj"), std::string::npos);
  EXPECT_NE(pdf.find("0 6\n"), std::string::npos);
  EXPECT_FALSE(EncodeImagePDF(0, 2, rgba.data(), &bytes));
  EXPECT_FALSE(EncodeImagePDF(2, 40000, rgba.data(), &bytes));
  EXPECT_FALSE(EncodeImagePDF(2, 2, nullptr, &bytes));
}

}  // namespace
