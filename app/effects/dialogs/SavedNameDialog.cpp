#include "app/effects/dialogs/SavedNameDialog.h"

#include "app/services/Alerts.h"
#include "platform/toolbox/modal_dialog.h"

namespace bw::effectsdialogs {
namespace {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

size_t character_count(const std::string& utf8) {
  size_t n = 0;
  for (const char c : utf8)
    if ((uint8_t(c) & 0xC0) != 0x80) ++n;
  return n;
}

void name_hit(void*, bp::ModalDialog& dialog, int16_t) {
  const bp::DialogItem* field = dialog.Find(3);
  if (bp::DialogItem* ok = dialog.Find(1)) ok->enabled = field != nullptr && !field->text.empty();
}

}  // namespace

bool ask_saved_name(int16_t resource_id, const std::string& title, const char* confirm_label,
                    size_t limit, int16_t too_long_alert, std::string* name) {
  bp::ModalDialog dialog;
  dialog.resource_id = resource_id;
  dialog.title = title;
  dialog.items.push_back(bp::make_dialog_item(1, Kind::kButton, confirm_label));
  dialog.items.push_back(bp::make_dialog_item(2, Kind::kButton, "Cancel"));
  bp::DialogItem field = bp::make_dialog_item(3, Kind::kEditText, *name);
  field.select_text = true;
  dialog.items.push_back(field);
  dialog.item_hit = &name_hit;
  name_hit(nullptr, dialog, 3);
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) return false;
    const bp::DialogItem* answer = dialog.Find(3);
    if (answer == nullptr || answer->text.empty()) return false;
    if (character_count(answer->text) > limit) {
      run_stop_alert(too_long_alert);
      continue;
    }
    *name = answer->text;
    return true;
  }
}

}  // namespace bw::effectsdialogs
