#include "app/services/Status.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

std::vector<int16_t>& shown() {
  static std::vector<int16_t> list;
  return list;
}

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shown().clear();
    const fs::path dir = bwtest::FreshDir("status");
    setenv("BRUSHWERK_RESOURCES", dir.c_str(), 1);
    bwtest::WriteFileBytes(
        dir / "StringData.xml",
        R"(<s><category key="Str#">)"
        R"(<string key="1_31" value="The file is damaged."/>)"
        R"(<string key="1_40" value="The layer ^0 is locked."/>)"
        R"(<string key="10_2" value="The script names a command this version does not know."/>)"
        R"(</category><category key="Error Messages">)"
        R"(<string key="File could not be opened" value="The file could not be opened:"/>)"
        R"(</category></s>)");
    log_ = bwtest::FreshDir("log") / "alert_log.txt";
    set_alert_log_path(log_.string());
    set_silent_mode(true);
    set_shown_message_watcher([](int16_t n) { shown().push_back(n); });
  }
  std::string Log() const { return bwtest::ReadFileBytes(log_); }
  fs::path log_;
};

TEST_F(StatusTest, TextIsTheMessageWithItsDetailNeverANumber) {
  Status keyed =
      Status::keyed("Error Messages", "File could not be opened", kVXErrNotFound, "a.rif");
  Status unknown_command = Status::table_message(10, 2, kVXErrGeneral, "Cut");
  unknown_command.line = 7;
  const struct {
    Status status;
    const char* text;
  } cases[] = {
      {Status::alert(31, kVXErrBadPosition), "The file is damaged."},
      {Status::alert(40, kVXErrGeneral, "Sky"), "The layer Sky is locked."},
      // A message the tables lack says what its code says, not "~1_19~".
      {Status::alert(19, kVXErrNotSupported), "the format is not supported"},
      {Status::alert(19), "the operation failed"},
      {Status::from_code(kVXErrPermission, "x is outside"), "permission denied: x is outside"},
      {keyed, "The file could not be opened: a.rif (no such file or folder)"},
      {Status::keyed("Error Messages", "File could not be opened", kVXErrGeneral),
       "The file could not be opened"},
      {Status::keyed("Error Messages", "No such key"), "the operation failed"},
      {unknown_command, "The script names a command this version does not know: Cut"},
      {Status::alert(31, kVXErrBadPosition, "(read 3 of 16 rows)"),
       "The file is damaged (read 3 of 16 rows)"},
      {Status::success(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text) << c.text;

  // The command-line line names the file once, and the line when there is one.
  EXPECT_EQ(status_line("brushwerk", "a.rif", keyed),
            "brushwerk: a.rif: The file could not be opened (no such file or folder)");
  EXPECT_EQ(status_line("brushwerk", "s.txt", unknown_command),
            "brushwerk: s.txt:7: The script names a command this version does not know: Cut");
}

TEST_F(StatusTest, ScopesKeepTheFirstFailureForTheirOwner) {
  {
    FailureScope outer;
    {
      FailureScope inner;
      EXPECT_TRUE(failure_scope_open());
      report_failure(Status::alert(31, kVXErrBadPosition));
      report_failure(Status::alert(40));  // a later, vaguer report of the same failure
      report_failure(Status::success());
      ASSERT_TRUE(inner.failed());
      EXPECT_EQ(inner.status().message, 31);
      EXPECT_FALSE(outer.failed());
      // The inner owner hands on what it was told, in order.
      inner.pass_on();
      EXPECT_FALSE(inner.failed());
    }
    ASSERT_TRUE(outer.failed());
    const Status why = outer.take();
    EXPECT_EQ(why.message, 31);
    EXPECT_FALSE(outer.failed());
  }
  // Nothing was shown or logged while a scope held it.
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(Log(), "");
  EXPECT_FALSE(failure_scope_open());

  // With no scope open a report is shown at once, as an alert always was.
  report_failure(Status::alert(31));
  EXPECT_EQ(shown(), std::vector<int16_t>{31});
  EXPECT_EQ(Log(), "Alert: The file is damaged.\n");
  {
    FailureScope scope;
    report_failure(Status::alert(31));
    report_failure(Status::alert(40, kVXErrGeneral, "Sky"));
    scope.pass_on();
  }
  EXPECT_EQ(shown(), (std::vector<int16_t>{31, 31, 40}));
  {
    // An owner that tells each report itself takes them all, in order.
    FailureScope scope;
    report_failure(Status::alert(31));
    report_failure(Status::alert(40));
    const std::vector<Status> all = scope.take_all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].message, 40);
    EXPECT_FALSE(scope.failed());
  }
  EXPECT_EQ(shown().size(), 3u);
}

TEST_F(StatusTest, ResultHoldsAValueOrAFailure) {
  const Result<int> value(5);
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(value.value(), 5);
  EXPECT_TRUE(value.status().ok());
  const Result<int> failed(Status::alert(31, kVXErrBadPosition));
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().code, kVXErrBadPosition);
  // A result made from a success without a value is still a failure.
  EXPECT_FALSE(Result<int>(Status::success()).status().ok());
}

}  // namespace
