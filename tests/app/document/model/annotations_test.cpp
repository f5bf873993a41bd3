// Annotations as data: scaling and moving with the host, the packed 'ANNO'
// and 'ANOU' forms (the cut on a character boundary, damaged blocks) and
// the label's place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/Annotations.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "platform/os/endian.h"

namespace annotations_test {
namespace {

std::vector<int> R(const QDRect& r) {
  return {r.top, r.left, r.bottom, r.right};
}

class AnnotationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_annotations_for_tests();
    host_ = new picture();
  }
  void TearDown() override { delete host_; }
  PictureAnnotation* Add(QDRect rect, const std::string& text) {
    PictureAnnotation* a = annotation_init();
    a->rect = rect;
    a->text.SetUTF8(text.c_str());
    add_annotation(host_, a);
    return a;
  }
  std::vector<PictureAnnotation*> All() {
    std::vector<PictureAnnotation*> out;
    for (ListLinks* l = host_->annotations.next; l != &host_->annotations; l = l->next)
      out.push_back(reinterpret_cast<PictureAnnotation*>(l));
    return out;
  }
  picture* host_ = nullptr;
};

TEST_F(AnnotationsTest, ScalingRoundsAboutThePixelMiddleAndOffsetsMoveBothPoints) {
  Add(QDRect{3, 3, 99, 0}, "a");
  scale_annotations(host_, 100, 100, 50, 50);
  // (50 + 50 x 3) / 100 = 2; (50 + 50 x 99) / 100 = 50.
  EXPECT_EQ(R(All()[0]->rect), R(QDRect{2, 2, 50, 0}));
  offset_annotations(host_, 10, -2);
  EXPECT_EQ(R(All()[0]->rect), R(QDRect{0, 12, 48, 10}));
  scale_annotations(host_, 0, 0, 10, 10);  // no old size: nothing
  EXPECT_EQ(R(All()[0]->rect), R(QDRect{0, 12, 48, 10}));
}

// The full text comes back through 'ANOU'; 'ANNO' alone keeps the
// decomposed text cut whole characters within 31 bytes.
TEST_F(AnnotationsTest, PackedFormsRoundTripTheFullText) {
  const std::string long_name =
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      " and a very long tail of words";
  Add(QDRect{1, 2, 3, 4}, long_name);
  Add(QDRect{-5, 6, 7, 8}, "Blue");
  const std::vector<uint8_t> records = pack_annotation_records(host_);
  const std::vector<uint8_t> texts = pack_annotation_texts(host_);
  ASSERT_EQ(records.size(), 80u);
  EXPECT_EQ(int16_t(bw::platform::LoadBE16(records.data() + 40)), -5);
  EXPECT_EQ(bw::platform::LoadBE16(records.data() + 46), 8);
  // Decomposed: each accented letter is a base letter and a two-byte mark.
  const std::string field(reinterpret_cast<const char*>(records.data() + 8));
  EXPECT_LE(field.size(), 31u);
  EXPECT_EQ(field.substr(0, 6), "Cre\xCC\x80m");
  EXPECT_EQ(records[8 + 31], 0);
  for (size_t i = 0; i < field.size(); ++i)
    if ((uint8_t(field[i]) & 0xC0) == 0xC0) {
      EXPECT_LT(i + 1, field.size()) << "split at " << i;
    }

  picture other;
  ASSERT_TRUE(
      unpack_annotations(&other, records.data(), records.size(), texts.data(), texts.size()));
  std::vector<std::string> got;
  for (ListLinks* l = other.annotations.next; l != &other.annotations; l = l->next)
    got.push_back(reinterpret_cast<PictureAnnotation*>(l)->text.UTF8CString());
  EXPECT_EQ(got, (std::vector<std::string>{long_name, "Blue"}));

  picture bare;
  ASSERT_TRUE(unpack_annotations(&bare, records.data(), records.size(), nullptr, 0));
  EXPECT_EQ(
      std::string(reinterpret_cast<PictureAnnotation*>(bare.annotations.next)->text.UTF8CString()),
      field);
}

// A record with no NUL, a short tail and a text block that ends early are
// read without running past their blocks.
TEST_F(AnnotationsTest, DamagedBlocksAreReadWithinTheirBounds) {
  std::vector<uint8_t> records(40 + 17, 'x');
  const std::vector<uint8_t> texts = {'A'};  // no NUL, and none for a second record
  picture p;
  ASSERT_TRUE(unpack_annotations(&p, records.data(), records.size(), texts.data(), texts.size()));
  ASSERT_FALSE(list_is_empty(&p.annotations));
  EXPECT_EQ(p.annotations.next->next, &p.annotations);  // the tail made nothing
  EXPECT_EQ(
      std::string(reinterpret_cast<PictureAnnotation*>(p.annotations.next)->text.UTF8CString()),
      "A");
}

TEST_F(AnnotationsTest, TheLabelSitsBesideOrAboveOrBelowTheDestination) {
  struct Case {
    QDPoint source, destination;
    QDRect label;
  };
  const int32_t w = 20;
  for (const Case& c : {
           Case{{50, 10}, {52, 40}, {43, 40, 55, 64}},   // going right: right of it
           Case{{50, 40}, {52, 10}, {43, -14, 55, 10}},  // going left: left of it
           Case{{10, 40}, {40, 42}, {42, 30, 54, 54}},   // going down: below
           Case{{40, 40}, {10, 42}, {-4, 30, 8, 54}},    // going up: above
       })
    EXPECT_EQ(R(annotation_label_rect(w, c.source, c.destination)), R(c.label))
        << c.destination.v << "," << c.destination.h;
}

}  // namespace
}  // namespace annotations_test
