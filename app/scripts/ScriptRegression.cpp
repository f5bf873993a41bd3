#include "app/scripts/ScriptRegression.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/scripts/SessionDataFile.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/seams.h"
#include "platform/text.h"

namespace {

constexpr float kShortRunMs = 250.0f;
constexpr int32_t kShortRunRepeats = 10;
constexpr const char* kResultsName = "script.results.xml";
constexpr const char* kResultsEnd = "</results>";

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

template <class... Args>
std::string format(const char* f, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, f, args...);
  return buffer;
}

// The text file of an item: time and standard deviation, then the pixel
// deviation.
bool write_item_text(const std::string& path, float time, float deviation, float spread) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << format("%.0f %.1f\r\n", double(time), double(spread))
      << format("%.4f\r\n", double(deviation));
  return bool(out.flush());
}

bool read_item_text(const std::string& path, float* time, float* spread) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return false;
  const bool read = std::fscanf(in, "%f %f", time, spread) == 2;
  std::fclose(in);
  return read;
}

// The results so far, without the root's end tag: the earlier batches'
// elements stay inside the one root.
std::string results_so_far(const std::string& path, bool* existed) {
  std::ifstream in(path, std::ios::binary);
  *existed = bool(in);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  const size_t end = s.rfind(kResultsEnd);
  if (end != std::string::npos && s.find_first_not_of(" \r\n\t", end + 10) == std::string::npos)
    s.erase(end);
  return s;
}

std::string results_header() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<results ") +
         "type=\"speed-test\" " +
         format("date=\"%04d-%02d-%02d\"", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         format(" time=\"%02d:%02d\"", local.tm_hour, local.tm_min) + ">\r\n";
}

std::string result_element(const CScriptProcedure& p, float time, float deviation, float original,
                           float spread) {
  return "\t<script category=\"" + bw::platform::EscapeMarkupText(p.GetCategory()) +
         "\" variant=\"" + bw::platform::EscapeMarkupText(p.GetName()) + "\"\r\n" +
         format("\t\ttime=\"%.0f\"\r\n", double(time)) +
         format("\t\tpixel-deviation=\"%.4f\"\r\n", double(deviation)) +
         format("\t\toriginal-time=\"%.0f\"\r\n", double(original)) +
         format("\t\tstandard-deviation=\"%.4f\"\r\n", double(spread)) + "\t\t/>\r\n";
}

void close_with_window_services() {
  const DocumentWindowScriptServices& w = bw::seams::current<DocumentWindowScriptServices>();
  if (w.close_current_document != nullptr) w.close_current_document();
}

}  // namespace

std::vector<ScriptTestItem> list_script_test_items(const std::string& folder) {
  std::vector<ScriptTestItem> items;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return items;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || upper(name.substr(dot + 1)) != "SCRIPTS") continue;
    std::string path = folder;
    path += '/';
    path += name;
    if (is_folder(path)) continue;
    SessionDataFile* file = open_session_data_file(path, SessionAccess::kRead);
    if (file == nullptr) continue;
    ++file->use_count;
    for (int16_t n = 0; n < session_entry_count(file); ++n) {
      const int16_t index = session_entry_by_number(file, n);
      uint8_t stored[32] = {};
      if (index < 0 || !get_session_entry_name(file, index, stored)) continue;
      items.push_back({path, std::string(reinterpret_cast<const char*>(stored + 1), stored[0])});
    }
    if (--file->use_count <= 0) close_session_data_file(file);
  }
  return items;
}

bool CScriptProcedure::Run() {
  elapsed_ms_ = 0;
  SessionDataFile* file = open_session_data_file(item_.library_path, SessionAccess::kRead);
  if (file == nullptr) return false;
  uint8_t name[32] = {};
  name[0] = uint8_t(std::min<size_t>(item_.name.size(), 31));
  std::copy_n(item_.name.begin(), name[0], name + 1);
  const int16_t index = find_session_entry(file, name);
  record_stream* stream = index >= 0 ? open_session_record_stream(file, index) : nullptr;
  if (stream == nullptr) return false;
  const double start = bw::platform::MonotonicSeconds();
  const bool played = play_script_stream(stream, PlaybackKind::kLibraryScript);
  elapsed_ms_ = (bw::platform::MonotonicSeconds() - start) * 1000.0;
  return played;
}

std::string CScriptProcedure::GetCategory() const {
  std::string file = item_.library_path.substr(item_.library_path.find_last_of('/') + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

float measure_procedure(IProcedure& procedure, bool close_each_run, int32_t runs,
                        const std::function<void()>& close) {
  float best = std::numeric_limits<float>::infinity();
  bool adjusted = false;
  for (int32_t i = 0; i < runs; ++i) {
    const bool ran = procedure.Run();
    const float time = ran ? procedure.GetElapsedTime() : std::numeric_limits<float>::infinity();
    if (ran && time < kShortRunMs && runs > 1 && !adjusted) {
      runs = kShortRunRepeats;
      adjusted = true;
    }
    if ((close_each_run || i < runs - 1) && close) close();
    best = std::min(best, time);
  }
  return best;
}

float time_change_percent(float time, float original) {
  return original > 0 ? (time - original) * 100.0f / original : 0.0f;
}

std::string script_test_item_base(const std::string& run_folder, const std::string& file_name) {
  std::string name = file_name.substr(0, 255);
  for (char& c : name)
    if (c == ',' || c == '/' || c == '\0') c = ' ';
  if (name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return run_folder + "/" + name;
}

std::string script_test_folder() {
  if (const char* dir = std::getenv("BRUSHWERK_TEST_DIR"); dir != nullptr && *dir != '\0')
    return dir;
  const std::string exe = bw::platform::OwnExecutablePath();
  return exe.substr(0, exe.find_last_of('/') + 1) + "AutomatedTests";
}

CScriptRegressionTest::CScriptRegressionTest(const std::string& scripts_folder,
                                             std::string test_folder, std::function<void()> close)
    : items_(list_script_test_items(scripts_folder)),
      test_folder_(std::move(test_folder)),
      close_(close ? std::move(close) : std::function<void()>(close_with_window_services)) {}

bool CScriptRegressionTest::make_folders() const {
  return bw::platform::MakeDirs(test_folder_) && bw::platform::MakeDirs(baseline_folder()) &&
         bw::platform::MakeDirs(latest_folder());
}

bool CScriptRegressionTest::GenerateBaseline() {
  return batch(false);
}

bool CScriptRegressionTest::CompareToBaseline() {
  return batch(true);
}

bool CScriptRegressionTest::batch(bool compare) {
  if (!make_folders()) return false;
  const std::string run_folder = compare ? latest_folder() : baseline_folder();
  const std::string results_path = run_folder + "/" + kResultsName;
  bool existed = false;
  std::string results = results_so_far(results_path, &existed);
  if (!existed) results = results_header();
  bool all = true;
  for (; current_ < items_.size(); ++current_) {
    CScriptProcedure procedure(items_[current_]);
    const std::string text = script_test_item_base(run_folder, procedure.GetFileName()) + ".txt";
    if (exists(text)) continue;
    const float time = measure_procedure(procedure, true, kScriptTestRuns, close_);
    float original = time, spread = 0;
    if (compare) {
      float base = 0, base_spread = 0;
      if (read_item_text(script_test_item_base(baseline_folder(), procedure.GetFileName()) + ".txt",
                         &base, &base_spread)) {
        original = base;
        spread = base_spread;
      }
    }
    // No document comparison in a speed test.
    const float deviation = -999.0f;
    all = write_item_text(text, time, deviation, spread) && all;
    results += result_element(procedure, time, deviation, original, spread);
  }
  results += kResultsEnd;
  return bw::platform::WriteFileAtomically(results_path, results.data(), results.size()) && all;
}

bool CScriptRegressionTest::RunCurrent() {
  message_.clear();
  if (current_ >= items_.size()) current_ = 0;
  if (items_.empty()) return true;
  CScriptProcedure procedure(items_[current_]);
  const std::string base = script_test_item_base(baseline_folder(), procedure.GetFileName());
  float original = 0, spread = 0;
  if (!make_folders()) return false;
  if (read_item_text(base + ".txt", &original, &spread)) {
    const float time = measure_procedure(procedure, true, 1, close_);
    const std::string latest = script_test_item_base(latest_folder(), procedure.GetFileName());
    if (!exists(latest + ".txt")) write_item_text(latest + ".txt", time, -999.0f, 0);
    message_ =
        format("New time: %.2f ms\nOld Time: %.2f ms.\nChange %.1f%%\nPixel Deviation: %s",
               double(time), double(original), double(time_change_percent(time, original)), "n/a");
    return std::isfinite(time);
  }
  const float time = measure_procedure(procedure, true, kScriptTestRuns, close_);
  if (!write_item_text(base + ".txt", time, 0, 0)) return false;
  message_ = format("Baseline generated for %s.\nTime: %.2f ms", procedure.GetName().c_str(),
                    double(time));
  return std::isfinite(time);
}
