#include "app/document/model/DocumentDataSources.h"
#include "app/document/seam_fixture.h"
#include "app/document/tree_fixture.h"

#include <gtest/gtest.h>

#include <omp.h>
#include "platform/os/threads.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "rip/Tiles.h"

namespace DB = Quarn::Brushwerk::DataBinding;

namespace {

TEST(DocumentDataSources, RegisteredByNameNotPersistentAtInitialValues) {
  init_document_data_sources();
  // Other tests of this program change the values; the registration is what is checked here.
  reset_document_data_sources_for_tests();
  DocumentDataSources& s = document_data_sources();
  struct Case {
    const std::string* name;
    DB::DataSource<bool>* source;
  } cases[] = {
      {&kSourceLayerSelected, &s.layer_selected}, {&DB::kSourceEnableCut, &s.enable_cut},
      {&DB::kSourceEnableCopy, &s.enable_copy},   {&DB::kSourceEnablePaste, &s.enable_paste},
      {&DB::kSourceEnableUndo, &s.enable_undo},   {&DB::kSourceEnableRedo, &s.enable_redo}};
  // The sources register under their names when they are made, once per
  // process; an earlier test of this process may have dropped the registry
  // since (the databinding reset), so a found source must be this one and
  // every source must carry its name.
  auto registered_as = [](const DB::INamedDataSource* source, const std::string& name) {
    const DB::INamedDataSource* found = DB::GetDataSourceCollection()->Find(name);
    return source->GetName() == name && (found == nullptr || found == source);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.name);
    EXPECT_TRUE(registered_as(c.source, *c.name));
    EXPECT_FALSE(c.source->IsPersistent());
    EXPECT_FALSE(c.source->GetValue());
  }
  EXPECT_TRUE(registered_as(&s.opacity.source, kSourceLayerOpacity));
  EXPECT_EQ(s.opacity.source.GetValue(), 65535);
  EXPECT_FALSE(s.opacity.source.IsPersistent());
  EXPECT_TRUE(registered_as(&s.fonts.names, DB::kSourceTextFontSource));
  EXPECT_TRUE(s.fonts.names.GetValue().empty());
}

TEST(DocumentDataSources, OpacityListenerAppliesOnlyControlChanges) {
  DocumentDataSources& s = document_data_sources();
  reset_document_data_sources_for_tests();
  doctest::Document d;
  layer* selected = doctest::add_layer(d.doc, "a", true);
  s.opacity.source.SetValue(1000);  // as a bound control would
  EXPECT_EQ(selected->layer_opacity, 1000);
  s.opacity.suspended = 1;
  s.opacity.source.SetValue(2000);  // the program's own set
  s.opacity.suspended = 0;
  EXPECT_EQ(selected->layer_opacity, 1000);
  reset_document_data_sources_for_tests();
  EXPECT_EQ(s.opacity.source.GetValue(), 65535);
}

class ThreadScratch : public ::testing::Test {
 protected:
  void SetUp() override { reset_tile_store_for_tests(); }
  void TearDown() override {
    free_thread_scratch_tiles(&record_);
    reset_tile_store_for_tests();
  }
  int32_t locked() {
    int32_t stats[3];
    GetTileStats(stats);
    return stats[1];
  }
  thread_scratch_tiles record_;
};

TEST_F(ThreadScratch, MadeOnceHeldWithinAQuarterOfTheBudgetAndFreed) {
  init_thread_scratch_tiles(&record_);
  EXPECT_EQ(record_.entries, nullptr);
  EXPECT_EQ(record_.count, bw::platform::kMaxTeamThreads);
  record_.count = 6;  // twelve slots against a budget of eight tiles
  GetTileManager()->max_tiles = 8;
  const int32_t before = locked();
  alloc_thread_scratch_tiles(&record_);
  ASSERT_NE(record_.entries, nullptr);
  // Two tiles at most: entry 0 gets both, every other slot stays null.
  EXPECT_NE(record_.entries[0].pixels_a, nullptr);
  EXPECT_NE(record_.entries[0].pixels_b, nullptr);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(record_.entries[i].pixels_a, nullptr);
    EXPECT_EQ(record_.entries[i].tile_b, nullptr);
  }
  EXPECT_EQ(locked(), before + 2);
  // Buffers are real tile memory.
  record_.entries[0].pixels_a[kTileWords - 1] = 7;

  thread_scratch_entry* first = record_.entries;
  alloc_thread_scratch_tiles(&record_);  // a second picture
  EXPECT_EQ(record_.entries, first);
  EXPECT_EQ(locked(), before + 2);

  free_thread_scratch_tiles(&record_);
  EXPECT_EQ(record_.entries, nullptr);
  EXPECT_EQ(locked(), before);
}

TEST_F(ThreadScratch, ThreadsBeyondTheRecordGetNoEntry) {
  init_thread_scratch_tiles(&record_);
  EXPECT_EQ(get_thread_scratch_entry(&record_), nullptr);  // before any picture
  record_.count = 1;
  GetTileManager()->max_tiles = 64;
  alloc_thread_scratch_tiles(&record_);
  thread_scratch_entry* got[2] = {nullptr, nullptr};
  omp_set_dynamic(0);
#pragma omp parallel num_threads(2)
  {
    const int t = omp_get_thread_num();
    if (t < 2) got[t] = get_thread_scratch_entry(&record_);
  }
  EXPECT_EQ(got[0], &record_.entries[0]);
  if (omp_get_max_threads() >= 2) {
    EXPECT_EQ(got[1], nullptr);
  }
}

}  // namespace
