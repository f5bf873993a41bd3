#include "foundation/TVXCountedObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A foundation interface and a concrete class combining it with a counting
// base, the way the file and font classes are built.
class IVXProbe : public virtual IVXUnknown {
 public:
  virtual int Value() const = 0;
};

int gDestroyed = 0;

template <class Base>
class Probe final : public IVXProbe, public Base {
 public:
  ~Probe() override { ++gDestroyed; }
  int Value() const override { return 7; }
};

template <class Base>
class CountedObjectTest : public ::testing::Test {};
using Bases = ::testing::Types<TVXCountedObject, TVXSMPCountedObject>;
TYPED_TEST_SUITE(CountedObjectTest, Bases);

}  // namespace

TYPED_TEST(CountedObjectTest, LastReleaseDestroysOnce) {
  gDestroyed = 0;
  IVXProbe* p = new Probe<TypeParam>;
  EXPECT_EQ(p->AddRef(), 2);
  EXPECT_EQ(p->Release(), 1);
  EXPECT_EQ(gDestroyed, 0);
  EXPECT_EQ(p->Value(), 7);
  EXPECT_EQ(p->Release(), 0);
  EXPECT_EQ(gDestroyed, 1);
}

TYPED_TEST(CountedObjectTest, QueryInterfaceAnswersNotSupported) {
  IVXProbe* p = new Probe<TypeParam>;
  void* out = p;
  EXPECT_EQ(p->QueryInterface(0x46494C45, &out), 0x80014002u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(p->QueryInterface(0, nullptr), kVXErrNoInterface);
  EXPECT_EQ(p->AddRef(), 2);  // the count did not move
  p->Release();
  p->Release();
}

TEST(CreateCountedObject, ReplacesWhatTheSlotHolds) {
  gDestroyed = 0;
  IVXUnknown* slot = new Probe<TVXCountedObject>;
  CreateCountedObject(&slot);
  EXPECT_EQ(gDestroyed, 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(dynamic_cast<IVXProbe*>(slot), nullptr);  // a plain counted object
  EXPECT_EQ(slot->AddRef(), 2);
  slot->Release();

  IVXUnknown* held = slot;
  held->AddRef();  // someone else keeps the old object alive
  CreateSMPCountedObject(&slot);
  EXPECT_NE(slot, held);
  EXPECT_EQ(held->Release(), 0);
  EXPECT_EQ(slot->Release(), 0);

  CreateCountedObject(nullptr);  // nothing happens
  IVXUnknown* empty = nullptr;
  CreateCountedObject(&empty);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->Release(), 0);
}
