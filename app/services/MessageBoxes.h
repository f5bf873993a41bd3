// The message boxes of the newer code: a modal panel headed by the
// application's name, the message as its body and two or three buttons
// chosen by a kind code, captioned from the string tables ("Dialogs|OK",
// "Dialogs|Cancel", "Dialogs|Yes", "Dialogs|No") on every call, so that a
// change of interface language shows at the next box. In chromeless mode
// no panel is shown: the text goes to the alert log as one "Alert: ..."
// line and the call answers 1.
//
// Kinds and answers (1 is always the first caption, the default button):
//   4        No, Yes           1 No, 3 Yes
//   5        Yes, No           1 Yes, 3 No
//   6 and 8  Yes, Cancel, No   1 Yes, 2 No, 3 Cancel
//   others   OK, Cancel        1 OK, 3 Cancel
// A panel nobody answers (no runner, an answer that is no button) gives 3.
// While a box is up the menus are off. Main thread only; not re-entrant.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"

inline constexpr uint8_t kMessageBoxInfo = 1;
inline constexpr uint8_t kMessageBoxNoYes = 4;
inline constexpr uint8_t kMessageBoxYesNo = 5;
inline constexpr uint8_t kMessageBoxYesNoCancel = 6;
inline constexpr uint8_t kMessageBoxOkCancel = 7;
inline constexpr uint8_t kMessageBoxThreeChoices = 8;

// `text` is shown as it stands.
int16_t ShowMessageBox(const std::wstring& text, uint8_t kind);
// The text of string-table key "Table|Entry"; a key without "|" is an
// entry of "Message Boxes". A key the tables lack shows the key itself.
int16_t ShowAlertByKey(const std::string& key, uint8_t kind);
// Every "%s" of `text` replaced by `insert`, shown with kind 1.
void ShowAlertText(const std::wstring& text, const TVXStringUTF8& insert);
void ShowMessageBoxUTF8(const TVXStringUTF8& text);

// Forgets the application name fetched by the first box (tests only).
void reset_message_boxes_for_tests();
