#include "app/databinding/DataSnapshot.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/document/seam_fixture.h"
#include "foundation/TextEncoding.h"
#include "platform/os/seams.h"
#include "prefs_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;

// The framework's object, as far as these tests need one: a node of a tree.
class Quarn::Brushwerk::Framework::IFrameworkObject {
 public:
  virtual ~IFrameworkObject() = default;
  std::vector<IFrameworkObject*> children;
};

namespace {

// A control bound to one source.
class Control : public fw::IFrameworkObject, public db::IDataListener {
 public:
  void OnDataChanged(db::IDataSource*) override { ++calls; }
  int calls = 0;
};

void InstallTree() {
  fw::FrameworkTreeOperations ops;
  ops.getChildren = [](fw::IFrameworkObject* o) { return o->children; };
  ops.asDataListener = [](fw::IFrameworkObject* o) { return dynamic_cast<db::IDataListener*>(o); };
  ops.presetsSerializer = bw::seams::current<fw::FrameworkTreeOperations>().presetsSerializer;
  bw::seams::install(ops);
}

// A presets file held in memory that records what it was asked.
class FakePresets : public fw::IPresetsSerializer {
 public:
  void ListPresetNames(std::vector<std::wstring>& out) override { out = names; }
  void ApplyPreset(const std::wstring& n) override { log.push_back(L"apply " + n); }
  void SavePreset(const std::wstring& n) override { log.push_back(L"save " + n); }
  void DeletePreset(const std::wstring& n) override { log.push_back(L"delete " + n); }
  std::vector<std::wstring> names;
  std::vector<std::wstring> log;
  std::string askedFor;
};

FakePresets* g_presets = nullptr;

using dbtest::PrefsPath;

struct SnapshotTest : dbtest::PrefsStoreTest {
  void SetUp() override {
    dbtest::PrefsStoreTest::SetUp();
    fw::reset_framework_hooks_for_tests();
    g_presets = &presets;
    InstallTree();
    install_seam_member(&fw::FrameworkTreeOperations::presetsSerializer,
                        [](const std::string& name) -> fw::IPresetsSerializer* {
                          g_presets->askedFor = name;
                          return g_presets;
                        });
  }
  void TearDown() override {
    fw::reset_framework_hooks_for_tests();
    dbtest::PrefsStoreTest::TearDown();
    g_presets = nullptr;
  }
  FakePresets presets;
};

}  // namespace

TEST_F(SnapshotTest, CancelRestoresChangedValuesOnceAndAcceptKeepsThem) {
  db::DataSource<int32_t> size("size", 10, false);
  db::DataSource<std::wstring> label("label", L"a", false);
  // dialog { group { sizeSlider, sizeField }, labelField, plain }
  fw::IFrameworkObject dialog, group, plain;
  Control sizeSlider, sizeField, labelField;
  size.AddListener(&sizeSlider, false);
  size.AddListener(&sizeField, false);
  label.AddListener(&labelField, false);
  group.children = {&sizeSlider, &sizeField};
  dialog.children = {&group, &labelField, &plain};

  fw::ValueSnapshot snapshot;
  snapshot.Init(&dialog);
  ASSERT_TRUE(snapshot.Capture());
  EXPECT_EQ(snapshot.Collection()->Count(), 2u);

  size.SetValue(25);
  sizeSlider.calls = sizeField.calls = 0;
  snapshot.Restore();  // cancelled
  EXPECT_EQ(size.GetValue(), 10);
  EXPECT_EQ(sizeSlider.calls, 1);  // once, though two controls hand the source in
  EXPECT_EQ(labelField.calls, 0);  // unchanged: nobody notified

  ASSERT_TRUE(snapshot.Capture());
  size.SetValue(30);
  snapshot.Discard();  // accepted
  snapshot.Restore();
  EXPECT_EQ(size.GetValue(), 30);
  EXPECT_FALSE(snapshot.HasCapture());
}

TEST_F(SnapshotTest, TreesWithoutSourcesAndMissingFrameworkCaptureNothing) {
  fw::IFrameworkObject root, leaf;
  Control unbound;
  root.children = {&leaf, &unbound};
  fw::ValueSnapshot snapshot;
  snapshot.Init(&root);
  EXPECT_TRUE(snapshot.Capture());
  EXPECT_EQ(snapshot.Collection()->Count(), 0u);
  snapshot.Restore();

  db::DataSource<int32_t> size("size", 1, false);
  Control bound;
  size.AddListener(&bound, false);
  fw::reset_framework_hooks_for_tests();
  snapshot.Init(&bound);
  EXPECT_FALSE(snapshot.Capture());
  EXPECT_EQ(snapshot.Collection()->Count(), 0u);
}

TEST_F(SnapshotTest, CollectionSkipsSourcesWithoutTextFormAndNull) {
  class Bare : public db::TypedDataSource<int32_t> {};
  Bare bare;
  db::DataSource<int32_t> named("n", 3, false);
  fw::DataSourceCollection collection;
  collection.AddDataSource(&named);  // no action yet
  collection.SetAction(&fw::DataSourceCollection::CaptureSource);
  collection.AddDataSource(nullptr);
  collection.AddDataSource(&bare);
  collection.AddDataSource(&named);
  ASSERT_EQ(collection.Count(), 1u);
  EXPECT_EQ(*collection.TextOf(&named), L"3");
}

TEST_F(SnapshotTest, DataSetRegistersItsSourcesAndSelectsTheFirstPreset) {
  presets.names = {L"Soft", L"Hard"};
  {
    fw::DataSet set;
    set.Init("Brush", L"");
    EXPECT_EQ(presets.askedFor, "Brush");
    db::DataSourceRegistry* reg = db::GetDataSourceCollection();
    ASSERT_EQ(reg->Find("Brush-Content"), set.GetContentSource());
    ASSERT_EQ(reg->Find("Brush-Selected"), set.GetSelectedSource());
    EXPECT_FALSE(set.GetContentSource()->IsPersistent());
    EXPECT_TRUE(set.GetSelectedSource()->IsPersistent());
    EXPECT_EQ(set.GetSelectedSource()->GetValue(), L"Soft");
    EXPECT_TRUE(set.GetContentSource()->GetValue().empty());  // published on first change

    fw::DataSet other;
    other.Init("Other", L"Mine");
    EXPECT_EQ(other.GetSelectedSource()->GetValue(), L"Mine");
  }
  db::DataSourceRegistry* reg = db::GetDataSourceCollection();
  EXPECT_EQ(reg->Find("Brush-Content"), nullptr);
  EXPECT_EQ(reg->Find("Brush-Selected"), nullptr);
  db::DestroyDataSourceCollection(reg);
  std::ifstream in(PrefsPath());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("name=\"Brush-Selected\">Soft<"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("Brush-Content"), std::string::npos);
}

TEST_F(SnapshotTest, SelectionChangePublishesNamesThenAppliesThePreset) {
  presets.names = {L"Soft", L"Hard"};
  fw::DataSet set;
  set.Init("Brush", L"Hard");
  Control contentView;
  set.GetContentSource()->AddListener(&contentView, false);

  set.GetSelectedSource()->SetValue(std::wstring(L"Soft"));
  set.OnSelectedChanged(set.GetSelectedSource());
  EXPECT_EQ(set.GetContentSource()->GetValue(), presets.names);
  EXPECT_EQ(contentView.calls, 1);
  set.OnSelectedChanged(set.GetSelectedSource());
  EXPECT_EQ(contentView.calls, 1);  // the same list notifies nobody
  EXPECT_EQ(presets.log, (std::vector<std::wstring>{L"apply Soft", L"apply Soft"}));

  db::DataSource<int32_t> notAName("x", 1, false);
  set.OnSelectedChanged(&notAName);
  EXPECT_EQ(presets.log.size(), 2u);

  EXPECT_TRUE(set.SavePreset(L"New"));
  EXPECT_TRUE(set.DeletePreset(L"Hard"));
  EXPECT_EQ(presets.log.back(), L"delete Hard");
  EXPECT_EQ(set.GetContentSource()->GetValue(), presets.names);  // save/delete do not publish
}

TEST_F(SnapshotTest, DataSetWithoutPresetsFileStartsEmptyAndReportsFailure) {
  install_seam_member(&fw::FrameworkTreeOperations::presetsSerializer, nullptr);
  fw::DataSet set;
  set.Init("Lonely", L"");
  EXPECT_EQ(set.GetSelectedSource()->GetValue(), L"");
  EXPECT_FALSE(set.ReloadPresetNames());
  EXPECT_FALSE(set.ApplyPreset(L"a"));
  EXPECT_FALSE(set.SavePreset(L"a"));
  EXPECT_FALSE(set.DeletePreset(L"a"));
}
