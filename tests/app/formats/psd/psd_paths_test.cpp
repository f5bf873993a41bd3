#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/document/document_wiring.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/formats/psd/PsdPaths.h"
#include "app/formats/psd/PsdReader.h"
#include "foundation/TVXiostream.h"
#include "platform/os/endian.h"
#include "support/read_result.h"
#include "tests/app/formats/psd/psd_builder.h"

namespace {

// One 26-byte record: a length record (count) or a knot of three 8.24
// points given as fractions of the picture.
void LengthRecord(psdtest::Bytes* b, uint16_t selector, uint16_t count) {
  b->u16(selector);
  b->u16(count);
  for (int i = 0; i < 22; ++i) b->u8(0);
}
void Knot(psdtest::Bytes* b, uint16_t selector, double fx, double fy) {
  b->u16(selector);
  for (int k = 0; k < 3; ++k) {
    b->u32(uint32_t(int32_t(fy * 16777216.0)));
    b->u32(uint32_t(int32_t(fx * 16777216.0)));
  }
}
// A closed rectangle of four linked knots from (x0, y0) to (x1, y1).
void Rectangle(psdtest::Bytes* b, double x0, double y0, double x1, double y1) {
  LengthRecord(b, 0, 4);
  Knot(b, 1, x0, y0);
  Knot(b, 1, x1, y0);
  Knot(b, 1, x1, y1);
  Knot(b, 1, x0, y1);
}

std::vector<frisket*> Friskets(canvas* c) {
  std::vector<frisket*> out;
  for (ListLinks* l = c->friskets.next; l != &c->friskets; l = l->next)
    out.push_back(frisket_of(l));
  return out;
}

class PsdPaths : public ::testing::Test {
 protected:
  void SetUp() override { install_document_services(); }
  canvas* OpenWith(const std::vector<psdtest::Resource>& resources, bool reuse_answer = false) {
    psdtest::File f;
    f.width = 200;
    f.height = 100;
    for (int c = 0; c < 3; ++c) f.composite.push_back(std::vector<uint8_t>(200 * 100, 9));
    f.resources = resources;
    bytes_ = psdtest::Build(f);
    TVXstrstream s(reinterpret_cast<char*>(bytes_.data()), int32_t(bytes_.size()),
                   TVXiostream::kRead);
    return bwtest::ShownOnFailure(
        read_photoshop_file(s, "/x/paths.psd", false, reuse_answer, false, false, false));
  }
  std::vector<uint8_t> bytes_;
};

TEST_F(PsdPaths, ClosedRectangleAndHole) {
  psdtest::Bytes outer;
  Rectangle(&outer, 0.1, 0.1, 0.9, 0.9);
  psdtest::Bytes both = outer;
  Rectangle(&both, 0.3, 0.3, 0.6, 0.6);
  psdtest::Bytes fill;
  fill.u16(6);
  for (int i = 0; i < 24; ++i) fill.u8(0);
  canvas* c =
      OpenWith({{2000, outer.v, "Outline"}, {2001, both.v, "Ring"}, {2002, fill.v, "Rule"}});
  ASSERT_NE(c, nullptr) << psd_last_failure();
  std::vector<frisket*> fs = Friskets(c);
  ASSERT_EQ(fs.size(), 3u);
  EXPECT_EQ(fs[0]->name.UTF8CString(), std::string("Outline"));
  ASSERT_EQ(fs[0]->control_points.size(), 4u);
  for (const ShapeControlPoint& p : fs[0]->control_points) EXPECT_EQ(p.fl, 0x10000);
  EXPECT_NE(fs[0]->flags & kFrisketBezierClosed, 0);
  // 0.1 of 200 pixels, 0.9 of 100 pixels (16.16), give or take the 8.24
  // rounding.
  std::vector<int32_t> xs, ys;
  for (const ShapeControlPoint& p : fs[0]->control_points) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 20 * 65536, 2);
  EXPECT_NEAR(*std::max_element(ys.begin(), ys.end()), 90 * 65536, 2);
  // The second resource's inner rectangle lies inside its outer one (and
  // the first resource's outline): it is a hole. The fill-rule resource
  // makes nothing and names the last outline.
  EXPECT_NE(fs[2]->flags & kFrisketInverted, 0);
  EXPECT_EQ(fs[2]->name.UTF8CString(), std::string("Rule"));
  EXPECT_EQ(fs[0]->flags & kFrisketInverted, 0);
  release_picture(c);
}

// Told to reuse the remembered answer, the reader makes the paths shape
// layers (1), passes them over (0) or ends the read without a message (2).
TEST_F(PsdPaths, TheRememberedAnswerConvertsDropsOrCancels) {
  psdtest::Bytes ring;
  Rectangle(&ring, 0.1, 0.1, 0.9, 0.9);
  Rectangle(&ring, 0.3, 0.3, 0.6, 0.6);
  struct Case {
    int16_t answer;
    bool opens;
    int shapes;
  };
  for (const Case& k : {Case{1, true, 2}, Case{0, true, 0}, Case{2, false, 0}}) {
    SCOPED_TRACE(k.answer);
    psd_paths_answer() = k.answer;
    canvas* c = OpenWith({{2000, ring.v, "Ring"}}, true);
    ASSERT_EQ(c != nullptr, k.opens);
    if (c == nullptr) {
      EXPECT_STREQ(psd_last_failure(), "");
      continue;
    }
    EXPECT_TRUE(list_is_empty(&c->friskets));
    int shapes = 0;
    ListLinks* head = child_list(c);
    for (ListLinks* l = head->next; l != head; l = l->next)
      if (floater_of(l)->kind == kFloaterShape) ++shapes;
    // Each outline, the inner one too, is a shape layer of its own.
    EXPECT_EQ(shapes, k.shapes);
    release_picture(c);
  }
  reset_psd_reader_for_tests();
}

TEST_F(PsdPaths, RecordsOutOfOrderAreRefused) {
  psdtest::Bytes knot_first;
  Knot(&knot_first, 1, 0.5, 0.5);
  psdtest::Bytes length_inside;
  LengthRecord(&length_inside, 0, 2);
  Knot(&length_inside, 1, 0.5, 0.5);
  LengthRecord(&length_inside, 3, 1);
  psdtest::Bytes cut;
  LengthRecord(&cut, 0, 3);
  Knot(&cut, 1, 0.5, 0.5);
  for (const auto& data : {knot_first.v, length_inside.v, cut.v}) {
    EXPECT_EQ(OpenWith({{2000, data, "P"}}), nullptr);
    EXPECT_STREQ(psd_last_failure(), "Str#|1_31");
  }
}

TEST(PsdPathWriting, PointsRecordsAndTheIdLimit) {
  int32_t v = 0, h = 0;
  psd_knot_point_to_file(LongPoint{50 * 65536, 25 * 65536}, 200, 100, &v, &h);
  EXPECT_EQ(h, 0x400000);
  EXPECT_EQ(v, 0x400000);
  // An open polygon: a length record of selector 3, then knots of selector
  // 2 for each of its count + 1 points.
  frisket* poly = frisket_init();
  poly->points = {{0, 0}, {10 << 16, 0}, {10 << 16, 10 << 16}};
  poly->point_count = 2;
  std::vector<uint8_t> out;
  write_psd_path_records(poly, 200, 100, &out);
  ASSERT_EQ(out.size(), 4u * kPsdPathRecordBytes);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[3], 3);
  EXPECT_EQ(out[kPsdPathRecordBytes + 1], 2);
  EXPECT_EQ(psd_path_records_size(poly), out.size());

  // A Bézier outline read back gives the same entries, again and again: a
  // closed rectangle, and an open path of two knots, which encloses nothing
  // and so is never turned round.
  psdtest::Bytes rect;
  Rectangle(&rect, 0.25, 0.5, 0.75, 1.0);
  psdtest::Bytes line;
  LengthRecord(&line, 3, 2);
  Knot(&line, 4, 0.1, 0.2);
  Knot(&line, 4, 0.7, 0.9);
  for (const psdtest::Bytes* path : {&rect, &line}) {
    std::vector<uint8_t> bytes = path->v;
    for (int turn = 0; turn < 2; ++turn) {
      ListLinks list;
      list_init(&list);
      ASSERT_TRUE(read_psd_path_records(bytes.data(), bytes.size(), "R", 200, 100, &list));
      std::vector<uint8_t> again;
      write_psd_path_records(frisket_of(list.next), 200, 100, &again);
      free_frisket_list(&list);
      // The knots' places, in their order (the open path's last knot is
      // written as the end it is).
      ASSERT_EQ(again.size(), bytes.size());
      for (size_t r = 0; r < again.size(); r += kPsdPathRecordBytes)
        EXPECT_TRUE(std::equal(again.begin() + std::ptrdiff_t(r + 2),
                               again.begin() + std::ptrdiff_t(r + kPsdPathRecordBytes),
                               path->v.begin() + std::ptrdiff_t(r + 2)))
            << "record " << r / kPsdPathRecordBytes << " turn " << turn;
      bytes = again;
    }
  }

  // 1,000 outlines: ids 2000 to 2997, the alert once.
  static int alerts = 0;
  alerts = 0;
  PsdPathWriter w;
  w.width = 200;
  w.height = 100;
  w.show_limit_alert = [] { ++alerts; };
  std::vector<uint8_t> resources;
  int written = 0;
  for (int i = 0; i < 1000; ++i) {
    if (!write_psd_path_resource(poly, &w, &resources)) break;
    ++written;
  }
  EXPECT_FALSE(write_psd_path_resource(poly, &w, &resources));
  EXPECT_EQ(written, 998);
  EXPECT_EQ(alerts, 1);
  const size_t one = resources.size() / 998;
  EXPECT_EQ(bw::platform::LoadBE16(resources.data() + 4), 2000);
  EXPECT_EQ(bw::platform::LoadBE16(resources.data() + 997 * one + 4), 2997);
  int16_t ids = 998;
  EXPECT_EQ(psd_path_resource_size(poly, &ids), one);
  free_frisket(poly);
}

}  // namespace
