#include "app/effects/image/NozzleScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "app/brushes/BrushControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/materials/NozzleState.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/scriptcore/RecordStream.h"
#include "app/services/DialogFields.h"
#include "app/services/StringTables.h"
#include "platform/toolbox/modal_dialog.h"

namespace fximage {
namespace nozzle_scale_detail {

namespace bp = bw::platform;
using Kind = bp::DialogItemKind;

constexpr int16_t kDialogId = 221;
constexpr int16_t kCurrentItem = 3, kNewItem = 4, kLabelItem = 7, kCurrentLabelItem = 8;
constexpr int16_t kMaxSizeSliderParameter = 105;
constexpr double kSmallestSize = 0.1, kLargestSize = 4000.0;

int32_t element_sides() {
  const NozzleState& n = current_nozzle();
  return int32_t(n.item_width) + int32_t(n.item_height);
}

}  // namespace nozzle_scale_detail

namespace nsd = nozzle_scale_detail;

int32_t current_nozzle_scale_percent() {
  const NozzleState& n = current_nozzle();
  double scale = 1.0;
  if (n.item_width != 0 && n.item_height != 0)
    scale = 2.0 * double(current_brush_variant().radius) / (double(nsd::element_sides()) * 0.5);
  return int32_t(std::trunc(scale * 100.0 + 0.5));
}

double nozzle_scale_size(int32_t percent) {
  const double size = double(nsd::element_sides()) * 0.25 * double(percent) / 100.0;
  return std::clamp(size, nsd::kSmallestSize, nsd::kLargestSize);
}

Status run_nozzle_scale() {
  namespace bp = nsd::bp;
  using Kind = nsd::Kind;
  bp::ModalDialog dialog;
  dialog.resource_id = nsd::kDialogId;
  dialog.title = localized_string_or(400, 221, "Set Nozzle Scale").ToStdString();
  bp::DialogItem fresh{nsd::kNewItem, Kind::kEditText, "100"};
  fresh.select_text = true;
  dialog.items = {
      {1, Kind::kButton, "OK"},
      {2, Kind::kButton, "Cancel"},
      {nsd::kCurrentLabelItem, Kind::kStaticText, "Current scale (%):"},
      {nsd::kCurrentItem, Kind::kStaticText, std::to_string(current_nozzle_scale_percent())},
      {nsd::kLabelItem, Kind::kStaticText, "New scale (%):"},
      fresh};
  constexpr int32_t kHeight = 20;
  const std::pair<int16_t, int16_t> rows[] = {{nsd::kCurrentLabelItem, nsd::kCurrentItem},
                                              {nsd::kLabelItem, nsd::kNewItem}};
  int32_t y = 16;
  for (const auto& [label, value] : rows) {
    dialog.Find(label)->bounds = {16, y, 160, y + kHeight};
    dialog.Find(value)->bounds = {168, y, 264, y + kHeight};
    y += 26;
  }
  int32_t percent = 0;
  for (;;) {
    if (bp::RunModalDialog(dialog) != bp::ModalDialogResult::kConfirmed) {
      Quarn::Brushwerk::Menus::update_menus();
      return Status::from_code(kVXErrUserCancelled);
    }
    // Any whole number: the size is held to its limits below. Text that is
    // no number says so and the dialog stays.
    if (get_dialog_item_int(dialog.Find(nsd::kNewItem), &percent, INT32_MIN, INT32_MAX)) break;
  }
  const double size = nozzle_scale_size(percent);
  set_variant_size(int32_t(std::trunc(size * 65536.0 + 0.5)), false);
  record_parameter_int32(
      nsd::kMaxSizeSliderParameter,
      int32_t(std::trunc(double(current_brush_variant().radius) * 65536.0 + 0.5)));
  build_brush_if_needed(true);
  return Status::success();
}

void register_nozzle_scale() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::register_named_entry_point("run_nozzle_scale_dialog", [](const menus::EntryArguments&) {
    const Status done = run_nozzle_scale();
    if (!done.ok() && !done.cancelled()) show_status(done);
    return done.ok() ? 0 : menus::kEntryCancelled;
  });
}

}  // namespace fximage
