#include <gtest/gtest.h>

#include <vector>

#include "platform/clipboard.h"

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
  void SetUp() override { ResetClipboardForTests(); }
  void TearDown() override { ResetClipboardForTests(); }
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

}  // namespace
