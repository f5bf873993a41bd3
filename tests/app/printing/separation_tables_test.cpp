// Separation tables asked for by a job: loaded once, released only by the
// job that loaded them, never leaked.
#include "app/printing/SeparationTables.h"

#include <gtest/gtest.h>

#include <string>

namespace pf = bw::platform;

namespace {

int g_reads = 0;
bool g_matrix_missing = false;

bool reader(const unsigned char* name, pf::Handle* set, pf::Handle* matrix) {
  ++g_reads;
  if (name[0] == 0) return false;
  *set = pf::NewHandle(16);
  if (g_matrix_missing) return false;  // the set handle is handed back
  *matrix = pf::NewHandle(16);
  return true;
}

const unsigned char kStandard[] = "\x08Standard";

class SeparationTables : public testing::Test {
 protected:
  void SetUp() override {
    reset_separation_tables_for_tests();
    g_reads = 0;
    g_matrix_missing = false;
    set_separation_resource_reader(&reader);
  }
  void TearDown() override { reset_separation_tables_for_tests(); }
};

TEST_F(SeparationTables, PresentTablesAreKeptAndLoadedOnesReleased) {
  bool loaded_here = false;
  ASSERT_TRUE(ensure_separation_tables(kStandard, &loaded_here));
  EXPECT_TRUE(loaded_here);
  EXPECT_EQ(g_reads, 1);
  // A second job finds them: nothing loaded, its release frees nothing.
  bool second = true;
  ASSERT_TRUE(ensure_separation_tables(kStandard, &second));
  EXPECT_FALSE(second);
  EXPECT_EQ(g_reads, 1);
  release_separation_tables(second);
  EXPECT_TRUE(separation_tables_loaded());
  release_separation_tables(loaded_here);
  EXPECT_FALSE(separation_tables_loaded());
  EXPECT_EQ(separation_set_handle(), nullptr);
}

TEST_F(SeparationTables, AHalfLoadedPairIsReplacedWithoutALeak) {
  // Only the set held: absent, loaded again; the old set handle is disposed
  // of (the leak checker holds this), not overwritten.
  adopt_separation_handles(pf::NewHandle(8), nullptr);
  EXPECT_FALSE(separation_tables_loaded());
  bool loaded_here = false;
  ASSERT_TRUE(ensure_separation_tables(kStandard, &loaded_here));
  EXPECT_TRUE(loaded_here);
  EXPECT_EQ(pf::GetHandleSize(separation_set_handle()), 16);
  release_separation_tables(loaded_here);

  // A failed load holds nothing and says loaded-here all the same.
  g_matrix_missing = true;
  EXPECT_FALSE(ensure_separation_tables(kStandard, &loaded_here));
  EXPECT_TRUE(loaded_here);
  EXPECT_EQ(separation_set_handle(), nullptr);
  // Without a reader no tables can be had.
  set_separation_resource_reader(nullptr);
  EXPECT_FALSE(ensure_separation_tables(kStandard, &loaded_here));
}

}  // namespace
