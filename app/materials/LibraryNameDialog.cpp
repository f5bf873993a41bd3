#include "app/materials/LibraryNameDialog.h"

#include "app/materials/PatternCommands.h"
#include "app/services/Alerts.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/modal_dialog.h"

namespace bp = bw::platform;

namespace {

// OK is dimmed while the name is empty.
void follow_name(void*, bp::ModalDialog& dialog, int16_t item) {
  if (item != 3) return;
  const bp::DialogItem* field = dialog.Find(3);
  if (bp::DialogItem* ok = dialog.Find(1); ok != nullptr && field != nullptr)
    ok->enabled = !field->text.empty();
}

}  // namespace

Result<std::string> ask_library_item_name(int16_t dialog_id, const std::string& initial) {
  bp::ModalDialog dialog;
  dialog.resource_id = dialog_id;
  dialog.items.push_back(bp::make_dialog_item(1, bp::DialogItemKind::kButton));
  dialog.items.push_back(bp::make_dialog_item(2, bp::DialogItemKind::kButton));
  bp::DialogItem field = bp::make_dialog_item(3, bp::DialogItemKind::kEditText,
                                              WStringToUTF8(SystemStringToWString(initial)));
  field.select_text = true;
  dialog.items.push_back(field);
  dialog.item_hit = &follow_name;
  follow_name(nullptr, dialog, 3);
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed)
      return Status::from_code(kVXErrUserCancelled);
    const std::string name = WStringToSystemString(UTF8ToWString(dialog.Find(3)->text));
    if (name.empty()) continue;
    if (name.size() > kLongestTypedItemName) {
      run_stop_alert(kItemNameTooLongAlert);
      continue;
    }
    return name;
  }
}
