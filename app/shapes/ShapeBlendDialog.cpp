#include "app/shapes/ShapeBlendDialog.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "platform/toolbox/modal_dialog.h"

namespace shape_blend_dialog {
namespace {

namespace bp = bw::platform;
namespace menus = Quarn::Brushwerk::Menus;

bool valid_steps(const std::string& text, int16_t* out) {
  double v = 0;
  if (!bp::ReadDialogNumber(text, &v) || v != std::trunc(v) || v < 1 || v > 100) return false;
  *out = int16_t(v);
  return true;
}

bool valid_perspective(const std::string& text, double* out) {
  double v = 0;
  if (!bp::ReadDialogNumber(text, &v) || v < 0.01 || v > 100) return false;
  *out = v;
  return true;
}

void show(const BlendDialogModel& model, bp::ModalDialog& dialog) {
  for (bp::DialogItem& item : dialog.items) {
    const int16_t n = item.number;
    if (n == kBlendItemSteps) item.text = model.steps_text;
    if (n == kBlendItemPerspective) item.text = model.perspective_text;
    if (n >= kBlendItemFirstRamp && n < kBlendItemFirstRamp + 4)
      item.checked = n - kBlendItemFirstRamp + 1 == model.ramp_kind;
    if (n >= kBlendItemFirstSpace && n < kBlendItemFirstSpace + 3)
      item.checked = n - kBlendItemFirstSpace + 1 == model.colour_space;
    if (n == kBlendItemArcLength) item.checked = model.arc_length;
    if (n == kBlendItemAlignStarts) item.checked = model.align_starts;
    // The dialog cannot be confirmed while a field is not valid.
    if (n == kBlendItemOk) item.enabled = model.fields_valid();
  }
}

void item_hit(void* data, bp::ModalDialog& dialog, int16_t number) {
  auto* model = static_cast<BlendDialogModel*>(data);
  const bp::DialogItem* item = dialog.Find(number);
  if (item == nullptr) return;
  if (number == kBlendItemSteps) model->steps_text = item->text;
  if (number == kBlendItemPerspective) model->perspective_text = item->text;
  if (number >= kBlendItemFirstRamp && number < kBlendItemFirstRamp + 4)
    model->ramp_kind = int16_t(number - kBlendItemFirstRamp + 1);
  if (number >= kBlendItemFirstSpace && number < kBlendItemFirstSpace + 3)
    model->colour_space = int16_t(number - kBlendItemFirstSpace + 1);
  // The runner has toggled a check box already; the model follows it.
  if (number == kBlendItemArcLength) model->arc_length = item->checked;
  if (number == kBlendItemAlignStarts) model->align_starts = item->checked;
  show(*model, dialog);
}

bp::ModalDialog build_dialog(BlendDialogModel& model) {
  using Kind = bp::DialogItemKind;
  bp::ModalDialog dialog;
  dialog.resource_id = kBlendDialog;
  for (int16_t n = 1; n <= kBlendItemCount; ++n) {
    bp::DialogItem item{n, Kind::kStaticText, {}};
    if (n == kBlendItemSteps || n == kBlendItemPerspective) item.kind = Kind::kEditText;
    // Radio buttons are check boxes whose hit chooses one of their row.
    if (n >= kBlendItemFirstRamp && n <= kBlendItemAlignStarts) item.kind = Kind::kCheckBox;
    item.select_text = n == kBlendItemSteps;
    item.enabled = n != kBlendItemHidden;
    dialog.items.push_back(item);
  }
  dialog.item_hit = &item_hit;
  dialog.item_hit_data = &model;
  show(model, dialog);
  return dialog;
}

std::string perspective_text(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

}  // namespace
}  // namespace shape_blend_dialog

BlendDialogModel::BlendDialogModel() {
  const BlendSettings& s = blend_settings();
  steps_text = std::to_string(s.steps);
  perspective_text = shape_blend_dialog::perspective_text(s.perspective);
  ramp_kind = s.ramp_kind;
  colour_space = s.colour_space;
  // Both boxes open checked, whatever the settings hold.
  arc_length = true;
  align_starts = true;
}

bool BlendDialogModel::fields_valid() const {
  using namespace shape_blend_dialog;
  int16_t steps = 0;
  double perspective = 0;
  return valid_steps(steps_text, &steps) && valid_perspective(perspective_text, &perspective);
}

bool BlendDialogModel::confirm() const {
  using namespace shape_blend_dialog;
  int16_t steps = 0;
  double perspective = 0;
  if (!valid_steps(steps_text, &steps) || !valid_perspective(perspective_text, &perspective))
    return false;
  BlendSettings& s = blend_settings();
  s.steps = steps;
  s.perspective = perspective;
  s.ramp_kind = ramp_kind;
  s.colour_space = colour_space;
  s.arc_length = arc_length;
  s.align_starts = align_starts;
  return true;
}

bool blend_dialog() {
  using namespace shape_blend_dialog;
  if (menus::menu_flags().menus_disabled) return false;
  BlendDialogModel model;
  bp::ModalDialog dialog = build_dialog(model);
  menus::disable_menus(true);
  bool confirmed = bp::RunModalDialog(dialog) == bp::ModalDialogResult::kConfirmed;
  if (confirmed) {
    model.steps_text = dialog.Find(kBlendItemSteps)->text;
    model.perspective_text = dialog.Find(kBlendItemPerspective)->text;
    confirmed = model.confirm();
  }
  menus::disable_menus(false);
  return confirmed;
}
