// A played script paints the same bytes every time: here a brush chosen
// before the "start_random" line, whose model keeps random state of its
// own (the oil's and the blender's noise walk, which goes on from stroke to
// stroke). The built program plays the script, which paints the same scene
// twice, in two processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace script_replay_test {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The brushes whose models keep a noise walk: the digital oil and a bristle
// blender.
const char* const kVariants[][2] = {{"Oils", "Oil Filbert"}, {"Blenders", "Flat Blender"}};

// One scene per variant on a fresh document: the brush chosen, then
// start_random, then two strokes (the second one starts where the first
// one's noise walk ended), saved as <round>-<n>.png.
std::string Scene(int round) {
  std::ostringstream out;
  int n = 0;
  for (const auto& variant : kVariants) {
    out << "new width 160 height 120 resolution 72.00000 width_unit 1 height_unit 1 "
           "resolution_unit 1 paper_color red 244 green 236 blue 220\n";
    out << "variant \"Brushwerk Brushes\" \"" << variant[0] << "\" \"" << variant[1] << "\"\n";
    out << "start_random 1234567 7654321\n";
    for (int stroke = 0; stroke < 2; ++stroke) {
      out << "stroke_start\n";
      for (int i = 0; i < 40; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs %.2f tlt 0.30 brg 0.30\n",
                      20.0 + 3.0 * i, 40.0 + 40.0 * stroke + (i % 7), 8 * i, 0.4 + 0.01 * i);
        out << line;
      }
      out << "stroke_end\n";
    }
    out << "drop_all\n";
    out << "save_as \"" << round << "-" << n++ << ".png\" type 3 flags 0\n";
  }
  return out.str();
}

// The built program plays `script` in `folder` (its own home inside);
// its exit status, and its output in `output`.
int PlayIn(const fs::path& folder, const std::string& script, std::string* output) {
  bwtest::WriteFileBytes(folder / "script.txt", script);
  const std::string command = "cd " + Quoted(folder.string()) + " && ASAN_OPTIONS=detect_leaks=0 " +
                              Quoted(bwtest::BrushwerkProgram().string()) + " --headless --home " +
                              Quoted((folder / "home").string()) +
                              " --script script.txt --quit-when-idle >out.txt 2>&1";
  const int status = std::system(command.c_str());
  *output = bwtest::ReadFileBytes(folder / "out.txt");
  return status;
}

// The pictures of one process that played the scene twice.
std::vector<std::string> PlayTwice(const std::string& name) {
  const fs::path folder = bwtest::FreshDir(name);
  std::string output;
  const int status = PlayIn(folder, Scene(1) + Scene(2), &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("alerts logged 0"), std::string::npos) << output;
  std::vector<std::string> pictures;
  for (int round = 1; round <= 2; ++round)
    for (size_t n = 0; n < std::size(kVariants); ++n) {
      const fs::path file = folder / (std::to_string(round) + "-" + std::to_string(n) + ".png");
      pictures.push_back(fs::exists(file) ? bwtest::ReadFileBytes(file) : std::string());
      EXPECT_FALSE(pictures.back().empty()) << file;
    }
  return pictures;
}

TEST(ScriptReplay, AStartRandomAfterTheBrushChoicePaintsTheSameEveryRun) {
  const std::vector<std::string> first = PlayTwice("script_replay_first");
  const std::vector<std::string> second = PlayTwice("script_replay_second");
  ASSERT_EQ(first.size(), 2 * std::size(kVariants));
  ASSERT_EQ(second.size(), first.size());
  for (size_t n = 0; n < std::size(kVariants); ++n) {
    SCOPED_TRACE(kVariants[n][1]);
    EXPECT_TRUE(first[n] == first[n + std::size(kVariants)]) << "played again in the same process";
    EXPECT_TRUE(first[n] == second[n]) << "played in another process";
  }
}

// A played script may close or revert its document while a stroke is still
// open (its "stroke_end" never came): the stroke ends before the document
// goes, for every kind of model that keeps work until the stroke ends, and
// the program ends normally (under the memory checker a freed document read
// by the stroke's end stops it). A revert whose reader reads the file back
// into the document itself keeps that document.
TEST(ScriptReplay, ADocumentClosedOrRevertedWithAStrokeOpenEndsTheStrokeFirst) {
  const char* const kOpenStrokes[][2] = {
      {"Impasto", "Impasto Ridge"},   {"Airbrushes", "Detail Airbrush"},
      {"Watercolour", "Wet Spatter"}, {"Spatter", "Spatter Dots"},
      {"Liquid Ink", "Ink Round"},    {"Oils", "Oil Filbert"},
  };
  std::ostringstream script;
  int n = 0;
  auto open_stroke = [&](const char* const variant[2]) {
    script << "variant \"Brushwerk Brushes\" \"" << variant[0] << "\" \"" << variant[1] << "\"\n";
    script << "stroke_start\n";
    for (int i = 0; i < 30; ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "pnt x %.2f y %.2f time %d prs 0.60 tlt 0.30 brg 0.30\n",
                    20.0 + 4.0 * i, 50.0 + (i % 5), 8 * i);
      script << line;
    }
  };
  for (const auto& variant : kOpenStrokes) {
    script << "new width 160 height 120 resolution 72.00000 width_unit 1 height_unit 1 "
              "resolution_unit 1 paper_color red 244 green 236 blue 220\n";
    script << "save_as \"open-" << n++ << ".png\" type 3 flags 0\n";
    open_stroke(variant);
    script << "revert\n";
    script << "save_as \"reverted-" << n - 1 << ".png\" type 3 flags 0\n";
    open_stroke(variant);
    script << "close\n";
  }
  const fs::path folder = bwtest::FreshDir("script_replay_open_stroke");
  std::string output;
  const int status = PlayIn(folder, script.str(), &output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("stopped before its end"), std::string::npos) << output;
  // The revert gave back what was saved, not the stroke.
  for (int k = 0; k < n; ++k) {
    const std::string saved =
        bwtest::ReadFileBytes(folder / ("open-" + std::to_string(k) + ".png"));
    EXPECT_FALSE(saved.empty()) << k;
    EXPECT_TRUE(saved == bwtest::ReadFileBytes(folder / ("reverted-" + std::to_string(k) + ".png")))
        << kOpenStrokes[k][1];
  }
}

// The brush categories' current variants a played script chose are on disk
// when the program is done: each category's record names the last variant
// the script chose in it.
TEST(ScriptReplay, ThePlayedBrushSwitchesAreRememberedByTheirCategories) {
  const char* const kSwitches[][2] = {{"Oils", "Bristle Oil"},
                                      {"Spatter", "Spatter Dots"},
                                      {"Oils", "Oil Filbert"},
                                      {"Spatter", "Streak Spatter"},
                                      {"Oils", "Bristle Oil"}};
  std::ostringstream script;
  for (const auto& variant : kSwitches)
    script << "variant \"Brushwerk Brushes\" \"" << variant[0] << "\" \"" << variant[1] << "\"\n";
  const fs::path folder = bwtest::FreshDir("script_replay_remembered");
  std::string output;
  EXPECT_EQ(PlayIn(folder, script.str(), &output), 0) << output;
  // The record names its variant with two letters a byte, 'a' + each half.
  const auto coded = [](const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
      out += char('a' + (c >> 4));
      out += char('a' + (c & 15));
    }
    return "\"" + out + "\"";
  };
  std::map<std::string, std::string> records;
  for (const auto& item : fs::recursive_directory_iterator(folder / "home"))
    if (item.path().filename() == "CategoryData.xml" &&
        item.path().parent_path().parent_path().filename() == "Brushwerk Brushes")
      records[item.path().parent_path().filename().string()] = bwtest::ReadFileBytes(item.path());
  ASSERT_EQ(records.count("Oils"), 1u) << output;
  ASSERT_EQ(records.count("Spatter"), 1u) << output;
  EXPECT_NE(records["Oils"].find(coded("Bristle Oil")), std::string::npos) << records["Oils"];
  EXPECT_NE(records["Spatter"].find(coded("Streak Spatter")), std::string::npos)
      << records["Spatter"];
}

}  // namespace
}  // namespace script_replay_test
