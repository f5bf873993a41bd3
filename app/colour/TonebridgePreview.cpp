#include "app/colour/TonebridgePreview.h"

#include <algorithm>
#include <memory>
#include <new>

#include "app/colour/TonebridgeCommands.h"
#include "app/document/model/Picture.h"
#include "app/services/Alerts.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"

namespace tonebridge_preview_detail {

constexpr int16_t kPreviewAlertNoMemory = 11;

std::unique_ptr<CTonebridgePreviewCtrl>& preview_slot() {
  static std::unique_ptr<CTonebridgePreviewCtrl> p;
  return p;
}

}  // namespace tonebridge_preview_detail

using namespace tonebridge_preview_detail;

bool CTonebridgePreviewCtrl::Render(const TonebridgeRect& source, const TonebridgeRect* second,
                                    const TonebridgeProgram& program) {
  source_ = source;
  has_second_ = second != nullptr;
  if (second != nullptr) second_ = *second;
  program_ = program;
  const int32_t w = source.width(), h = source.height();
  if (pixels_.empty() || w != width_ || h != height_) {
    try {
      pixels_.assign(size_t(std::max(w, 0)) * size_t(std::max(h, 0)), 0);
    } catch (const std::bad_alloc&) {
      pixels_.clear();
      report_failure(Status::alert(kPreviewAlertNoMemory));
      outcome_ = TonebridgeOutcome::kNoMemory;
      return false;
    }
    width_ = w;
    height_ = h;
  }
  outcome_ =
      tonebridge_run(source_, has_second_ ? &second_ : nullptr, program_.instructions,
                     [this](int32_t row, const uint32_t* src, const uint32_t*) {
                       if (src != nullptr && row >= 0 && row < height_)
                         std::copy_n(src, width_, pixels_.begin() + std::ptrdiff_t(row) * width_);
                     });
  if (outcome_ == TonebridgeOutcome::kCancelled) clear_user_cancelled();
  return outcome_ == TonebridgeOutcome::kDone;
}

void CTonebridgePreviewCtrl::ReleasePixels() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
}

CTonebridgePreviewCtrl& tonebridge_preview() {
  std::unique_ptr<CTonebridgePreviewCtrl>& p = preview_slot();
  if (!p) p = std::make_unique<CTonebridgePreviewCtrl>();
  return *p;
}

bool tonebridge_render_current_preview(const TonebridgeProgram& program) {
  TonebridgeTarget target;
  if (!tonebridge_find_target(get_current_picture(), &target)) return false;
  return tonebridge_preview().Render(target.source, target.has_second ? &target.second : nullptr,
                                     program);
}

void reset_tonebridge_preview_for_tests() {
  preview_slot().reset();
}
