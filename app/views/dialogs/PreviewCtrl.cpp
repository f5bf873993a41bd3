#include "app/views/dialogs/PreviewCtrl.h"

#include <algorithm>

#include "app/document/model/Picture.h"
#include "app/services/CursorManager.h"
#include "app/services/LegacyPort.h"
#include "platform/toolbox/window.h"

namespace preview_ctrl_detail {
namespace {

// One axis of the drawing: the source span in picture coordinates and where
// the destination starts in the view, for a view of `view` pixels from
// `origin` and a picture of `size` centred at `scroll`.
struct Span {
  int32_t source = 0;
  int32_t length = 0;
  int32_t destination = 0;
};

Span axis(int32_t view, int32_t size, int32_t scroll, int32_t origin) {
  if (view >= size) return {0, size, origin + (view - size) / 2};
  return {size / 2 - scroll, view, origin};
}

// The new scroll of a pannable axis after a move by `delta`. An axis that
// fits in the view does not pan (its limits would be inverted).
int32_t pan(int32_t scroll, int32_t delta, int32_t view, int32_t size) {
  if (view >= size) return scroll;
  return std::clamp(scroll + delta, view - size / 2, size / 2);
}

void to_local(const LegacyDialog* dialog, int32_t* h, int32_t* v) {
  if (dialog != nullptr && dialog->window != nullptr)
    bw::platform::GlobalToLocal(dialog->window, h, v);
}

}  // namespace
}  // namespace preview_ctrl_detail

CPreviewCtrl::CPreviewCtrl(LegacyDialog* dialog) : dialog_(dialog) {}

int32_t CPreviewCtrl::AttachToDialogItem(LegacyDialog* dialog, int16_t item) {
  LegacyDialogItem* found = dialog != nullptr ? find_dialog_item(*dialog, item) : nullptr;
  if (found == nullptr) return -1;
  dialog_ = dialog;
  item_ = item;
  item_handle_ = found;
  view_ = found->rect;
  view_width_ = int32_t(view_.right) - view_.left;
  view_height_ = int32_t(view_.bottom) - view_.top;
  return view_height_;
}

void CPreviewCtrl::DetachFromDialog() {
  dialog_ = nullptr;
  item_ = -1;
  item_handle_ = nullptr;
}

void CPreviewCtrl::SetPicture(picture* p) {
  if (picture_ != nullptr && picture_ != p) release_picture(picture_);
  picture_ = p;
  if (p != nullptr) SetPictureSize(p->width, p->height);
}

void CPreviewCtrl::SetPictureSize(int32_t width, int32_t height) {
  picture_width_ = width;
  picture_height_ = height;
  scroll_h_ = view_width_ / 2;
  scroll_v_ = view_height_ / 2;
  if (width >= view_width_ || height >= view_height_) {
    EnablePanning();
  } else {
    DisablePanning();
  }
}

void CPreviewCtrl::Draw() {
  if (dialog_ == nullptr || dialog_->port == nullptr) return;
  const preview_ctrl_detail::Span h =
      preview_ctrl_detail::axis(view_width_, picture_width_, scroll_h_, view_.left);
  const preview_ctrl_detail::Span v =
      preview_ctrl_detail::axis(view_height_, picture_height_, scroll_v_, view_.top);
  const QDRect source{int16_t(v.source), int16_t(h.source), int16_t(v.source + v.length),
                      int16_t(h.source + h.length)};
  const QDRect destination{int16_t(v.destination), int16_t(h.destination),
                           int16_t(v.destination + v.length), int16_t(h.destination + h.length)};
  DrawPicture(*dialog_->port, source, destination);
}

bool CPreviewCtrl::TrackClick(const bw::platform::EventRecord& event) {
  int32_t h = event.h;
  int32_t v = event.v;
  preview_ctrl_detail::to_local(dialog_, &h, &v);
  // Edges included, as the view's own frame belongs to it.
  const bool inside = h >= view_.left && h <= view_.right && v >= view_.top && v <= view_.bottom;
  if (!panning_ || !inside) return false;
  last_h_ = h;
  last_v_ = v;
  tracking_ = true;
  SetCursorById(kPreviewPanCursorId, false, nullptr);
  for (;;) {
    int32_t at_h = 0;
    int32_t at_v = 0;
    if (bw::platform::TrackMouseLocation(&at_h, &at_v, nullptr) ==
        bw::platform::kMouseTrackReleased)
      break;
    preview_ctrl_detail::to_local(dialog_, &at_h, &at_v);
    const int32_t new_h =
        preview_ctrl_detail::pan(scroll_h_, at_h - last_h_, view_width_, picture_width_);
    const int32_t new_v =
        preview_ctrl_detail::pan(scroll_v_, at_v - last_v_, view_height_, picture_height_);
    last_h_ = at_h;
    last_v_ = at_v;
    if (new_h != scroll_h_ || new_v != scroll_v_) {
      scroll_h_ = new_h;
      scroll_v_ = new_v;
      Draw();
    }
  }
  tracking_ = false;
  SetCursorById(kArrowCursorId, false, nullptr);
  if (dialog_ != nullptr && dialog_->port != nullptr) port_invalidate(*dialog_->port, view_);
  return true;
}

void CPreviewCtrl::ReleasePicture() {
  if (picture_ == nullptr) return;
  release_picture(picture_);
  picture_ = nullptr;
}
