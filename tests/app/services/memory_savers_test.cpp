#include "app/services/MemorySavers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/memory.h"
#include "rip/MemoryBlocks.h"

namespace {

struct Saver : CMemorySaver {
  Saver(bool frees, std::string* log, char name) : frees(frees), log(log), name(name) {}
  bool FreeMemory() override {
    *log += name;
    return frees;
  }
  bool frees;
  std::string* log;
  char name;
};

// A heap that refuses every request.
void* Refuse(size_t) {
  return nullptr;
}

class MemorySavers : public ::testing::Test {
 protected:
  void SetUp() override { reset_memory_savers_for_tests(); }
  void TearDown() override {
    bw::platform::reset_memory_for_tests();
    reset_memory_savers_for_tests();
  }
};

TEST_F(MemorySavers, WalkStopsAtTheNewestSaverThatFrees) {
  std::string log;
  Saver older(true, &log, 'o');
  Saver newer(true, &log, 'n');
  EXPECT_EQ(memory_saver_list(), &newer);
  EXPECT_TRUE(free_memory_from_savers(memory_saver_list()));
  EXPECT_EQ(log, "n");  // the older one is not asked

  log.clear();
  newer.frees = false;
  EXPECT_TRUE(free_memory_from_savers(memory_saver_list()));
  EXPECT_EQ(log, "no");

  log.clear();
  older.frees = false;
  EXPECT_FALSE(free_memory_from_savers(memory_saver_list()));
  EXPECT_EQ(log, "no");
  EXPECT_FALSE(free_memory_from_savers(nullptr));
}

TEST_F(MemorySavers, DestroyedSaverLeavesTheListFromAnyPlace) {
  std::string log;
  Saver a(false, &log, 'a');
  {
    Saver b(false, &log, 'b');
    Saver c(false, &log, 'c');
    {
      Saver middle(false, &log, 'm');
      Saver top(false, &log, 't');
    }
    free_memory_from_savers(memory_saver_list());
    EXPECT_EQ(log, "cba");
  }
  EXPECT_EQ(memory_saver_list(), &a);
  EXPECT_EQ(a.next_saver(), nullptr);
}

TEST_F(MemorySavers, EnsureFreeMemoryAnswers) {
  std::string log;
  // Nothing to ask and the bytes are there.
  EXPECT_EQ(check_memory_available(kEnsuredFreeBytes), 0);
  EXPECT_TRUE(ensure_free_memory());

  Saver idle(false, &log, 'i');
  EXPECT_TRUE(ensure_free_memory());  // available although nothing was freed
  EXPECT_EQ(log, "i");                // the savers are asked all the same

  bw::platform::SetRawAllocator(&Refuse);
  EXPECT_EQ(check_memory_available(kEnsuredFreeBytes), kMemoryShortCode);
  EXPECT_FALSE(ensure_free_memory());  // short and no saver helped
  {
    Saver helps(true, &log, 'h');
    EXPECT_TRUE(ensure_free_memory());
  }
  EXPECT_EQ(check_memory_available(-1), kMemoryShortCode);
}

}  // namespace
