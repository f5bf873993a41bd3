#include "platform/modal_dialog.h"

namespace bw::platform {

namespace {

ModalDialogRunner& InstalledModalRunner() {
  static ModalDialogRunner runner = nullptr;
  return runner;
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

void SetModalDialogRunner(ModalDialogRunner runner) {
  InstalledModalRunner() = runner;
}

ModalDialogResult RunModalDialog(ModalDialog& dialog) {
  ModalDialogRunner runner = InstalledModalRunner();
  if (runner == nullptr) return ModalDialogResult::kUnavailable;
  return runner(dialog);
}

}  // namespace bw::platform
