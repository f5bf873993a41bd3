#include "app/formats/framestack/MovieOptions.h"

#include "app/document/model/CommandStateSignals.h"
#include "app/services/NumberedDialogs.h"
#include "platform/toolbox/modal_dialog.h"

namespace movie_options_detail {

namespace bp = bw::platform;

// A group of radios standing for consecutive values from `lowest`.
struct RadioGroup {
  int16_t first, last, lowest;
  bool holds(int16_t item) const { return item >= first && item <= last; }
  void start(bp::ModalDialog& dialog, int16_t value) const {
    const auto item = int16_t(first + value - lowest);
    set_radio_group(dialog, first, last, holds(item) ? item : first);
  }
  int16_t value(const bp::ModalDialog& dialog) const {
    return int16_t(radio_group_choice(dialog, first, last, first) - first + lowest);
  }
};
constexpr RadioGroup kShown{3, 6, 2};       // 2 to 5 frames
constexpr RadioGroup kDepthCode{7, 10, 1};  // codes 1 to 4

// Each click on a radio checks it alone in its group (the runner has
// toggled it, which would let a second click clear it).
void radio_hit(void* /*data*/, bp::ModalDialog& dialog, int16_t item) {
  for (const RadioGroup& group : {kShown, kDepthCode})
    if (group.holds(item)) set_radio_group(dialog, group.first, group.last, item);
}

}  // namespace movie_options_detail

Status choose_movie_options(bool for_open, int16_t* shown, int16_t* depth_code) {
  namespace mod = movie_options_detail;
  namespace bp = bw::platform;
  const int16_t id = for_open ? kOpenMovieOptionsDialog : kNewMovieOptionsDialog;
  bp::ModalDialog dialog;
  if (!load_numbered_dialog(id, &dialog)) return Status::alert(kAlertDialogNotLoaded);
  mod::kShown.start(dialog, *shown);
  if (!for_open) mod::kDepthCode.start(dialog, *depth_code);
  dialog.item_hit = &mod::radio_hit;
  menus_enabled_changed(false);
  const bp::ModalDialogResult result = bp::RunModalDialog(dialog);
  menus_enabled_changed(true);
  if (result == bp::ModalDialogResult::kUnavailable) return Status::alert(kAlertDialogNotLoaded);
  if (result != bp::ModalDialogResult::kConfirmed) return Status::from_code(kVXErrUserCancelled);
  *shown = mod::kShown.value(dialog);
  if (!for_open) *depth_code = mod::kDepthCode.value(dialog);
  return Status::success();
}
