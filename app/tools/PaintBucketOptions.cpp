#include "app/tools/PaintBucketOptions.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "BrushEngine/EngineHost.h"
#include "app/document/model/CommandStateSignals.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/seams/MenuSeams.h"
#include "app/tools/PaintBucket.h"
#include "platform/toolbox/modal_dialog.h"

namespace Quarn::Brushwerk::Tools {

PaintBucketOptionsDialog::PaintBucketOptionsDialog() {
  const PaintBucketState& s = paint_bucket_state();
  lock_out_ = s.lock_out;
  colour_ = s.lock_out_colour & 0x00FFFFFFu;
  threshold_ = s.mask_threshold;
}

void PaintBucketOptionsDialog::hit(int16_t item) {
  if (item == kFillOptionsTakeColour) {
    lock_out_ = true;
    colour_ = engine_host_store().current_colour & 0x00FFFFFFu;
  } else if (item == kFillOptionsLockOut) {
    lock_out_ = !lock_out_;
  }
}

void PaintBucketOptionsDialog::set_threshold(int32_t value) {
  threshold_ = std::clamp(value, 0, 65536);
}

void PaintBucketOptionsDialog::confirm() const {
  PaintBucketState& s = paint_bucket_state();
  s.lock_out = lock_out_;
  s.lock_out_colour = colour_;
  set_mask_threshold(threshold_);
  record_mask_threshold(threshold_);
}

namespace {

void enable_menus_for_options(bool enabled) {
  menus_enabled_changed(enabled);
}

// The slider's value travels as the decimal text of the 16.16 value.
std::string threshold_text(int32_t value) {
  return std::to_string(value);
}

bool read_threshold_text(const std::string& text, int32_t* value) {
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *value = v;
  return true;
}

}  // namespace

bool run_fill_options_dialog() {
  PaintBucketOptionsDialog model;
  bw::platform::ModalDialog dialog;
  dialog.resource_id = kFillOptionsDialog;
  using bw::platform::DialogItemKind;
  dialog.items.push_back(
      {kFillOptionsThreshold, DialogItemKind::kEditText, threshold_text(model.threshold())});
  dialog.items.push_back({kFillOptionsLockOut, DialogItemKind::kCheckBox, {}, model.lock_out()});
  enable_menus_for_options(false);
  set_document_cursor(kArrowCursor);
  const bool confirmed =
      bw::platform::RunModalDialog(dialog) == bw::platform::ModalDialogResult::kConfirmed;
  enable_menus_for_options(true);
  if (!confirmed) return false;
  if (const auto* item = dialog.Find(kFillOptionsThreshold)) {
    int32_t value = 0;
    if (read_threshold_text(item->text, &value)) model.set_threshold(value);
  }
  if (const auto* item = dialog.Find(kFillOptionsLockOut);
      item != nullptr && item->checked != model.lock_out())
    model.hit(kFillOptionsLockOut);
  model.confirm();
  return true;
}

}  // namespace Quarn::Brushwerk::Tools
