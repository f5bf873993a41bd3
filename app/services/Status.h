// What a failed operation hands to its caller: a status code of the
// foundation's code space, the message the user is to read (a numbered
// message, or a keyed text of the string tables), a detail (a path, a value)
// and, for a script, the line. Readers, writers and the script import answer
// one; the layer that talks to the user (the file commands, the script
// player's caller, the headless runner, fmtcli) shows it or logs it once.
//
// Where a failure happens deep below a function that can still only answer
// null or false, it is reported with report_failure(): while a FailureScope
// is open on this thread the first report is kept for the scope's owner,
// which carries it on as its own answer; with no scope open it is shown at
// once, as every alert was before. The first report is kept because the
// later ones of one failure (a reader's "damaged", then its caller's "not
// opened") only repeat it less precisely.
//
// Main thread only, like the alerts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/VXStatus.h"

struct Status {
  VXStatus code = kVXNoErr;
  // The message: entry `message` of numbered table `table` (table 1: the
  // general messages that show_alert shows), unless `key` names a keyed
  // text ("Section|Key") of the string tables. 0 and empty: no message of
  // its own; the text then comes from the code.
  int16_t table = 1;
  int16_t message = 0;
  std::string key;
  // Filled into the message's "^0", or said after it: after a colon, or,
  // when it is in parentheses, after a space.
  std::string detail;
  // The texts a numbered alert fills its "^1" to "^3" with (system
  // encoding), which its alert is shown with in place of whatever texts
  // were set before; index 0 is unused, "^0" being the detail. None: the
  // alert takes the texts as they stand.
  std::optional<std::array<std::string, 4>> params;
  // The script line the failure is on; 0 for none.
  int32_t line = 0;

  bool ok() const { return code == kVXNoErr; }
  // A failure with nothing to tell: the user declined or cancelled, or has
  // been asked already.
  bool cancelled() const { return code == kVXErrUserCancelled; }

  static Status success() { return Status{}; }
  // A numbered message of the general table.
  static Status alert(int16_t message, VXStatus code = kVXErrGeneral, std::string detail = {});
  // A numbered message of another table.
  static Status table_message(int16_t table, int16_t message, VXStatus code = kVXErrGeneral,
                              std::string detail = {});
  // A keyed text ("Section", "Key").
  static Status keyed(const std::string& section, const std::string& key,
                      VXStatus code = kVXErrGeneral, std::string detail = {});
  // A status with only a code (and a detail); its text is the code's.
  static Status from_code(VXStatus code, std::string detail = {});
  // A numbered message of the general table with its "^1" to "^3" (empty
  // ones shown empty).
  static Status alert_with(int16_t message, std::string p1 = {}, std::string p2 = {},
                           std::string p3 = {}, VXStatus code = kVXErrGeneral);
};

// The code of a system error number (errno).
VXStatus status_code_from_errno(int error);

// Why `path` cannot be read as a file ("File could not be opened" with the
// reason's code: missing, not a regular file, not readable; the path as its
// detail), or success when it can.
Status readable_file_status(const std::string& path);

// A value, or the status saying why there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts
  Result(Status status) : status_(std::move(status)) {
    if (status_.ok()) status_.code = kVXErrGeneral;  // a result without a value is a failure
  }
  bool ok() const { return value_.has_value(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  // The value, or `fallback` for a failure.
  T value_or(T fallback) const { return value_.value_or(std::move(fallback)); }
  const Status& status() const { return status_; }

 private:
  std::optional<T> value_;
  Status status_;
};

// The text the user reads: the message's text from the string tables with
// its parameter filled, or, where the tables have no text for it, what the
// code says. Never a bare number. UTF-8.
std::string status_text(const Status& status);

// The one line a command-line program prints for a failure:
// "<program>: <file>[:<line>]: <reason>", the reason without a detail that
// only repeats the file. No line end.
std::string status_line(const std::string& program, const std::string& file, const Status& status);

// Shows the status's message as its alert (logged in a headless run).
// Nothing for a success.
void show_status(const Status& status);

// While open, the first failure reported on this thread is kept here rather
// than shown. Scopes nest: a scope's owner passes what it kept on with
// report_failure(), to the next scope out or to the user.
class FailureScope {
 public:
  FailureScope();
  ~FailureScope();
  FailureScope(const FailureScope&) = delete;
  FailureScope& operator=(const FailureScope&) = delete;
  bool failed() const { return !kept_.ok(); }
  const Status& status() const { return kept_; }
  // Takes the first failure, leaving the scope without one (the later
  // reports are dropped: they only repeat it).
  Status take();
  // Takes every report kept, in order: for an owner whose work succeeded
  // and that tells the user of each itself.
  std::vector<Status> take_all();
  void keep(const Status& status);
  // Reports everything kept, in order, to the next scope out or the user,
  // as if no scope had been open; for an owner whose work succeeded all
  // the same, or that is not the one to tell the user.
  void pass_on();

 private:
  FailureScope* outer_;
  Status kept_;
  std::vector<Status> later_;
};

// To the innermost open scope, or shown now when none is open.
void report_failure(const Status& status);

// A script player's answer for a command it ran: true on success; a
// failure other than a cancel is reported (report_failure) once, here.
inline bool played_ok(const Status& status) {
  if (status.ok()) return true;
  if (!status.cancelled()) report_failure(status);
  return false;
}
// The same for a failure that has something to tell (not cancelled()).
void report_unless_cancelled(const Status& status);
// Whether a scope is open (the reporter then shows nothing).
bool failure_scope_open();

// Tests: no scope open.
void reset_status_for_tests();
