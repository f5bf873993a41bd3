// The workspace element tree of a large content: 30 brush libraries of 20
// categories of 40 variants, and 5,000 papers (about 30,000 elements).
// Targets: the save at most 150 ms; the load into unbuilt groups at most
// 300 ms; one 5,000-item group rebuilt and read again at most 250 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/workspace/WorkspaceTree.h"

namespace {

namespace fs = std::filesystem;

// A content element: a tag, a key, its visibility, and the children its
// content yields, built lazily.
class Element : public CWSMElement {
 public:
  Element(std::string tag, std::string key, std::vector<std::unique_ptr<Element>> (*make)(int),
          int seed)
      : tag_(std::move(tag)), key_(std::move(key)), make_(make), seed_(seed) {}
  std::string GetName() const override { return key_; }
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  const std::string& GetTag() const override { return tag_; }
  void BuildChildren() override {
    if (make_ == nullptr) return;
    for (auto& child : make_(seed_)) AddChild(std::move(child));
  }

 private:
  std::string tag_;
  std::string key_;
  std::vector<std::unique_ptr<Element>> (*make_)(int);
  int seed_;
  bool visible_ = true;
};

std::vector<std::unique_ptr<Element>> variants(int) {
  std::vector<std::unique_ptr<Element>> out;
  for (int v = 0; v < 40; ++v)
    out.push_back(std::make_unique<Element>("variant", "Variant " + std::to_string(v), nullptr, 0));
  return out;
}

std::vector<std::unique_ptr<Element>> categories(int) {
  std::vector<std::unique_ptr<Element>> out;
  for (int c = 0; c < 20; ++c)
    out.push_back(
        std::make_unique<Element>("brushcategory", "Category " + std::to_string(c), variants, 0));
  return out;
}

std::vector<std::unique_ptr<Element>> libraries(int) {
  std::vector<std::unique_ptr<Element>> out;
  for (int l = 0; l < 30; ++l)
    out.push_back(
        std::make_unique<Element>("brushlibrary", "Library " + std::to_string(l), categories, 0));
  return out;
}

std::vector<std::unique_ptr<Element>> papers(int) {
  std::vector<std::unique_ptr<Element>> out;
  for (int p = 0; p < 5000; ++p)
    out.push_back(std::make_unique<Element>("paper", "Paper " + std::to_string(p), nullptr, 0));
  return out;
}

// The root with the live groups in place of the fixed ones, unbuilt.
std::unique_ptr<CWSMRootElement> make_root() {
  auto root = std::make_unique<CWSMRootElement>();
  root->AddChild(std::make_unique<Element>("brushes", "Brushes", libraries, 0));
  root->Find("libraries", "")->AddChild(std::make_unique<Element>("papers", "Papers", papers, 0));
  return root;
}

// Every group built, to the variants.
void build_all(CWSMElement& e) {
  for (size_t i = 0; i < e.GetChildCount(); ++i) build_all(*e.GetChild(i));
}

struct Fixture {
  fs::path dir;
  std::string file;
  Fixture() {
    char pattern[] = "/tmp/bw-workspace-bench-XXXXXX";
    dir = mkdtemp(pattern);
    file = (dir / "Workspace.xml").string();
    auto root = make_root();
    build_all(*root);
    SaveWorkspaceTree(*root, file);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SaveWorkspaceTree(benchmark::State& state) {
  auto root = make_root();
  build_all(*root);
  const std::string file = (fixture().dir / "Saved.xml").string();
  for (auto _ : state) benchmark::DoNotOptimize(SaveWorkspaceTree(*root, file));
}
BENCHMARK(BM_SaveWorkspaceTree)->Unit(benchmark::kMillisecond);

void BM_LoadIntoUnbuiltGroups(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto root = make_root();
    state.ResumeTiming();
    benchmark::DoNotOptimize(LoadWorkspaceTree(*root, fixture().file));
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadIntoUnbuiltGroups)->Unit(benchmark::kMillisecond);

void BM_RebuildAndRereadPapers(benchmark::State& state) {
  auto root = make_root();
  LoadWorkspaceTree(*root, fixture().file);
  CWSMElement& group = *root->Find("papers", "");
  group.GetChildCount();
  for (auto _ : state) {
    group.ClearChildren();
    group.BuildChildren();
    benchmark::DoNotOptimize(LoadWorkspaceTree(*root, fixture().file));
  }
}
BENCHMARK(BM_RebuildAndRereadPapers)->Unit(benchmark::kMillisecond);

}  // namespace
