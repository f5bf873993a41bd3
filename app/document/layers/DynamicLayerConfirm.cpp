#include "app/document/layers/DynamicLayerConfirm.h"

#include <cstdint>

#include "app/services/NumberedDialogs.h"
#include "platform/toolbox/modal_dialog.h"

namespace {

bool& dont_ask_dynamic_layer() {
  static bool dont_ask = false;
  return dont_ask;
}

}  // namespace

bool confirm_commit_dynamic_layer(bool ask, const std::string& text) {
  if (!ask || dont_ask_dynamic_layer()) return true;
  bw::platform::ModalDialog dialog;
  // The question's title, text and box come from its layout; without one
  // it still asks, with the items it needs.
  load_numbered_dialog(kDynamicLayerConfirmDialog, &dialog);
  dialog.resource_id = kDynamicLayerConfirmDialog;
  const auto item = [&dialog](int16_t number, bw::platform::DialogItemKind kind) {
    if (bw::platform::DialogItem* found = dialog.Find(number)) return found;
    bw::platform::DialogItem added;
    added.number = number;
    added.kind = kind;
    dialog.items.push_back(added);
    return &dialog.items.back();
  };
  if (!text.empty())
    item(kDynamicLayerTextItem, bw::platform::DialogItemKind::kStaticText)->text = text;
  item(kDynamicLayerDontAskItem, bw::platform::DialogItemKind::kCheckBox);
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
    return false;
  const bw::platform::DialogItem* checked = dialog.Find(kDynamicLayerDontAskItem);
  if (checked != nullptr && checked->checked) dont_ask_dynamic_layer() = true;
  return true;
}

void reset_dynamic_layer_confirm_for_tests() {
  dont_ask_dynamic_layer() = false;
}
