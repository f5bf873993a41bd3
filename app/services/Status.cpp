#include "app/services/Status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"

#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"

namespace {

FailureScope*& innermost_scope() {
  static FailureScope* scope = nullptr;
  return scope;
}

// What a code says where no message of the string tables does; the codes
// the file paths answer have words of their own.
const char* code_text(VXStatus code) {
  switch (code) {
    case kVXErrNotFound:
      return "no such file or folder";
    case kVXErrPermission:
    case kVXErrFileLocked:
    case kVXErrVolumeLocked:
      return "permission denied";
    case kVXErrIO:
      return "input/output error";
    case kVXErrEndOfFile:
      return "the file ends before its data";
    case kVXErrBadPosition:
      return "the file is damaged";
    case kVXErrKindMismatch:
      return "not a regular file";
    case kVXErrNoMemory:
    case kVXErrMemoryFull:
      return "not enough memory";
    case kVXErrNotSupported:
      return "the format is not supported";
    case kVXErrUserCancelled:
      return "cancelled";
    case kVXErrParameter:
      return "a value is out of range";
    default:
      return "the operation failed";
  }
}

// The tables answer a placeholder ("~1_19~") for a text they lack: that is
// no text for a user.
bool is_placeholder(const std::string& text) {
  return text.empty() || (text.size() >= 2 && text.front() == '~' && text.back() == '~');
}

std::string table_text(const Status& s) {
  if (!s.key.empty()) {
    const size_t bar = s.key.find('|');
    const std::string section = bar == std::string::npos ? std::string() : s.key.substr(0, bar);
    const std::string key = bar == std::string::npos ? s.key : s.key.substr(bar + 1);
    if (section == "Str#") {
      // "Str#|<table>_<index>": a numbered string by its key.
      const size_t under = key.find('_');
      if (under != std::string::npos) {
        std::wstring text;
        if (LookupIndexedString(text, int16_t(std::stoi(key.substr(0, under))),
                                int16_t(std::stoi(key.substr(under + 1)))))
          return WStringToUTF8(text);
      }
      return std::string();
    }
    if (!GetStringTables().Contains(UTF8ToWString(section), UTF8ToWString(key)))
      return std::string();
    return WStringToUTF8(GetStringTables().Lookup(UTF8ToWString(section), UTF8ToWString(key)));
  }
  if (s.message == 0) return std::string();
  std::wstring text;
  if (!LookupIndexedString(text, s.table, s.message)) return std::string();
  return WStringToUTF8(text);
}

// A message's "^1" to "^3" filled as its alert fills them.
std::string fill_params(const std::string& text, const Status& s) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (s.params && text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '1' &&
        text[i + 1] <= '3') {
      out += WStringToUTF8(SystemStringToWString((*s.params)[size_t(text[i + 1] - '0')]));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

Status readable_file_status(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return Status::keyed("Error Messages", "File could not be opened",
                         status_code_from_errno(errno), path);
  if (!S_ISREG(st.st_mode))
    return Status::keyed("Error Messages", "File could not be opened", kVXErrKindMismatch, path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Status::keyed("Error Messages", "File could not be opened",
                         status_code_from_errno(errno), path);
  ::close(fd);
  return Status::success();
}

VXStatus status_code_from_errno(int error) {
  if (error == 0) return kVXNoErr;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kVXErrNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kVXErrPermission;
    case ENOMEM:
      return kVXErrNoMemory;
    case EISDIR:
      return kVXErrKindMismatch;
    case ENOSPC:
    case EDQUOT:
    case EIO:
      return kVXErrIO;
    default:
      return kVXErrGeneral;
  }
}

Status Status::alert(int16_t message, VXStatus code, std::string detail) {
  return table_message(kGeneralMessages, message, code, std::move(detail));
}

Status Status::table_message(int16_t table, int16_t message, VXStatus code, std::string detail) {
  Status s;
  s.code = code;
  s.table = table;
  s.message = message;
  s.detail = std::move(detail);
  return s;
}

Status Status::keyed(const std::string& section, const std::string& key, VXStatus code,
                     std::string detail) {
  Status s;
  s.code = code;
  s.key = section + "|" + key;
  s.detail = std::move(detail);
  return s;
}

Status Status::alert_with(int16_t message, std::string p1, std::string p2, std::string p3,
                          VXStatus code) {
  Status s = alert(message, code);
  s.params = std::array<std::string, 4>{std::string(), std::move(p1), std::move(p2), std::move(p3)};
  return s;
}

Status Status::from_code(VXStatus code, std::string detail) {
  Status s;
  s.code = code;
  s.detail = std::move(detail);
  return s;
}

std::string status_text(const Status& s) {
  if (s.ok()) return std::string();
  std::string text = fill_params(table_text(s), s);
  const bool own_text = !is_placeholder(text);
  if (!own_text) text = code_text(s.code);
  if (!s.detail.empty()) {
    const size_t param = text.find("^0");
    if (param != std::string::npos) {
      text.replace(param, 2, s.detail);
    } else if (s.detail.front() == '(') {
      // A detail in parentheses qualifies the sentence: "... truncated (read
      // 3 of 16 rows)".
      if (!text.empty() && text.back() == '.') text.pop_back();
      text += " " + s.detail;
    } else {
      // "... does not know." with its detail reads "... does not know: x".
      if (!text.empty() && text.back() == '.') text.pop_back();
      text += (!text.empty() && text.back() == ':' ? " " : ": ") + s.detail;
    }
  } else {
    // A text written to be followed by its detail ("could not be opened:")
    // ends without the colon when there is none.
    if (!text.empty() && text.back() == ':') text.pop_back();
    const size_t param = text.find("^0");
    if (param != std::string::npos) text.erase(param, 2);
  }
  // A message of its own that does not say the code's words gets them when
  // they add something: "could not be opened" says nothing of why.
  if (own_text && s.code != kVXErrGeneral && s.code != kVXErrBadPosition) {
    const std::string why = code_text(s.code);
    if (text.find(why) == std::string::npos) text += " (" + why + ")";
  }
  return text;
}

std::string status_line(const std::string& program, const std::string& file, const Status& s) {
  Status said = s;
  if (said.detail == file) said.detail.clear();
  if (said.ok()) said.code = kVXErrGeneral;
  std::string line = program + ": " + file;
  if (s.line > 0) line += ":" + std::to_string(s.line);
  return line + ": " + status_text(said);
}

void show_status(const Status& s) {
  if (s.ok()) return;
  if (!s.key.empty()) {
    const size_t bar = s.key.find('|');
    if (bar != std::string::npos)
      show_keyed_message(s.key.substr(0, bar).c_str(), s.key.substr(bar + 1).c_str(), s.detail);
    return;
  }
  // A general message is its alert, as the code that failed showed it
  // before (the detail is for the lines of a headless run).
  if (s.message != 0 && s.table == kGeneralMessages) {
    if (s.params) {
      const std::string texts[4] = {std::string(), (*s.params)[1], (*s.params)[2], (*s.params)[3]};
      set_alert_param_texts(texts);
    }
    show_alert(s.message);
    return;
  }
  // A message of another table, a detail, or only a code: its text as the
  // message of alert 6.
  const std::string text = WStringToSystemString(UTF8ToWString(status_text(s))).substr(0, 255);
  unsigned char p[256];
  p[0] = static_cast<unsigned char>(text.size());
  text.copy(reinterpret_cast<char*>(p + 1), text.size());
  show_table_message(0, 0, p);
}

FailureScope::FailureScope() : outer_(innermost_scope()) {
  innermost_scope() = this;
}

FailureScope::~FailureScope() {
  innermost_scope() = outer_;
}

Status FailureScope::take() {
  Status s = std::move(kept_);
  kept_ = Status{};
  later_.clear();
  return s;
}

void FailureScope::keep(const Status& status) {
  if (status.ok()) return;
  if (kept_.ok())
    kept_ = status;
  else
    later_.push_back(status);
}

void FailureScope::pass_on() {
  const std::vector<Status> all = take_all();
  // Reported from outside this scope.
  FailureScope* const self = innermost_scope();
  innermost_scope() = outer_;
  for (const Status& s : all) report_failure(s);
  innermost_scope() = self;
}

std::vector<Status> FailureScope::take_all() {
  std::vector<Status> all;
  if (!kept_.ok()) all.push_back(std::move(kept_));
  for (Status& s : later_) all.push_back(std::move(s));
  kept_ = Status{};
  later_.clear();
  return all;
}

void report_failure(const Status& status) {
  if (status.ok()) return;
  if (FailureScope* scope = innermost_scope()) {
    scope->keep(status);
    return;
  }
  show_status(status);
}

void report_unless_cancelled(const Status& status) {
  if (!status.cancelled()) report_failure(status);
}

bool failure_scope_open() {
  return innermost_scope() != nullptr;
}

void reset_status_for_tests() {
  innermost_scope() = nullptr;
}
