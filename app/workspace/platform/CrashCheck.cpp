#include "app/workspace/platform/CrashCheck.h"

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/crash_log.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/os/text.h"
#include "platform/os/url.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

constexpr const wchar_t* kCrashStrings = L"Crash Reports";
// How often the main thread looks whether the check waits for its answer.
constexpr double kQuestionPollSeconds = 0.1;

std::string crash_text(const wchar_t* key) {
  const StringTableEntry* entry = GetStringTables().Find(kCrashStrings, key);
  return entry != nullptr ? bp::WideToUTF8(entry->text) : std::string();
}

std::string with_parameter(std::string text, const char* marker, const std::string& value) {
  const std::string m = marker;
  for (size_t at = text.find(m); at != std::string::npos; at = text.find(m, at + value.size()))
    text.replace(at, m.size(), value);
  return text;
}

int64_t now_milliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One check in progress: its thread, and the hand-over of the question to
// the main thread.
struct CrashCheckRun {
  enum class Stage { kWorking, kWaitingForAnswer, kAsking, kAnswered, kDone };
  std::mutex lock;
  std::condition_variable changed;
  Stage stage = Stage::kWorking;
  CrashChecker checker;
  std::thread worker;
  bp::EventLoopTimerRef timer = 0;

  CrashCheckRun(std::string folder, std::string name, std::string endpoint)
      : checker(std::move(folder), std::move(name), std::move(endpoint)) {}
  CrashCheckRun(const CrashCheckRun&) = delete;
  CrashCheckRun& operator=(const CrashCheckRun&) = delete;
  // A run that ends without its teardown still never leaves the thread
  // running.
  ~CrashCheckRun() {
    if (!worker.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock);
      checker.cancelled = true;
    }
    changed.notify_all();
    worker.join();
  }
};

struct CrashCheckState {
  std::unique_ptr<CrashCheckRun> run;
  std::string folder;  // empty: CrashLogFolder()
  std::optional<std::string> endpoint;
  CrashReportPoster poster;
};

CrashCheckState& crash_state() {
  static CrashCheckState s;
  return s;
}

void join_finished_run() {
  CrashCheckState& s = crash_state();
  if (s.run == nullptr) return;
  if (s.run->timer != 0) bp::RemoveEventLoopTimer(s.run->timer);
  if (s.run->worker.joinable()) s.run->worker.join();
  s.run.reset();
}

// The main thread's turn: the question when the thread waits for it, the
// join when the thread has ended.
void crash_check_tick(void*) {
  CrashCheckRun* run = crash_state().run.get();
  if (run == nullptr) return;
  CrashCheckRun::Stage stage;
  {
    std::lock_guard<std::mutex> hold(run->lock);
    stage = run->stage;
    // The question's own event loop fires this timer too: it asks once.
    if (stage == CrashCheckRun::Stage::kWaitingForAnswer)
      run->stage = CrashCheckRun::Stage::kAsking;
  }
  if (stage == CrashCheckRun::Stage::kWaitingForAnswer) {
    run->checker.displayCrash();
    {
      std::lock_guard<std::mutex> hold(run->lock);
      run->stage = CrashCheckRun::Stage::kAnswered;
    }
    run->changed.notify_all();
  } else if (stage == CrashCheckRun::Stage::kDone) {
    join_finished_run();
  }
}

bool start_crash_check_phase() {
  StartCrashCheck();
  return true;
}

}  // namespace

CrashChecker::CrashChecker(std::string folder, std::string name, std::string address)
    : crash_logs_folder(std::move(folder)),
      application_name(std::move(name)),
      endpoint(std::move(address)),
      home(bp::HomeDir()) {
  if (!crash_logs_folder.empty() && crash_logs_folder.back() != '/') crash_logs_folder += '/';
}

void CrashChecker::checkForCrash(const std::function<bool(CrashChecker&)>& ask) {
  try {
    latest_crash_log.clear();
    report = false;
    latest_crash_log = FindLatestCrashLog(crash_logs_folder, application_name);
    // Without a log the answer is no: the main thread is not troubled.
    report = !latest_crash_log.empty() && ask(*this);
    if (!report || cancelled.load() || !MaySendCrashReportTo(endpoint)) return;
    std::string text;
    const std::string last = bp::ReadWholeFile(crash_logs_folder + latest_crash_log, &text)
                                 ? LastCrashReport(text)
                                 : std::string(kUnreadableCrashReport);
    sends = SendCrashReport(endpoint, CrashReportBody(WithoutHomeFolder(last, home)), &cancelled,
                            poster);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception during check for crash: %s\n", e.what());
  }
}

void CrashChecker::displayCrash() {
  try {
    report = AskAboutCrashLog(crash_logs_folder, latest_crash_log, endpoint);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception during check for crash: %s\n", e.what());
    report = false;
  }
}

std::string FindLatestCrashLog(const std::string& folder, const std::string& name) {
  std::string latest;
  fs::file_time_type latest_time = fs::file_time_type::min();
  bool found = false;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (file.compare(0, name.size(), name) != 0) continue;
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const fs::file_time_type when = it->last_write_time(entry_error);
    if (entry_error) continue;
    if (!found || when > latest_time) {
      found = true;
      latest = file;
      latest_time = when;
    }
  }
  return latest;
}

std::string LastCrashReport(const std::string& log_text) {
  const std::string separator = bp::kCrashReportSeparator;
  const size_t at = log_text.rfind(separator);
  return at == std::string::npos ? log_text : log_text.substr(at + separator.size());
}

std::string WithoutHomeFolder(const std::string& report, const std::string& home) {
  const std::string folder = bp::WithoutTrailingSlash(home);
  if (folder.empty() || folder == "/") return report;
  return with_parameter(report, folder.c_str(), "~");
}

std::string CrashReportBody(const std::string& report) {
  const std::string boundary = kCrashReportBoundary;
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"crashlog\"\r\n\r\n" +
         report + "\r\n--" + boundary + "--\r\n";
}

std::string CrashReportContentType() {
  return std::string("multipart/form-data; boundary=") + kCrashReportBoundary;
}

bool MaySendCrashReportTo(const std::string& url) {
  bp::UrlOrigin origin;
  if (url.empty() || !bp::ParseUrlOrigin(url, &origin)) return false;
  return origin.scheme == "https" || bp::IsLoopbackHost(origin.host);
}

int SendCrashReport(const std::string& endpoint, const std::string& body,
                    const std::atomic<bool>* cancel, const CrashReportPoster& poster) {
  bp::UrlOrigin origin;
  if (!MaySendCrashReportTo(endpoint) || !bp::ParseUrlOrigin(endpoint, &origin)) return 0;
  std::string url = endpoint;
  int sends = 0;
  while (sends < kMaxCrashReportSends && (cancel == nullptr || !cancel->load())) {
    const bp::FormPostReply reply =
        poster
            ? poster(url, CrashReportContentType(), kCrashReportUserAgent, body, cancel)
            : bp::PostFormBody(url, CrashReportContentType(), kCrashReportUserAgent, body, cancel);
    ++sends;
    if (!reply.answered || reply.redirect.empty() || reply.redirect == url) break;
    // The report goes on only to the endpoint's own origin.
    bp::UrlOrigin next;
    if (!bp::ParseUrlOrigin(reply.redirect, &next) || !(next == origin)) break;
    url = reply.redirect;
  }
  return sends;
}

bool AskAboutCrashLog(const std::string& folder, const std::string& log,
                      const std::string& endpoint) {
  if (log.empty()) return false;
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += log;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const int64_t written = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  if (written <= bp::GetUserDefaultInt64(kLastCrashQuestionKey)) return false;
  // A run nobody answers asks nothing; the log waits for the next start.
  if (silent_mode() || !bp::HasAlertRunner()) return false;
  // The question names the program as its menus do.
  const StringTableEntry* brand = GetStringTables().Find(L"Branding", L"AppName");
  const std::string app = brand != nullptr ? bp::WideToUTF8(brand->text) : "Brushwerk";
  const bool can_send = MaySendCrashReportTo(endpoint);
  bp::AlertPanel panel;
  panel.headline = crash_text(L"WANT_TO_SEND_CRASH_TITLE");
  if (can_send) {
    panel.informative = with_parameter(crash_text(L"WANT_TO_SEND_CRASH"), "^0", app);
    panel.default_button = crash_text(L"WANT_TO_SEND_CRASH_SEND");
    panel.alternate_button = crash_text(L"WANT_TO_SEND_CRASH_DONT_SEND");
  } else {
    panel.informative =
        with_parameter(with_parameter(crash_text(L"CRASH_REPORT_KEPT"), "^0", app), "^1", path);
    panel.default_button = crash_text(L"CRASH_REPORT_SHOW");
    panel.alternate_button = crash_text(L"CRASH_REPORT_CLOSE");
  }
  const bp::AlertPanelAnswer answer = bp::RunAlertPanel(panel);
  if (answer == bp::AlertPanelAnswer::kNone) return false;
  bp::SetUserDefaultInt64(kLastCrashQuestionKey, now_milliseconds());
  if (answer != bp::AlertPanelAnswer::kDefault) return false;
  if (!can_send) {
    bp::OpenURLWithDefaultApplication(bp::FileURLOfPath(path));
    return false;
  }
  return true;
}

void StartCrashCheck() {
  CrashCheckState& s = crash_state();
  if (s.run != nullptr) return;
  const std::string folder = s.folder.empty() ? bp::CrashLogFolder() : s.folder;
  const std::string endpoint = s.endpoint ? *s.endpoint : crash_text(L"CRASH_REPORT_CGI_URL");
  s.run = std::make_unique<CrashCheckRun>(folder, kCrashLogApplicationName, endpoint);
  CrashCheckRun* run = s.run.get();
  run->checker.poster = s.poster;
  run->timer = bp::InstallEventLoopTimer(kQuestionPollSeconds, kQuestionPollSeconds,
                                         &crash_check_tick, nullptr);
  run->worker = std::thread([run] {
    run->checker.checkForCrash([run](CrashChecker& checker) {
      std::unique_lock<std::mutex> hold(run->lock);
      run->stage = CrashCheckRun::Stage::kWaitingForAnswer;
      run->changed.wait(hold, [&] {
        return run->stage == CrashCheckRun::Stage::kAnswered || checker.cancelled.load();
      });
      return run->stage == CrashCheckRun::Stage::kAnswered && !checker.cancelled.load() &&
             checker.report;
    });
    {
      std::lock_guard<std::mutex> hold(run->lock);
      run->stage = CrashCheckRun::Stage::kDone;
    }
    run->changed.notify_all();
  });
}

void StopCrashCheck() {
  CrashCheckRun* run = crash_state().run.get();
  if (run == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(run->lock);
    run->checker.cancelled = true;
  }
  run->changed.notify_all();
  join_finished_run();
}

bool crash_check_running() {
  return crash_state().run != nullptr;
}

const bw::startup::Phase kCrashCheckPhase{"crash check", 0, &start_crash_check_phase};
const bw::startup::Teardown kCrashCheckTeardown{"crash check", &StopCrashCheck};

void set_crash_check_folder_for_tests(const std::string& folder) {
  crash_state().folder = folder;
}

void set_crash_check_endpoint_for_tests(const std::string* endpoint) {
  crash_state().endpoint =
      endpoint != nullptr ? std::optional<std::string>(*endpoint) : std::optional<std::string>();
}

void set_crash_report_poster_for_tests(CrashReportPoster poster) {
  crash_state().poster = std::move(poster);
}

void reset_crash_check_for_tests() {
  StopCrashCheck();
  crash_state() = CrashCheckState{};
}
