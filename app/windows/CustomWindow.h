// The framework object behind every floating palette window of a layout
// ("custom" elements): it owns the window's geometry (its global position,
// the content size, the platform window's size), the content's place by
// dock, its opacity and aspect rule, the move and resize drags, its entry
// in the mouse-over tracker and its reactions to the framework's
// notifications. A window with a "guid" restores its position and content
// size while its bounds are resolved and saves them when it is destroyed
// (app/windows/CustomWindowMetrics.h).
//
// Look and feel belong to the window's type object (app/windows/
// CustomType.h), made by name from the "type" attribute: the window asks it
// for sizes, hit tests and fading, and passes it every mouse event, show,
// hide and hover change after its own part. Creating the native window,
// routing its events here and drawing are the platform peer's (the pure
// operations below).
//
// The x, y, width and height lengths are the platform window in global
// coordinates; the width and height are always the type's maximum size,
// and the content (the content frame) is drawn in part of it. Part codes
// are those of CustomWindowPart. A window is never shown before the
// notification "application-loaded"; its "visible" attribute names the
// boolean source that shows and hides it, and the close box and stroke
// hiding act through that source. Without a source they act on the window
// directly; without a known type the window never shows (the alert log
// names the type).
//
// Main thread only: the tracker and the peer call in from the event loop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/mac/MouseOverTracker.h"
#include "app/windows/CustomType.h"
#include "app/windows/CustomWindowMetrics.h"

namespace Quarn::Brushwerk::Framework {

class CustomWindow : public Object, public IMouseTrackedObject {
 public:
  using ICustomWindowDataDisposable = Framework::ICustomWindowDataDisposable;
  enum : int32_t { kAspectFree, kAspectSquare, kAspectFixed, kAspectFixedAuto };

  explicit CustomWindow(IFrameworkObject* parent);
  ~CustomWindow() override;

  // The type made from "type"; null when it named no creator.
  virtual ICustomType* GetType() { return type_.get(); }
  virtual void SetCursorForPart(int8_t part) = 0;
  // Lays the children out and updates the tracked area.
  virtual void RelayoutContent();
  // The peer moves a docked window to its screen edge.
  virtual void DockToScreenEdge() {}
  virtual void MouseMoved(const Point& point);
  // One resize step while a resize drag (and no move) runs.
  virtual void MouseDragged(const Point& point);
  // Global pixels since the previous drag event.
  virtual void MouseDraggedBy(const Point& point, int32_t dx, int32_t dy);
  virtual void MouseDown(const Point& point);
  virtual void MouseUp(const Point& point);
  virtual void ResetHitPart() { hitPart_ = kPartNone; }
  void Invalidate() override = 0;
  // Gives the platform window the stored alpha.
  virtual void ApplyAlpha() = 0;
  virtual void SetAlpha(float alpha, bool apply);
  // The content's place in the platform window by dock (see the .cpp).
  virtual Rect GetContentFrame();
  virtual int32_t GetContentWidth() { return contentFrame_.width; }
  virtual int32_t GetContentHeight() { return contentFrame_.height; }
  virtual void SetContentSize(int32_t width, int32_t height);
  virtual bool IsTrackingEnabled() { return IsVisible(); }
  virtual bool IsMouseOver() { return type_ != nullptr && type_->IsActive(); }
  virtual void HideForStroke();
  virtual void RestoreAfterStroke();
  virtual void MouseEntered();
  virtual void MouseExited();
  virtual void ShowPlatformWindow() = 0;
  virtual void HidePlatformWindow() = 0;

  // The mouse-over tracker's names for the six tracked-object operations.
  bool IsMouseTrackingEnabled() override { return IsTrackingEnabled(); }
  bool IsMouseInside() override { return IsMouseOver(); }
  void OnDragOver() override { HideForStroke(); }
  void OnDragEnd() override { RestoreAfterStroke(); }
  void OnMouseEnter() override { MouseEntered(); }
  void OnMouseLeave() override { MouseExited(); }

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void ResolveUnsetBounds() override;
  void ApplyInitialState() override;
  void LayoutChildren() override;
  // Nothing before "application-loaded".
  void Show() override;
  void Hide() override;
  void SetPosition(int32_t x, int32_t y) override;
  Rect GetLocalBounds() override;
  // The framework's name for a child's request of a minimum alpha.
  void SetInactiveOpacity(float alpha) override;
  // A custom window is never docked against its parent.
  void ApplyDock() override {}
  void OnNotify(const std::string& name, NotifyArguments& arguments) override;
  int32_t GetSpacingX() override;
  Utility::DrawingTraits* GetDrawingTraits() override;
  // Before "application-loaded" a change of the visibility source leaves
  // the shown flag off; the source's value is read when loading ends.
  void OnVisibilitySourceChanged(DataBinding::IDataSource* source) override;

  float GetAlpha() const { return alpha_; }
  float GetAspectRatio() const { return aspectRatio_; }
  int32_t GetAspectMode() const { return aspectMode_; }
  int8_t GetHitPart() const { return hitPart_; }
  bool IsResizing() const { return resizeCount_ > 0; }
  bool IsMoving() const { return moveCount_ > 0; }
  bool IsLoaded() const { return loaded_; }
  const std::string& GetGuid() const { return guid_; }
  ICustomWindowDataDisposable* GetMetricsHolder() const { return metrics_.get(); }
  // Writes the visibility source (or shows or hides the window without one).
  void SetVisibilitySource(bool visible);
  // The aspect ratio of "fixed-auto" from the children's bounds.
  void ComputeAutoAspectRatio();
  // The content frame at the window's position is its tracked area.
  void UpdateTrackedArea();

 private:
  void BeginMove() { ++moveCount_; }
  void BeginResize() { ++resizeCount_; }
  void EndMove() {
    if (moveCount_ > 0) --moveCount_;
  }
  void EndResize() {
    if (resizeCount_ > 0) --resizeCount_;
  }
  void ResizeStep(const Point& point);

  int8_t hitPart_ = kPartNone;
  std::unique_ptr<ICustomWindowDataDisposable> metrics_;
  std::string guid_;
  bool loaded_ = false;
  std::unique_ptr<ICustomType> type_;
  float alpha_ = 1.0f;
  int32_t aspectMode_ = kAspectFree;
  float aspectRatio_ = 1.0f;
  int32_t moveCount_ = 0;
  int32_t resizeCount_ = 0;
  Rect contentFrame_;
  // Registered with the mouse-over tracker (from the initial state on).
  bool tracked_ = false;
};

}  // namespace Quarn::Brushwerk::Framework
