// The script speed harness: which files are listed, how runs are measured,
// safe item names, and results files that stay one document across batches.
#include "app/scripts/ScriptRegression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/scripts/ScriptRegistry.h"
#include "app/scripts/SessionDataFile.h"
#include "app/scripts/wiring.h"
#include "support/test_env.h"

namespace script_regression_test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A library file holding empty scripts of these names.
void Library(const fs::path& path, const std::vector<std::string>& names) {
  ASSERT_TRUE(create_session_data_file(path.string()));
  SessionDataFile* f = open_session_data_file(path.string(), SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  for (const std::string& name : names) {
    SessionEntryStream w;
    ASSERT_TRUE(create_session_entry_stream(f, &w));
    std::vector<uint8_t> stored(1 + name.size());
    stored[0] = uint8_t(name.size());
    std::copy(name.begin(), name.end(), stored.begin() + 1);
    ASSERT_TRUE(rename_session_entry(f, w.entry, stored.data()));
    close_session_entry_stream(&w);
  }
  close_session_data_file(f);
}

class Timed : public IProcedure {
 public:
  explicit Timed(std::vector<float> times) : times_(std::move(times)) {}
  bool Run() override {
    last_ = times_[std::min(runs_, times_.size() - 1)];
    ++runs_;
    return !std::isinf(last_);
  }
  std::string GetName() const override { return "t"; }
  std::string GetFileName() const override { return "t"; }
  float GetElapsedTime() const override { return last_; }
  size_t runs_ = 0;

 private:
  std::vector<float> times_;
  float last_ = 0;
};

class ScriptRegression : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_scripts_for_tests();
    ASSERT_TRUE(init_empty_script_registry_for_tests());
    root_ = bwtest::FreshDir("script_regression");
    fs::create_directories(root_ / "scripts");
  }
  void TearDown() override { reset_scripts_for_tests(); }
  fs::path root_;
};

TEST_F(ScriptRegression, OnlyScriptsFilesAreListed) {
  Library(root_ / "scripts" / "Speed.scripts", {"Trees", "Sky, evening"});
  Library(root_ / "scripts" / "notes.txt", {"Ignored"});
  fs::create_directories(root_ / "scripts" / "X.SCRIPTS");
  const std::vector<ScriptTestItem> items = list_script_test_items((root_ / "scripts").string());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Trees");
  EXPECT_EQ(items[1].name, "Sky, evening");
  EXPECT_EQ(CScriptProcedure(items[0]).GetCategory(), "Speed");
  EXPECT_TRUE(list_script_test_items((root_ / "missing").string()).empty());
}

TEST_F(ScriptRegression, RunsAreTheLeastOfTenWhenShort) {
  int closes = 0;
  auto close = [&closes] { ++closes; };
  Timed short_run({100, 80, 90});
  EXPECT_EQ(measure_procedure(short_run, false, 9, close), 80.0f);
  EXPECT_EQ(short_run.runs_, 10u);
  EXPECT_EQ(closes, 9) << "the last run's document stays";
  Timed once({100});
  EXPECT_EQ(measure_procedure(once, true, 1, close), 100.0f);
  EXPECT_EQ(once.runs_, 1u);
  Timed slow({300});
  measure_procedure(slow, true, 3, close);
  EXPECT_EQ(slow.runs_, 3u);
  const float inf = std::numeric_limits<float>::infinity();
  Timed failing({inf});
  EXPECT_TRUE(std::isinf(measure_procedure(failing, true, 2, nullptr)));
  EXPECT_EQ(time_change_percent(120, 0), 0.0f);
  EXPECT_EQ(time_change_percent(150, 100), 50.0f);
}

TEST_F(ScriptRegression, ItemNamesStayInTheRunFolder) {
  EXPECT_EQ(script_test_item_base("/r", "Sky, evening"), "/r/Sky  evening");
  EXPECT_EQ(script_test_item_base("/r", "../../etc/x"), "/r/.. .. etc x");
  EXPECT_EQ(script_test_item_base("/r", ".."), "/r/_..");
  EXPECT_EQ(script_test_item_base("/r", std::string(300, 'a')).size(), 3u + 255u);
}

TEST_F(ScriptRegression, BatchesKeepOneResultsDocument) {
  // No scripts: the file has its header and its end, and RunCurrent is done.
  {
    CScriptRegressionTest none((root_ / "scripts").string(), (root_ / "tests").string(), [] {});
    EXPECT_TRUE(none.GenerateBaseline());
    EXPECT_TRUE(none.RunCurrent());
    const std::string results = Slurp(root_ / "tests" / "Baseline" / "script.results.xml");
    EXPECT_EQ(results.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<results ", 0), 0u);
    EXPECT_NE(results.find("type=\"speed-test\""), std::string::npos);
    EXPECT_EQ(results.substr(results.size() - 10), "</results>");
  }
  fs::remove_all(root_ / "tests");
  Library(root_ / "scripts" / "Speed.scripts", {"A<b>", "Sky, evening"});
  int closes = 0;
  CScriptRegressionTest t((root_ / "scripts").string(), (root_ / "tests").string(),
                          [&closes] { ++closes; });
  ASSERT_EQ(t.item_count(), 2u);
  EXPECT_TRUE(t.GenerateBaseline());
  EXPECT_GT(closes, 0);
  EXPECT_TRUE(fs::exists(root_ / "tests" / "Baseline" / "Sky  evening.txt"));
  const fs::path results = root_ / "tests" / "Baseline" / "script.results.xml";
  std::string text = Slurp(results);
  EXPECT_EQ(Count(text, "<script "), 2u);
  EXPECT_NE(text.find("variant=\"A&lt;b&gt;\""), std::string::npos);
  // A second baseline batch runs nothing and the document stays whole.
  EXPECT_TRUE(t.GenerateBaseline());
  CScriptRegressionTest again((root_ / "scripts").string(), (root_ / "tests").string(), [] {});
  EXPECT_TRUE(again.GenerateBaseline());
  text = Slurp(results);
  EXPECT_EQ(Count(text, "<script "), 2u);
  EXPECT_EQ(Count(text, "</results>"), 1u);
  EXPECT_EQ(Count(text, "<results "), 1u);

  // The comparison takes the baseline's times as the original ones.
  CScriptRegressionTest compare((root_ / "scripts").string(), (root_ / "tests").string(), [] {});
  EXPECT_TRUE(compare.CompareToBaseline());
  const std::string latest = Slurp(root_ / "tests" / "Latest" / "script.results.xml");
  EXPECT_EQ(Count(latest, "original-time=\""), 2u);
  EXPECT_TRUE(compare.RunCurrent());
  EXPECT_EQ(compare.last_message().rfind("New time: ", 0), 0u) << compare.last_message();
}

}  // namespace
}  // namespace script_regression_test
