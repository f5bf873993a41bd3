// Modal dialogs made of numbered items, as the older core's dialog resources
// describe them. The caller fills the items' starting values; the window
// system runs the dialog (shows it, passes events, lets the user edit) and
// answers how it ended. By convention item 1 is OK (Return or Enter) and item
// 2 Cancel (Escape); a click on a check box toggles it; an event that the
// application must handle and that ends the dialog counts as a cancel.
//
// Without an installed runner no dialog can be shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

enum class DialogItemKind { kEditText, kStaticText, kCheckBox };

struct DialogItem {
  int16_t number = 0;
  DialogItemKind kind = DialogItemKind::kStaticText;
  std::string text;          // UTF-8
  bool checked = false;      // check boxes
  bool select_text = false;  // edit text: the whole text starts selected
};

struct ModalDialog {
  int16_t resource_id = 0;
  std::vector<DialogItem> items;
  // The item with that number, or null.
  DialogItem* Find(int16_t number);
  const DialogItem* Find(int16_t number) const;
};

enum class ModalDialogResult {
  kConfirmed,    // item 1: the items hold the user's values
  kCancelled,    // item 2, or ended by another event: ignore the items
  kUnavailable,  // the dialog could not be loaded or no runner exists
};

using ModalDialogRunner = ModalDialogResult (*)(ModalDialog& dialog);

// Installs the runner; null uninstalls it.
void SetModalDialogRunner(ModalDialogRunner runner);
// Runs the dialog through the installed runner; kUnavailable without one.
ModalDialogResult RunModalDialog(ModalDialog& dialog);

}  // namespace bw::platform
