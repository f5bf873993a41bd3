// A picture shown inside one item of an older dialog (the option dialogs of
// the compressed formats show the document through it). A picture smaller
// than the item is centred; a larger one is panned with the hand cursor and
// the control draws the part that fits. A subclass decides how the pixels
// are produced (for example by compressing the picture with the chosen
// options) and copies them in DrawPicture.
//
// Scroll position: (scroll h, scroll v) is where the picture's centre lies
// relative to the view's top-left corner, so the picture point
// (w / 2 - scroll h, h / 2 - scroll v) shows at that corner. Panning keeps
// the view inside the picture: the source's left edge stays in [0, w - W].
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/LegacyDialog.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"

class picture;
struct LegacyPort;

// The hand shown while a preview pans (an application cursor resource).
inline constexpr int32_t kPreviewPanCursorId = 205;

// What the option dialogs' own previews reach through their interfaces.
class IPreviewCtrl {
 public:
  virtual ~IPreviewCtrl() = default;
  virtual void DisablePanning() = 0;
  virtual void EnablePanning() = 0;
  virtual bool IsPanningEnabled() const = 0;
  virtual void Draw() = 0;
  virtual void ReleaseBuffers() = 0;
  // A mouse-down in global coordinates: true when it panned the picture.
  virtual bool TrackClick(const bw::platform::EventRecord& event) = 0;
  virtual void ReleasePicture() = 0;
};

class CPreviewCtrl : public virtual IPreviewCtrl {
 public:
  explicit CPreviewCtrl(LegacyDialog* dialog = nullptr);
  // The picture is not released here: a subclass releases what it holds
  // in its own destructor (ReleaseBuffers, then ReleasePicture).
  ~CPreviewCtrl() override = default;
  CPreviewCtrl(const CPreviewCtrl&) = delete;
  CPreviewCtrl& operator=(const CPreviewCtrl&) = delete;

  // Takes item `item` of `dialog` as the view; answers the view's height
  // (-1 when the dialog has no such item, which leaves the control as it
  // was).
  int32_t AttachToDialogItem(LegacyDialog* dialog, int16_t item);
  // Forgets the dialog and its item (a dialog that ends takes them away).
  void DetachFromDialog();
  // Shows `p`, taking over one reference the caller holds; a different
  // picture held before is released first (so that a second SetPicture
  // does not leak the first). Sizes come from the picture's planes.
  void SetPicture(picture* p);
  // Centres a picture of that size and enables panning when it is at
  // least as wide or at least as high as the view.
  void SetPictureSize(int32_t width, int32_t height);

  void DisablePanning() override { panning_ = false; }
  void EnablePanning() override { panning_ = true; }
  bool IsPanningEnabled() const override { return panning_; }
  void Draw() override;
  void ReleaseBuffers() override {}
  bool TrackClick(const bw::platform::EventRecord& event) override;
  void ReleasePicture() override;

  // Copies the picture's pixels: `source` in picture coordinates onto
  // `destination` (the same size) in the dialog's coordinates.
  virtual void DrawPicture(LegacyPort& port, const QDRect& source, const QDRect& destination) = 0;

  LegacyDialog* dialog() const { return dialog_; }
  int16_t item() const { return item_; }
  const QDRect& view_rect() const { return view_; }
  int32_t scroll_h() const { return scroll_h_; }
  int32_t scroll_v() const { return scroll_v_; }
  bool tracking() const { return tracking_; }
  picture* shown_picture() const { return picture_; }

 private:
  LegacyDialog* dialog_ = nullptr;
  int16_t item_ = -1;
  LegacyDialogItem* item_handle_ = nullptr;
  int32_t view_width_ = -1;
  int32_t view_height_ = -1;
  QDRect view_{0, 0, 0, 0};
  int32_t picture_width_ = -1;
  int32_t picture_height_ = -1;
  int32_t scroll_h_ = -1;
  int32_t scroll_v_ = -1;
  bool panning_ = false;
  bool tracking_ = false;
  int32_t last_h_ = -1;
  int32_t last_v_ = -1;
  picture* picture_ = nullptr;
};
