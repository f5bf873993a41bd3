#include "app/document/layers/DynamicLayerConfirm.h"

#include <cstdint>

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
  dialog.resource_id = kDynamicLayerConfirmDialog;
  if (!text.empty()) {
    bw::platform::DialogItem named;
    named.number = kDynamicLayerTextItem;
    named.kind = bw::platform::DialogItemKind::kStaticText;
    named.text = text;
    dialog.items.push_back(named);
  }
  bw::platform::DialogItem box;
  box.number = kDynamicLayerDontAskItem;
  box.kind = bw::platform::DialogItemKind::kCheckBox;
  dialog.items.push_back(box);
  if (bw::platform::RunModalDialog(dialog) != bw::platform::ModalDialogResult::kConfirmed)
    return false;
  const bw::platform::DialogItem* checked = dialog.Find(kDynamicLayerDontAskItem);
  if (checked != nullptr && checked->checked) dont_ask_dynamic_layer() = true;
  return true;
}

void reset_dynamic_layer_confirm_for_tests() {
  dont_ask_dynamic_layer() = false;
}
