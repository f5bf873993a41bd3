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

#include <ctime>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seams/FileSeams.h"
#include "app/scriptcore/ScriptRegistry.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/scripts_wiring.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "platform/os/seams.h"
#include "rip/PicDB.h"
#include "support/app_alerts.h"
#include "support/file_size_limit.h"
#include "support/script_engine.h"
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

// A library file holding one script of these stored records.
void ScriptOf(const fs::path& path, const std::string& name, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(create_session_data_file(path.string()));
  SessionDataFile* f = open_session_data_file(path.string(), SessionAccess::kReadWrite);
  ASSERT_NE(f, nullptr);
  SessionEntryStream w;
  ASSERT_TRUE(create_session_entry_stream(f, &w));
  if (!bytes.empty()) {
    ASSERT_TRUE(session_write(&w, bytes.data(), int32_t(bytes.size())));
  }
  std::vector<uint8_t> stored(1 + name.size());
  stored[0] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), stored.begin() + 1);
  ASSERT_TRUE(rename_session_entry(f, w.entry, stored.data()));
  close_session_entry_stream(&w);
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

// Each script's result is in the file as soon as it ran: a batch that
// stops later never runs that script again (its text file exists), so a
// result kept only at the end would be lost.
TEST_F(ScriptRegression, EachResultIsKeptAsSoonAsItsScriptRan) {
  Library(root_ / "scripts" / "Speed.scripts", {"One", "Two"});
  const fs::path results = root_ / "tests" / "Baseline" / "script.results.xml";
  std::vector<size_t> seen;  // the elements in the file at each close
  CScriptRegressionTest t(
      (root_ / "scripts").string(), (root_ / "tests").string(), [&seen, &results] {
        seen.push_back(fs::exists(results) ? Count(Slurp(results), "<script ") : 0);
      });
  EXPECT_TRUE(t.GenerateBaseline());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0u);  // while the first script runs
  EXPECT_EQ(seen.back(), 1u);   // while the second runs, the first is kept
  const std::string text = Slurp(results);
  EXPECT_EQ(Count(text, "<script "), 2u);
  EXPECT_EQ(Count(text, "</results>"), 1u);
}

// An item text that cannot be written whole is not written at all: a cut
// one would say the script ran, and the next batch would skip it.
TEST_F(ScriptRegression, AnItemTextThatCannotBeWrittenLeavesTheItemToRunAgain) {
  Library(root_ / "scripts" / "Speed.scripts", {"One"});
  CScriptRegressionTest t((root_ / "scripts").string(), (root_ / "tests").string(), [] {});
  const fs::path text = root_ / "tests" / "Baseline" / "One.txt";
  {
    const bwtest::FileSizeLimit limit(4);
    EXPECT_FALSE(t.GenerateBaseline());
  }
  EXPECT_FALSE(fs::exists(text));
  CScriptRegressionTest next((root_ / "scripts").string(), (root_ / "tests").string(), [] {});
  EXPECT_TRUE(next.GenerateBaseline());
  EXPECT_EQ(Count(Slurp(text), "\r\n"), 2u);
}

// With progress shown the user may cancel between two scripts: the batch
// keeps what ran, says it did not finish, and the next one goes on.
TEST_F(ScriptRegression, ACancelledBatchKeepsItsResultsAndResumes) {
  Library(root_ / "scripts" / "Speed.scripts", {"One", "Two", "Three"});
  const uint32_t begun = progress_begin_count();
  const uint32_t cancels = progress_cancel_count();
  CScriptRegressionTest t((root_ / "scripts").string(), (root_ / "tests").string(),
                          [] { post_user_cancel(); });
  t.showProgress = true;
  EXPECT_FALSE(t.GenerateBaseline());
  const fs::path baseline = root_ / "tests" / "Baseline";
  EXPECT_TRUE(fs::exists(baseline / "One.txt"));
  EXPECT_FALSE(fs::exists(baseline / "Two.txt"));
  std::string text = Slurp(baseline / "script.results.xml");
  EXPECT_EQ(Count(text, "<script "), 1u);
  EXPECT_EQ(Count(text, "</results>"), 1u);
  EXPECT_EQ(progress_cancel_count(), cancels + 1);
  EXPECT_GT(progress_begin_count(), begun);
  EXPECT_EQ(progress_depth(), 0);

  clear_user_cancelled();
  t.showProgress = false;
  EXPECT_TRUE(t.GenerateBaseline());
  EXPECT_TRUE(fs::exists(baseline / "Three.txt"));
  text = Slurp(baseline / "script.results.xml");
  EXPECT_EQ(Count(text, "<script "), 3u);
  EXPECT_EQ(Count(text, "</results>"), 1u);
}

TEST_F(ScriptRegression, PixmapsAndDocumentsAreSetAgainstEachOther) {
  const float red_blue = pixel_distance(0x00FF0000u, 0x000000FFu);
  EXPECT_GT(red_blue, 100.0f);
  EXPECT_EQ(pixel_distance(0xFF102030u, 0x00102030u), 0.0f);

  // 3 x 2 views with a padded row (the padding must not count).
  const uint32_t same[8] = {1, 2, 3, 0xDEAD, 4, 5, 6, 0xBEEF};
  uint32_t other[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  PixmapComparison c;
  compare_pixmaps({3, 2, 4, same}, {3, 2, 4, other}, &c);
  EXPECT_TRUE(c.comparable);
  EXPECT_TRUE(c.identical);
  EXPECT_EQ(c.mean_distance, 0.0f);
  other[5] = 0x00FF0000u;
  other[4] = 0x000000FFu;
  compare_pixmaps({3, 2, 4, same}, {3, 2, 4, other}, &c);
  EXPECT_FALSE(c.identical);
  EXPECT_NEAR(c.mean_distance,
              (pixel_distance(4, 0x000000FFu) + pixel_distance(5, 0x00FF0000u)) / 6.0f, 1e-3);
  const float kept = c.mean_distance;
  compare_pixmaps({3, 2, 4, same}, {3, 1, 4, other}, &c);
  EXPECT_FALSE(c.comparable);
  EXPECT_EQ(c.mean_distance, kept) << "a size mismatch leaves the other fields";
  PixmapComparison empty;
  compare_pixmaps({0, 0, 0, nullptr}, {0, 0, 0, nullptr}, &empty);
  EXPECT_TRUE(empty.identical);
  EXPECT_EQ(empty.mean_distance, 0.0f);

  auto release = [](canvas* c) { release_picture(c); };
  std::unique_ptr<canvas, decltype(release)> a(NewPicture(6, 8, nullptr, 0xFFFF0000u, false),
                                               release);
  std::unique_ptr<canvas, decltype(release)> b(NewPicture(6, 8, nullptr, 0xFFFF0000u, false),
                                               release);
  std::unique_ptr<canvas, decltype(release)> wide(NewPicture(6, 9, nullptr, 0xFFFF0000u, false),
                                                  release);
  ASSERT_TRUE(a && b && wide);
  EXPECT_EQ(compare_documents(a.get(), b.get()), 0.0f);
  EXPECT_EQ(compare_documents(a.get(), wide.get()), 2000000.0f);
  const uint32_t blue = 0xFF0000FFu;
  for (int32_t x = 0; x < 8; ++x) WritePictureRow(colour_plane_of(b.get()), 5, x, 1, &blue);
  EXPECT_NEAR(compare_documents(a.get(), b.get()), red_blue / 6.0f, 1e-3);
  EXPECT_EQ(compare_planes(a->depth_plane, b->depth_plane, 8, 6), 0.0f);
  EXPECT_EQ(compare_planes(a->colour_plane, b->depth_plane, 8, 6), 1000000.0f);
}

TEST_F(ScriptRegression, RunsWaitFiveClockTicksApart) {
  Timed runs({300});
  const std::clock_t start = std::clock();
  measure_procedure(runs, true, 4, nullptr);
  EXPECT_GE(std::clock() - start, 4 * 5);
  Timed none({300});
  EXPECT_TRUE(std::isinf(measure_procedure(none, true, 0, nullptr)));
  EXPECT_EQ(none.runs_, 0u);
}

// Documents the harness opens, saves and closes, kept as "width height
// colour" text files so a test can write and change them.
struct Shelf {
  std::vector<canvas*> open;
  std::vector<int16_t> formats;
  std::vector<bool> silent_at_close;
};
Shelf g_shelf;

canvas* ReadShelved(const std::string& text) {
  std::istringstream in(text);
  int32_t w = 0, h = 0;
  uint32_t colour = 0;
  if (!(in >> w >> h >> std::hex >> colour)) return nullptr;
  return NewPicture(h, w, nullptr, colour, false);
}

canvas* OpenShelved(const std::string& path) {
  canvas* c = ReadShelved(Slurp(path));
  if (c == nullptr) return nullptr;
  g_shelf.open.push_back(c);
  set_current_picture(c);
  return c;
}

class ScriptRegressionDocuments : public ScriptRegression {
 protected:
  bwtest::AlertLog log_{false};
  void SetUp() override {
    ScriptRegression::SetUp();
    reset_scripts_for_tests();
    bwtest::InstallScriptEngine();
    g_shelf = Shelf{};
    DocumentWindowScriptServices windows;
    windows.play_open = [](const std::string& path, int16_t) {
      return OpenShelved(path) != nullptr;
    };
    windows.discard_current_document = [] {
      canvas* c = get_current_picture();
      g_shelf.silent_at_close.push_back(silent_mode());
      auto at = std::find(g_shelf.open.begin(), g_shelf.open.end(), c);
      if (at == g_shelf.open.end()) return false;
      g_shelf.open.erase(at);
      set_current_picture(g_shelf.open.empty() ? nullptr : g_shelf.open.back());
      release_picture(c);
      return true;
    };
    bw::seams::install(windows);
    DocumentFileScriptServices files;
    files.save_current_document_as = [](const std::string& path, int16_t format, int16_t) {
      canvas* c = get_current_picture();
      uint32_t pixel = 0;
      ReadPictureRow(colour_plane_of(c), c->height - 1, 0, 1, &pixel);
      g_shelf.formats.push_back(format);
      std::ofstream out(path);
      out << c->width << ' ' << c->height << ' ' << std::hex << pixel << '\n';
      return bool(out.flush());
    };
    bw::seams::install(files);
    // The harness reads saved documents as pictures of their own.
    DocumentFileServices native;
    native.read_native_document = [](const std::vector<uint8_t>& bytes) {
      return ReadShelved(std::string(bytes.begin(), bytes.end()));
    };
    bw::seams::install(native);
    std::vector<uint8_t> open;
    source_ = root_ / "source.doc";
    ASSERT_TRUE(encode_open_record(source_.string(), 0, &open));
    ScriptOf(root_ / "scripts" / "Paint.scripts", "Red field", open);
  }
  void TearDown() override {
    while (!g_shelf.open.empty()) {
      release_picture(g_shelf.open.back());
      g_shelf.open.pop_back();
    }
    set_current_picture(nullptr);
    bw::seams::install(DocumentFileScriptServices{});
    bw::seams::install(DocumentWindowScriptServices{});
    bw::seams::install(DocumentFileServices{});
    ScriptRegression::TearDown();
  }
  void Source(int32_t w, int32_t h, uint32_t colour) {
    std::ofstream out(source_);
    out << w << ' ' << h << ' ' << std::hex << colour << '\n';
  }
  // Line 2 of the item's text file in the latest folder, after a fresh
  // comparison.
  std::string Compare() {
    fs::remove_all(root_ / "tests" / "Latest");
    CScriptRegressionTest t((root_ / "scripts").string(), (root_ / "tests").string());
    EXPECT_TRUE(t.CompareToBaseline(true));
    std::ifstream in(root_ / "tests" / "Latest" / "Red field.txt");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    return second;
  }
  fs::path source_;
};

TEST_F(ScriptRegressionDocuments, RegressionBatchesKeepAndCompareDocuments) {
  Source(8, 6, 0xFFFF0000u);
  CScriptRegressionTest baseline((root_ / "scripts").string(), (root_ / "tests").string());
  EXPECT_TRUE(baseline.GenerateBaseline(true));
  EXPECT_TRUE(g_shelf.open.empty()) << "every document is closed without asking";
  EXPECT_FALSE(silent_mode()) << "the flag is put back after the batch";
  ASSERT_FALSE(g_shelf.silent_at_close.empty());
  EXPECT_EQ(std::count(g_shelf.silent_at_close.begin(), g_shelf.silent_at_close.end(), false), 0);
  ASSERT_EQ(g_shelf.formats, std::vector<int16_t>{1}) << "the last run's document, native";
  EXPECT_TRUE(fs::exists(root_ / "tests" / "Baseline" / "Red field.rif"));
  const std::string results = Slurp(root_ / "tests" / "Baseline" / "script.results.xml");
  EXPECT_NE(results.find("type=\"regression-test\""), std::string::npos);
  EXPECT_NE(results.find("pixel-deviation=\"-999.0000\""), std::string::npos);

  EXPECT_EQ(Compare(), "0.0000\r") << "the same document";
  Source(8, 6, 0xFF0000FFu);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.4f\r",
                double(pixel_distance(0x00FF0000u, 0x000000FFu)));
  EXPECT_EQ(Compare(), expected);
  Source(9, 6, 0xFFFF0000u);
  EXPECT_EQ(Compare(), "2000000.0000\r");
  fs::remove(root_ / "tests" / "Baseline" / "Red field.rif");
  EXPECT_EQ(Compare(), "-1.0000\r");
  EXPECT_TRUE(g_shelf.open.empty());

  // One item by message, against its baseline with images.
  Source(8, 6, 0xFFFF0000u);
  CScriptRegressionTest current((root_ / "scripts").string(), (root_ / "tests").string());
  EXPECT_TRUE(current.RunCurrent(true));
  EXPECT_NE(current.last_message().find("Pixel Deviation: -1.000"), std::string::npos)
      << current.last_message();
  EXPECT_TRUE(g_shelf.open.empty());
}

}  // namespace
}  // namespace script_regression_test
