#include "app/text/FontOutlines.h"
#include "app/text/text_wiring.h"
#include "foundation/VXFontList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Recorded {
  std::string ops;
  std::vector<TVXFloatPoint> points;
};

TVXGlyphCallbacks Recorder() {
  TVXGlyphCallbacks cb;
  cb.moveTo = [](const TVXFloatPoint& p, int32_t, void* c) {
    static_cast<Recorded*>(c)->ops += 'M';
    static_cast<Recorded*>(c)->points.push_back(p);
    return 0;
  };
  cb.lineTo = [](const TVXFloatPoint& p, void* c) {
    static_cast<Recorded*>(c)->ops += 'L';
    static_cast<Recorded*>(c)->points.push_back(p);
    return 0;
  };
  cb.quadTo = [](const TVXFloatPoint& q, const TVXFloatPoint& e, void* c) {
    static_cast<Recorded*>(c)->ops += 'Q';
    static_cast<Recorded*>(c)->points.push_back(q);
    static_cast<Recorded*>(c)->points.push_back(e);
    return 0;
  };
  cb.cubicTo = [](const TVXFloatPoint& a, const TVXFloatPoint& b, const TVXFloatPoint& e, void* c) {
    static_cast<Recorded*>(c)->ops += 'C';
    static_cast<Recorded*>(c)->points.insert(static_cast<Recorded*>(c)->points.end(), {a, b, e});
    return 0;
  };
  cb.close = [](void* c) {
    static_cast<Recorded*>(c)->ops += 'Z';
    return 0;
  };
  return cb;
}

class FontOutlines : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_font_list_for_tests();
    install_text_services();
    TVXStringUTF8 name;
    name.SetUTF8("DejaVu Sans");
    if (FindFontByNameInList(GetFontList(), name, sans_) < 0)
      GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  void TearDown() override {
    sans_.Reset();
    bw::seams::install(GlyphOutlineServices{});
    reset_font_list_for_tests();
  }
  TVXFontHolder sans_;
};

TEST_F(FontOutlines, LetterAIsTwoClosedContoursAboveTheBaseLine) {
  const TVXGlyphCallbacks cb = Recorder();
  Recorded r;
  float metrics[3] = {-1, -1, -1};
  ASSERT_EQ(sans_->GetGlyphOutline(cb, 'A', metrics, &r), kVXNoErr);
  EXPECT_EQ(r.ops.front(), 'M');
  EXPECT_EQ(r.ops.back(), 'Z');
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'M'), 2);
  EXPECT_EQ(std::count(r.ops.begin(), r.ops.end(), 'Z'), 2);
  // The font's size is 72 points; y grows upwards, so the apex is high.
  float top = -1000, bottom = 1000;
  for (const TVXFloatPoint& p : r.points) {
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
  }
  EXPECT_GT(top, 45.0f);
  EXPECT_LT(top, 60.0f);
  EXPECT_NEAR(bottom, 0.0f, 0.01f);
  EXPECT_GT(metrics[1], 40.0f);  // advance
  EXPECT_EQ(metrics[2], 0.0f);
}

TEST_F(FontOutlines, CurvedLettersUseQuadraticSegmentsOfTrueTypeFaces) {
  const TVXGlyphCallbacks cb = Recorder();
  Recorded r;
  ASSERT_EQ(sans_->GetGlyphOutline(cb, 'O', nullptr, &r), kVXNoErr);
  EXPECT_NE(r.ops.find('Q'), std::string::npos);
  EXPECT_EQ(r.ops.find('C'), std::string::npos);
}

TEST_F(FontOutlines, AFontWithoutAFaceHasNoOutline) {
  TVXFont orphan;
  orphan.SetFamilyID(0x7F00);
  const TVXGlyphCallbacks cb = Recorder();
  Recorded r;
  EXPECT_EQ(orphan.GetGlyphOutline(cb, 'A', nullptr, &r), kVXErrNoGlyphOutline);
  EXPECT_TRUE(r.ops.empty());
}

}  // namespace
