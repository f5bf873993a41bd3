#include "app/databinding/TypedDataSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

struct Call {
  const db::IDataListener* who;
  db::IDataSource* source;
};

class TypedRecorder : public db::IDataListener {
 public:
  explicit TypedRecorder(std::vector<Call>* log) : log_(log) {}
  void OnDataChanged(db::IDataSource* s) override {
    log_->push_back({this, s});
    if (onChange) onChange();
  }
  std::function<void()> onChange;

 private:
  std::vector<Call>* log_;
};

class Collection : public db::IDataSourceCollection {
 public:
  void AddDataSource(db::IDataSource* s) override { got.push_back(s); }
  std::vector<db::IDataSource*> got;
};

TEST(TypedDataSource, AddListenerAttachesAndOptionallyNotifiesOnlyTheNewListener) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(5);
  TypedRecorder a(&log), b(&log);

  src.AddListener(&a, false);
  EXPECT_EQ(a.GetDataSource(), &src);
  EXPECT_TRUE(log.empty());

  src.AddListener(&b, true);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].who, &b);
  EXPECT_EQ(log[0].source, static_cast<db::IDataSource*>(&src));
  EXPECT_TRUE(src.HasPrimaryListener(&b));
}

TEST(TypedDataSource, SetValueNotifiesOncePerChangePrimaryFirst) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  std::vector<std::unique_ptr<TypedRecorder>> prim, sec;
  for (int i = 0; i < 4; ++i) prim.push_back(std::make_unique<TypedRecorder>(&log));
  for (int i = 0; i < 3; ++i) sec.push_back(std::make_unique<TypedRecorder>(&log));
  for (auto& r : sec) src.AddSecondaryListener(r.get(), false);
  for (auto& r : prim) {
    src.AddListener(r.get(), false);
    src.AddListener(r.get(), false);  // a second add keeps one entry
  }

  src.SetValue(0);
  EXPECT_TRUE(log.empty()) << "equal value must not notify";

  src.SetValue(7);
  ASSERT_EQ(log.size(), 7u);
  std::vector<const db::IDataListener*> p, s;
  for (auto& r : prim) p.push_back(r.get());
  for (auto& r : sec) s.push_back(r.get());
  std::sort(p.begin(), p.end());
  std::sort(s.begin(), s.end());
  for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(log[i].who, p[i]);
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(log[p.size() + i].who, s[i]);
  EXPECT_EQ(src.GetValue(), 7);
}

TEST(TypedDataSource, ListenerInBothSetsIsToldTwicePrimaryPassFirst) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  TypedRecorder both(&log), secOnly(&log);
  src.AddSecondaryListener(&secOnly, false);
  src.AddSecondaryListener(&both, false);
  src.AddListener(&both, false);
  src.SetValue(1);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].who, &both);
  int bothCount = static_cast<int>(
      std::count_if(log.begin(), log.end(), [&](const Call& c) { return c.who == &both; }));
  EXPECT_EQ(bothCount, 2);
}

TEST(TypedDataSource, ValueEqualsNeitherStoresNorNotifies) {
  std::vector<Call> log;
  db::TypedDataSource<short> src(static_cast<short>(3));
  TypedRecorder r(&log);
  src.AddListener(&r, false);
  EXPECT_TRUE(src.ValueEquals(3));
  EXPECT_FALSE(src.ValueEquals(4));
  EXPECT_EQ(src.GetValue(), 3);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(src.HasPrimaryListener(&r));
}

template <typename F>
void ExpectNaNAlwaysNotifies() {
  std::vector<Call> log;
  db::TypedDataSource<F> src(F(1));
  TypedRecorder r(&log);
  src.AddListener(&r, false);
  src.SetValue(std::numeric_limits<F>::quiet_NaN());
  src.SetValue(std::numeric_limits<F>::quiet_NaN());
  src.SetValue(std::numeric_limits<F>::quiet_NaN());
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(std::isnan(src.GetValue()));
}

TEST(TypedDataSource, NaNAlwaysNotifies) {
  ExpectNaNAlwaysNotifies<float>();
  ExpectNaNAlwaysNotifies<double>();
}

TEST(TypedDataSource, PointerValuesCompareByIdentity) {
  std::vector<Call> log;
  std::string target = "a";
  db::TypedDataSource<std::string*> src(&target);
  TypedRecorder r(&log);
  src.AddListener(&r, false);
  target = "changed";
  src.SetValue(&target);
  EXPECT_TRUE(log.empty());
  src.NotifyListeners();
  EXPECT_EQ(log.size(), 1u);
}

TEST(TypedDataSource, ContainerAndStringValuesCompareByContent) {
  std::vector<Call> log;
  db::TypedDataSource<std::vector<std::wstring>> src({L"a", L"b"});
  TypedRecorder r(&log);
  src.AddListener(&r, false);
  src.SetValue(std::vector<std::wstring>{L"a", L"b"});
  EXPECT_TRUE(log.empty());
  src.SetValue(std::vector<std::wstring>{L"b", L"a"});
  EXPECT_EQ(log.size(), 1u);

  db::TypedDataSource<std::string> other;
  db::TypedDataSource<std::string> s2;
  s2.SetValue(std::string("x"));
  other.SetValue(s2);
  EXPECT_EQ(other.GetValue(), "x");
}

TEST(TypedDataSource, RemoveListenerLeavesAForeignSourceFieldAlone) {
  std::vector<Call> log;
  db::TypedDataSource<int> a(0), b(0);
  TypedRecorder r(&log);
  a.AddListener(&r, false);
  a.AddSecondaryListener(&r, false);
  r.SetDataSource(&b);  // moved on without telling a
  a.RemoveListener(&r);
  EXPECT_EQ(r.GetDataSource(), &b);
  EXPECT_FALSE(a.HasPrimaryListener(&r));
  EXPECT_FALSE(a.HasSecondaryListener(&r));
  a.SetValue(1);
  EXPECT_TRUE(log.empty());
  r.SetDataSource(nullptr);
}

TEST(TypedDataSource, AttachingToAnotherSourceLeavesThePreviousOne) {
  std::vector<Call> log;
  db::TypedDataSource<int> a(0), b(0);
  {
    TypedRecorder r(&log);
    a.AddListener(&r, false);
    b.AddListener(&r, false);
    EXPECT_FALSE(a.HasPrimaryListener(&r));
    EXPECT_EQ(r.GetDataSource(), &b);
  }
  a.SetValue(1);  // the dead listener must not be reached (ASan)
  b.SetValue(1);
  EXPECT_TRUE(log.empty());
}

TEST(TypedDataSource, DestroyedListenerIsRemovedFromEitherSet) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  TypedRecorder stays(&log);
  src.AddListener(&stays, false);
  {
    TypedRecorder p(&log), s(&log);
    src.AddListener(&p, false);
    src.AddSecondaryListener(&s, false);
  }
  src.SetValue(2);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].who, &stays);
}

TEST(TypedDataSource, DestroyedSourceDetachesListenersSilently) {
  std::vector<Call> log;
  TypedRecorder p(&log), s(&log);
  {
    db::TypedDataSource<int> src(0);
    src.AddListener(&p, false);
    src.AddSecondaryListener(&s, false);
  }
  EXPECT_EQ(p.GetDataSource(), nullptr);
  EXPECT_EQ(s.GetDataSource(), nullptr);
  EXPECT_TRUE(log.empty());
}

TEST(TypedDataSource, DetachAllListenersTellsNobody) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  TypedRecorder p(&log), s(&log);
  src.AddListener(&p, false);
  src.AddSecondaryListener(&s, false);
  src.DetachAllListeners();
  EXPECT_EQ(p.GetDataSource(), nullptr);
  EXPECT_EQ(s.GetDataSource(), nullptr);
  src.SetValue(1);
  EXPECT_TRUE(log.empty());
}

TEST(TypedDataSource, CollectDataSourceHandsOverTheSource) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  TypedRecorder r(&log);
  Collection c;
  r.CollectDataSource(nullptr);  // nothing happens
  r.CollectDataSource(&c);
  src.AddListener(&r, false);
  r.CollectDataSource(&c);
  ASSERT_EQ(c.got.size(), 2u);
  EXPECT_EQ(c.got[0], nullptr);
  EXPECT_EQ(c.got[1], static_cast<db::IDataSource*>(&src));
}

// Changes to the sets and to the source from inside a notification pass.
TEST(TypedDataSource, ListenersMayRemoveOrDestroyEachOtherDuringAPass) {
  std::vector<Call> log;
  db::TypedDataSource<int> src(0);
  auto a = std::make_unique<TypedRecorder>(&log);
  auto b = std::make_unique<TypedRecorder>(&log);
  auto c = std::make_unique<TypedRecorder>(&log);
  src.AddListener(a.get(), false);
  src.AddListener(b.get(), false);
  src.AddListener(c.get(), false);
  // Whichever runs first destroys the other two.
  std::vector<std::unique_ptr<TypedRecorder>*> all{&a, &b, &c};
  for (auto* self : all) {
    TypedRecorder* me = self->get();
    me->onChange = [&all, me] {
      for (auto* other : all)
        if (other->get() != me) other->reset();
    };
  }
  src.SetValue(1);
  EXPECT_EQ(log.size(), 1u);
}

TEST(TypedDataSource, AListenerMayDestroyTheSourceDuringAPass) {
  std::vector<Call> log;
  auto src = std::make_unique<db::TypedDataSource<int>>(0);
  TypedRecorder first(&log), second(&log), third(&log);
  src->AddListener(&first, false);
  src->AddListener(&second, false);
  src->AddSecondaryListener(&third, false);
  int calls = 0;
  auto kill = [&] {
    if (++calls == 1) src.reset();
  };
  first.onChange = kill;
  second.onChange = kill;
  src->SetValue(1);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(first.GetDataSource(), nullptr);
  EXPECT_EQ(second.GetDataSource(), nullptr);
  EXPECT_EQ(third.GetDataSource(), nullptr);
}

TEST(TypedDataSource, NestedChangeNotifiesEveryoneBeforeTheOuterPassGoesOn) {
  std::vector<int> seen;
  db::TypedDataSource<int> src(0);
  std::vector<Call> log;
  TypedRecorder a(&log), b(&log);
  src.AddListener(&a, false);
  src.AddListener(&b, false);
  TypedRecorder* lower = std::min(&a, &b);
  TypedRecorder* upper = std::max(&a, &b);
  lower->onChange = [&] {
    seen.push_back(src.GetValue());
    if (src.GetValue() == 1) src.SetValue(2);
  };
  upper->onChange = [&] { seen.push_back(src.GetValue()); };
  src.SetValue(1);
  // outer: lower sees 1 and sets 2; inner pass: lower 2, upper 2; outer goes on: upper 2
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 2}));
}

}  // namespace
