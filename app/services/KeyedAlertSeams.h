// The message box addressed by string-table key, which the views show and
// the shell's start-up questions ask. The table sits here, below both.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"

// Alert styles of show_alert_by_key: the captions and their answers.
inline constexpr int16_t kAlertStyleYesNo = 4;         // Yes, No
inline constexpr int16_t kAlertStyleNoYes = 5;         // No, Yes
inline constexpr int16_t kAlertStyleYesNoCancel = 6;   // Yes, No, Cancel
inline constexpr int16_t kAlertStyleTwoChoices = 7;    // OK, Cancel
inline constexpr int16_t kAlertStyleThreeChoices = 8;  // Yes, No, Cancel

struct ShellKeyedAlertServices {
  // The message box of string-table key `key` ("Message Boxes|" is put in
  // front of a key without "|") in an alert style: 4 Yes/No, 5 No/Yes, 6
  // and 8 Yes/No/Cancel, any other OK/Cancel. The answer is 1 for the first
  // caption, 3 for the second and 2 for the third; 0 when nobody can
  // answer.
  int16_t (*show_alert_by_key)(const char* key, int16_t style) = nullptr;
};
BW_SEAM_TABLE(ShellKeyedAlertServices, show_alert_by_key)
