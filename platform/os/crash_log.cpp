#include "platform/os/crash_log.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <ctime>

#include "platform/os/paths.h"

namespace bw::platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathCapacity = 4096;
constexpr size_t kNameCapacity = 256;
constexpr size_t kHeadCapacity = 512;
constexpr int kMaxFrames = 128;
// Room for the handler on an overflowed stack.
constexpr size_t kSignalStackSize = size_t{64} * 1024;

// What the handler reads: written before the handlers are installed.
struct CrashLogSetting {
  char folder[kPathCapacity] = {};
  char name[kNameCapacity] = {};
};
CrashLogSetting g_setting;
volatile sig_atomic_t g_writing = 0;

// Appends without allocating: the handler's only text tool.
struct FixedText {
  char* out;
  size_t capacity;
  size_t length = 0;
  void add(const char* text) {
    for (; *text != '\0' && length + 1 < capacity; ++text) out[length++] = *text;
    out[length] = '\0';
  }
  void add_number(long long value, int digits) {
    char reversed[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(value);
    do {
      reversed[n++] = char('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 23);
    while (n < digits && n < 23) reversed[n++] = '0';
    if (negative) add("-");
    char forward[24];
    for (int i = 0; i < n; ++i) forward[i] = reversed[n - 1 - i];
    forward[n] = '\0';
    add(forward);
  }
};

// The calendar date of a count of days since 1970-01-01 (proleptic
// Gregorian), without the C library's time zone machinery.
void civil_from_days(long long days, long long* year, int* month, int* day) {
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  *day = int(doy - (153 * mp + 2) / 5 + 1);
  *month = int(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

struct UtcTime {
  long long year;
  int month, day, hour, minute, second;
};
UtcTime utc_of(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  UtcTime t{};
  civil_from_days(days, &t.year, &t.month, &t.day);
  t.hour = int(rest / 3600);
  t.minute = int(rest / 60 % 60);
  t.second = int(rest % 60);
  return t;
}

const char* signal_name(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// "YYYY-MM-DD", `between`, then hours, minutes and seconds of two digits
// each, `time_mark` between them.
void add_utc_time(FixedText& text, long long seconds, const char* between, const char* time_mark) {
  const UtcTime t = utc_of(seconds);
  text.add_number(t.year, 4);
  text.add("-");
  text.add_number(t.month, 2);
  text.add("-");
  text.add_number(t.day, 2);
  text.add(between);
  text.add_number(t.hour, 2);
  text.add(time_mark);
  text.add_number(t.minute, 2);
  text.add(time_mark);
  text.add_number(t.second, 2);
}

void format_file_name(FixedText& text, const char* name, long long seconds) {
  text.add(name);
  text.add("_");
  add_utc_time(text, seconds, "-", "");
  text.add(".crash");
}

void format_head(FixedText& text, const char* name, int signal_number, long long seconds) {
  text.add("Process: ");
  text.add(name);
  text.add("\nSignal: ");
  text.add_number(signal_number, 1);
  text.add(" (");
  text.add(signal_name(signal_number));
  text.add(")\nDate: ");
  add_utc_time(text, seconds, " ", ":");
  text.add(" UTC\n\nCall stack:\n");
}

void write_all(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) return;
    bytes += n;
    size -= size_t(n);
  }
}

size_t length_of(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

void write_report(int signal_number) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char path[kPathCapacity + kNameCapacity + 64];
  FixedText path_text{path, sizeof path};
  path_text.add(g_setting.folder);
  path_text.add("/");
  format_file_name(path_text, g_setting.name, now.tv_sec);
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    write_all(fd, kCrashReportSeparator, length_of(kCrashReportSeparator));
  char head[kHeadCapacity];
  FixedText head_text{head, sizeof head};
  format_head(head_text, g_setting.name, signal_number, now.tv_sec);
  write_all(fd, head, head_text.length);
  void* frames[kMaxFrames];
  const int count = ::backtrace(frames, kMaxFrames);
  ::backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
}

void on_fatal_signal(int signal_number) {
  if (g_writing == 0) {
    g_writing = 1;
    write_report(signal_number);
  }
  // The handler was installed to run once: the signal now takes its
  // default course (the process ends as it would have).
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

bool copy_into(char* out, size_t capacity, const std::string& text) {
  if (text.size() + 1 > capacity || text.find('\0') != std::string::npos) return false;
  for (size_t i = 0; i < text.size(); ++i) out[i] = text[i];
  out[text.size()] = '\0';
  return true;
}

bool valid_name(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

std::string CrashLogFolder() {
  return UserStateDir() + "/CrashReports";
}

bool InstallCrashLog(const std::string& folder, const std::string& name) {
  if (!valid_name(name) || !MakeDirs(folder, 0700)) return false;
  CrashLogSetting setting;
  if (!copy_into(setting.folder, sizeof setting.folder, WithoutTrailingSlash(folder)) ||
      !copy_into(setting.name, sizeof setting.name, name))
    return false;
  // The first call of backtrace loads the unwinder, which allocates: done
  // now, never in the handler.
  void* frame[1];
  (void)::backtrace(frame, 1);
  static std::array<char, kSignalStackSize>* stack = nullptr;
  if (stack == nullptr) {
    stack = new std::array<char, kSignalStackSize>();
    stack_t alternate{};
    alternate.ss_sp = stack->data();
    alternate.ss_size = stack->size();
    if (::sigaltstack(&alternate, nullptr) != 0) return false;
  }
  g_setting = setting;
  struct sigaction action {};
  action.sa_handler = &on_fatal_signal;
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : kFatalSignals)
    if (::sigaction(s, &action, nullptr) != 0) return false;
  return true;
}

std::string CrashReportHead(const std::string& name, int signal_number, long long utc_seconds) {
  char head[kHeadCapacity];
  FixedText text{head, sizeof head};
  format_head(text, name.c_str(), signal_number, utc_seconds);
  return std::string(head, text.length);
}

std::string CrashLogFileName(const std::string& name, long long utc_seconds) {
  char file[kNameCapacity + 64];
  FixedText text{file, sizeof file};
  format_file_name(text, name.c_str(), utc_seconds);
  return std::string(file, text.length);
}

}  // namespace bw::platform
