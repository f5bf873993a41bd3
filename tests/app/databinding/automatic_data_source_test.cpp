#include "app/databinding/AutomaticDataSource.h"

#include "app/databinding/DataSourceRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace db = Quarn::Brushwerk::DataBinding;
using QrnPref::Detail::BadConversion;

namespace {

class Recorder : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override {
    ++calls;
    if (onChange) onChange();
  }
  int calls = 0;
  std::function<void()> onChange;
};

struct AutomaticTest : ::testing::Test {
  void SetUp() override {
    db::reset_declared_data_sources_for_tests();
    db::reset_data_source_registry_for_tests();
    db::SetAutomaticDataSourceFactory(&db::AutomaticDataSourceFactory);
  }
  void TearDown() override {
    db::reset_declared_data_sources_for_tests();
    db::reset_data_source_registry_for_tests();
  }
  db::IDataSource* Get(const std::string& name) {
    return db::FindOrCreateDataSource(db::GetDataSourceCollection(), name);
  }
  db::INamedDataSource* Registered(const std::string& name) {
    return db::GetDataSourceCollection()->Find(name);
  }
};

}  // namespace

TEST_F(AutomaticTest, DeclarationMakesARegisteredTransientSource) {
  auto* n = dynamic_cast<db::AutomaticDataSource<int32_t>*>(Get("automatic<long>n=5;"));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->GetName(), "n");
  EXPECT_EQ(n->GetValue(), 5);
  EXPECT_FALSE(n->IsPersistent());
  EXPECT_EQ(Registered("n"), n);
  EXPECT_EQ(Get("n"), static_cast<db::IDataSource*>(n));
  EXPECT_EQ(db::GetAutomaticDataSourceSet()->count(n), 1u);

  auto* x = dynamic_cast<db::AutomaticDataSource<bool>*>(Get("automatic < bool > x = 1 ;"));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetName(), "x");
  EXPECT_TRUE(x->GetValue());

  // Another type under a name already made gives the first source.
  EXPECT_EQ(Get("automatic<float>n=2.5;"), static_cast<db::IDataSource*>(n));
}

TEST_F(AutomaticTest, TypedValuesFromTheDefaultText) {
  struct Case {
    const char* declaration;
    int32_t fixed;
  };
  for (const Case& c :
       {Case{"automatic<Fixed>a=1.5;", 98304}, Case{"automatic<Fixed>b=-1.5;", -98303},
        Case{"automatic<Fixed>c=0.5;", 32768}, Case{"automatic<Fixed>d=-32768;", -2147483647}}) {
    auto* s = dynamic_cast<db::AutomaticDataSource<int32_t>*>(Get(c.declaration));
    ASSERT_NE(s, nullptr) << c.declaration;
    EXPECT_EQ(s->GetValue(), c.fixed) << c.declaration;
  }
  auto* f = dynamic_cast<db::AutomaticDataSource<float>*>(Get("automatic<float>f=0.25;"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetValue(), 0.25f);
  auto* b = dynamic_cast<db::AutomaticDataSource<bool>*>(Get("automatic<bool>t=false;"));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->GetValue());
}

TEST_F(AutomaticTest, IncompleteOrUnknownDeclarationsMakeNothing) {
  for (const char* text :
       {"automatic<long>n=5", "automatic<short>n=5;", "auto<long>n=5;", "automatic<long> =5;",
        "automatic long>n=5;", "automatic<long>n= ;", "automatic<>n=5;", "plain-name"}) {
    EXPECT_EQ(Get(text), nullptr) << text;
  }
  EXPECT_EQ(db::GetDataSourceCollection()->Count(), 0u);

  for (const char* text : {"automatic<long>n=abc;", "automatic<bool>n=yes;",
                           "automatic<Fixed>n=40000;", "automatic<long>n=2147483648;"}) {
    EXPECT_THROW(Get(text), BadConversion) << text;
  }
  EXPECT_EQ(db::GetDataSourceCollection()->Count(), 0u);
  EXPECT_TRUE(db::GetAutomaticDataSourceSet()->empty());
}

TEST_F(AutomaticTest, SourceLivesWhileItHasListeners) {
  const std::string declaration = "automatic<long>n=5;";
  db::IDataSource* n = Get(declaration);
  Recorder a, b, stranger;
  n->AddListener(&a, true);
  EXPECT_EQ(a.calls, 1);
  n->AddListener(&b, false);
  n->AddListener(&b, false);     // counted once
  n->RemoveListener(&stranger);  // never added: changes nothing
  dynamic_cast<db::DataSource<int32_t>*>(n)->SetValue(9);
  n->RemoveListener(&a);
  ASSERT_EQ(Registered("n"), dynamic_cast<db::INamedDataSource*>(n));
  n->RemoveListener(&b);
  EXPECT_EQ(Registered("n"), nullptr);
  EXPECT_TRUE(db::GetAutomaticDataSourceSet()->empty());
  EXPECT_EQ(b.GetDataSource(), nullptr);

  auto* fresh = dynamic_cast<db::DataSource<int32_t>*>(Get(declaration));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetValue(), 5);
}

TEST_F(AutomaticTest, LastListenerMayLeaveFromInsideANotification) {
  // Leaving while the source notifies.
  auto* n = dynamic_cast<db::DataSource<int32_t>*>(Get("automatic<long>n=1;"));
  Recorder r;
  n->AddListener(&r, false);
  r.onChange = [&] { n->RemoveListener(&r); };
  n->SetValue(2);
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(Registered("n"), nullptr);

  // Leaving while being told the value on attaching.
  db::IDataSource* m = Get("automatic<long>m=1;");
  Recorder s;
  s.onChange = [&] { m->RemoveListener(&s); };
  m->AddListener(&s, true);
  EXPECT_EQ(s.calls, 1);
  EXPECT_EQ(Registered("m"), nullptr);

  // Moving to another source is leaving too.
  db::IDataSource* first = Get("automatic<long>first=1;");
  db::DataSource<int32_t> other("other", 0, false);
  Recorder t;
  first->AddListener(&t, false);
  other.AddListener(&t, false);
  EXPECT_EQ(Registered("first"), nullptr);
  EXPECT_EQ(t.GetDataSource(), static_cast<db::IDataSource*>(&other));
}

TEST_F(AutomaticTest, ShutdownDestroysEveryMemberOnceAndDetachesListeners) {
  Recorder a, b, c;
  Get("automatic<long>p=1;")->AddListener(&a, false);
  Get("automatic<long>q=1;")->AddListener(&b, false);
  Get("automatic<long>q=1;")->AddListener(&c, false);
  Get("automatic<bool>lonely=1;");
  EXPECT_EQ(db::GetAutomaticDataSourceSet()->size(), 3u);

  db::DestroyAutomaticDataSourceSet();
  EXPECT_EQ(a.GetDataSource(), nullptr);
  EXPECT_EQ(b.GetDataSource(), nullptr);
  EXPECT_EQ(c.GetDataSource(), nullptr);
  EXPECT_EQ(db::GetDataSourceCollection()->Count(), 0u);
  db::DestroyAutomaticDataSourceSet();  // nothing left to do
  EXPECT_TRUE(db::GetAutomaticDataSourceSet()->empty());
}

TEST_F(AutomaticTest, ListenersWaitingForTheNameKeepTheSourceAlive) {
  Recorder waiter, other;
  db::WaitForDataSource(db::GetDataSourceCollection(), "n", &waiter);
  db::IDataSource* n = Get("automatic<long>n=5;");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(waiter.GetDataSource(), n);
  EXPECT_EQ(waiter.calls, 1);
  n->AddListener(&other, false);
  n->RemoveListener(&other);
  ASSERT_EQ(Registered("n"), dynamic_cast<db::INamedDataSource*>(n));  // the waiter still listens
  n->AddListener(&waiter, false);  // added again by name: still one listener
  n->RemoveListener(&waiter);
  EXPECT_EQ(Registered("n"), nullptr);
}
