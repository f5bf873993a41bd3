// What the shell needs of the services it sits on but that are built in
// areas of their own: the numbered messages of the alert service. The owner
// installs the table from its install_<area>_services(); a member left null
// means the service is not in this process, and the shell then writes the
// message number to stderr so that a failure is never silent.
#pragma once

#include <cstdint>

#include "platform/seams.h"

struct ShellAlertServices {
  // Shows message `index` of numbered string table `table` as an alert
  // (the start-up failure messages are table 9876).
  void (*show_table_message)(int16_t table, int16_t index) = nullptr;
  // Shows the alert whose text is the string-table entry `key` ("Str#|1_603").
  void (*show_alert_by_key)(const char* key) = nullptr;
  // The headless runner: alerts are logged, never shown (the silent flag),
  // to the log file at `path` instead of the default place (null: the
  // default).
  void (*set_silent_alerts)(bool silent) = nullptr;
  void (*set_alert_log_path)(const char* path) = nullptr;
  // How many alerts have been logged, and whether writing the log failed.
  int32_t (*alerts_logged)() = nullptr;
  bool (*alert_log_failed)() = nullptr;
};
BW_SEAM_TABLE(ShellAlertServices, show_table_message, show_alert_by_key, set_silent_alerts,
              set_alert_log_path, alerts_logged, alert_log_failed)
inline const ShellAlertServices& shell_alert_services() {
  return bw::seams::current<ShellAlertServices>();
}

// The numbered table of the start-up failure messages.
inline constexpr int16_t kStartupFailureTable = 9876;
