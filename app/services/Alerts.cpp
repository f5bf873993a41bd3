#include "app/services/Alerts.h"

#include "app/services/CursorManager.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXFolders.h"
#include "foundation/VXResourceFiles.h"
#include "foundation/VXToolbox.h"
#include "platform/os/memory.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace bp = bw::platform;

namespace {

constexpr uint32_t kAlertType = 0x414C5254;         // 'ALRT'
constexpr uint32_t kItemListType = 0x4449544C;      // 'DITL'
constexpr uint32_t kMissingSuiteCode = 0x21494D50;  // '!IMP'
constexpr int kFlashTicks = 8;

// Alerts whose first button replaces or deletes something the user has: a
// brush look (95), an existing file (146, Iterative Save), a saved layout
// (217), a named preset (538), a category icon (8), a brush variant (28,
// 31), every variant's settings (85), a script (83), a stroke (319, 529).
// Without anyone to ask, the answer is the button that keeps it.
constexpr int16_t kDestructiveFirstButton[] = {8, 28, 31, 83, 85, 95, 146, 217, 319, 529, 538};
constexpr int16_t kKeepButton = 2;

struct AlertState {
  int16_t default_item = 1;
  bp::AlertKeyFilter filter = nullptr;
  std::string params[4];
  std::string log_path;  // empty until first needed
  bool log_path_set = false;
  uint32_t log_lines = 0;
  bool log_failed = false;
  int16_t flashed_item = 0;
  ShownMessageWatcher watcher = nullptr;
  ShownTableMessageWatcher table_watcher = nullptr;
  bool display_known = false;
  DisplayRect display;
};

AlertState& alert_state() {
  static AlertState s;
  return s;
}

int16_t be16(const unsigned char* p) {
  return static_cast<int16_t>((p[0] << 8) | p[1]);
}

struct AlertTemplate {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  int16_t items_id = 0;
  uint16_t stages = 0;
};

// Copies a resource's bytes out of its handle; false when missing.
bool load_resource(uint32_t type, int16_t id, std::vector<unsigned char>* out) {
  bp::Handle h = GetResource(type, id);
  if (h == nullptr) return false;
  const auto size = static_cast<size_t>(bp::GetHandleSize(h));
  out->assign(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + size);
  ReleaseResource(h);
  return true;
}

bool load_alert_template(int16_t id, AlertTemplate* out) {
  std::vector<unsigned char> bytes;
  if (!load_resource(kAlertType, id, &bytes) || bytes.size() < 12) return false;
  out->top = be16(&bytes[0]);
  out->left = be16(&bytes[2]);
  out->bottom = be16(&bytes[4]);
  out->right = be16(&bytes[6]);
  out->items_id = be16(&bytes[8]);
  out->stages = static_cast<uint16_t>(be16(&bytes[10]));
  return true;
}

std::string system_to_utf8(const std::string& text) {
  return WStringToUTF8(SystemStringToWString(text));
}

// "^0" to "^3" replaced by the parameter texts.
std::string fill_params(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      out += alert_state().params[text[i + 1] - '0'];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The items of a 'DITL' list: a count less one, then per item a reserved
// long, a rectangle, a type byte and a length-prefixed datum padded to even
// length. A list cut short ends where it stops making sense.
std::vector<bp::AlertItem> load_items(int16_t id) {
  std::vector<bp::AlertItem> items;
  std::vector<unsigned char> bytes;
  if (!load_resource(kItemListType, id, &bytes) || bytes.size() < 2) return items;
  const int count = be16(&bytes[0]) + 1;
  size_t at = 2;
  for (int n = 1; n <= count; ++n) {
    if (at + 14 > bytes.size()) break;
    bp::AlertItem item;
    item.number = static_cast<int16_t>(n);
    item.type = bytes[at + 12];
    const size_t length = bytes[at + 13];
    if (at + 14 + length > bytes.size()) break;
    item.text = system_to_utf8(
        fill_params(std::string(reinterpret_cast<const char*>(&bytes[at + 14]), length)));
    items.push_back(std::move(item));
    at += 14 + length + (length & 1);
  }
  return items;
}

// What the alert says: its static texts (UTF-8), its number when it has
// none.
std::string alert_text(int16_t id, const std::vector<bp::AlertItem>& items) {
  std::string text;
  for (const bp::AlertItem& item : items)
    if ((item.type & ~bp::kAlertItemDisabled) == bp::kAlertStaticTextItem)
      text += (text.empty() ? "" : " ") + item.text;
  if (text.empty()) text = "Alert number '" + std::to_string(id) + "' was triggered.";
  return text;
}

void sys_beep() {
  Beep(1);
  // Headless runs beep on the terminal, when there is one.
  if (silent_mode() && isatty(STDERR_FILENO)) (void)!write(STDERR_FILENO, "\a", 1);
}

bool destroys_on_first_button(int16_t id) {
  for (int16_t d : kDestructiveFirstButton)
    if (d == id) return true;
  return false;
}

// The answer of an alert nobody can see: its first button, or for the
// destructive ones the button that keeps what exists (logged).
int16_t unattended_answer(int16_t id) {
  if (!destroys_on_first_button(id)) return 1;
  char line[160];
  std::snprintf(line, sizeof line,
                "Alert number '%d' answered with button %d so that nothing is replaced.", id,
                kKeepButton);
  log_alert_text(line);
  return kKeepButton;
}

int16_t run_alert(int16_t id, bp::AlertKind kind) {
  // 1. The display of the current document (unknown: no centring).
  DisplayRect display;
  const bool have_display = current_document_display(&display);
  // 2. The alert's resource.
  AlertTemplate alert;
  if (!load_alert_template(id, &alert)) {
    if (kind == bp::AlertKind::kStop) {
      sys_beep();
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "ALRT not found - %d", id);
      show_message_text(text);
    }
    return feature_enabled("Scriblo-UI") ? 1 : 2;
  }
  // 4. Centred on the display, the size kept.
  if (have_display) {
    const int w = alert.right - alert.left;
    const int h = alert.bottom - alert.top;
    const int W = display.right - display.left;
    const int H = display.bottom - display.top;
    alert.left = static_cast<int16_t>(display.left + (W - w) / 2);
    alert.top = static_cast<int16_t>(display.top + (H - h) / 2);
    alert.right = static_cast<int16_t>(alert.left + w);
    alert.bottom = static_cast<int16_t>(alert.top + h);
  }
  // 5. Bit 3 of the first stage picks the default button.
  alert_state().default_item = static_cast<int16_t>(1 + ((alert.stages >> 3) & 1));
  // 6.
  set_arrow_cursor();
  // 7. Unshown, the alert is logged by what it says.
  if (is_chromeless_mode()) {
    log_alert_text(
        WStringToSystemString(UTF8ToWString(alert_text(id, load_items(alert.items_id)))).c_str());
    return unattended_answer(id);
  }
  bp::Alert shown;
  shown.resource_id = id;
  shown.kind = kind;
  shown.top = alert.top;
  shown.left = alert.left;
  shown.bottom = alert.bottom;
  shown.right = alert.right;
  shown.items = load_items(alert.items_id);
  shown.default_item = alert_state().default_item;
  shown.filter = alert_state().filter != nullptr ? alert_state().filter : &alert_key_filter;
  if (!bp::HasAlertRunner()) {
    // Nobody can show it: its texts go to the standard error and the log,
    // and it answers as an unattended alert.
    const std::string text = alert_text(id, shown.items);
    std::fprintf(stderr, "Alert: %s\n", text.c_str());
    log_alert_text(WStringToSystemString(UTF8ToWString(text)).c_str());
    return unattended_answer(id);
  }
  return bp::RunAlert(shown);
}

// `format` with each "%c" (in order) replaced by `chars` and "%%" by "%";
// any other conversion is kept as text. Message formats come from data
// files, so they are never handed to printf.
std::string fill_conversions(const std::string& format, char conversion,
                             const std::vector<std::string>& values) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (format[i + 1] == conversion && next < values.size()) {
        out += values[next++];
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::string numbered_message(int16_t table, int16_t index) {
  unsigned char text[256];
  LoadLocalizedString(text, table, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A numbered message's own "^1" to "^3" filled from the parameter texts its
// caller set, before the message itself becomes "^0" and they are cleared.
std::string with_caller_params(const std::string& message) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '^' && i + 1 < message.size() && message[i + 1] >= '1' &&
        message[i + 1] <= '3') {
      out += alert_state().params[message[i + 1] - '0'];
      ++i;
    } else {
      out += message[i];
    }
  }
  return out;
}

void set_message_param(const std::string& message) {
  alert_state().params[0] = message.substr(0, 255);
  for (int i = 1; i < 4; ++i) alert_state().params[i].clear();
}

}  // namespace

int16_t run_note_alert(int16_t id) {
  return run_alert(id, bp::AlertKind::kNote);
}

int16_t run_caution_alert(int16_t id) {
  return run_alert(id, bp::AlertKind::kCaution);
}

int16_t run_stop_alert(int16_t id) {
  return run_alert(id, bp::AlertKind::kStop);
}

bool alert_key_filter(bp::Alert& alert, const bp::AlertKey& key, int16_t* item) {
  int16_t chosen = 0;
  if (key.char_code == 13 || key.char_code == 3)
    chosen = alert_state().default_item;
  else if (key.char_code == 27)
    chosen = 2;
  else
    return false;
  bp::AlertItem* button = alert.Find(chosen);
  if (button == nullptr || button->type != bp::kAlertButtonItem) return false;
  // The button flashes (highlight part kButtonHighlight for 8 ticks).
  button->highlighted = true;
  alert_state().flashed_item = chosen;
  std::this_thread::sleep_for(std::chrono::milliseconds(kFlashTicks * 1000 / 60));
  button->highlighted = false;
  if (item != nullptr) *item = chosen;
  return true;
}

int16_t alert_default_item() {
  return alert_state().default_item;
}

void install_alert_filter() {
  alert_state().filter = &alert_key_filter;
}

void set_alert_param_texts(const std::string texts[4]) {
  for (int i = 0; i < 4; ++i) alert_state().params[i] = texts[i].substr(0, 255);
}

const std::string* alert_param_texts() {
  return alert_state().params;
}

int16_t show_alert(int16_t message) {
  if (alert_state().watcher != nullptr) alert_state().watcher(message);
  return show_table_message(kGeneralMessages, message, nullptr);
}

void set_shown_message_watcher(ShownMessageWatcher watcher) {
  alert_state().watcher = watcher;
}

void set_shown_table_message_watcher(ShownTableMessageWatcher watcher) {
  alert_state().table_watcher = watcher;
}

int16_t show_table_message(int16_t table, int16_t index, const unsigned char* text) {
  if (alert_state().table_watcher != nullptr) alert_state().table_watcher(table, index);
  message_showing();
  const std::string message = text != nullptr
                                  ? std::string(reinterpret_cast<const char*>(text + 1), text[0])
                                  : with_caller_params(numbered_message(table, index));
  if (is_chromeless_mode()) {
    log_alert_text(message.c_str());
    return 1;
  }
  set_message_param(message);
  return run_stop_alert(kMessageAlert);
}

void show_message_text(const char* text) {
  const std::string message = std::string(text != nullptr ? text : "").substr(0, 255);
  if (is_chromeless_mode()) {
    log_alert_text(message.c_str());
    return;
  }
  // Used before the resources are sure: without alert 6 (or anyone to show
  // it) the text goes to the standard error and the log instead.
  AlertTemplate alert;
  if (!load_alert_template(kMessageAlert, &alert) || !bp::HasAlertRunner()) {
    std::fprintf(stderr, "Alert: %s\n", system_to_utf8(message).c_str());
    log_alert_text(message.c_str());
    return;
  }
  set_message_param(message);
  bp::Alert shown;
  shown.resource_id = kMessageAlert;
  shown.kind = bp::AlertKind::kStop;
  shown.top = alert.top;
  shown.left = alert.left;
  shown.bottom = alert.bottom;
  shown.right = alert.right;
  shown.items = load_items(alert.items_id);
  shown.default_item = alert_state().default_item;
  shown.filter = alert_state().filter != nullptr ? alert_state().filter : &alert_key_filter;
  bp::RunAlert(shown);
}

int16_t show_caution_message(int16_t message) {
  set_message_param(with_caller_params(numbered_message(kGeneralMessages, message)));
  return run_caution_alert(kMessageAlert);
}

int16_t show_note_message(int16_t message) {
  return show_note_message_with_alert(message, kMessageAlert);
}

int16_t show_note_message_with_alert(int16_t message, int16_t alert) {
  const std::string text = numbered_message(kGeneralMessages, message);
  if (is_chromeless_mode()) {
    log_alert_text(text.c_str());
    return 1;
  }
  set_message_param(text);
  return run_note_alert(alert);
}

int16_t show_stop_message_146(int16_t message) {
  set_message_param(numbered_message(kGeneralMessages, message));
  return run_stop_alert(kStopAlert146);
}

int32_t show_code_message(int16_t message, uint32_t code, const char* suffix) {
  std::vector<std::string> chars;
  for (int shift = 24; shift >= 0; shift -= 8)
    chars.emplace_back(1, static_cast<char>((code >> shift) & 0xFF));
  std::string text = fill_conversions(numbered_message(kCodeMessages, message), 'c', chars);
  if (suffix != nullptr) text += suffix;
  if (is_chromeless_mode()) {
    // The text itself, as the other message routines log it.
    log_alert_text(text.c_str());
    return 1;
  }
  set_message_param(text);
  return run_note_alert(kMessageAlert);
}

uint32_t ReportMissingSuiteFunction(int16_t message, uint32_t code, const char* function) {
  const std::string suffix =
      fill_conversions(numbered_message(kPluginMessages, 3), 's', {function ? function : ""});
  show_code_message(message, code, suffix.c_str());
  return kMissingSuiteCode;
}

void show_script_message(int16_t message) {
  std::wstring text;
  LookupIndexedString(text, kScriptMessages, message);
  unsigned char p[256];
  wide_to_pascal_string(p, text);
  show_table_message(kScriptMessages, message, p);
}

void show_keyed_message(const char* section, const char* key, const std::string& detail) {
  const std::wstring text = GetStringTables().Lookup(UTF8ToWString(section ? section : ""),
                                                     UTF8ToWString(key ? key : ""));
  std::string message = WStringToSystemString(text);
  // A text with a place for its detail takes it there, as the status's line
  // does; any other is followed by it.
  const std::string said = WStringToSystemString(UTF8ToWString(detail));
  if (const size_t param = message.find("^0"); param != std::string::npos)
    message.replace(param, 2, said);
  else if (!detail.empty())
    message += " " + said;
  unsigned char p[256];
  const size_t n = std::min<size_t>(message.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, message.data(), n);
  show_table_message(0, 0, p);
}

void show_alert_with_numbers(int16_t alert, const int32_t* numbers, int32_t count) {
  std::string texts[4];
  for (int32_t i = 0; i < count && i < 4; ++i) texts[i] = std::to_string(numbers[i]);
  set_alert_param_texts(texts);
  run_note_alert(alert);
}

// --- The log ----------------------------------------------------------------

std::string alert_log_path() {
  AlertState& s = alert_state();
  if (!s.log_path_set && s.log_path.empty()) {
    TVXStringUTF8 folder;
    if (GetApplicationPath(folder, false) == kVXNoErr) {
      std::string path = folder.UTF8CString();
      path.erase(path.rfind('/') + 1);  // the folder holding the application
      s.log_path = path + "alert_log.txt";
    }
  }
  return s.log_path;
}

void set_alert_log_path(const std::string& path) {
  alert_state().log_path = path;
  alert_state().log_path_set = !path.empty();
}

void log_alert_text(const char* text) {
  AlertState& s = alert_state();
  const std::string path = alert_log_path();
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "a+");
  if (f == nullptr) {
    s.log_failed = true;
    return;
  }
  std::fprintf(f, "Alert: %s\n", text != nullptr ? text : "");
  if (std::fclose(f) != 0) s.log_failed = true;
  ++s.log_lines;
}

void log_wide_text(const std::wstring& text) {
  log_alert_text(WStringToSystemString(text).c_str());
}

uint32_t alert_log_line_count() {
  return alert_state().log_lines;
}

bool alert_log_write_failed() {
  return alert_state().log_failed;
}

void set_current_document_display(const DisplayRect* display) {
  alert_state().display_known = display != nullptr;
  alert_state().display = display != nullptr ? *display : DisplayRect{};
}

bool current_document_display(DisplayRect* out) {
  if (!alert_state().display_known) return false;
  *out = alert_state().display;
  return true;
}

void reset_alerts_for_tests() {
  alert_state() = AlertState{};
}
