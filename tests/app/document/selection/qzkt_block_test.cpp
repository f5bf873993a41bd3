#include "app/document/selection/QzktBlock.h"
#include "foundation/VXToolbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "app/document/selection/selection_fixture.h"
#include "platform/os/endian.h"

using namespace seltest;

namespace {

// A list that frees its friskets at the end of the test.
struct OwnedList {
  ListLinks head;
  OwnedList() { list_init(&head); }
  ~OwnedList() { free_frisket_list(&head); }
  frisket* first() { return frisket_of(head.next); }
};

uint32_t word_at(const QzktBlock& b, int64_t offset) {
  uint32_t v = 0;
  EXPECT_TRUE(b.word(offset, &v));
  return v;
}

frisket* curved_square() {
  frisket* f = frisket_init();
  f->flags = kFrisketCurved | kFrisketBezierClosed;
  const int32_t s = 10 * kPx;
  f->control_points = {{0, 0, 0, 3 * kPx, 0, 7 * kPx, 0},
                       {0, s, 0, s, 3 * kPx, s, 7 * kPx},
                       {0, s, s, 7 * kPx, s, 3 * kPx, s},
                       {0, 0, s, 0, 7 * kPx, 0, 3 * kPx}};
  flatten_frisket(f);
  compute_frisket_bounds(f);
  return f;
}

}  // namespace

TEST(QzktBlock, PathPacksItsClosingPointAndUnpacksItsEdges) {
  OwnedList list;
  frisket* f = square(1, 2, 3, kFrisketSelected);
  f->name.AssignUTF8("abc");
  f->feather_radius = 2 * kPx;
  append_frisket(&list.head, f);
  auto block = pack_frisket_list(&list.head, 0, true);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(word_at(*block, 0), kQzktMagic);
  EXPECT_EQ(word_at(*block, 4), 1u);
  EXPECT_EQ(word_at(*block, 8), 12u);
  EXPECT_EQ(word_at(*block, 12), 5u);  // P
  const uint32_t flags = word_at(*block, 20);
  EXPECT_EQ(flags & 0xFFFF, 0u);
  EXPECT_TRUE(flags & kQzktSelected);
  EXPECT_TRUE(flags & kQzktNamed);
  // The stored name reads naturally: length byte first.
  EXPECT_EQ(std::memcmp(block->stored().data() + 12 + 28, "\3abc", 4), 0);
  EXPECT_EQ(word_at(*block, 16), uint32_t(12 + 28 + 4));  // points after a 4-byte name

  OwnedList back;
  ASSERT_TRUE(read_qzkt_paths(&back.head, *block, false, nullptr));
  frisket* g = back.first();
  EXPECT_EQ(g->point_count, 4);
  ASSERT_EQ(g->points.size(), 5u);
  EXPECT_EQ(g->points[4].x, g->points[0].x);
  EXPECT_STREQ(g->name.UTF8CString(), "abc");
  EXPECT_EQ(g->feather_radius, 2 * kPx);
  EXPECT_EQ(g->opacity, kFrisketFullOpacity);
  EXPECT_EQ(g->flags, kFrisketSelected);

  // Unpacked with select: selected and active, no longer in the mask.
  OwnedList selected;
  list.first()->flags |= kFrisketInMask;
  ASSERT_TRUE(
      read_qzkt_paths(&selected.head, *pack_frisket_list(&list.head, 0, true), true, nullptr));
  EXPECT_EQ(selected.first()->flags, kFrisketSelected | kFrisketActive);
}

TEST(QzktBlock, NameFieldSizes) {
  struct Case {
    const char* name;
    int64_t field;
  };
  for (const Case& c : {Case{"", 0}, Case{"abc", 4}, Case{"abcd", 8}, Case{"abcdefg", 8}}) {
    frisket* f = square(0, 0, 1);
    f->name.AssignUTF8(c.name);
    EXPECT_EQ(packed_frisket_size(f, true), 28 + c.field + 8 * 5) << c.name;
    free_frisket(f);
  }
}

TEST(QzktBlock, GroupsAndCurvedFrisketsStoreNoPoints) {
  OwnedList list;
  frisket* curved = curved_square();
  frisket* g = group({square(0, 0, 2), square(4, 4, 2)}, true);
  append_frisket(&list.head, g);
  append_frisket(&list.head, curved);
  curved->flags = uint16_t(curved->flags & ~kFrisketFlattened);
  auto block = pack_frisket_list(&list.head, 0, true);
  ASSERT_TRUE(block.has_value());
  const int64_t group_at = word_at(*block, 8);
  EXPECT_EQ(word_at(*block, group_at), 0u);               // P of the group
  EXPECT_EQ(word_at(*block, group_at + 8) & 0xFFFF, 2u);  // two members
  const int64_t curved_at = word_at(*block, 12);
  EXPECT_EQ(word_at(*block, curved_at), 0u);        // P
  EXPECT_EQ(word_at(*block, curved_at + 24), 4u);   // M
  EXPECT_EQ(curved->flags & kFrisketFlattened, 0);  // flags kept without a mask

  OwnedList back;
  ASSERT_TRUE(read_qzkt_paths(&back.head, *block, false, nullptr));
  frisket* g2 = back.first();
  EXPECT_TRUE(g2->group);
  EXPECT_TRUE(g2->open);
  EXPECT_EQ(g2->point_count, 0);
  EXPECT_TRUE(g2->points.empty());
  EXPECT_EQ(list_count(&g2->children), 2);
  frisket* c2 = frisket_of(back.head.previous);
  EXPECT_EQ(c2->control_points.size(), 4u);
  EXPECT_EQ(c2->point_count, 4);  // rebuilt by flattening
  ASSERT_EQ(c2->points.size(), curved->points.size());
  for (size_t i = 0; i < c2->points.size(); ++i) {
    EXPECT_EQ(c2->points[i].x, curved->points[i].x);
    EXPECT_EQ(c2->points[i].y, curved->points[i].y);
  }

  // Without optional points the curved frisket keeps its polyline.
  auto full = pack_frisket_list(&list.head, 0, false);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(word_at(*full, int64_t(word_at(*full, 12))), 5u);
}

TEST(QzktBlock, MaskChoosesFrisketsAndHostWordsRoundTrip) {
  OwnedList list;
  append_frisket(&list.head, square(0, 0, 1));
  append_frisket(&list.head, square(5, 5, 1, kFrisketActive));
  frisket* empty = frisket_init();  // nothing to store: left out
  empty->flags = kFrisketSelected;
  append_frisket(&list.head, empty);
  auto block = pack_frisket_list(&list.head, kFrisketSelected | kFrisketActive, true);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(word_at(*block, 4), 1u);
  const QzktBlock again = QzktBlock::from_host_words(block->host_words());
  EXPECT_EQ(again.stored(), block->stored());
  EXPECT_EQ(bw::platform::LoadLE32(block->host_words().data()), kQzktMagic);

  auto single = pack_single_frisket(list.first(), true);
  ASSERT_TRUE(single.has_value());
  frisket* one = unpack_single_frisket(*single);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->point_count, 4);
  free_frisket(one);
  // Only a block of exactly one record.
  EXPECT_EQ(unpack_single_frisket(*pack_frisket_list(&list.head, 0, true)), nullptr);
}

TEST(QzktBlock, RecordWithoutExtensionTakesTheCallersName) {
  // {magic, 1, 12}, record: P = 2, points right after the 12-byte header.
  std::vector<uint8_t> bytes(12 + 12 + 16, 0);
  bw::platform::StoreBE32(bytes.data(), kQzktMagic);
  bw::platform::StoreBE32(bytes.data() + 4, 1);
  bw::platform::StoreBE32(bytes.data() + 8, 12);
  bw::platform::StoreBE32(bytes.data() + 12, 2);
  bw::platform::StoreBE32(bytes.data() + 16, 24);
  bw::platform::StoreBE32(bytes.data() + 32, uint32_t(kPx));
  OwnedList list;
  const TVXStringUTF8 name("Outline 7");
  ASSERT_TRUE(read_qzkt_paths(&list.head, QzktBlock::from_stored(bytes), false, &name));
  EXPECT_STREQ(list.first()->name.UTF8CString(), "Outline 7");
  EXPECT_EQ(list.first()->opacity, 0);
  EXPECT_EQ(list.first()->point_count, 1);
}

TEST(QzktBlock, DamagedBlocksAreRefusedAndEmptyTheTarget) {
  OwnedList source;
  append_frisket(&source.head, group({square(0, 0, 2), group({square(1, 1, 1)}, false)}, false));
  const QzktBlock good = *pack_frisket_list(&source.head, 0, true);
  const int64_t record = word_at(good, 8);
  const int64_t child = word_at(good, record + 12);  // the first square
  struct Case {
    const char* what;
    int64_t offset;
    uint32_t value;
  };
  const Case cases[] = {
      {"wrong magic", 0, 0x12345678},
      {"count past the end", 4, 1000},
      {"record past the end", 8, 1u << 20},
      {"record inside the header", 8, 4},
      {"points past the end", record + 4, 1u << 20},
      {"child at its own record", record + 12, uint32_t(record)},
      {"child past the end", record + 12, 1u << 24},
      {"more children than fit", record + 8, 0x1000FFFF},
      {"points off a word", child + 4, uint32_t(child + 26)},
  };
  for (const Case& c : cases) {
    QzktBlock bad = good;
    bad.set_word(c.offset, c.value);
    OwnedList target;
    append_frisket(&target.head, square(0, 0, 1));
    const uint32_t beeps = BeepCount();
    EXPECT_FALSE(read_qzkt_paths(&target.head, bad, true, nullptr)) << c.what;
    EXPECT_TRUE(list_is_empty(&target.head)) << c.what;
    // Only a block that is no frisket block at all beeps.
    EXPECT_EQ(BeepCount() - beeps, c.offset == 0 ? 1u : 0u) << c.what;
  }
  std::mt19937 random(15);
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes = good.stored();
    for (int e = 0; e < 3; ++e) bytes[random() % bytes.size()] = uint8_t(random());
    if (random() % 4 == 0) bytes.resize(random() % bytes.size());
    OwnedList target;
    read_qzkt_paths(&target.head, QzktBlock::from_stored(bytes), false, nullptr);
  }
}
