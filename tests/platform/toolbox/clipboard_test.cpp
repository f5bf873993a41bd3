#include <gtest/gtest.h>

#include <vector>

#include "platform/toolbox/clipboard.h"

namespace {

using namespace bw::platform;

struct Provider {
  int calls = 0;
  bool keep = true;
};

bool Provide(uint32_t flavor, void* context) {
  auto* p = static_cast<Provider*>(context);
  ++p->calls;
  if (!p->keep) return false;
  const char bytes[] = "img";
  return PutClipboardFlavor(flavor, bytes, 3);
}

class ClipboardPromiseTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_clipboard_for_tests(); }
  void TearDown() override { reset_clipboard_for_tests(); }
};

TEST_F(ClipboardPromiseTest, PromiseIsKeptOnceOnFirstRead) {
  Provider p;
  ASSERT_TRUE(PromiseClipboardFlavor(kFlavorPDF, Provide, &p));
  EXPECT_TRUE(ClipboardFlavorPromised(kFlavorPDF));
  EXPECT_EQ(p.calls, 0);
  EXPECT_EQ(ClipboardFlavorSize(kFlavorPDF), 3);
  std::vector<uint8_t> out;
  ASSERT_TRUE(GetClipboardFlavor(kFlavorPDF, out));
  EXPECT_EQ(out, (std::vector<uint8_t>{'i', 'm', 'g'}));
  EXPECT_EQ(p.calls, 1);
  EXPECT_FALSE(ClipboardFlavorPromised(kFlavorPDF));
}

TEST_F(ClipboardPromiseTest, RefusedPromiseLeavesNoFlavourAndClearDropsPromises) {
  Provider refuse;
  refuse.keep = false;
  ASSERT_TRUE(PromiseClipboardFlavor(kFlavorTIFF, Provide, &refuse));
  std::vector<uint8_t> out;
  EXPECT_FALSE(GetClipboardFlavor(kFlavorTIFF, out));
  EXPECT_EQ(ClipboardFlavorSize(kFlavorTIFF), -1);
  EXPECT_EQ(refuse.calls, 1);

  Provider p;
  ASSERT_TRUE(PromiseClipboardFlavor(kFlavorPDF, Provide, &p));
  ASSERT_TRUE(ClearClipboard());
  EXPECT_EQ(ClipboardFlavorSize(kFlavorPDF), -1);
  EXPECT_EQ(p.calls, 0);
  EXPECT_FALSE(PromiseClipboardFlavor(kFlavorPDF, nullptr, nullptr));
}

// A system clipboard that another program may take over.
class ForeignBackend final : public ClipboardBackend {
 public:
  bool Clear() override { return true; }
  bool Put(uint32_t, const void*, size_t) override { return true; }
  int64_t Size(uint32_t) override { return -1; }
  bool Get(uint32_t, std::vector<uint8_t>&) override { return false; }
  bool Synchronize() override {
    const bool changed = taken_over;
    taken_over = false;
    return changed;
  }
  bool taken_over = false;
};

TEST_F(ClipboardPromiseTest, SynchronizeSeesAnotherProgramTakeOver) {
  // The in-process clipboard never changes hands.
  const uint32_t start = ClipboardChangeCount();
  EXPECT_FALSE(SynchronizeClipboard());
  EXPECT_EQ(ClipboardChangeCount(), start);

  ForeignBackend system;
  SetClipboardBackend(&system);
  Provider p;
  ASSERT_TRUE(PromiseClipboardFlavor(kFlavorPDF, Provide, &p));
  EXPECT_FALSE(SynchronizeClipboard());
  EXPECT_TRUE(ClipboardFlavorPromised(kFlavorPDF));
  system.taken_over = true;
  EXPECT_TRUE(SynchronizeClipboard());
  EXPECT_EQ(ClipboardChangeCount(), start + 1);
  // What we promised is gone with the clipboard: the provider is never run.
  EXPECT_FALSE(ClipboardFlavorPromised(kFlavorPDF));
  EXPECT_EQ(ClipboardFlavorSize(kFlavorPDF), -1);
  EXPECT_EQ(p.calls, 0);
  SetClipboardBackend(nullptr);
}

}  // namespace
