#include "platform/modal_dialog.h"

namespace bw::platform {

namespace {

ModalDialogRunner& InstalledModalRunner() {
  static ModalDialogRunner runner = nullptr;
  return runner;
}

AlertRunner& InstalledAlertRunner() {
  static AlertRunner runner = nullptr;
  return runner;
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

ModalDialogResult RunModalDialog(ModalDialog& dialog) {
  ModalDialogRunner runner = InstalledModalRunner();
  if (runner == nullptr) return ModalDialogResult::kUnavailable;
  ++ShownCount();
  return runner(dialog);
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

uint32_t ShownDialogCount() {
  return ShownCount();
}

void reset_modal_dialogs_for_tests() {
  ShownCount() = 0;
  InstalledAlertRunner() = nullptr;
}

}  // namespace bw::platform
