#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"

#include "foundation/TextEncoding.h"
#include "prefs_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <functional>
#include <locale>
#include <memory>
#include <string>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;

namespace {

class RegistryRecorder : public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource* s) override {
    calls.push_back(s);
    if (onChange) onChange();
  }
  std::vector<db::IDataSource*> calls;
  std::function<void()> onChange;
};

// A source that records its shutdowns and loads in a shared log.
template <typename T>
class Logged : public db::DataSource<T> {
 public:
  Logged(std::vector<std::string>* log, const std::string& name, const T& v,
         bool persistent = false)
      : db::DataSource<T>(name, v, persistent), log_(log) {}
  void Shutdown() override {
    log_->push_back("shutdown " + this->GetName());
    db::DataSource<T>::Shutdown();
  }
  void LoadPreference() override {
    log_->push_back("load " + this->GetName());
    db::DataSource<T>::LoadPreference();
    if (onLoad) onLoad();
  }
  std::function<void()> onLoad;

 private:
  std::vector<std::string>* log_;
};

using dbtest::PrefsPath;

std::string PrefsText() {
  return bwtest::ReadFileBytes(PrefsPath());
}

struct RegistryTest : dbtest::PrefsStoreTest {
  db::DataSourceRegistry* reg() { return db::GetDataSourceCollection(); }
};

}  // namespace

TEST_F(RegistryTest, NamedSourcesAreFoundByTheirExactName) {
  db::DataSource<int32_t> color(db::kSourceCurrentColor, 1, false);
  db::DataSource<int32_t> unnamed("", 2, false);
  EXPECT_EQ(static_cast<db::IDataSource*>(&color),
            db::FindOrCreateDataSource(reg(), "current-color"));
  EXPECT_EQ(static_cast<db::IDataSource*>(&color),
            db::FindOrCreateDataSourceW(reg(), L"current-color"));
  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), "current-color-rgb"));
  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), "Current-Color"));
  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), ""));
  EXPECT_EQ(1u, reg()->Count());
  EXPECT_FALSE(unnamed.IsPersistent());
}

namespace {
std::vector<std::string> g_factoryCalls;
db::DataSource<bool>* g_made = nullptr;
db::IDataSource* AutomaticFactory(const std::string& name) {
  g_factoryCalls.push_back("auto " + name);
  if (name.find("automatic") == std::string::npos) return nullptr;
  g_made = new db::DataSource<bool>(name, true, false);
  return g_made;
}
db::IDataSource* ProxyFactory(const std::string& name) {
  g_factoryCalls.push_back("proxy " + name);
  return nullptr;
}

}  // namespace

TEST_F(RegistryTest, DeclaredNamesGoThroughTheFactoriesOnlyWhenNotRegistered) {
  g_factoryCalls.clear();
  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), "plain"));  // no factories yet
  db::SetAutomaticDataSourceFactory(AutomaticFactory);
  db::SetProxyDataSourceFactory(ProxyFactory);
  db::DataSource<int32_t> known("known", 0, false);
  EXPECT_NE(nullptr, db::FindOrCreateDataSource(reg(), "known"));
  EXPECT_TRUE(g_factoryCalls.empty());

  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), "proxy-x"));
  EXPECT_EQ((std::vector<std::string>{"auto proxy-x", "proxy proxy-x"}), g_factoryCalls);
  EXPECT_EQ(1u, reg()->Count());

  g_factoryCalls.clear();
  db::IDataSource* made = db::FindOrCreateDataSource(reg(), "bool-automatic-x");
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(made, db::FindOrCreateDataSource(reg(), "bool-automatic-x"));
  EXPECT_EQ(1u, g_factoryCalls.size());  // the second lookup finds it registered
  delete g_made;
  EXPECT_EQ(nullptr, reg()->Find("bool-automatic-x"));
}

TEST_F(RegistryTest, WaitingListenersAreAttachedWhenTheSourceArrives) {
  RegistryRecorder first, second;
  db::WaitForDataSource(reg(), "enable-undo", &first);
  db::WaitForDataSource(reg(), "enable-undo", &second);  // both wait
  db::WaitForDataSource(reg(), "enable-undo", &first);   // once each
  EXPECT_EQ(2u, reg()->WaitingCount("enable-undo"));

  db::DataSource<bool> undo(db::kSourceEnableUndo, true, false);
  ASSERT_EQ(1u, first.calls.size());  // told the initial value once
  ASSERT_EQ(1u, second.calls.size());
  EXPECT_EQ(static_cast<db::IDataSource*>(&undo), first.GetDataSource());
  EXPECT_EQ(0u, reg()->WaitingCount("enable-undo"));

  undo.SetValue(false);
  EXPECT_EQ(2u, first.calls.size());

  // A name that is registered already: nothing is parked.
  RegistryRecorder late;
  db::WaitForDataSource(reg(), "enable-undo", &late);
  EXPECT_EQ(0u, reg()->WaitingCount("enable-undo"));
  EXPECT_EQ(nullptr, late.GetDataSource());

  // A listener that gives up waiting is never attached.
  RegistryRecorder gone;
  db::WaitForDataSource(reg(), "enable-redo", &gone);
  db::StopWaitingForDataSource(reg(), &gone);
  db::DataSource<bool> redo(db::kSourceEnableRedo, true, false);
  EXPECT_TRUE(gone.calls.empty());
}

TEST_F(RegistryTest, AShadowedDuplicateNeverUnregistersTheLiveSource) {
  std::vector<std::string> log;
  auto older = std::make_unique<Logged<int32_t>>(&log, "dup", 1);
  Logged<int32_t> newer(&log, "dup", 2);
  EXPECT_EQ(static_cast<db::IDataSource*>(&newer), db::FindOrCreateDataSource(reg(), "dup"));
  older->Shutdown();
  EXPECT_EQ(static_cast<db::IDataSource*>(&newer), db::FindOrCreateDataSource(reg(), "dup"));
  older.reset();
  EXPECT_EQ(static_cast<db::IDataSource*>(&newer), db::FindOrCreateDataSource(reg(), "dup"));
  newer.Shutdown();
  EXPECT_EQ(nullptr, db::FindOrCreateDataSource(reg(), "dup"));
  // Still usable as a plain typed source.
  RegistryRecorder r;
  newer.AddListener(&r, false);
  newer.SetValue(3);
  EXPECT_EQ(1u, r.calls.size());
}

TEST_F(RegistryTest, DestroyShutsEverySourceDownOnceInNameOrder) {
  std::vector<std::string> log;
  Logged<int32_t> b(&log, "b", 0), a(&log, "a", 0), c(&log, "c", 0);
  Logged<int32_t> shadowed(&log, "x", 0);
  Logged<int32_t> live(&log, "x", 1);
  RegistryRecorder listener;
  a.AddListener(&listener, false);
  RegistryRecorder waiting;
  db::WaitForDataSource(reg(), "never", &waiting);

  db::DataSourceRegistry* old = reg();
  db::DestroyDataSourceCollection(old);
  EXPECT_EQ((std::vector<std::string>{"shutdown x", "shutdown a", "shutdown b", "shutdown c",
                                      "shutdown x"}),
            log);
  EXPECT_TRUE(a.IsSaved() && b.IsSaved() && shadowed.IsSaved() && live.IsSaved());
  EXPECT_EQ(nullptr, listener.GetDataSource());
  EXPECT_EQ(nullptr, db::ExistingDataSourceCollection());

  db::DataSourceRegistry* fresh = db::GetDataSourceCollection();
  EXPECT_EQ(0u, fresh->Count());
  EXPECT_FALSE(fresh->IsLoaded());
  EXPECT_EQ(0u, fresh->WaitingCount("never"));
  log.clear();
}  // destruction of saved sources shuts nothing down again

TEST_F(RegistryTest, LoadAllLoadsEverySourceOnceEvenWhenTheMapChanges) {
  std::vector<std::string> log;
  Logged<int32_t> m(&log, "m", 0);
  auto doomed = std::make_unique<Logged<int32_t>>(&log, "p", 0);
  std::unique_ptr<Logged<int32_t>> early, later;
  m.onLoad = [&] {
    early = std::make_unique<Logged<int32_t>>(&log, "a", 0);  // before the walk's position
    later = std::make_unique<Logged<int32_t>>(&log, "z", 0);  // after it
    doomed.reset();                                           // removed before its turn
  };
  db::LoadAllDataSources(reg());
  EXPECT_TRUE(reg()->IsLoaded());
  // "p" was destroyed before its turn and is never loaded.
  EXPECT_EQ((std::vector<std::string>{"load m", "load a", "load z"}), log);

  // Registered after loading: loads inside its constructor.
  log.clear();
  Logged<int32_t> after(&log, "after", 0);
  // (The base constructor calls the base LoadPreference: nothing is logged
  // by the subclass, which is not constructed yet.)
  EXPECT_TRUE(log.empty());
}

TEST_F(RegistryTest, TextFormsAreConvertedByThePolicy) {
  db::DataSource<bool> flag("flag", false, false);
  RegistryRecorder r;
  flag.AddListener(&r, false);
  flag.FromText(L"true");
  EXPECT_TRUE(flag.GetValue());
  EXPECT_EQ(1u, r.calls.size());
  std::wstring text;
  flag.ToText(text);
  EXPECT_EQ(L"1", text);
  flag.FromText(text);
  EXPECT_EQ(1u, r.calls.size());  // unchanged: nobody told
  EXPECT_THROW(flag.FromText(L"yes"), QrnPref::Detail::BadConversion);
  EXPECT_TRUE(flag.GetValue());
  EXPECT_EQ(1u, r.calls.size());

  db::DataSource<int32_t> number("number", -12, false);
  number.ToText(text);
  EXPECT_EQ(L"-12", text);
  EXPECT_THROW(number.FromText(L"2147483648"), QrnPref::Detail::BadConversion);
  EXPECT_EQ(-12, number.GetValue());
}

TEST_F(RegistryTest, PersistentValuesOutliveTheRegistry) {
  {
    db::DataSource<bool> fullScreen("FullScreenMode", false, true);
    db::DataSource<int32_t> volatileOne("not-kept", 5, false);
    db::LoadAllDataSources(reg());
    EXPECT_FALSE(fullScreen.GetValue());  // no file yet
    fullScreen.SetValue(true);
    volatileOne.SetValue(6);
    db::DestroyDataSourceCollection(reg());
  }
  std::string text = PrefsText();
  EXPECT_NE(std::string::npos, text.find("<datasource name=\"FullScreenMode\">1</datasource>"))
      << text;
  EXPECT_EQ(std::string::npos, text.find("not-kept"));

  // A second lifetime: a fresh source loads the stored value.
  db::DataSource<bool> again("FullScreenMode", false, true);
  RegistryRecorder r;
  again.AddListener(&r, false);
  db::LoadAllDataSources(reg());
  EXPECT_TRUE(again.GetValue());
  EXPECT_EQ(1u, r.calls.size());
  db::LoadAllDataSources(reg());  // equal value: nobody told
  EXPECT_EQ(1u, r.calls.size());

  // Constructed after loading: holds the stored value when its constructor
  // returns, and a parked listener is told exactly once.
  RegistryRecorder parked;
  db::WaitForDataSource(reg(), "FullScreenMode2", &parked);
  {
    db::DataSource<bool> second("FullScreenMode2", true, true);
    EXPECT_EQ(1u, parked.calls.size());
  }
  db::DataSource<bool> late("FullScreenMode", false, true);
  EXPECT_TRUE(late.GetValue());
  db::DataSource<int32_t> missing("never-stored", 42, true);
  EXPECT_EQ(42, missing.GetValue());
}

TEST_F(RegistryTest, ShutdownWritesOnceAndTheLiveDuplicateWinsAtExit) {
  {
    db::DataSource<int32_t> counter("counter", 1, true);
    counter.Shutdown();
    EXPECT_TRUE(counter.IsSaved());
    counter.SetValue(99);  // after shutdown: not written again
    auto older = std::make_unique<db::DataSource<int32_t>>("dup", 1, true);
    db::DataSource<int32_t> newer("dup", 2, true);
    db::DestroyDataSourceCollection(reg());
    older.reset();
  }
  std::string text = PrefsText();
  EXPECT_NE(std::string::npos, text.find("<datasource name=\"counter\">1</datasource>")) << text;
  EXPECT_NE(std::string::npos, text.find("<datasource name=\"dup\">2</datasource>")) << text;
  EXPECT_EQ(nullptr, db::ExistingDataSourceCollection());
}

TEST_F(RegistryTest, ABadStoredTextKeepsTheInitialValue) {
  {
    std::ofstream out(PrefsPath(), std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>"
           "<datasource name=\"flag\">yes</datasource>"
           "<datasource name=\"word\">true</datasource></preferences>\n";
  }
  db::DataSource<bool> flag("flag", true, true);
  db::DataSource<bool> word("word", false, true);
  db::LoadAllDataSources(reg());
  EXPECT_TRUE(flag.GetValue());
  EXPECT_TRUE(word.GetValue());
}

namespace data_source_registry_test {
// A decimal comma in the global C++ locale, as a German user's would give.
class CommaPoint : public std::numpunct<wchar_t> {
 protected:
  wchar_t do_decimal_point() const override { return L','; }
};
}  // namespace data_source_registry_test

TEST_F(RegistryTest, FloatPreferencesUseAPointInEveryLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale(), new data_source_registry_test::CommaPoint));
  {
    std::ofstream out(PrefsPath(), std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>"
           "<datasource name=\"scale\">2.5e1</datasource>"
           "<datasource name=\"comma\">2,5</datasource></preferences>\n";
  }
  {
    db::DataSource<float> scale("scale", 1.0f, true);
    db::DataSource<float> comma("comma", 7.0f, true);
    db::DataSource<float> tenth("tenth", 0.1f, true);
    db::LoadAllDataSources(reg());
    EXPECT_FLOAT_EQ(scale.GetValue(), 25.0f);
    EXPECT_FLOAT_EQ(comma.GetValue(), 7.0f) << "a comma is no decimal point here";
    db::DestroyDataSourceCollection(reg());
  }
  std::locale::global(previous);
  const std::string text = PrefsText();
  EXPECT_NE(text.find("<datasource name=\"tenth\">0.1</datasource>"), std::string::npos) << text;
  EXPECT_NE(text.find("<datasource name=\"scale\">25</datasource>"), std::string::npos) << text;
}
