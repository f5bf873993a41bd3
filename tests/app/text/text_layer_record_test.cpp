// The text layer record: its byte layout, the round trip, the older
// versions' layouts and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/text/TextLayerRecord.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"
#include "text_layer_fixture.h"

namespace text_layer_record_test {
namespace {

namespace bp = bw::platform;
using text_layer_fixture::TextLayerTest;
using text_layer_fixture::Utf8;

std::vector<uint8_t> RecordOf(const TextAttributes* a) {
  bp::Handle h = a->Write();
  EXPECT_NE(h, nullptr);
  if (h == nullptr) return {};
  const auto* b = reinterpret_cast<const uint8_t*>(*h);
  std::vector<uint8_t> out(b, b + bp::GetHandleSize(h));
  bp::DisposeHandle(h);
  return out;
}

class TextRecord : public TextLayerTest {
 protected:
  // A fresh layer to read into.
  TextAttributes* Fresh() { return NewLayer(0, 0)->text_attributes; }
};

TEST_F(TextRecord, WritesVersionFourOfTheExactLength) {
  TextAttributes* a = NewLayer(60, 40, "Hi")->text_attributes;
  const std::vector<uint8_t> r = RecordOf(a);
  ASSERT_EQ(r.size(), 153u);  // 100 + "Hi" + "DejaVu Sans" + one baseline segment
  EXPECT_EQ(bp::LoadBE16(r.data()), 4);
  EXPECT_EQ(bp::LoadBE16(r.data() + 2), 153);
  EXPECT_EQ(bp::LoadBE16(r.data() + 4), 2);
  EXPECT_EQ(bp::LoadBE16(r.data() + 6), 11);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 76), 13), "HiDejaVu Sans");
  EXPECT_FLOAT_EQ(bp::LoadBEFloat(r.data() + 8), 24.0f);
  EXPECT_EQ(int16_t(bp::LoadBE16(r.data() + 44)), 40);  // vertical first
  EXPECT_EQ(int16_t(bp::LoadBE16(r.data() + 46)), 60);
  EXPECT_EQ(r[89], 0);  // the text fill: solid
}

TEST_F(TextRecord, ReadsBackEqualAttributes) {
  TextAttributes* a = NewLayer(60, 40, "Hi\rthere")->text_attributes;
  a->SetOrigin(DTPoint{60.75f, -40.75f});
  a->SetPointSize(31.5f);
  a->SetAspect(0.6f);
  a->SetAngle(0.3f);
  a->SetSlant(0.2f);
  a->SetTracking(1.5f);
  a->SetLeading(1.25f);
  a->SetAlignment(1);
  a->SetOpacity(0.75f);
  a->SetBlur(2.0f);
  a->SetBlurDirection(45.0f);
  a->SetDirectionalBlur(true);
  a->SetCompositeMethod(3);
  a->SetTextColor(0x00AABBCC);
  a->SetShadowState(2);
  a->SetShadowOpacity(0.5f);
  a->SetShadowBlur(4.0f);
  a->SetShadowColor(0x00112233);
  a->SetShadowCompositeMethod(7);
  a->SetShadowOffsetPixels(-3, 6);
  a->textVariant = 5;
  a->shadowVariant = 2;
  a->editShadowSet = 1;
  const std::vector<uint8_t> r = RecordOf(a);
  TextAttributes* b = Fresh();
  ASSERT_TRUE(b->ReadBytes(r.data(), r.size(), false));
  EXPECT_EQ(b->laidOutText.UTF8String(), "Hi\rthere");
  EXPECT_FLOAT_EQ(b->pointSize, 31.5f);
  EXPECT_FLOAT_EQ(b->pixelSize, a->pixelSize);
  EXPECT_FLOAT_EQ(b->aspect, 0.6f);
  EXPECT_FLOAT_EQ(b->angle, 0.3f);
  EXPECT_FLOAT_EQ(b->slant, 0.2f);
  EXPECT_FLOAT_EQ(b->tracking, 1.5f);
  EXPECT_FLOAT_EQ(b->leading, 1.25f);
  EXPECT_EQ(b->alignment, 1);
  EXPECT_FLOAT_EQ(b->opacity, 0.75f);
  EXPECT_FLOAT_EQ(b->blur, 2.0f);
  EXPECT_FLOAT_EQ(b->blurDirection, 45.0f);
  EXPECT_EQ(b->directionalBlur, 1);
  EXPECT_EQ(b->compositeMethod, 3);
  EXPECT_EQ(b->textColor, 0x00AABBCCu);
  EXPECT_EQ(b->shadowState, 2);
  EXPECT_FLOAT_EQ(b->shadowOpacity, 0.5f);
  EXPECT_FLOAT_EQ(b->shadowBlur, 4.0f);
  EXPECT_EQ(b->shadowColor, 0x00112233u);
  EXPECT_EQ(b->shadowCompositeMethod, 7);
  EXPECT_EQ(b->shadowOffset[0], -3);
  EXPECT_EQ(b->shadowOffset[1], 6);
  EXPECT_EQ(b->GetShadowOffset(), (DTPoint{6.0f, -3.0f}));
  EXPECT_EQ(b->textVariant, 5);
  EXPECT_EQ(b->shadowVariant, 2);
  EXPECT_EQ(b->editShadowSet, 1);
  EXPECT_EQ(b->auxFlag, 1);
  EXPECT_EQ(b->font, a->font);
  // The position passes through 16 bits, truncated toward zero.
  EXPECT_EQ(b->baseline.StartPoint(), (DTPoint{60.0f, -40.0f}));
  EXPECT_EQ(RecordOf(b).size(), r.size());
}

TEST_F(TextRecord, EmptyTextWritesNoTextBytes) {
  TextAttributes* a = NewLayer(10, 10)->text_attributes;
  const std::vector<uint8_t> r = RecordOf(a);
  EXPECT_EQ(bp::LoadBE16(r.data() + 4), 0);
  TextAttributes* b = NewLayer(0, 0, "old")->text_attributes;
  ASSERT_TRUE(b->ReadBytes(r.data(), r.size(), false));
  EXPECT_EQ(b->laidOutText.Length(), 0u);
}

TEST_F(TextRecord, OutOfRangeVersionsReadTheFirstLayout) {
  // Version 1: the flags in byte 64, the text at 68, nothing after the fills.
  for (const int16_t version : {int16_t(0), int16_t(1), int16_t(11)}) {
    std::vector<uint8_t> r(68 + 3 + 10, 0);
    bp::StoreBE16(r.data(), uint16_t(version));
    bp::StoreBE16(r.data() + 4, 3);
    bp::StoreBEFloat(r.data() + 8, 30.0f);  // a size in layout units
    bp::StoreBEFloat(r.data() + 12, 0.5f);
    bp::StoreBEFloat(r.data() + 28, 1.0f);
    bp::StoreBEFloat(r.data() + 32, 1.0f);
    bp::StoreBEFloat(r.data() + 48, 1.0f);
    r[64] = 0x08 | 0x80;  // shadow shown, directional text blur
    r[65] = 2 << 6;       // right aligned
    r[70] = 2;            // ignored by this layout
    std::memcpy(r.data() + 68, "abc", 3);
    r[68 + 3 + 5] = 0;  // shadow fill
    bp::StoreBE32(r.data() + 68 + 3 + 1, 0x00102030);
    TextAttributes* b = Fresh();
    ASSERT_TRUE(b->ReadBytes(r.data(), r.size(), false)) << version;
    EXPECT_EQ(b->shadowState, 1) << version;
    EXPECT_EQ(b->directionalBlur, 1) << version;
    EXPECT_EQ(b->alignment, 2) << version;
    EXPECT_EQ(b->textColor, 0x00102030u) << version;
    EXPECT_EQ(b->laidOutText.UTF8String(), "abc") << version;
    EXPECT_FLOAT_EQ(b->pixelSize, 30.0f) << version;
    EXPECT_EQ(b->curveStyle, 0) << version;
  }
}

TEST_F(TextRecord, VersionTwoSizeIsInLayoutUnits) {
  TextAttributes* a = NewLayer(60, 40, "Hi")->text_attributes;
  std::vector<uint8_t> r = RecordOf(a);
  const float s = 40.0f;
  bp::StoreBEFloat(r.data() + 8, s);
  const float k = text_layer_fixture::kResolution / 72.27f * 2.05f / 3.0f;
  for (const int16_t version : {int16_t(2), int16_t(3)}) {
    bp::StoreBE16(r.data(), uint16_t(version));
    TextAttributes* b = Fresh();
    ASSERT_TRUE(b->ReadBytes(r.data(), r.size(), false));
    if (version == 2) {
      EXPECT_FLOAT_EQ(b->pixelSize, s);
      EXPECT_NEAR(b->pointSize, s * 3.0 * 72.27 / (2.05 * text_layer_fixture::kResolution), 1e-4);
    } else {
      EXPECT_FLOAT_EQ(b->pointSize, s);
      EXPECT_FLOAT_EQ(b->pixelSize, s * k);
    }
  }
}

TEST_F(TextRecord, LengthsOutOfRangeApplyNothing) {
  TextAttributes* a = NewLayer(60, 40, "Hi")->text_attributes;
  const std::vector<uint8_t> good = RecordOf(a);
  for (const int field : {4, 6}) {
    std::vector<uint8_t> r = good;
    bp::StoreBE16(r.data() + field, field == 4 ? 1024 : 64);
    TextAttributes* b = NewLayer(0, 0, "kept")->text_attributes;
    b->SetOpacity(0.25f);
    EXPECT_TRUE(b->ReadBytes(r.data(), r.size(), false));
    EXPECT_EQ(b->laidOutText.UTF8String(), "kept");
    EXPECT_FLOAT_EQ(b->opacity, 0.25f);
  }
  EXPECT_TRUE(Fresh()->Read(nullptr, false));
}

// A float no text tool setting can give (not a number, infinite, or beyond
// the 16.16 settings) marks the record damaged, wherever it is: in the
// header, in the layout's shadow offset or in the baseline. At the edge of
// the settings the record reads, and its text is laid out where it was.
TEST_F(TextRecord, ValuesBeyondTheSettingsAreRefused) {
  TextAttributes* a = NewLayer(60, 40, "Hi")->text_attributes;
  a->SetShadowState(2);  // the shadow's picture moves with its offset
  const std::vector<uint8_t> good = RecordOf(a);
  const size_t baseline = 76 + 2 + 11 + 10 + 2;
  // The size, the aspect, the slant, the opacity, the shadow blur, the
  // layout's vertical shadow offset, the baseline's rotation and a point.
  const std::vector<size_t> places = {
      8, 12, 20, 32, 52, good.size() - 4, baseline + 4, baseline + 12 + 16};
  for (const size_t at : places) {
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 1.5e20f, -1.0e6f}) {
      std::vector<uint8_t> r = good;
      bp::StoreBEFloat(r.data() + at, bad);
      EXPECT_FALSE(Fresh()->ReadBytes(r.data(), r.size(), false)) << at << " " << bad;
    }
  }
  std::vector<uint8_t> edge = good;
  for (const size_t at : {size_t(8), size_t(12), size_t(20), good.size() - 8, good.size() - 4})
    bp::StoreBEFloat(edge.data() + at, 32767.0f);
  TextAttributes* b = Fresh();
  ASSERT_TRUE(b->ReadBytes(edge.data(), edge.size(), false));
  EXPECT_FLOAT_EQ(b->pointSize, 32767.0f);
  EXPECT_EQ(b->GetPosition().h, 60);
  EXPECT_EQ(b->GetPosition().v, 40);
}

TEST_F(TextRecord, TruncatedRecordsNeverReadPastTheirEnd) {
  TextAttributes* a = NewLayer(60, 40, "Hi")->text_attributes;
  const std::vector<uint8_t> r = RecordOf(a);
  TextAttributes* b = Fresh();
  for (size_t n = 0; n < r.size(); ++n) {
    // Exactly n bytes on the heap, so that a read past them is caught.
    std::unique_ptr<uint8_t[]> cut(new uint8_t[n + 1]);
    std::memcpy(cut.get(), r.data(), n);
    EXPECT_FALSE(b->ReadBytes(cut.get(), n, false)) << n;
  }
  // A damaged segment count is refused against the bytes left.
  std::vector<uint8_t> bad = r;
  bp::StoreBE32(bad.data() + 76 + 13 + 10 + 2, 0x00FFFFFF);
  EXPECT_FALSE(b->ReadBytes(bad.data(), bad.size(), false));
}

TEST(TextRecordText, NonAsciiTextIsStoredDecomposed) {
  std::string out;
  ASSERT_TRUE(text_to_decomposed_utf8(Utf8("Caf\xC3\xA9"), 1024, &out));
  EXPECT_EQ(out, "Cafe\xCC\x81");
  EXPECT_FALSE(text_to_decomposed_utf8(Utf8(std::string(1024, 'a').c_str()), 1024, &out));
  EXPECT_TRUE(text_to_decomposed_utf8(Utf8(std::string(1023, 'a').c_str()), 1024, &out));
}

}  // namespace
}  // namespace text_layer_record_test
