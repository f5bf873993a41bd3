// The script list's value editors: one modal dialog per kind of value,
// storing through set_script_list_value, which checks the value against the
// row's range.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/UpwardCalls.h"
#include "app/scriptcore/FieldDescriptions.h"
#include "app/scripts/ScriptList.h"
#include "foundation/VXToolbox.h"
#include "platform/toolbox/modal_dialog.h"

using namespace bw::scriptcore;

namespace script_list_editors_detail {

namespace bp = bw::platform;

constexpr int16_t kAlertNoDialog = 217;

std::string label_of(const FieldDescriptionItem& item) {
  return std::string(reinterpret_cast<const char*>(item.label + 1), item.label[0]);
}

// The range as the number dialog shows it, in the units the value is typed
// in; empty without one.
std::string range_text(const FieldDescriptionItem& item) {
  char text[96] = {};
  switch (item.kind) {
    case kFieldKindFixedStep:
    case kFieldKindFixed:
    case kFieldKindFraction30: {
      if (item.minimum >= item.maximum) return {};
      const double scale = fixed_field_scale(item.kind);
      std::snprintf(text, sizeof text, "%f to %f", double(item.minimum) / scale,
                    double(item.maximum) / scale);
      break;
    }
    case kFieldKindFloatFixedLimits:
    case kFieldKindFloat:
    case kFieldKindExtendedFixedLimits:
    case kFieldKindExtended:
      if (item.real_minimum >= item.real_maximum) return {};
      std::snprintf(text, sizeof text, "%f to %f", item.real_minimum, item.real_maximum);
      break;
    default:
      if (item.minimum >= item.maximum) return {};
      std::snprintf(text, sizeof text, "%ld to %ld", long(item.minimum), long(item.maximum));
      break;
  }
  return text;
}

// The dialog of the row's kind, filled with its value; false for a kind
// without an editor.
bool make_dialog(const FieldDescriptionItem& item, const std::string& value,
                 bp::ModalDialog* dialog) {
  const std::string label = label_of(item);
  dialog->items.push_back(bw::platform::make_dialog_item(1, bp::DialogItemKind::kButton, "OK"));
  dialog->items.push_back(bw::platform::make_dialog_item(2, bp::DialogItemKind::kButton, "Cancel"));
  switch (item.kind) {
    case kFieldKindBoolean8:
    case kFieldKindBoolean16: {
      dialog->resource_id = kCheckBoxValueDialog;
      bp::DialogItem box = bw::platform::make_dialog_item(3, bp::DialogItemKind::kCheckBox, label);
      box.checked = value == "1";
      dialog->items.push_back(box);
      return true;
    }
    case kFieldKindColour: {
      dialog->resource_id = kColourValueDialog;
      std::istringstream in(value);
      std::string channel;
      for (int16_t n = 3; n <= 5; ++n) {
        in >> channel;
        dialog->items.push_back(
            bw::platform::make_dialog_item(n, bp::DialogItemKind::kEditText, channel));
      }
      dialog->items.push_back(
          bw::platform::make_dialog_item(6, bp::DialogItemKind::kStaticText, label));
      return true;
    }
    case kFieldKindPString: {
      dialog->resource_id = kTextValueDialog;
      bp::DialogItem text = bw::platform::make_dialog_item(3, bp::DialogItemKind::kEditText, value);
      text.select_text = true;
      dialog->items.push_back(text);
      dialog->items.push_back(
          bw::platform::make_dialog_item(4, bp::DialogItemKind::kStaticText, label));
      return true;
    }
    case kFieldKindStringIndex:
    case kFieldKindMenuItem:
    case kFieldKindInteger16:
    case kFieldKindFixedStep:
    case kFieldKindExtendedFixedLimits:
    case kFieldKindInteger16Scaled:
    case kFieldKindFloatFixedLimits:
    case kFieldKindFixed:
    case kFieldKindInteger32:
    case kFieldKindFraction30:
    case kFieldKindFloat:
    case kFieldKindExtended: {
      const std::string range = range_text(item);
      dialog->resource_id = range.empty() ? kNumberValueDialog : kRangedNumberValueDialog;
      bp::DialogItem number =
          bw::platform::make_dialog_item(3, bp::DialogItemKind::kEditText, value);
      number.select_text = true;
      dialog->items.push_back(number);
      dialog->items.push_back(
          bw::platform::make_dialog_item(4, bp::DialogItemKind::kStaticText, label));
      if (!range.empty())
        dialog->items.push_back(
            bw::platform::make_dialog_item(5, bp::DialogItemKind::kStaticText, range));
      return true;
    }
    default:
      return false;
  }
}

// What the user entered, in the form set_script_list_value reads.
std::string entered(const FieldDescriptionItem& item, const bp::ModalDialog& dialog) {
  switch (item.kind) {
    case kFieldKindBoolean8:
    case kFieldKindBoolean16:
      return dialog.Find(3)->checked ? "1" : "0";
    case kFieldKindColour:
      return dialog.Find(3)->text + " " + dialog.Find(4)->text + " " + dialog.Find(5)->text;
    default:
      return dialog.Find(3)->text;
  }
}

}  // namespace script_list_editors_detail

bool edit_script_list_value(int32_t row) {
  namespace d = script_list_editors_detail;
  namespace bp = bw::platform;
  std::vector<ScriptListRow> rows;
  script_list_rows(&rows);
  std::string value;
  if (row < 0 || size_t(row) >= rows.size() || !script_list_value_text(row, &value)) return false;
  const FieldDescriptionItem item = rows[size_t(row)].item;
  bp::ModalDialog dialog;
  if (!d::make_dialog(item, value, &dialog)) return false;
  menus_enabled_changed(false);
  bool stored = false;
  for (;;) {
    const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
    if (result == bp::ModalDialogResult::kUnavailable) show_document_alert(d::kAlertNoDialog);
    if (result != bp::ModalDialogResult::kConfirmed) break;
    const ScriptValueEdit edit = set_script_list_value(row, d::entered(item, dialog));
    if (edit == ScriptValueEdit::kRejected) {
      Beep(1);
      continue;
    }
    stored = edit == ScriptValueEdit::kStored;
    break;
  }
  menus_enabled_changed(true);
  return stored;
}
