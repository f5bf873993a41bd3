// The paged first-fit record store: block placement, the leftover rule, hole
// merging in every order, foreign blocks, lost extents and its invariants
// under a random run.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "app/document/model/VlrStore.h"
#include "support/app_alerts.h"

namespace mosaictest {

constexpr int32_t kVlrData = 60000;

class VlrStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { table_ = vlr_create_table(kVlrData, 300); }
  void TearDown() override { vlr_destroy_table(table_); }
  VlrPage* page() const { return table_->first_page; }
  VlrTable* table_ = nullptr;
};

int32_t vlr_need_of(int32_t size) {
  return (size + kVlrGranule - 1) / kVlrGranule * kVlrGranule + kVlrHeaderBytes;
}

// Holes in address order, none overlapping or touching (touching ones
// would have been merged), all inside the data area.
void expect_vlr_holes_sound(const VlrTable* t) {
  const VlrPage* p = t->first_page;
  do {
    const VlrHole* h = p->first_hole;
    const uint8_t* last_end = nullptr;
    do {
      EXPECT_GE(h->start, p->data);
      EXPECT_LE(h->start + h->size, p->data + t->data_size);
      if (last_end != nullptr) {
        EXPECT_GT(h->start, last_end);
      }
      last_end = h->start + h->size;
      h = h->next;
    } while (h != p->first_hole);
    p = p->next;
  } while (p != t->first_page);
}

TEST_F(VlrStoreTest, AllocationSizesAndTheLeftoverRule) {
  bwtest::AlertLog log;
  EXPECT_EQ(VLRALLOC(table_, -1), nullptr);
  EXPECT_TRUE(log.Text().empty());

  auto* a = static_cast<uint8_t*>(VLRALLOC(table_, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a - kVlrHeaderBytes, page()->data);
  EXPECT_EQ(vlr_block_header(a)->size, kVlrHeaderBytes);
  EXPECT_EQ(vlr_block_header(a)->use_count, 1);
  EXPECT_EQ(vlr_hole_count(page()), 1);
  EXPECT_EQ(page()->first_hole->size, kVlrData - kVlrHeaderBytes);

  // A request that cannot fit any page.
  EXPECT_EQ(VLRALLOC(table_, kVlrData - kVlrHeaderBytes), nullptr);
  EXPECT_NE(log.Text().find("Corrupt hole size in VLRALLOC"), std::string::npos);
  EXPECT_EQ(vlr_page_count(table_), 1);
}

TEST_F(VlrStoreTest, HoleWithoutTheLeftoverIsPassedOver) {
  // Fill the page so that the tail hole is exactly need + 15 for a request.
  const int32_t request = 40;
  const int32_t need = vlr_need_of(request);
  const int32_t tail = need + kVlrMinimumLeftover - kVlrGranule;
  void* big = VLRALLOC(table_, kVlrData - tail - kVlrHeaderBytes);
  ASSERT_NE(big, nullptr);
  ASSERT_EQ(page()->first_hole->size, tail);
  void* b = VLRALLOC(table_, request);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(vlr_page_count(table_), 2);
  EXPECT_EQ(vlr_block_header(b)->page, page()->next);
}

TEST_F(VlrStoreTest, FreeingMergesInEveryOrder) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    vlr_destroy_table(table_);
    table_ = vlr_create_table(kVlrData, 300);
    void* blocks[4];
    for (void*& b : blocks) b = VLRALLOC(table_, 100);
    for (int i : order) VLRFREE(table_, blocks[i]);
    // The three freed extents become one hole in front of the last block.
    EXPECT_EQ(vlr_hole_count(page()), 2) << order[0] << order[1] << order[2];
    EXPECT_EQ(page()->first_hole->start, page()->data);
    EXPECT_EQ(page()->first_hole->size, 3 * vlr_need_of(100));
    expect_vlr_holes_sound(table_);
    VLRFREE(table_, blocks[3]);
    EXPECT_EQ(vlr_hole_count(page()), 1);
    EXPECT_EQ(page()->first_hole->size, kVlrData);
  }
}

TEST_F(VlrStoreTest, ABlockOfAnotherTableIsRefused) {
  bwtest::AlertLog log;
  VlrTable* other = vlr_create_table(kVlrData, 300);
  void* foreign = VLRALLOC(other, 64);
  const int32_t before = page()->first_hole->size;
  VLRFREE(table_, foreign);
  EXPECT_NE(log.Text().find("Bad Table Address in VLRFREE"), std::string::npos);
  EXPECT_EQ(vlr_block_header(foreign)->use_count, 1);
  EXPECT_EQ(page()->first_hole->size, before);
  VLRFREE(other, foreign);
  EXPECT_EQ(other->first_page->first_hole->size, kVlrData);
  vlr_destroy_table(other);
}

TEST_F(VlrStoreTest, UseCountsAndLostExtents) {
  void* a = VLRALLOC(table_, 8);
  vlr_block_header(a)->use_count = 2;
  VLRFREE(table_, a);
  EXPECT_EQ(vlr_hole_count(page()), 1);
  EXPECT_EQ(page()->first_hole->start, page()->data + vlr_need_of(8));
  VLRFREE(table_, a);
  EXPECT_EQ(page()->first_hole->size, kVlrData);

  // With two descriptors, the second free of separate blocks has nowhere to
  // be recorded: its extent is lost, the rest stays sound and usable.
  VlrTable* small = vlr_create_table(kVlrData, 2);
  void* b[5];
  for (void*& p : b) p = VLRALLOC(small, 16);
  VLRFREE(small, b[1]);
  VLRFREE(small, b[3]);
  EXPECT_EQ(vlr_hole_count(small->first_page), 2);
  expect_vlr_holes_sound(small);
  EXPECT_NE(VLRALLOC(small, 16), nullptr);
  vlr_destroy_table(small);
}

TEST_F(VlrStoreTest, RandomRunKeepsHolesSoundAndGivesEverythingBack) {
  std::mt19937 rng(7);
  std::vector<void*> live;
  for (int step = 0; step < 20000; ++step) {
    if (live.empty() || rng() % 3 != 0) {
      void* p = VLRALLOC(table_, int32_t(rng() % 300));
      ASSERT_NE(p, nullptr);
      live.push_back(p);
    } else {
      const size_t i = rng() % live.size();
      VLRFREE(table_, live[i]);
      live[i] = live.back();
      live.pop_back();
    }
  }
  expect_vlr_holes_sound(table_);
  for (void* p : live) VLRFREE(table_, p);
  const VlrPage* p = page();
  do {
    EXPECT_EQ(vlr_hole_count(p), 1);
    EXPECT_EQ(p->first_hole->size, kVlrData);
    p = p->next;
  } while (p != page());
}

TEST_F(VlrStoreTest, NoPagesLeftMeansNull) {
  table_->pages_left = 0;
  while (VLRALLOC(table_, 1000) != nullptr) {
  }
  EXPECT_EQ(vlr_page_count(table_), 1);
}

}  // namespace mosaictest
