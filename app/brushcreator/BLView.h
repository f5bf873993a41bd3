// The Brush Creator's own view framework, apart from the XML-declared
// interface framework. A BLView is a rectangle in a window with an ordered
// list of owned subviews, a superview, three-state visibility and enabling,
// the window's activation, edge bindings that move or stretch it when its
// superview is resized, an optional help text shown as a tooltip, and
// region-clipped drawing. A BLWindow (BLWindow.h) is the root of each tree.
//
// Coordinates: frames, points and regions are in the window's local
// coordinates, and so are the points of the event records handed to the
// tree (their h and v; the window's owner converts them first).
//
// Visibility and enabling have three states: 0 shown (enabled), 1 shown
// but hidden (disabled) by an ancestor, 2 hidden (disabled) by itself. A
// view hidden by itself stays hidden whatever its ancestors do; one hidden
// by an ancestor comes back with it.
//
// Drawing: a view draws only where its draw region (its frame) meets the
// update region, with its visible subviews' opaque regions clipped out of
// its own drawing, so nothing is drawn twice. Earlier subviews are drawn
// first (underneath) and win hit tests where siblings overlap. Views draw
// through their root's port (BLPort); the clip is left as the last view
// set it, and the window puts it back.
//
// Mouse-downs go to the visible subview under the point; a disabled one
// swallows them. Mouse-moved events make the deepest view under the point
// the hover view (BLView::sHoverView, one for all trees), with entered and
// exited calls as it changes. The views take no keys.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/brushcreator/BLPort.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::BrushCreator {

// How a view follows a resize of its superview: a right (bottom) binding
// alone moves it with the right (bottom) edge, left and right (top and
// bottom) stretch it; a left or top binding alone does nothing.
struct BLBindings {
  bool left = false;
  bool right = false;
  bool top = false;
  bool bottom = false;
};

// The standard arrow.
inline constexpr int32_t kBLArrowCursor = -1;

class BLView {
 public:
  BLView();
  explicit BLView(const QDRect& frame);
  BLView(const BLView&) = delete;
  BLView& operator=(const BLView&) = delete;
  // Deletes the subviews; leaves its superview's list.
  virtual ~BLView();

  // Takes ownership; null is ignored.
  virtual void AddSubview(BLView* subview);
  // Every occurrence; the subview keeps its superview pointer and is not
  // deleted (the caller owns it again).
  virtual void RemoveSubview(BLView* subview);
  // The root's window; null outside a rooted tree.
  virtual bw::platform::WindowRef GetMacWindow();
  virtual void SetVisible(bool visible);
  virtual void SetEnabled(bool enabled);
  virtual void CalcDrawRegion(bw::platform::Region& region);
  virtual void CalcOpaqueRegion(bw::platform::Region& region);
  // `extra` is only passed on.
  virtual void SetActive(bool active, bool extra);
  // Null: the whole draw region.
  virtual void Draw(const bw::platform::Region* update);
  virtual bool DispatchEvent(const bw::platform::EventRecord& event);
  virtual bool Click(const bw::platform::EventRecord& event);
  virtual void MoveBy(int16_t dh, int16_t dv);
  virtual void ResizeBy(int16_t dw, int16_t dh);
  virtual bool MouseMoved(const bw::platform::EventRecord& event);
  // Sets up the port so that erasing paints what lies behind the view:
  // asks the superview (nothing without one).
  virtual void ApplyBackground();
  virtual void ShowHelpTag(QDPoint where);
  virtual void ActiveChanged(bool active);
  virtual void DrawSelf();
  virtual bool HandleEventSelf(const bw::platform::EventRecord& event);
  virtual bool ClickSelf(const bw::platform::EventRecord& event);
  virtual void MoveBySelf(int16_t dh, int16_t dv);
  virtual void ResizeBySelf(int16_t dw, int16_t dh);
  virtual bool MouseMovedSelf(const bw::platform::EventRecord& event);
  // The window is known from here on: controls make their control.
  virtual void AttachedToSuperView();
  virtual void SetSuperView(BLView* superview);
  virtual void VisibilityChanged(bool visible);
  virtual void EnabledChanged(bool enabled);
  virtual void SuperVisibilityChanged(bool visible);
  virtual void SuperEnabledChanged(bool enabled);
  virtual void MouseEntered();
  virtual void MouseExited();
  // The port the tree draws through: the root's (null outside a rooted
  // tree).
  virtual BLPort* GetPort();

  QDRect* GetFrame() { return &frame_; }
  const QDRect& Frame() const { return frame_; }
  BLView* GetSuperView() const { return superview_; }
  BLView* GetRootView();
  const std::vector<BLView*>& Subviews() const { return subviews_; }
  BLBindings* GetBindings() { return &bindings_; }
  void SetOpaque(bool opaque) { opaque_ = opaque; }
  bool IsOpaque() const { return opaque_; }
  void SetClipOutSubviews(bool on) { clip_out_subviews_ = on; }

  bool IsVisible() const { return visible_state_ == 0; }
  bool IsEnabled() const { return enabled_state_ == 0; }
  bool IsActive() const { return active_; }
  int8_t VisibleState() const { return visible_state_; }
  int8_t EnabledState() const { return enabled_state_; }

  // Invalidates the frame (or a rectangle) in the view's window; nothing
  // without one.
  void Refresh();
  void InvalRect(const QDRect& rect);

  // A copy of the length-prefixed text; null removes it.
  void SetHelpText(const unsigned char* text);
  // Entry `entry` of localised string table `table`.
  void SetHelpTextFromTable(int16_t table, int16_t entry);
  // The length-prefixed copy, or null.
  const unsigned char* HelpText() const { return help_text_.get(); }

  // The first visible subview, in list order, whose frame holds the point.
  BLView* FindSubviewAt(QDPoint where);
  // Repaints what lies behind `region`: this view's own drawing there,
  // then, less its opaque region, its superview's, and so on up.
  void DrawBehind(const bw::platform::Region& region);

  // What Draw is drawing of the view (its draw region met with the
  // update); empty outside Draw. A view that draws a part of itself at
  // once sets it around its own DrawSelf call.
  const bw::platform::Region& DrawRegion() const { return draw_region_; }
  void SetDrawRegion(const bw::platform::Region& region) { draw_region_ = region; }

  // The view that last handled a mouse-moved event itself; null at start
  // and when it goes.
  static BLView* sHoverView;
  static void ResetForTests();

 private:
  QDRect frame_{0, 0, 0, 0};
  std::vector<BLView*> subviews_;
  BLView* superview_ = nullptr;
  int8_t visible_state_ = 0;
  int8_t enabled_state_ = 0;
  bool active_ = false;
  bool opaque_ = true;
  BLBindings bindings_;
  bool clip_out_subviews_ = true;
  std::unique_ptr<unsigned char[]> help_text_;
  bw::platform::Region draw_region_;
};

// The event's point (window-local).
inline QDPoint bl_event_point(const bw::platform::EventRecord& event) {
  return QDPoint{bw::platform::clamp_to_int16(event.v), bw::platform::clamp_to_int16(event.h)};
}

}  // namespace Quarn::Brushwerk::BrushCreator
