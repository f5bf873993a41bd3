// The application's alert service as a test sees it, through the service's
// own hooks: the numbered messages show_alert shows (its message watcher)
// and the numbered alerts run (caution, note, stop) through a fake alert
// runner. The alerts a test names go into a private resource file, each
// with two buttons and the text "^0|^1|^2|^3", so that run_caution_alert and
// its kin find them and reach the runner, which records them and answers
// from `answers`, then with `answer` (or with what `answer_with` says, when
// set). The message alert itself (alert 6, the
// frame of every show_alert) is not recorded as a run.
//
// For test programs that link the application services; one at a time.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXResourceFiles.h"
#include "platform/toolbox/modal_dialog.h"
#include "support/raw_resource_file.h"
#include "support/test_env.h"

namespace bwtest {

class AppAlerts {
 public:
  using Texts = std::array<std::string, 4>;
  struct Run {
    int16_t id = 0;
    Texts texts;  // the parameters ^0 to ^3 the alert showed
  };

  // `watch_messages` false leaves the message watcher to the test.
  explicit AppAlerts(std::initializer_list<int16_t> alerts = {}, bool watch_messages = true)
      : watching_(watch_messages) {
    current() = this;
    if (watching_) set_shown_message_watcher(&Watch);
    bw::platform::SetAlertRunner(&Answer);
    if (alerts.size() == 0) return;
    std::vector<RawResource> resources;
    for (int16_t id : alerts) {
      resources.push_back(
          {"ALRT", id, Be16(40) + Be16(40) + Be16(140) + Be16(340) + Be16(id) + Be16(0)});
      resources.push_back({"DITL", id,
                           Be16(2) + Item(bw::platform::kAlertButtonItem, "OK") +
                               Item(bw::platform::kAlertButtonItem, "Cancel") +
                               Item(bw::platform::kAlertStaticTextItem, "^0|^1|^2|^3")});
    }
    const std::string path = (FreshDir("app_alerts") / "alerts.rsrc").string();
    MakeRawResourceFile(path, resources);
    file_ = OpenResFileAtPath(TVXStringUTF8(path.c_str()), kResPermRead, true);
    EXPECT_GT(file_, 0) << path;
  }
  ~AppAlerts() {
    if (watching_) set_shown_message_watcher(nullptr);
    bw::platform::SetAlertRunner(nullptr);
    if (file_ > 0) CloseResFile(file_);
    current() = nullptr;
  }
  AppAlerts(const AppAlerts&) = delete;
  AppAlerts& operator=(const AppAlerts&) = delete;

  // The numbered messages in the order shown, with the parameter texts set
  // when each was asked for.
  std::vector<int16_t> messages;
  std::vector<Texts> message_texts;
  // The alerts run, in order.
  std::vector<Run> runs;
  std::deque<int16_t> answers;
  int16_t answer = 1;
  std::function<int16_t(const Run&)> answer_with;

  std::vector<int16_t> run_ids() const {
    std::vector<int16_t> ids;
    for (const Run& r : runs) ids.push_back(r.id);
    return ids;
  }
  void clear() {
    messages.clear();
    message_texts.clear();
    runs.clear();
  }

 private:
  static AppAlerts*& current() {
    static AppAlerts* alerts = nullptr;
    return alerts;
  }
  static std::string Be16(int v) { return {char((v >> 8) & 0xFF), char(v & 0xFF)}; }
  static std::string Item(uint8_t type, const std::string& text) {
    std::string out = std::string(12, '\0') + char(type) + char(text.size()) + text;
    if (text.size() & 1) out += '\0';
    return out;
  }
  static void Watch(int16_t message) {
    AppAlerts* a = current();
    if (a == nullptr) return;
    a->messages.push_back(message);
    const std::string* texts = alert_param_texts();
    a->message_texts.push_back({texts[0], texts[1], texts[2], texts[3]});
  }
  static int16_t Answer(bw::platform::Alert& alert) {
    AppAlerts* a = current();
    if (a == nullptr) return 1;
    if (alert.resource_id == kMessageAlert && alert.kind == bw::platform::AlertKind::kStop)
      return 1;
    Run run;
    run.id = alert.resource_id;
    if (const bw::platform::AlertItem* text = alert.Find(3)) {
      size_t from = 0;
      for (int i = 0; i < 4; ++i) {
        const size_t bar = i < 3 ? text->text.find('|', from) : std::string::npos;
        run.texts[size_t(i)] = text->text.substr(from, bar == std::string::npos ? bar : bar - from);
        if (bar == std::string::npos) break;
        from = bar + 1;
      }
    }
    a->runs.push_back(run);
    if (a->answer_with) return a->answer_with(run);
    if (a->answers.empty()) return a->answer;
    const int16_t answer = a->answers.front();
    a->answers.pop_front();
    return answer;
  }

  bool watching_;
  int16_t file_ = 0;
};

// The alert log in a private file. `silent` makes the run one without
// chrome: every alert and message is a line "Alert: <text>" there, and
// nothing is shown.
class AlertLog {
 public:
  explicit AlertLog(bool silent = true)
      : path_((FreshDir("alert_log") / "alert_log.txt").string()), silent_(silent) {
    if (silent_) set_silent_mode(true);
    set_alert_log_path(path_);
  }
  ~AlertLog() {
    set_alert_log_path("");
    if (silent_) set_silent_mode(false);
  }
  AlertLog(const AlertLog&) = delete;
  AlertLog& operator=(const AlertLog&) = delete;
  std::string Text() const { return ReadFileBytes(path_); }
  // The lines so far, without their line ends.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = Text();
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
  void Clear() const { WriteFileBytes(path_, ""); }

 private:
  std::string path_;
  bool silent_;
};

// The line show_keyed_message logs: the text of the string-table entry and
// the detail after a blank, in the system encoding.
inline std::string KeyedMessageLine(const char* section, const char* key,
                                    const std::string& detail) {
  std::string message =
      WStringToSystemString(GetStringTables().Lookup(UTF8ToWString(section), UTF8ToWString(key)));
  if (!detail.empty()) message += " " + WStringToSystemString(UTF8ToWString(detail));
  return "Alert: " + message.substr(0, 255);
}

}  // namespace bwtest
