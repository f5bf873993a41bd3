// The application's own crash log: when the process dies of a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) a report is written to
// "<folder>/<name>_<UTC time>.crash" before the signal takes its default
// course, so that the next start can offer it (app/workspace/platform/
// CrashCheck.h).
//
// A report holds the program's name, the signal, the UTC time and the call
// stack (one frame a line, as the C library names them); nothing of the
// environment, the documents or the user. A file that already holds a
// report (a second crash in the same second) gets the new one after
// kCrashReportSeparator, so a log file collects several reports, the newest
// last. The folder is made with mode 0700 and the files with 0600: the
// stack names the program's folders.
//
// The handler runs on a signal stack of its own on the thread that installed
// it (an overflow of the main thread's stack still gets its report) and
// uses only calls that are safe in a signal handler; every path and name it
// needs is prepared by InstallCrashLog. The handlers are
// the process's: install them once, from the program's entry point, never
// in tests that share the process with a sanitizer's own handlers.
#pragma once

#include <string>

namespace bw::platform {

// The text between two reports of one log file.
inline constexpr const char* kCrashReportSeparator = "\n\n**********\n\n";

// The folder of this user's crash logs: "CrashReports" in UserStateDir.
std::string CrashLogFolder();

// Installs the handlers writing `name`'s reports into `folder` (made when
// missing). False when the folder cannot be made or a handler installed;
// a second call replaces the folder and name.
bool InstallCrashLog(const std::string& folder, const std::string& name);

// The report text the handler writes for `signal_number` at `utc_seconds`,
// without the stack (for tests; the handler writes the same bytes).
std::string CrashReportHead(const std::string& name, int signal_number, long long utc_seconds);

// "<name>_YYYY-MM-DD-HHMMSS.crash" for `utc_seconds`.
std::string CrashLogFileName(const std::string& name, long long utc_seconds);

}  // namespace bw::platform
