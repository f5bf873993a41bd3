#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/modal_updates.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"

namespace bw::platform {
namespace {

// How long one wait of a loop with a window system lasts, in ticks.
constexpr uint32_t kModalWaitTicks = 2;

// The window system's request to quit ('aevt'/'quit').
bool is_quit_request(const EventRecord& event) {
  return event.what == kHighLevelEvent && event.message == 0x61657674u &&
         uint32_t(event.h) == 0x71756974u;
}

ModalDialogRunner& InstalledModalRunner() {
  static ModalDialogRunner runner = nullptr;
  return runner;
}

AlertRunner& InstalledAlertRunner() {
  static AlertRunner runner = nullptr;
  return runner;
}

ModalOtherEventRouter& InstalledOtherEventRouter() {
  static ModalOtherEventRouter router = nullptr;
  return router;
}

std::deque<uint32_t>& QueuedCommands() {
  static std::deque<uint32_t> queued;
  return queued;
}

uint32_t& LoopDepth() {
  static uint32_t depth = 0;
  return depth;
}

uint32_t& ShownCount() {
  static uint32_t count = 0;
  return count;
}

}  // namespace

DialogItem* ModalDialog::Find(int16_t number) {
  for (DialogItem& item : items) {
    if (item.number == number) return &item;
  }
  return nullptr;
}

const DialogItem* ModalDialog::Find(int16_t number) const {
  for (const DialogItem& item : items) {
    if (item.number == number) return &item;
  }
  return nullptr;
}

DialogChoice* ModalDialog::FindChoice(int16_t number) {
  for (DialogChoice& choice : choices) {
    if (choice.number == number) return &choice;
  }
  return nullptr;
}

void SetModalDialogRunner(ModalDialogRunner runner) {
  InstalledModalRunner() = runner;
}

void NotifyDialogItemHit(ModalDialog& dialog, int16_t item) {
  if (dialog.item_hit == nullptr) return;
  // Each key typed into a field is a hit on it, and a live dialog answers
  // hits by showing its values again: written back as a value, a half-typed
  // number ("1", "12.") would undo the typing at every key.
  const DialogItem* typed = dialog.Find(item);
  const bool typing = typed != nullptr && typed->kind == DialogItemKind::kEditText;
  const std::string text = typing ? typed->text : std::string();
  dialog.item_hit(dialog.item_hit_data, dialog, item);
  if (!typing) return;
  if (DialogItem* field = dialog.Find(item); field != nullptr) field->text = text;
}

ModalDialogResult RunModalDialog(ModalDialog& dialog) {
  ModalDialogRunner runner = InstalledModalRunner();
  if (runner == nullptr) return ModalDialogResult::kUnavailable;
  ++ShownCount();
  return runner(dialog);
}

namespace modal_dialog_keys_detail {

constexpr uint8_t kReturnChar = 13, kEnterChar = 3, kEscapeChar = 27, kTabChar = 9,
                  kBackspaceChar = 8;

bool editable(const DialogItem& item) {
  return item.kind == DialogItemKind::kEditText && item.enabled && !item.hidden;
}

// The next (or previous) enabled edit text after `from`, in item order,
// wrapping round; 0 when there is none.
int16_t next_edit_text(const ModalDialog& dialog, int16_t from, bool backwards) {
  const size_t count = dialog.items.size();
  size_t at = count;
  for (size_t i = 0; i < count; ++i)
    if (dialog.items[i].number == from) at = i;
  for (size_t step = 1; step <= count; ++step) {
    size_t i = 0;
    if (at == count)
      i = backwards ? count - step : step - 1;
    else
      i = backwards ? (at + count - step) % count : (at + step) % count;
    if (editable(dialog.items[i])) return dialog.items[i].number;
  }
  return 0;
}

void append_utf8(std::string& text, uint32_t c) {
  if (c < 0x80) {
    text.push_back(char(c));
  } else if (c < 0x800) {
    text.push_back(char(0xC0 | (c >> 6)));
    text.push_back(char(0x80 | (c & 0x3F)));
  } else {
    text.push_back(char(0xE0 | (c >> 12)));
    text.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Takes the last whole UTF-8 character away.
void drop_last_character(std::string& text) {
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xC0) != 0x80) break;
  }
}

}  // namespace modal_dialog_keys_detail

int16_t HandleDialogKey(ModalDialog& dialog, const EventRecord& event) {
  namespace d = modal_dialog_keys_detail;
  if (event.what != kKeyDownEvent && event.what != kAutoKeyEvent && event.what != kKeyUpEvent)
    return 0;
  if (dialog.filter != nullptr) {
    int16_t item = 0;
    if (dialog.filter(dialog.item_hit_data, dialog, event, &item)) return item;
  }
  if (event.what == kKeyUpEvent) return 0;
  const auto code = static_cast<uint8_t>(event.message & 0xFF);
  if (code == d::kReturnChar || code == d::kEnterChar) {
    const DialogItem* ok = dialog.Find(1);
    return ok == nullptr || ok->enabled ? 1 : 0;
  }
  if (code == d::kEscapeChar || (code == '.' && (event.modifiers & kModifierCommand) != 0))
    return 2;
  // Keys the filter left while no text has the keyboard edit nothing; Tab
  // gives it to the first text (Shift-Tab the last).
  if (dialog.focus == kFocusOutsideText) {
    if (code != d::kTabChar) return 0;
    dialog.focus = d::next_edit_text(dialog, 0, (event.modifiers & kModifierShift) != 0);
    if (DialogItem* next = dialog.Find(dialog.focus)) next->select_text = true;
    return 0;
  }
  DialogItem* field = dialog.Find(dialog.focus);
  if (field == nullptr || !d::editable(*field)) {
    dialog.focus = d::next_edit_text(dialog, 0, false);
    field = dialog.Find(dialog.focus);
  }
  if (code == d::kTabChar) {
    if (field == nullptr) return 0;
    dialog.focus = d::next_edit_text(dialog, dialog.focus, (event.modifiers & kModifierShift) != 0);
    if (DialogItem* next = dialog.Find(dialog.focus)) next->select_text = true;
    return 0;
  }
  // Command keys are the menus' (which a modal dialog has off), never text.
  if (field == nullptr || (event.modifiers & (kModifierCommand | kModifierControl)) != 0) return 0;
  if (code == d::kBackspaceChar) {
    if (field->select_text)
      field->text.clear();
    else
      d::drop_last_character(field->text);
    field->select_text = false;
    return field->number;
  }
  const uint16_t c = key_character(event);
  // Control characters (arrows, function keys, forward delete) edit
  // nothing here.
  if (c < 0x20 || c == 0x7F) return 0;
  if (field->select_text) field->text.clear();
  field->select_text = false;
  d::append_utf8(field->text, c);
  return field->number;
}

DialogHitOutcome ApplyDialogHit(ModalDialog& dialog, int16_t item) {
  if (item == 1) return DialogHitOutcome::kConfirmed;
  if (item == 2) return DialogHitOutcome::kCancelled;
  if (item == 0) return DialogHitOutcome::kContinue;
  NotifyDialogItemHit(dialog, item);
  return dialog.end_item != 0 ? DialogHitOutcome::kCancelled : DialogHitOutcome::kContinue;
}

AlertItem* Alert::Find(int16_t number) {
  for (AlertItem& item : items) {
    if (item.number == number) return &item;
  }
  return nullptr;
}

void SetAlertRunner(AlertRunner runner) {
  InstalledAlertRunner() = runner;
}

bool HasAlertRunner() {
  return InstalledAlertRunner() != nullptr;
}

int16_t RunAlert(Alert& alert) {
  AlertRunner runner = InstalledAlertRunner();
  if (runner == nullptr) return 0;
  ++ShownCount();
  return runner(alert);
}

namespace {

bool panel_key_filter(Alert& alert, const AlertKey& key, int16_t* item) {
  const bool three = alert.Find(kAlertPanelAlternateItem) != nullptr &&
                     alert.Find(kAlertPanelOtherItem) != nullptr;
  const bool command_d =
      key.char_code == kControlDCharCode ||
      ((key.char_code == 'd' || key.char_code == 'D') && (key.modifiers & kModifierCommand) != 0);
  if (!three || !command_d || item == nullptr) return false;
  *item = kAlertPanelOtherItem;
  return true;
}

}  // namespace

AlertPanelAnswer RunAlertPanel(const AlertPanel& panel) {
  Alert alert;
  alert.kind = AlertKind::kCaution;
  alert.top = 80;
  alert.left = 80;
  alert.bottom = 240;
  alert.right = 500;
  alert.items.push_back({kAlertPanelDefaultItem, kAlertButtonItem, panel.default_button, false});
  if (!panel.alternate_button.empty())
    alert.items.push_back(
        {kAlertPanelAlternateItem, kAlertButtonItem, panel.alternate_button, false});
  if (!panel.other_button.empty())
    alert.items.push_back({kAlertPanelOtherItem, kAlertButtonItem, panel.other_button, false});
  alert.items.push_back({4, kAlertStaticTextItem, panel.informative, false});
  alert.headline = panel.headline;
  alert.default_item = kAlertPanelDefaultItem;
  alert.filter = &panel_key_filter;
  const int16_t hit = RunAlert(alert);
  if (alert.Find(hit) == nullptr) return AlertPanelAnswer::kNone;
  switch (hit) {
    case kAlertPanelDefaultItem:
      return AlertPanelAnswer::kDefault;
    case kAlertPanelAlternateItem:
      return AlertPanelAnswer::kAlternate;
    case kAlertPanelOtherItem:
      return AlertPanelAnswer::kOther;
    default:
      return AlertPanelAnswer::kNone;
  }
}

std::string WStringToNSString(const std::wstring& text) {
  std::wstring checked = text;
  for (wchar_t& unit : checked) {
    const auto c = static_cast<uint32_t>(static_cast<char32_t>(unit));
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) unit = wchar_t(0xFFFD);
  }
  return WideToUTF8(checked);
}

int16_t RunCocoaAlert(const std::wstring& informative, const std::wstring& message,
                      const std::wstring& default_title, const std::wstring& other_title,
                      const std::wstring& alternate_title) {
  AlertPanel panel;
  panel.headline = WStringToNSString(message);
  panel.informative = WStringToNSString(informative);
  panel.default_button = WStringToNSString(default_title);
  panel.alternate_button = WStringToNSString(alternate_title);
  panel.other_button = WStringToNSString(other_title);
  switch (RunAlertPanel(panel)) {
    case AlertPanelAnswer::kDefault:
      return kCocoaAlertDefault;
    case AlertPanelAnswer::kAlternate:
      return kCocoaAlertAlternate;
    case AlertPanelAnswer::kOther:
      return kCocoaAlertOther;
    default:
      return kCocoaAlertNone;
  }
}

uint32_t ShownDialogCount() {
  return ShownCount();
}

uint32_t ModalKeyCommand(const ModalLoopSurface& surface, const EventRecord& event) {
  if (event.what != kKeyDownEvent && event.what != kAutoKeyEvent) return 0;
  const auto character = static_cast<uint8_t>(event.message & 0xFF);
  constexpr uint8_t kReturn = 13, kEnter = 3, kEscape = 27;
  if (character == kReturn || character == kEnter) return surface.default_command;
  if (character == kEscape || (character == '.' && (event.modifiers & kModifierCommand) != 0))
    return surface.cancel_command;
  return 0;
}

void PostModalCommand(uint32_t command) {
  QueuedCommands().push_back(command);
}

void SetModalOtherEventRouter(ModalOtherEventRouter router) {
  InstalledOtherEventRouter() = router;
}

void RouteModalOtherEvent(const EventRecord& event, WindowRef dialog) {
  if (ModalOtherEventRouter route = InstalledOtherEventRouter()) route(event, dialog);
}

void RouteModalUpdates(WindowRef dialog) {
  ModalOtherEventRouter route = InstalledOtherEventRouter();
  if (route == nullptr) return;
  std::vector<WindowRef> updated;
  for (;;) {
    WindowRef next = nullptr;
    for (WindowRef w : WindowOrder())
      if (w->visible && !w->update_region.empty() &&
          std::find(updated.begin(), updated.end(), w) == updated.end()) {
        next = w;
        break;
      }
    if (next == nullptr) return;
    updated.push_back(next);
    if (next == dialog) {
      BeginUpdate(next);
      EndUpdate(next);
      continue;
    }
    EventRecord event;
    event.what = kUpdateEvent;
    event.message = reinterpret_cast<uintptr_t>(next);
    event.when = TickCount();
    route(event, dialog);
  }
}

void QuitModalLoop(ModalLoopSurface& surface) {
  surface.quit = true;
}

uint32_t ModalLoopDepth() {
  return LoopDepth();
}

ModalLoopEnd RunModalLoopForWindow(ModalLoopSurface& surface) {
  surface.quit = false;
  ++LoopDepth();
  const auto press = [&surface](uint32_t command) {
    if (command != 0 && surface.handle_command) surface.handle_command(surface.data, command);
  };
  ModalLoopEnd end = ModalLoopEnd::kQuit;
  while (!surface.quit) {
    if (!QueuedCommands().empty()) {
      const uint32_t command = QueuedCommands().front();
      QueuedCommands().pop_front();
      press(command);
      continue;
    }
    EventRecord event;
    // With a window system there is a user to wait for: the loop waits for
    // the next event and ends only when the connection is lost.
    const DisplayDriver* display = CurrentDisplayDriver();
    if (!wait_next_event(kEveryEvent, display != nullptr ? kModalWaitTicks : 0, nullptr, &event)) {
      if (display != nullptr) {
        if (display->connected()) continue;
        end = ModalLoopEnd::kStarved;
        break;
      }
      if (PendingEventCount() == 0 && QueuedCommands().empty()) {
        end = ModalLoopEnd::kStarved;
        break;
      }
      continue;
    }
    if (const uint32_t command = ModalKeyCommand(surface, event)) {
      press(command);
      continue;
    }
    // A request to quit cancels the dialog and is handed back to the loop
    // outside it, which asks about the documents and quits.
    if (is_quit_request(event)) {
      press(surface.cancel_command);
      if (!surface.quit) QuitModalLoop(surface);
      PostEvent(event);
      break;
    }
    // Keys the surface does not map go to the dialog's focused field, if
    // any (Return without a default button does nothing); they never reach
    // the other windows.
    if (event.what == kKeyDownEvent || event.what == kAutoKeyEvent) {
      handle_keyboard_focus_key(surface.window, int16_t((event.message >> 8) & 0xFF),
                                key_character(event), event.modifiers);
      continue;
    }
    if (event.what == kKeyUpEvent) continue;
    if (surface.handle_other_event)
      surface.handle_other_event(surface.data, event);
    else if (ModalOtherEventRouter route = InstalledOtherEventRouter())
      route(event, surface.window);
  }
  --LoopDepth();
  return end;
}

void reset_modal_dialogs_for_tests() {
  ShownCount() = 0;
  QueuedCommands().clear();
  LoopDepth() = 0;
  InstalledAlertRunner() = nullptr;
  InstalledOtherEventRouter() = nullptr;
}

bool ReadDialogNumber(const std::string& text, double* out) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  if (first == std::string::npos) return false;
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  if (*begin == '+') ++begin;
  double v = 0;
  const auto [stop, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || stop != end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace bw::platform
