// The crash log: a fatal signal leaves a private report named after the
// program and the time, and the process still ends by that signal; the
// addresses a report may be sent to are read strictly.
#include "platform/os/crash_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/form_post.h"
#include "support/test_env.h"

namespace crash_log_test {
namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

TEST(CrashLog, NamesAndHeadsCarryTheUtcTime) {
  // 2027-01-01 21:50:07 UTC.
  EXPECT_EQ(bp::CrashLogFileName("brushwerk", 1798840207), "brushwerk_2027-01-01-215007.crash");
  EXPECT_EQ(bp::CrashLogFileName("brushwerk", 0), "brushwerk_1970-01-01-000000.crash");
  // A leap day.
  EXPECT_EQ(bp::CrashLogFileName("x", 951782400), "x_2000-02-29-000000.crash");
  EXPECT_EQ(bp::CrashReportHead("brushwerk", SIGSEGV, 1798840207),
            "Process: brushwerk\nSignal: 11 (SIGSEGV)\nDate: 2027-01-01 21:50:07 UTC\n\n"
            "Call stack:\n");
}

TEST(CrashLog, AFatalSignalLeavesAPrivateReportAndStillEndsTheProcess) {
  const fs::path folder = bwtest::FreshDir("state") / "CrashReports";
  EXPECT_EXIT(
      {
        if (!bp::InstallCrashLog(folder.string(), "brushwerk")) std::_Exit(3);
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  std::vector<fs::path> logs;
  for (const auto& entry : fs::directory_iterator(folder)) logs.push_back(entry.path());
  ASSERT_EQ(logs.size(), 1u);
  const std::string name = logs[0].filename().string();
  EXPECT_EQ(name.rfind("brushwerk_", 0), 0u) << name;
  EXPECT_EQ(logs[0].extension(), ".crash");
  struct stat st {};
  ASSERT_EQ(::stat(logs[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string text = bwtest::ReadFileBytes(logs[0]);
  EXPECT_EQ(text.rfind("Process: brushwerk\nSignal: 6 (SIGABRT)\nDate: ", 0), 0u) << text;
  const size_t stack = text.find("\n\nCall stack:\n");
  ASSERT_NE(stack, std::string::npos);
  EXPECT_GT(text.size(), stack + 14) << "no frames";
  // Names with a folder in them are refused.
  EXPECT_FALSE(bp::InstallCrashLog(folder.string(), "../brushwerk"));
  EXPECT_FALSE(bp::InstallCrashLog(folder.string(), ""));
}

TEST(FormPostAddresses, OnlyHttpAndHttpsAddressesHaveAnOrigin) {
  const struct {
    const char* url;
    bool parsed;
    const char* scheme;
    const char* host;
    long port;
  } cases[] = {
      {"https://Reports.Example.org/submit", true, "https", "reports.example.org", 443},
      {"http://127.0.0.1:8080/x", true, "http", "127.0.0.1", 8080},
      {"HTTP://[::1]/x", true, "http", "::1", 80},
      {"ftp://example.org/x", false, "", "", 0},
      {"file:///etc/passwd", false, "", "", 0},
      {"not a url", false, "", "", 0},
      {"", false, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    bp::UrlOrigin origin;
    ASSERT_EQ(bp::ParseUrlOrigin(c.url, &origin), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(origin.scheme, c.scheme);
    EXPECT_EQ(origin.host, c.host);
    EXPECT_EQ(origin.port, c.port);
  }
  for (const char* host : {"localhost", "127.0.0.1", "127.4.5.6", "::1", "LOCALHOST"})
    EXPECT_TRUE(bp::IsLoopbackHost(host)) << host;
  for (const char* host : {"128.0.0.1", "example.org", "::2", "localhost.example.org", ""})
    EXPECT_FALSE(bp::IsLoopbackHost(host)) << host;
}

// Without the transfer library no address parses and a send answers why;
// the usual name loads it again.
TEST(FormPostAddresses, WithoutTheTransferLibraryNothingParsesAndASendSaysWhy) {
  bp::SetTransferLibraryNameForTests("libbw-no-such-transfer-library.so.0");
  bp::UrlOrigin origin;
  EXPECT_FALSE(bp::ParseUrlOrigin("https://reports.example.org/submit", &origin));
  const bp::FormPostReply reply =
      bp::PostFormBody("https://reports.example.org/submit", "text/plain", "test", "body");
  bp::SetTransferLibraryNameForTests("");
  EXPECT_FALSE(reply.answered);
  EXPECT_NE(reply.error.find("libbw-no-such-transfer-library.so.0"), std::string::npos)
      << reply.error;
  EXPECT_TRUE(bp::ParseUrlOrigin("https://reports.example.org/submit", &origin));
  EXPECT_EQ(origin.host, "reports.example.org");
}

}  // namespace
}  // namespace crash_log_test
