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
#include <iterator>
#include <limits>
#include <sstream>

#include "app/document/compositing/LayerRowCompositing.h"
#include "app/document/seams/FileSeams.h"
#include "app/document/selection/LayerDrop.h"
#include "app/scriptcore/RecordStream.h"
#include "app/scriptcore/SessionDataFile.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/Progress.h"
#include "app/services/Status.h"
#include "platform/os/clock.h"
#include "platform/os/paths.h"
#include "platform/os/processes.h"
#include "platform/os/seams.h"
#include "platform/os/text.h"
#include "rip/LabColour.h"
#include "rip/PicDB.h"

namespace {

constexpr float kShortRunMs = 250.0f;
constexpr int32_t kShortRunRepeats = 10;
constexpr const char* kResultsName = "script.results.xml";
constexpr const char* kResultsEnd = "</results>";
constexpr float kNoComparison = -999.0f;
constexpr float kNoBaselineDocument = -1.0f;
constexpr float kOtherSize = 2000000.0f;
constexpr float kPlaneInOneOnly = 1000000.0f;
constexpr int16_t kNativeFormat = 1;
constexpr int32_t kCompositeBandRows = 64;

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
  const std::string text =
      format("%.0f %.1f\r\n", double(time), double(spread)) + format("%.4f\r\n", double(deviation));
  return bw::platform::WriteFileAtomically(path, text.data(), text.size());
}

bool read_item_text(const std::string& path, float* time, float* spread) {
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (in == nullptr) return false;
  const bool read = std::fscanf(in, "%f %f", time, spread) == 2;
  std::fclose(in);
  return read;
}

// The results so far as a whole document, replacing the file.
bool write_results(const std::string& path, const std::string& results) {
  const std::string whole = results + kResultsEnd;
  return bw::platform::WriteFileAtomically(path, whole.data(), whole.size());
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

std::string results_header(bool regression) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<results ") +
         (regression ? "type=\"regression-test\" " : "type=\"speed-test\" ") +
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

// The harness is unattended: a question about saving a changed document
// would either wait for nobody or, chromeless, save over the script's input.
void close_with_window_services() {
  const DocumentWindowScriptServices& w = bw::seams::current<DocumentWindowScriptServices>();
  if (w.discard_current_document != nullptr) w.discard_current_document();
}

// Alerts raised by the scripts of a batch are logged, and the flag as it
// was comes back however the batch ends.
class SilentAlerts {
 public:
  SilentAlerts() : was_(silent_mode()) { set_silent_mode(true); }
  ~SilentAlerts() { set_silent_mode(was_); }
  SilentAlerts(const SilentAlerts&) = delete;
  SilentAlerts& operator=(const SilentAlerts&) = delete;

 private:
  bool was_;
};

// clock() answers (clock_t)-1 when the processor time is not available;
// then there is nothing to wait for.
void wait_clock_ticks(std::clock_t ticks) {
  const std::clock_t start = std::clock();
  if (start == std::clock_t(-1)) return;
  for (std::clock_t now = start; now != std::clock_t(-1) && now - start < ticks;)
    now = std::clock();
}

// A saved item document read as a picture of its own: no window, and the
// current document stays (a one-document application would close the
// baseline's to open the latest one). Null when it cannot be read.
canvas* read_item_document(const std::string& path) {
  const DocumentFileServices& files = document_file_services();
  if (files.read_native_document == nullptr) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  return files.read_native_document(bytes);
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
  if (runs <= 0) return best;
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
    wait_clock_ticks(5);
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

float pixel_distance(uint32_t first, uint32_t second) {
  return lab_distance(rgb_to_lab(first), rgb_to_lab(second));
}

void compare_pixmaps(const PixmapView& first, const PixmapView& second, PixmapComparison* out) {
  out->comparable = true;
  if (first.width != second.width || first.height != second.height) {
    out->comparable = false;
    return;
  }
  out->identical = true;
  // A double sum: a float one stops growing long before a large canvas ends.
  double sum = 0;
  for (int32_t y = 0; y < first.height; ++y) {
    const uint32_t* a = first.pixels + size_t(y) * size_t(first.row_pixels);
    const uint32_t* b = second.pixels + size_t(y) * size_t(second.row_pixels);
    for (int32_t x = 0; x < first.width; ++x) sum += pixel_distance(a[x], b[x]);
  }
  const double area = double(first.width) * double(first.height);
  out->mean_distance = area > 0 ? float(sum / area) : 0.0f;
  if (out->mean_distance > 0.000001f) out->identical = false;
}

float compare_planes(const TilePictureRef& first, const TilePictureRef& second, int32_t width,
                     int32_t height) {
  const bool has_first = first.IsValid(), has_second = second.IsValid();
  if (has_first != has_second) return kPlaneInOneOnly;
  if (!has_first || width < 1 || height < 1) return 0.0f;
  // Rows as wide as the planes: a canvas may be wider than any fixed buffer.
  std::vector<uint32_t> a(static_cast<size_t>(width)), b(a.size());
  double sum = 0;
  for (int32_t y = 0; y < height; ++y) {
    std::fill(a.begin(), a.end(), 0u);
    std::fill(b.begin(), b.end(), 0u);
    ReadPictureRow(first.GetPicture(), y, 0, width, a.data());
    ReadPictureRow(second.GetPicture(), y, 0, width, b.data());
    for (int32_t x = 0; x < width; ++x) sum += pixel_distance(a[size_t(x)], b[size_t(x)]);
  }
  return float(sum / (double(width) * double(height)));
}

float compare_documents(canvas* first, canvas* second) {
  if (first == nullptr || second == nullptr) return kOtherSize;
  if (first->width != second->width || first->height != second->height) return kOtherSize;
  const int32_t w = first->width, h = first->height;
  // Each of the five planes once.
  return compare_planes(first->colour_plane, second->colour_plane, w, h) +
         compare_planes(first->depth_plane, second->depth_plane, w, h) +
         compare_planes(first->wet_paint_plane, second->wet_paint_plane, w, h) +
         compare_planes(first->wet_plane, second->wet_plane, w, h) +
         compare_planes(first->wet_paint_plane_2, second->wet_paint_plane_2, w, h);
}

PixmapComparison compare_composites(canvas* first, canvas* second) {
  PixmapComparison result;
  if (first == nullptr || second == nullptr) return result;
  result.comparable = true;
  if (first->width != second->width || first->height != second->height) {
    result.comparable = false;
    return result;
  }
  result.identical = true;
  const int32_t width = first->width, height = first->height;
  if (width < 1 || height < 1) return result;
  const int32_t band = std::min(kCompositeBandRows, height);
  std::vector<uint32_t> a(size_t(width) * size_t(band)), b(a.size());
  double sum = 0;
  for (int32_t top = 0; top < height; top += band) {
    const int32_t rows = std::min(band, height - top);
    const QDRect rect{int16_t(top), 0, int16_t(top + rows), int16_t(width)};
    composite_rect_rows(first, a.data(), int16_t(rows), int16_t(width), rect);
    composite_rect_rows(second, b.data(), int16_t(rows), int16_t(width), rect);
    PixmapComparison part;
    compare_pixmaps({width, rows, width, a.data()}, {width, rows, width, b.data()}, &part);
    sum += double(part.mean_distance) * double(width) * double(rows);
  }
  result.mean_distance = float(sum / (double(width) * double(height)));
  if (result.mean_distance > 0.000001f) result.identical = false;
  return result;
}

float item_pixel_deviation(const std::string& baseline_document,
                           const std::string& latest_document) {
  canvas* a = read_item_document(baseline_document);
  if (a == nullptr) return kNoBaselineDocument;
  canvas* b = read_item_document(latest_document);
  if (b == nullptr) {
    release_picture(a);
    return kNoBaselineDocument;
  }
  const PixmapComparison composites = compare_composites(a, b);
  const float documents = compare_documents(a, b);
  release_picture(b);
  release_picture(a);
  return documents == 0.0f && composites.mean_distance != 0.0f ? -composites.mean_distance
                                                               : documents;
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

bool CScriptRegressionTest::GenerateBaseline(bool regression) {
  return batch(regression, false);
}

bool CScriptRegressionTest::CompareToBaseline(bool regression) {
  return batch(regression, true);
}

bool CScriptRegressionTest::save_item_document(const std::string& base) const {
  canvas* document = get_current_picture();
  if (document != nullptr) report_failure(drop_all_layers(document, false));
  const DocumentFileScriptServices& files = bw::seams::current<DocumentFileScriptServices>();
  const bool saved = document != nullptr && files.save_current_document_as != nullptr &&
                     files.save_current_document_as(base + ".rif", kNativeFormat, 0);
  if (close_) close_();
  return saved;
}

bool CScriptRegressionTest::batch(bool regression, bool compare) {
  const SilentAlerts silent;
  if (!showProgress) return run_batch(regression, compare);
  begin_progress(compare ? "Now comparing to saved benchmark data."
                         : "Now generating baseline data.");
  const bool ran = run_batch(regression, compare);
  end_progress();
  return ran;
}

bool CScriptRegressionTest::run_batch(bool regression, bool compare) {
  if (!make_folders()) return false;
  const std::string run_folder = compare ? latest_folder() : baseline_folder();
  const std::string results_path = run_folder + "/" + kResultsName;
  bool existed = false;
  std::string results = results_so_far(results_path, &existed);
  if (!existed) results = results_header(regression);
  bool all = true;
  const auto total = float(items_.size());
  for (size_t counter = 0; current_ < items_.size(); ++current_, ++counter) {
    if (showProgress && update_progress(float(counter) / total, true)) {
      all = false;
      break;
    }
    CScriptProcedure procedure(items_[current_]);
    const std::string base = script_test_item_base(run_folder, procedure.GetFileName());
    const std::string text = base + ".txt";
    if (exists(text)) continue;
    const float time = measure_procedure(procedure, !regression, kScriptTestRuns, close_);
    // Every run failed: the batch goes on, and says so at its end.
    all = std::isfinite(time) && all;
    float original = time, spread = 0, deviation = kNoComparison;
    const std::string baseline_base =
        script_test_item_base(baseline_folder(), procedure.GetFileName());
    if (regression) {
      all = save_item_document(base) && all;
      if (compare) deviation = item_pixel_deviation(baseline_base + ".rif", base + ".rif");
    }
    if (compare) {
      float base_time = 0, base_spread = 0;
      if (read_item_text(baseline_base + ".txt", &base_time, &base_spread)) {
        original = base_time;
        spread = base_spread;
      }
    }
    all = write_item_text(text, time, deviation, spread) && all;
    results += result_element(procedure, time, deviation, original, spread);
    // The item's text file says it ran, so a batch that stops later (the
    // process ends) never runs it again: its result is kept at once.
    all = write_results(results_path, results) && all;
  }
  return write_results(results_path, results) && all;
}

bool CScriptRegressionTest::RunCurrent(bool with_images) {
  message_.clear();
  if (current_ >= items_.size()) current_ = 0;
  if (items_.empty()) return true;
  CScriptProcedure procedure(items_[current_]);
  const std::string base = script_test_item_base(baseline_folder(), procedure.GetFileName());
  float original = 0, spread = 0;
  if (!make_folders()) return false;
  if (read_item_text(base + ".txt", &original, &spread)) {
    const float time = measure_procedure(procedure, !with_images, 1, close_);
    const std::string latest = script_test_item_base(latest_folder(), procedure.GetFileName());
    float deviation = kNoComparison;
    if (with_images) {
      save_item_document(latest);
      deviation = item_pixel_deviation(base + ".rif", latest + ".rif");
    }
    if (!exists(latest + ".txt")) write_item_text(latest + ".txt", time, deviation, 0);
    const std::string shown = with_images ? format("%.3f", double(deviation)) : "n/a";
    message_ = format("New time: %.2f ms\nOld Time: %.2f ms.\nChange %.1f%%\nPixel Deviation: %s",
                      double(time), double(original), double(time_change_percent(time, original)),
                      shown.c_str());
    show_message_text(message_.c_str());
    return std::isfinite(time);
  }
  const float time = measure_procedure(procedure, false, kScriptTestRuns, close_);
  if (with_images)
    save_item_document(base);
  else if (close_)
    close_();
  if (!write_item_text(base + ".txt", time, 0, 0)) return false;
  message_ = format("Baseline generated for %s.\nTime: %.2f ms",
                    procedure.GetName().substr(0, 255).c_str(), double(time));
  show_message_text(message_.c_str());
  return std::isfinite(time);
}
