#include "app/services/MessageBoxes.h"

#include <optional>

#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/ServiceSeams.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

std::optional<std::wstring>& application_name() {
  static std::optional<std::wstring> name;
  return name;
}

std::wstring caption(const wchar_t* key) {
  return GetStringTables().Lookup(L"Dialogs", key);
}

// The modal lock for the life of one box.
class ModalMenus {
 public:
  ModalMenus() { set(true); }
  ~ModalMenus() { set(false); }
  ModalMenus(const ModalMenus&) = delete;
  ModalMenus& operator=(const ModalMenus&) = delete;

 private:
  static void set(bool off) {
    if (auto disable = services_menu_services().disable_menus) disable(off);
  }
};

}  // namespace

int16_t ShowMessageBox(const std::wstring& text, uint8_t kind) {
  const ModalMenus modal;
  if (!application_name()) application_name() = GetStringTables().Lookup(L"Branding", L"AppName");
  if (is_chromeless_mode()) {
    log_alert_text(WStringToSystemString(text).c_str());
    return 1;
  }
  // The captions are made afresh for every box: nothing of an earlier box's
  // buttons is carried over.
  std::wstring default_button, alternate_button, other_button;
  switch (kind) {
    case kMessageBoxNoYes:
      default_button = caption(L"No");
      other_button = caption(L"Yes");
      break;
    case kMessageBoxYesNo:
      default_button = caption(L"Yes");
      other_button = caption(L"No");
      break;
    case kMessageBoxYesNoCancel:
    case kMessageBoxThreeChoices:
      default_button = caption(L"Yes");
      alternate_button = caption(L"No");
      other_button = caption(L"Cancel");
      break;
    default:
      default_button = caption(L"OK");
      other_button = caption(L"Cancel");
      break;
  }
  // The platform's three-button alert answers 1 default, 3 alternate, 2
  // other; the boxes' callers know 1 first caption, 2 third, 3 second.
  switch (bw::platform::RunCocoaAlert(text, *application_name(), default_button, other_button,
                                      alternate_button)) {
    case bw::platform::kCocoaAlertDefault:
      return 1;
    case bw::platform::kCocoaAlertAlternate:
      return 2;
    default:
      return 3;
  }
}

int16_t ShowAlertByKey(const std::string& key, uint8_t kind) {
  std::string k = key;
  if (k.find('|') == std::string::npos) k = "Message Boxes|" + k;
  const size_t bar = k.find('|');
  std::wstring text =
      GetStringTables().Lookup(UTF8ToWString(k.substr(0, bar)), UTF8ToWString(k.substr(bar + 1)));
  if (text.empty()) text = UTF8ToWString(k);
  return ShowMessageBox(text, kind);
}

void ShowAlertText(const std::wstring& text, const TVXStringUTF8& insert) {
  TVXStringUTF8 s;
  s.SetUTF8(WStringToUTF8(text).c_str());
  TVXStringUTF8 pattern;
  pattern.SetUTF8("%s");
  s.ReplaceAll(pattern, insert, 0);
  const char* utf8 = s.UTF8CString();
  ShowMessageBox(UTF8ToWString(utf8 != nullptr ? utf8 : ""), kMessageBoxInfo);
}

void ShowMessageBoxUTF8(const TVXStringUTF8& text) {
  const char* utf8 = text.UTF8CString();
  ShowMessageBox(UTF8ToWString(utf8 != nullptr ? utf8 : ""), kMessageBoxInfo);
}

void reset_message_boxes_for_tests() {
  application_name().reset();
}
