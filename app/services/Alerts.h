// The numbered alerts of the older core: the note, caution and stop runners
// over the 'ALRT' and 'DITL' resources, the message routines that put a
// numbered message (or a literal text) into alert 6, the key filter every
// alert shares, and the alert log.
//
// In chromeless mode (is_chromeless_mode) nothing is shown: each alert is a
// line "Alert: <text>" appended to the alert log, and it answers with its
// first button, except the alerts whose first button destroys data (replace
// an existing file, layout or preset), which answer the button that keeps
// it. Main thread only.
#pragma once

#include "platform/os/signals.h"
#include "platform/toolbox/modal_dialog.h"

#include <cstdint>
#include <string>

// Alert ids these routines use themselves.
inline constexpr int16_t kMessageAlert = 6;
inline constexpr int16_t kStopAlert146 = 146;
// Numbered message tables.
inline constexpr int16_t kGeneralMessages = 1;
inline constexpr int16_t kCodeMessages = 25;
inline constexpr int16_t kPluginMessages = 27;
inline constexpr int16_t kScriptMessages = 32;

// A display rectangle in global pixels.
struct DisplayRect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};
// The display holding the current document's window (the main display when
// there is no document), which the runners centre their alerts on. The
// document windows set it; until then (null) it is unknown and alerts keep
// the place their resource gives them.
void set_current_document_display(const DisplayRect* display);
// False while unknown.
bool current_document_display(DisplayRect* out);

// The runners: the item hit. A missing 'ALRT' answers 1 under "Scriblo-UI",
// else 2, after a beep (stop) or the "ALRT not found - <id>" message (note,
// caution).
int16_t run_note_alert(int16_t id);
int16_t run_caution_alert(int16_t id);
int16_t run_stop_alert(int16_t id);

// The filter of every alert: Return and Enter answer the default item,
// Escape item 2, each after flashing the button.
bool alert_key_filter(bw::platform::Alert& alert, const bw::platform::AlertKey& key, int16_t* item);
int16_t alert_default_item();
void install_alert_filter();

// The texts ^0 to ^3 of the next alert (system encoding).
void set_alert_param_texts(const std::string texts[4]);
// The four texts as they stand.
const std::string* alert_param_texts();

// Message routines.
int16_t show_alert(int16_t message);
// Told the number of each message show_alert shows, before it is shown or
// logged; null: nobody. For the command-line tools that report the alerts
// of a run, and the tests.
using ShownMessageWatcher = void (*)(int16_t message);
void set_shown_message_watcher(ShownMessageWatcher watcher);
// Told the table and index of each message show_table_message shows (the
// general ones of show_alert as well, the script messages ...), before it is
// shown or logged; null: nobody.
using ShownTableMessageWatcher = void (*)(int16_t table, int16_t index);
void set_shown_table_message_watcher(ShownTableMessageWatcher watcher);
// `text` (length-prefixed, system encoding) or, when null, numbered string
// (table, index). Announces message_showing first.
int16_t show_table_message(int16_t table, int16_t index, const unsigned char* text);
// A message is about to be shown (or logged): the splash screen, when it is
// up, goes.
inline bw::signals::Signal<> message_showing{"message_showing"};
void show_message_text(const char* text);
int16_t show_caution_message(int16_t message);
int16_t show_note_message(int16_t message);
int16_t show_note_message_with_alert(int16_t message, int16_t alert);
int16_t show_stop_message_146(int16_t message);
int32_t show_code_message(int16_t message, uint32_t code, const char* suffix);
uint32_t ReportMissingSuiteFunction(int16_t message, uint32_t code, const char* function);
// Script message n (numbered table 32) with one OK button: alert 6 until the
// windows' message boxes land.
void show_script_message(int16_t message);
// The text of string-table entry (section, key) with the detail (a path, a
// name) in its "^0", or after a blank when it has none, as a stop message
// (alert 6).
void show_keyed_message(const char* section, const char* key, const std::string& detail);
// Alert `alert` with the numbers in ^0 to ^3.
void show_alert_with_numbers(int16_t alert, const int32_t* numbers, int32_t count);

// The alert log.
void log_alert_text(const char* text);
void log_wide_text(const std::wstring& text);
// The log's path: "alert_log.txt" in the folder holding the executable's
// folder, unless set (the runner's --alert-log).
std::string alert_log_path();
void set_alert_log_path(const std::string& path);
// Lines appended so far this run, and whether one could not be written.
uint32_t alert_log_line_count();
bool alert_log_write_failed();

// Tests: back to the start-up state.
void reset_alerts_for_tests();
