// The brush library's lists: a category folder of 100 variant definitions
// (the application location) listed into the category's variant list, as
// opening the category does before its previews (target: at most 5 ms),
// and the cached category list of a library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/brushes/VariantLists.h"
#include "app/brushes/VariantXml.h"
#include "app/services/ContentFolders.h"
#include "app/services/StringTables.h"

namespace {

namespace fs = std::filesystem;

fs::path& LibraryLoadRoot() {
  static fs::path root;
  return root;
}

// An application location with library "Lib", category "Pens" holding
// `count` variants, and the content folders set up on it.
void MakeLibraryLoadTree(int count) {
  LibraryLoadRoot() = fs::temp_directory_path() / ("bw_library_bench_" + std::to_string(getpid()));
  const fs::path pens = LibraryLoadRoot() / "Brushes" / "Lib" / "Pens";
  fs::create_directories(pens);
  brush_variant v;
  v.pen_type = 2;
  v.profile = v.oil_profile;
  std::string text;
  FormatVariantXml(&v, &text, false);
  for (int n = 0; n < count; ++n) std::ofstream(pens / ("v" + std::to_string(n) + ".xml")) << text;
  // The bundle resources and the user's data in the bench's own folder.
  setenv("BRUSHWERK_RESOURCES", LibraryLoadRoot().c_str(), 1);
  setenv("XDG_DATA_HOME", (LibraryLoadRoot() / "data").c_str(), 1);
  GetStringTables().ReadText(
      R"(<s><category key="Str#"><string key="400_223" value="Brushwerk"/>)"
      R"(<string key="400_224" value="Bench"/><string key="3_75" value="Brushes"/></category></s>)",
      false, false);
  int16_t status = 0;
  GetContentFolders().SetUp(kResetNone, &status);
}

void BM_ListCategoryVariants(benchmark::State& state) {
  MakeLibraryLoadTree(int(state.range(0)));
  VariantList list;
  for (auto _ : state) {
    collect_category_variants("Lib", "Pens", &list);
    benchmark::DoNotOptimize(list.size());
  }
  if (list.size() != size_t(state.range(0))) state.SkipWithError("not every variant was listed");
  reset_content_folders_for_tests();
  std::error_code ignored;
  fs::remove_all(LibraryLoadRoot(), ignored);
}
BENCHMARK(BM_ListCategoryVariants)->Arg(100)->Unit(benchmark::kMicrosecond);

// The category list of a library once cached (40 categories with their
// 30 x 30 icons), as every reload of the category selector takes it.
// Target: at most 50 us.
void BM_CachedCategoryList(benchmark::State& state) {
  std::vector<CategoryEntry> list;
  for (int n = 0; n < 40; ++n)
    list.push_back(CategoryEntry{"c" + std::to_string(n), "Category " + std::to_string(n),
                                 std::vector<uint32_t>(900, 0xFF808080u)});
  drop_category_list_cache();
  store_category_list("Lib", list);
  for (auto _ : state) {
    std::vector<CategoryEntry> loaded = load_category_list("Lib");
    benchmark::DoNotOptimize(loaded.data());
  }
  drop_category_list_cache();
}
BENCHMARK(BM_CachedCategoryList)->Unit(benchmark::kMicrosecond);

}  // namespace
