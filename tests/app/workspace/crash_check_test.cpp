// The crash-report check: which log is offered and when, what the question
// says, and what reaches a collector (a loopback server here) and what
// never does.
#include "app/workspace/platform/CrashCheck.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "platform/os/clock.h"
#include "platform/os/crash_log.h"
#include "platform/os/paths.h"
#include "platform/os/system.h"
#include "platform/os/url.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/test_env.h"

namespace crash_check_test {
namespace {

namespace bp = bw::platform;
namespace fs = std::filesystem;

// A collector on 127.0.0.1: records each request and answers it with
// `answer(index, port)`, a whole HTTP response.
class LoopbackCollector {
 public:
  struct Request {
    std::string head;  // request line and headers
    std::string body;
  };

  explicit LoopbackCollector(std::function<std::string(int, int)> answer)
      : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "no loopback socket";
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackCollector() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<Request> requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      Request request = read_request(connection);
      int index = 0;
      {
        std::lock_guard<std::mutex> hold(lock_);
        index = int(requests_.size());
        requests_.push_back(request);
      }
      const std::string reply = answer_(index, port_);
      (void)!::write(connection, reply.data(), reply.size());
      ::close(connection);
    }
  }
  static Request read_request(int connection) {
    std::string bytes;
    char buffer[4096];
    size_t head_end = std::string::npos;
    size_t length = 0;
    for (;;) {
      pollfd p{connection, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
      if (head_end == std::string::npos) {
        head_end = bytes.find("\r\n\r\n");
        if (head_end == std::string::npos) continue;
        const size_t at = bytes.find("Content-Length: ");
        if (at != std::string::npos && at < head_end)
          length = std::stoul(bytes.substr(at + 16, bytes.find("\r\n", at) - at - 16));
      }
      if (bytes.size() >= head_end + 4 + length) break;
    }
    if (head_end == std::string::npos) return {bytes, ""};
    return {bytes.substr(0, head_end + 2), bytes.substr(head_end + 4)};
  }

  std::function<std::string(int, int)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<Request> requests_;
};

std::string ok_reply(int, int) {
  return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
}

std::string redirect_to(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location +
         "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The questions the user is shown, answered with `answer` (an item).
struct Questions {
  static inline std::vector<bp::Alert> shown;
  static inline int16_t answer = bp::kAlertPanelDefaultItem;
  static int16_t run(bp::Alert& alert) {
    shown.push_back(alert);
    return answer;
  }
  static std::string text(const bp::Alert& alert, int16_t item) {
    for (const bp::AlertItem& i : alert.items)
      if (i.number == item) return i.text;
    return {};
  }
};

class CrashCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GetStringTables().ReadFile((bwtest::SourceResources() / "StringData.xml").string(),
                                           true, false));
    folder_ = bwtest::FreshDir("CrashReports");
    Questions::shown.clear();
    Questions::answer = bp::kAlertPanelDefaultItem;
    bp::SetAlertRunner(&Questions::run);
  }
  void TearDown() override {
    reset_crash_check_for_tests();
    bp::SetAlertRunner(nullptr);
    bp::set_url_recording(false);
    bp::ClearVirtualTickCount();
  }
  // A log written `age` seconds ago.
  fs::path log(const std::string& name, const std::string& text, int age = 0) {
    const fs::path path = folder_ / name;
    bwtest::WriteFileBytes(path, text);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    return path;
  }
  bool ask(const std::string& name, const std::string& endpoint = "https://reports.example.org/") {
    return AskAboutCrashLog(folder_.string(), name, endpoint);
  }
  // Runs the main thread's side until the check has ended.
  void pump_until_done() {
    uint32_t ticks = 1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (crash_check_running() && std::chrono::steady_clock::now() < deadline) {
      bp::SetVirtualTickCount(ticks += 6);
      bp::fire_due_event_loop_timers();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(crash_check_running());
  }

  fs::path folder_;
};

TEST_F(CrashCheck, TheNewestLogOfThisProgramIsFound) {
  log("brushwerk_2026-12-30-100000.crash", "old", 300);
  log("brushwerk_2026-12-31-100000.crash", "newest", 100);
  log("otherapp_2027-01-01-100000.crash", "not ours, newer", 0);
  fs::create_directories(folder_ / "brushwerk_folder");
  EXPECT_EQ(FindLatestCrashLog(folder_.string(), "brushwerk"), "brushwerk_2026-12-31-100000.crash");
  EXPECT_EQ(FindLatestCrashLog(folder_.string(), "nothing"), "");
  EXPECT_EQ(FindLatestCrashLog((folder_ / "missing").string(), "brushwerk"), "");
}

TEST_F(CrashCheck, OnlyTheLastReportOfALogIsSentWithTheHomeFolderHidden) {
  const std::string sep = bp::kCrashReportSeparator;
  EXPECT_EQ(LastCrashReport("first" + sep + "second" + sep + "third\nlines"), "third\nlines");
  EXPECT_EQ(LastCrashReport("only one"), "only one");
  EXPECT_EQ(WithoutHomeFolder("/home/ann/bin/brushwerk(+0x10) /home/ann/x", "/home/ann/"),
            "~/bin/brushwerk(+0x10) ~/x");
  EXPECT_EQ(WithoutHomeFolder("/usr/lib/x", "/"), "/usr/lib/x");
  EXPECT_EQ(CrashReportBody("R\n1"),
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"crashlog\"\r\n\r\nR\n1"
            "\r\n--0xKhTmLbOuNdArY--\r\n");
}

TEST_F(CrashCheck, ReportsGoOnlyToHttpsOrThisMachine) {
  for (const char* url : {"https://reports.example.org/cgi", "http://127.0.0.1:9/x",
                          "http://localhost/x", "http://[::1]:8/x"})
    EXPECT_TRUE(MaySendCrashReportTo(url)) << url;
  for (const char* url :
       {"", "http://reports.example.org/cgi", "ftp://127.0.0.1/x", "file:///tmp/x", "junk"})
    EXPECT_FALSE(MaySendCrashReportTo(url)) << url;
}

TEST_F(CrashCheck, ALogIsOfferedOnceWhateverTheAnswer) {
  log("brushwerk_a.crash", "report", 5);
  Questions::answer = bp::kAlertPanelAlternateItem;  // Don't Send
  EXPECT_FALSE(ask("brushwerk_a.crash"));
  ASSERT_EQ(Questions::shown.size(), 1u);
  const bp::Alert& question = Questions::shown[0];
  EXPECT_EQ(question.headline, "Brushwerk quit unexpectedly");
  EXPECT_EQ(Questions::text(question, bp::kAlertPanelDefaultItem), "Send");
  EXPECT_EQ(Questions::text(question, bp::kAlertPanelAlternateItem), "Don't Send");
  EXPECT_EQ(Questions::text(question, 4).rfind("Brushwerk quit unexpectedly the last time", 0), 0u);
  const int64_t asked = bp::GetUserDefaultInt64(kLastCrashQuestionKey);
  EXPECT_GT(asked, 0);
  // Declined: not offered again, nor is an older log.
  Questions::answer = bp::kAlertPanelDefaultItem;
  EXPECT_FALSE(ask("brushwerk_a.crash"));
  log("brushwerk_older.crash", "report", 50);
  EXPECT_FALSE(ask("brushwerk_older.crash"));
  EXPECT_EQ(Questions::shown.size(), 1u);
  // A crash a moment after the question is offered: the time is kept to
  // the millisecond.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  log("brushwerk_b.crash", "report", 0);
  EXPECT_TRUE(ask("brushwerk_b.crash"));
  EXPECT_EQ(Questions::shown.size(), 2u);
  EXPECT_GE(bp::GetUserDefaultInt64(kLastCrashQuestionKey), asked);
  EXPECT_FALSE(ask(""));
  EXPECT_FALSE(ask("brushwerk_missing.crash"));
}

TEST_F(CrashCheck, ARunNobodyAnswersAsksNothingAndKeepsTheLogForLater) {
  log("brushwerk_a.crash", "report", 5);
  bp::SetAlertRunner(nullptr);
  EXPECT_FALSE(ask("brushwerk_a.crash"));
  bp::SetAlertRunner(&Questions::run);
  set_silent_mode(true);
  EXPECT_FALSE(ask("brushwerk_a.crash"));
  set_silent_mode(false);
  EXPECT_TRUE(Questions::shown.empty());
  EXPECT_EQ(bp::GetUserDefaultInt64(kLastCrashQuestionKey), 0);
  // The next start asks.
  EXPECT_TRUE(ask("brushwerk_a.crash"));
}

TEST_F(CrashCheck, WithoutAUsableEndpointTheQuestionOffersToShowTheReport) {
  const fs::path path = log("brushwerk_a b.crash", "report", 5);
  bp::set_url_recording(true);
  for (const char* endpoint : {"", "http://reports.example.org/cgi"}) {
    SCOPED_TRACE(endpoint);
    bp::SetUserDefaultInt64(kLastCrashQuestionKey, 0);
    Questions::shown.clear();
    EXPECT_FALSE(ask("brushwerk_a b.crash", endpoint));
    ASSERT_EQ(Questions::shown.size(), 1u);
    EXPECT_EQ(Questions::text(Questions::shown[0], bp::kAlertPanelDefaultItem), "Show Report");
    EXPECT_NE(Questions::text(Questions::shown[0], 4).find(path.string()), std::string::npos);
  }
  ASSERT_EQ(bp::recorded_urls().size(), 2u);
  EXPECT_EQ(bp::recorded_urls()[0].rfind("file://", 0), 0u);
  EXPECT_NE(bp::recorded_urls()[0].find("a%20b.crash"), std::string::npos);
}

TEST_F(CrashCheck, TheCollectorGetsTheExactFormAndRedirectsStayAtHome) {
  LoopbackCollector collector(&ok_reply);
  EXPECT_EQ(SendCrashReport(collector.url("/cgi"), CrashReportBody("the report"), nullptr), 1);
  ASSERT_EQ(collector.requests().size(), 1u);
  const LoopbackCollector::Request r = collector.requests()[0];
  EXPECT_EQ(r.head.rfind("POST /cgi HTTP/1.1\r\n", 0), 0u) << r.head;
  EXPECT_NE(r.head.find("\r\nContent-Type: multipart/form-data; boundary=0xKhTmLbOuNdArY\r\n"),
            std::string::npos)
      << r.head;
  EXPECT_NE(r.head.find("\r\nUser-Agent: Brushwerk-CrashReporter/1\r\n"), std::string::npos);
  EXPECT_EQ(r.body,
            "--0xKhTmLbOuNdArY\r\nContent-Disposition: form-data; name=\"crashlog\"\r\n\r\n"
            "the report\r\n--0xKhTmLbOuNdArY--\r\n");

  // An endless chain of redirects at home: five sends in all.
  LoopbackCollector looping([](int index, int port) {
    return redirect_to("http://127.0.0.1:" + std::to_string(port) + "/hop" +
                       std::to_string(index + 1));
  });
  EXPECT_EQ(SendCrashReport(looping.url("/cgi"), "body", nullptr), 5);
  EXPECT_EQ(looping.requests().size(), 5u);

  // A redirect to another origin (here another port) gets nothing.
  LoopbackCollector elsewhere(&ok_reply);
  const std::string away = elsewhere.url("/steal");
  LoopbackCollector leaving([away](int, int) { return redirect_to(away); });
  EXPECT_EQ(SendCrashReport(leaving.url("/cgi"), "body", nullptr), 1);
  EXPECT_TRUE(elsewhere.requests().empty());

  // Addresses that may not have a report get nothing at all.
  EXPECT_EQ(SendCrashReport("", "body", nullptr), 0);
  EXPECT_EQ(SendCrashReport("http://reports.example.org/cgi", "body", nullptr), 0);
}

TEST_F(CrashCheck, AStartedCheckAsksOnTheMainThreadAndSendsTheLastReport) {
  LoopbackCollector collector(&ok_reply);
  const std::string sep = bp::kCrashReportSeparator;
  log("brushwerk_x.crash", "one" + sep + "two" + sep + "three at " + bp::HomeDir() + "/bin", 5);
  log("otherapp_y.crash", "not ours", 0);
  const std::string endpoint = collector.url("/cgi");
  set_crash_check_folder_for_tests(folder_.string());
  set_crash_check_endpoint_for_tests(&endpoint);
  StartCrashCheck();
  pump_until_done();
  EXPECT_EQ(Questions::shown.size(), 1u);
  ASSERT_EQ(collector.requests().size(), 1u);
  EXPECT_EQ(collector.requests()[0].body, CrashReportBody("three at ~/bin"));

  // Asked already: the next start asks nothing and sends nothing.
  StartCrashCheck();
  pump_until_done();
  EXPECT_EQ(Questions::shown.size(), 1u);
  EXPECT_EQ(collector.requests().size(), 1u);
}

TEST_F(CrashCheck, TheEndOfTheRunStopsACheckThatWaitsForItsQuestion) {
  LoopbackCollector collector(&ok_reply);
  log("brushwerk_x.crash", "report", 5);
  const std::string endpoint = collector.url("/cgi");
  set_crash_check_folder_for_tests(folder_.string());
  set_crash_check_endpoint_for_tests(&endpoint);
  bp::SetVirtualTickCount(1000);
  StartCrashCheck();
  EXPECT_TRUE(crash_check_running());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // No event loop ran: the question was never shown.
  StopCrashCheck();
  EXPECT_FALSE(crash_check_running());
  EXPECT_EQ(bp::pending_event_loop_timer_count(), 0u);
  EXPECT_TRUE(Questions::shown.empty());
  EXPECT_TRUE(collector.requests().empty());
  EXPECT_EQ(bp::GetUserDefaultInt64(kLastCrashQuestionKey), 0);
}

}  // namespace
}  // namespace crash_check_test
