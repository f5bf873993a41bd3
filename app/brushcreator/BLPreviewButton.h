// The Brush Creator's preview wells: a recessed well with a stroke preview
// (StrokePreview.h) inside. BLGridItem holds a variant of its own (the
// randomizer's and transposer's cells) and offers it to its owner when
// clicked; BLMainPreview shows the user's current variant: an 80-pixel image
// of its dab at the left, the stroke to the right.
//
// Previews are never painted while drawing. A button that needs a new
// preview joins one render queue (each button at most once, in request
// order); after every update of a Brush Creator window (BLWindow) a one-shot
// event-loop timer is started while the queue is not empty, and each firing
// renders the first button, refreshes it and takes it off the queue. The
// refresh makes the window update again, which starts the next timer, so a
// grid fills in one cell per firing while the user works on. Only one timer
// is ever pending. A hidden button leaves the queue and remembers the
// request; shown again, it rejoins. A destroyed button leaves the queue.
//
// Geometry of a button with frame F: draw region F outset by 2 (the well's
// edge), well F inset by 1, preview rectangle the well (the main preview:
// the well less its left 80 pixels), the main preview's dab rectangle the
// well's left 80 pixels.
//
// Main thread only; renders run from the timer, never inside a draw.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "BrushEngine/host/BrushVariant.h"
#include "app/brushcreator/BLMessages.h"
#include "app/brushcreator/BLView.h"
#include "app/brushcreator/StrokePreview.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::BrushCreator {

// The well and its preview's checkerboard.
inline constexpr uint32_t kPreviewCheckerA = 0xE6E6E6;
inline constexpr uint32_t kPreviewCheckerB = 0xCCCCCC;
inline constexpr uint16_t kPreviewCheckerSize = 11;
inline constexpr int32_t kPreviewFeather = 6;
// The sizes previews paint at most: grid cells, the main preview.
inline constexpr float kGridItemMaximumSize = 7.0f;
inline constexpr float kMainPreviewMaximumSize = 14.0f;
inline constexpr int16_t kMainPreviewDabWidth = 80;
// The dab image is moved this far (16.16) towards black.
inline constexpr int32_t kDabImageDarkening = 3084;

// The mask that blends a preview's edges into its well: for pixel (x, y),
// dx = min(x, w-1-x), dy = min(y, h-1-y), d = min(dx, dy); the four pixels
// one step diagonally inside the corners are white, d >= f is black (the
// image shows), else (f - d) * floor(255 / f) grey, lightest at the edge.
// Rows of w pixels; empty for a side below 1 or f below 1.
std::vector<uint32_t> MakeFeatherMask(int32_t width, int32_t height, int32_t feather);

class BLPreviewButton : public BLView {
 public:
  explicit BLPreviewButton(const QDRect& frame);
  ~BLPreviewButton() override;

  void CalcDrawRegion(bw::platform::Region& region) override;
  void DrawSelf() override;
  // Makes the preview, of the preview rectangle's size.
  void AttachedToSuperView() override;
  void VisibilityChanged(bool visible) override;

  // Hidden: remembered for when it is shown. Else queued once; the first
  // button of an empty queue refreshes itself so that an update follows.
  virtual void RequestPreview();
  virtual QDRect GetPreviewRect();
  virtual void RenderPreview();

  // Plays stroke `stroke_id` of the application resources, a fortieth of
  // its points, and asks for a preview.
  void SetStroke(int16_t stroke_id);
  // Leaves the queue; true when it was in it.
  bool Dequeue();
  void DrawButton(bool highlighted);
  void DrawPreviewImage();

  StrokePreview* Preview() const { return preview_.get(); }
  bool IsPending() const { return pending_; }
  QDRect WellRect() const;

  // After a window update: installs the one-shot timer when the queue is
  // not empty and none is pending.
  static void StartRenderTimer();
  static void RenderTimerProc(void* data);
  static const std::deque<BLPreviewButton*>& RenderQueue() { return sRenderQueue; }
  static bw::platform::EventLoopTimerRef PendingTimer() { return sRenderTimer; }
  // An empty queue and no timer (tests).
  static void ResetForTests();

 protected:
  std::unique_ptr<StrokePreview> preview_;
  bool pending_ = false;

 private:
  static std::deque<BLPreviewButton*> sRenderQueue;
  static bw::platform::EventLoopTimerRef sRenderTimer;
};

class BLGridItem : public BLPreviewButton, public BLBroadcaster {
 public:
  explicit BLGridItem(const QDRect& frame);

  // Copies the variant and asks for a preview.
  void SetVariant(const brush_variant& variant);
  const brush_variant& Variant() const { return variant_; }
  brush_variant& Variant() { return variant_; }
  // A size of 0: no variant.
  bool IsBlank() const { return variant_.radius == 0.0f; }

  // Highlighted while the pointer is inside; a release inside broadcasts
  // the value message with the item. Always true.
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  void RenderPreview() override;

 private:
  brush_variant variant_;
};

class BLMainPreview : public BLPreviewButton {
 public:
  explicit BLMainPreview(const QDRect& frame);
  ~BLMainPreview() override;

  void DrawSelf() override;
  // Asks only when the current variant differs from the one last rendered
  // (sizes of 14 and above count as alike: both paint at 14).
  void RequestPreview() override;
  QDRect GetPreviewRect() override;
  void RenderPreview() override;
  QDRect GetDabRect() const;
  void DrawDabImage();

  // The dab image: a pixel handle (8-byte header, then 32-bit rows); null
  // until the first render.
  bw::platform::Handle DabImage() const { return dab_image_; }
  const brush_variant& Variant() const { return variant_; }

 private:
  // The rightmost column becomes a grey ramp, 0x999999 at the top.
  void ShadeDabEdge();

  brush_variant variant_;
  bw::platform::Handle dab_image_ = nullptr;
};

}  // namespace Quarn::Brushwerk::BrushCreator
