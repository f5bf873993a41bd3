#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace bw::platform;

int32_t DejaVuSans() {
  for (const InstalledFontFace& f : ListInstalledFontFaces())
    if (f.family == "DejaVu Sans" && f.style == "Book") return f.faceId;
  return -1;
}

class PlatformFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    face_ = DejaVuSans();
    if (face_ < 0) GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  int32_t face_ = -1;
};

TEST_F(PlatformFonts, ListIsOrderedAndFacesOpen) {
  const std::vector<InstalledFontFace> faces = ListInstalledFontFaces();
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(),
                             [](const auto& a, const auto& b) { return a.family < b.family; }));
  EXPECT_EQ(GetFontFormat(face_), "TrueType");
  std::string family, style;
  ASSERT_TRUE(GetFontFaceNames(face_, family, style));
  EXPECT_EQ(family, "DejaVu Sans");
  bool bold = true, italic = true;
  ASSERT_TRUE(GetFontStyleFlags(face_, bold, italic));
  EXPECT_FALSE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(OpenFontFace("/no/such/font.ttf", 0), -1);
}

TEST_F(PlatformFonts, FileBytesAreTheSfnt) {
  uint8_t header[12];
  ASSERT_TRUE(ReadFontFileBytes(face_, 0, 12, header));
  EXPECT_EQ(header[0], 0);
  EXPECT_EQ(header[1], 1);  // version 1.0
  EXPECT_FALSE(ReadFontFileBytes(face_, 0xFFFFFFF0u, 32, header));
}

TEST_F(PlatformFonts, FamilyNumbersAreStableAndTheSystemFamilyIsSansSerif) {
  const int16_t n = FontFamilyNumber("DejaVu Sans");
  EXPECT_GE(n, 2);
  EXPECT_EQ(FontFamilyNumber("DejaVu Sans"), n);
  EXPECT_EQ(FontFamilyName(n), "DejaVu Sans");
  EXPECT_EQ(FontFamilyNumber("No Such Family"), 0);
  EXPECT_FALSE(FontFamilyName(0).empty());
  EXPECT_EQ(FontFamilyName(0), FontFamilyName(1));
  EXPECT_EQ(FontFamilyName(SystemFontFamily()), FontFamilyName(0));
  EXPECT_EQ(ApplicationFontFamily(), SystemFontFamily());
}

TEST_F(PlatformFonts, MetricsKerningAndOutlines) {
  FontSizeMetrics m;
  ASSERT_TRUE(GetFontSizeMetrics(face_, 100, m));
  EXPECT_GT(m.ascent, 70);
  EXPECT_LT(m.ascent, 100);
  EXPECT_GT(m.descent, 15);
  EXPECT_GT(m.widMax, 100);
  EXPECT_GE(m.leading, 0);
  EXPECT_FALSE(GetFontSizeMetrics(face_, 0, m));

  int32_t units = 0, em = 0;
  ASSERT_TRUE(GetFontKerning(face_, 'A', 'V', units, em));
  EXPECT_LT(units, 0);
  EXPECT_EQ(em, 2048);

  struct Recorder : GlyphPathSink {
    void MoveTo(float, float y) override {
      ops += 'M';
      minY = std::min(minY, y);
    }
    void LineTo(float, float y) override {
      ops += 'L';
      maxY = std::max(maxY, y);
    }
    void QuadTo(float, float, float, float y) override {
      ops += 'Q';
      maxY = std::max(maxY, y);
    }
    void CubicTo(float, float, float, float, float, float) override { ops += 'C'; }
    void Close() override { ops += 'Z'; }
    std::string ops;
    float minY = 1e9f, maxY = -1e9f;
  } r;
  GlyphMetrics gm;
  ASSERT_TRUE(DecomposeFontGlyph(face_, 'A', 72.0f, r, gm));
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'M'), 2);  // outer shape and the counter
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'Z'), 2);
  EXPECT_EQ(r.ops.front(), 'M');
  EXPECT_EQ(r.ops.back(), 'Z');
  EXPECT_GT(r.maxY, 40.0f);  // y grows upwards: the apex is above the base line
  EXPECT_GT(gm.advanceX, 40.0f);
}

TEST_F(PlatformFonts, ClosedFacesReopenOnUse) {
  set_max_open_font_faces_for_tests(2);
  const std::vector<InstalledFontFace> faces = ListInstalledFontFaces();
  for (const InstalledFontFace& f : faces) GetFontFormat(f.faceId);  // opens and closes in turn
  uint8_t header[4];
  EXPECT_TRUE(ReadFontFileBytes(face_, 0, 4, header));
  for (const InstalledFontFace& f : faces) EXPECT_FALSE(GetFontFormat(f.faceId).empty()) << f.file;
  set_max_open_font_faces_for_tests(0);
}

}  // namespace
