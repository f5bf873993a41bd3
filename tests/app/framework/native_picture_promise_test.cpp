#include "app/framework/NativePicturePromise.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/databinding/TypedDataSource.h"

namespace ut = Quarn::Brushwerk::Utility;
namespace db = Quarn::Brushwerk::DataBinding;

namespace {

struct Picture : ut::NativePicture {
  explicit Picture(int* alive) : alive_(alive) { ++*alive_; }
  ~Picture() override { --*alive_; }
  int* alive_;
};

class Keeper : public ut::NativePicturePromiseKeeper {
 public:
  int alive = 0;
  int made = 0;
  bool canMake = true;
  std::wstring GetName(const std::wstring& key) override { return L"name of " + key; }

 protected:
  ut::NativePicture* CreatePicture(const std::wstring&) override {
    if (!canMake) return nullptr;
    ++made;
    return new Picture(&alive);
  }
};

TEST(NativePicturePromise, SharedPicturesLiveWhileAPromiseHoldsThem) {
  Keeper keeper;
  {
    ut::NativePicturePromise a(L"k", &keeper);
    ut::NativePicture* p = nullptr;
    {
      ut::NativePicturePromise b(L"k", &keeper);
      p = a.Get();
      EXPECT_NE(p, nullptr);
      EXPECT_EQ(b.Get(), p);
      EXPECT_EQ(keeper.UseCount(L"k"), 2);
    }
    EXPECT_EQ(keeper.alive, 1);
    ut::NativePicturePromise copy(a);
    EXPECT_EQ(keeper.UseCount(L"k"), 1) << "a copy starts without a picture";
    EXPECT_EQ(copy.Get(), p);
    EXPECT_EQ(keeper.UseCount(L"k"), 2);
    keeper.Release(L"k", reinterpret_cast<ut::NativePicture*>(&keeper));  // not the cached one
    EXPECT_EQ(keeper.UseCount(L"k"), 2);
  }
  EXPECT_EQ(keeper.alive, 0);
  EXPECT_FALSE(keeper.HasEntry(L"k"));
  EXPECT_EQ(keeper.made, 1);
}

TEST(NativePicturePromise, SelfAssignmentGivesUpTheUse) {
  Keeper keeper;
  ut::NativePicturePromise a(L"k", &keeper);
  ASSERT_NE(a.Get(), nullptr);
  ut::NativePicturePromise& same = a;
  a = same;
  EXPECT_EQ(keeper.alive, 0);
  EXPECT_NE(a.Get(), nullptr);
  EXPECT_EQ(keeper.made, 2);
}

TEST(NativePicturePromise, MissingPicturesAreAskedForAgain) {
  Keeper keeper;
  keeper.canMake = false;
  ut::NativePicturePromise a(L"k", &keeper);
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_TRUE(keeper.HasEntry(L"k"));
  EXPECT_EQ(keeper.UseCount(L"k"), 0);
  keeper.canMake = true;
  EXPECT_NE(a.Get(), nullptr);
  EXPECT_EQ(keeper.UseCount(L"k"), 1);
}

TEST(NativePicturePromise, EmptyPromiseAndEquality) {
  ut::NativePicturePromise empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_TRUE(ut::GetEmptyNativePicturePromiseKeeper().HasEntry(L"N/A"));
  EXPECT_EQ(empty.GetKey(), L"N/A");

  Keeper keeper, other;
  EXPECT_EQ(ut::NativePicturePromise(L"k", &keeper), ut::NativePicturePromise(L"k", &keeper));
  EXPECT_NE(ut::NativePicturePromise(L"k", &keeper), ut::NativePicturePromise(L"k", &other));
  EXPECT_NE(ut::NativePicturePromise(L"k", &keeper), ut::NativePicturePromise(L"j", &keeper));

  EXPECT_EQ(QrnPref::Detail::ConvertToText(ut::NativePicturePromise(L"k", &keeper)), L"");
  EXPECT_EQ(QrnPref::Detail::ConvertFromText<ut::NativePicturePromise>(L"x").GetKey(), L"N/A");
}

TEST(NativePicturePromise, ListSourcesCompareKeysAndKeepers) {
  Keeper keeper;
  using List = std::vector<ut::NativePicturePromise>;
  db::TypedDataSource<List> src(List{ut::NativePicturePromise(L"a", &keeper)});
  struct Count : db::IDataListener {
    int calls = 0;
    void OnDataChanged(db::IDataSource*) override { ++calls; }
  } count;
  src.AddListener(&count, false);
  src.SetValue(List{ut::NativePicturePromise(L"a", &keeper)});
  EXPECT_EQ(count.calls, 0);
  src.SetValue(List{ut::NativePicturePromise(L"b", &keeper)});
  EXPECT_EQ(count.calls, 1);
}

TEST(NativePicturePromise, ReleaseAllDropsEveryPicture) {
  Keeper keeper;
  ut::NativePicturePromise a(L"k", &keeper);
  a.Get();
  keeper.ReleaseAll();
  EXPECT_EQ(keeper.alive, 0);
  EXPECT_FALSE(keeper.HasEntry(L"k"));
}

TEST(NativePicturePromise, APromiseAsksAgainAfterReleaseAll) {
  Keeper keeper;
  ut::NativePicturePromise a(L"k", &keeper);
  ut::NativePicturePromise b(L"k", &keeper);
  a.Get();
  b.Get();
  keeper.ReleaseAll();
  // The remembered picture is gone: the next Get makes a new one (the leak
  // and address checkers see a stale pointer), and the old uses are not
  // given back to the new entry.
  EXPECT_NE(a.Get(), nullptr);
  EXPECT_EQ(keeper.made, 2);
  EXPECT_EQ(keeper.UseCount(L"k"), 1);
  b = ut::NativePicturePromise(L"other", &keeper);
  EXPECT_EQ(keeper.UseCount(L"k"), 1);
}

}  // namespace
