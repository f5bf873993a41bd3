// The crash-report check: when the application crashed during an earlier
// run, its crash log (platform/os/crash_log.h) is in the crash logs folder.
// At start-up the newest log of this program is found, the user is asked
// once about it, and only when the user agrees is its last report posted to
// the collection endpoint as a form upload.
//
// What leaves the machine, and when:
//  - nothing without the user's "Send", and nothing when the endpoint
//    setting "CRASH_REPORT_CGI_URL" (string table "Crash Reports", shipped
//    empty) is empty: the question then says where the report is kept and
//    offers to show it instead of sending it;
//  - only the log's last report (a log collects several, separated by
//    kCrashReportSeparator), with the home folder written as "~";
//  - only to an https endpoint (plain http only to this machine's loopback
//    addresses), and a redirect is followed only to the endpoint's own
//    scheme, host and port, at most kMaxCrashReportSends sends in all.
//
// A log is offered when it is newer than the last question, stored in
// milliseconds since 1970 as the user default kLastCrashQuestionKey; the
// time is stored whenever a question was answered, whatever the answer. A
// run that shows no questions (silent mode, or no one to answer) asks
// nothing and stores nothing, so the log is offered at the next start.
//
// The search, the reading and the upload run on a thread of their own; the
// question runs on the main thread, from an event-loop timer, while the
// thread waits. The end of the run (StopCrashCheck, a teardown) cancels a
// send in progress and joins the thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/form_post.h"
#include "platform/os/startup_steps.h"

// The program whose logs are looked for (the executable's name).
inline constexpr const char* kCrashLogApplicationName = "brushwerk";
// The user default holding the time of the last question.
inline constexpr const char* kLastCrashQuestionKey = "LastCrashReportQuestion";
inline constexpr const char* kCrashReportBoundary = "0xKhTmLbOuNdArY";
inline constexpr const char* kCrashReportUserAgent = "Brushwerk-CrashReporter/1";
inline constexpr const char* kUnreadableCrashReport = "*** Couldn't read Report ***";
inline constexpr int kMaxCrashReportSends = 5;

// How one send goes out (tests give their own).
using CrashReportPoster = std::function<bw::platform::FormPostReply(
    const std::string& url, const std::string& content_type, const std::string& user_agent,
    const std::string& body, const std::atomic<bool>* cancel)>;

class CrashChecker {
 public:
  CrashChecker(std::string folder, std::string application_name, std::string endpoint);

  // On the checker's own thread: finds the newest log, has `ask` answer
  // the question (the caller runs it on the main thread and waits), then,
  // when the answer is yes, sends the log's last report. Any failure is
  // logged and ends the check.
  void checkForCrash(const std::function<bool(CrashChecker&)>& ask);
  // The question (main thread): sets `report` to the answer.
  void displayCrash();

  std::string crash_logs_folder;  // ends with "/"
  std::string latest_crash_log;   // a file name in the folder; empty: none
  std::string application_name;
  std::string endpoint;
  std::string home;          // written as "~" in what is sent
  CrashReportPoster poster;  // empty: PostFormBody
  bool report = false;
  int sends = 0;  // how many requests the check made
  std::atomic<bool> cancelled{false};
};

// The name of the regular file in `folder` whose name begins with `name`
// and whose modification time is the latest (the first found among equal
// ones); empty when there is none.
std::string FindLatestCrashLog(const std::string& folder, const std::string& name);
// The last report of a log's text.
std::string LastCrashReport(const std::string& log_text);
// `report` with every occurrence of the home folder `home` as "~".
std::string WithoutHomeFolder(const std::string& report, const std::string& home);
// The upload's body and its Content-Type.
std::string CrashReportBody(const std::string& report);
std::string CrashReportContentType();
// Whether `url` may receive a report: https, or http to a loopback host.
bool MaySendCrashReportTo(const std::string& url);
// Posts `body` to `endpoint`, following redirects to the endpoint's own
// origin, at most kMaxCrashReportSends sends, through `poster` (empty:
// PostFormBody); answers the number of sends. Nothing goes to an address
// MaySendCrashReportTo refuses.
int SendCrashReport(const std::string& endpoint, const std::string& body,
                    const std::atomic<bool>* cancel, const CrashReportPoster& poster = {});

// The question about `log` in `folder` (main thread): true when the user
// chose to send it. Asks only when the log is newer than the last
// question, and stores the question's time when it was answered.
bool AskAboutCrashLog(const std::string& folder, const std::string& log,
                      const std::string& endpoint);

// Start-up: one check on its thread (phase 59; a running check is left as
// it is). The end of the run: cancels and joins it.
void StartCrashCheck();
void StopCrashCheck();
// Whether a check's thread has not been joined yet.
bool crash_check_running();

extern const bw::startup::Phase kCrashCheckPhase;
extern const bw::startup::Teardown kCrashCheckTeardown;

// Tests: the folder searched (empty: CrashLogFolder()), the endpoint (null:
// the string table's), the sender (null: PostFormBody).
void set_crash_check_folder_for_tests(const std::string& folder);
void set_crash_check_endpoint_for_tests(const std::string* endpoint);
void set_crash_report_poster_for_tests(CrashReportPoster poster);
// Tests: the check stopped, the overrides gone.
void reset_crash_check_for_tests();
