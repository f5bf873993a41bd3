// The tree of views a window is drawn as: the window at the root, below it
// the edit area, the scroll bars and the small document controls. Every view
// of a tree shares the window's content coordinates (a child is not relative
// to its parent); a parent owns its children and deletes them with itself.
//
// A view is added to its parent once (AddChild, which calls Attached) and
// changes place only through MoveBy and ResizeBy, which carry its children
// along by their layout flags: followH means a child reacts when its
// parent's width changes, stretchH that it then grows or shrinks rather
// than moves; followV and stretchV likewise for the height.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

// {left, top, right, bottom}; a point lies inside when left <= h < right and
// top <= v < bottom.
struct LongRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const LongRect&) const = default;
  bool contains(int32_t h, int32_t v) const {
    return left <= h && h < right && top <= v && v < bottom;
  }
};

// The 16-bit platform rectangle {top, left, bottom, right}.
struct QDShortRect {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const QDShortRect&) const = default;
};

// Each coordinate clamped to the 16-bit range.
QDShortRect long_rect_to_qd_rect(const LongRect& r);

class BwrkWindow;
class BwrkEditArea;
class BwrkDocScrollBar;
namespace bw::platform {
class Surface;
}  // namespace bw::platform

class BwrkView {
 public:
  explicit BwrkView(const LongRect& bounds);
  virtual ~BwrkView();
  BwrkView(const BwrkView&) = delete;
  BwrkView& operator=(const BwrkView&) = delete;

  virtual void Attached() {}
  virtual void Invalidate() {}
  virtual void InvalidateRect(const LongRect&) {}
  virtual void Show(bool visible);
  virtual bool ResizeBy(int32_t dx, int32_t dy, bool right_edge, bool bottom_edge);
  virtual void MoveBy(int32_t dx, int32_t dy);
  virtual void BoundsChanged() {}
  virtual int32_t GetHelpIndex() const { return help_index_; }
  // Entry GetHelpIndex() of numbered string table 401; empty for index 0.
  virtual std::wstring GetHelpText() const;
  virtual void SetHelpIndex(int32_t index) { help_index_ = index; }

  // Takes ownership of the child.
  void AddChild(BwrkView* child);
  // The first direct child whose bounds hold the point; null when none.
  BwrkView* FindChildAt(int32_t h, int32_t v) const;
  // The root of the tree when it is a window; null otherwise.
  BwrkWindow* GetTopWindow() const;

  const LongRect* GetBounds() const { return &bounds_; }
  BwrkView* parent() const { return parent_; }
  const std::vector<BwrkView*>& children() const { return children_; }

  bool stretchH = false;
  bool followH = false;
  bool stretchV = false;
  bool followV = false;

 protected:
  LongRect bounds_;

 private:
  BwrkView* parent_ = nullptr;
  std::vector<BwrkView*> children_;
  int32_t help_index_ = 0;
};

// The view of a platform window (not owned); its bounds are the window's
// port rectangle, {0, 0, width, height}.
class BwrkWindow : public BwrkView {
 public:
  explicit BwrkWindow(bw::platform::WindowRef window);
  bw::platform::WindowRef window() const { return window_; }

 private:
  bw::platform::WindowRef window_;
};

// What a window of the Brush Creator's kind carries round its document
// (its panel layout): the area above that builds those panels hands the
// window this object. It draws them after each update of the window, takes
// the presses and pointer moves that land outside the document's part,
// follows the window's size and hears of the window object's end first,
// while its edit area still stands. Not owned by the window.
class DocWindowPanels {
 public:
  virtual ~DocWindowPanels() = default;
  // After the window drew what `invalid` (global; empty: all) asked for.
  virtual void DrawPanels(const bw::platform::Region& invalid) = 0;
  // The event's point is global. True when it lies in the panels, which
  // then took it.
  virtual bool PanelsClick(const bw::platform::EventRecord& event) = 0;
  virtual bool PanelsAdjustCursor(const bw::platform::EventRecord& event) = 0;
  // The help tag for a point (local) the pointer rests on; true when the
  // point lies in the panels, which then showed what they have for it.
  virtual bool PanelsHelpTag(int16_t h, int16_t v) = 0;
  // The window's bounds changed (its place or its size); its surface may
  // be a new one.
  virtual void PanelsResized() = 0;
  // The window object is about to go: the panels let go of it.
  virtual void DocWindowGoing() = 0;
};

// The root of a document window's tree: what GetDocWindow and
// GetViewDocWindow climb to. Its layout, activation, resizing and closing
// are app/views/DocWindow.h.
class BwrkDocWindow : public BwrkWindow {
 public:
  explicit BwrkDocWindow(bw::platform::WindowRef window);
  ~BwrkDocWindow() override;

  // After the platform window was resized: the edit area laid out again,
  // its view recomputed, the scroll bars updated and the surface made to
  // the new size.
  void BoundsChanged() override;
  // Whether the window takes part in document activation.
  void SetActivationFlag(bool on) { takes_activation = on; }

  bw::platform::Surface* surface() const { return surface_.get(); }

  bool closing = false;
  bool takes_activation = true;
  bool fittedToDisplay = false;
  // The content bounds (global) the window had before it was fitted to its
  // display; where a restore takes it back.
  bw::platform::RegionRect savedBounds{0, 0, 0, 0};
  // Where the pointer was last seen for the help tags (window coordinates);
  // the help-tag timer waits from each change.
  int16_t lastHelpH = -32767;
  int16_t lastHelpV = -32767;
  uint32_t helpTagTimer = 0;  // an event-loop timer; 0: none
  // The modifier keys of the last modifiers-changed event.
  uint16_t lastModifiers = 0;
  bool panelLayout = false;
  // The picture size the window last followed (FollowDocWindowPictureSize).
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;
  BwrkDocScrollBar* verticalScrollBar = nullptr;
  BwrkDocScrollBar* horizontalScrollBar = nullptr;
  BwrkEditArea* editArea = nullptr;
  // The panels round the document of a Brush Creator window; null for
  // every other window.
  DocWindowPanels* panels = nullptr;
  // The controls other code addresses directly; null while not made (the
  // layout without control rows makes none).
  BwrkView* scaleSlider = nullptr;
  BwrkView* frisketSelectButton = nullptr;
  BwrkView* colorManagementButton = nullptr;
  BwrkView* impastoButton = nullptr;

  // Gives the window (and its edit area) a surface for the part of it the
  // desktop can show: from its top-left corner to the desktop's right and
  // bottom edges. Run on every change of its bounds, of its place and of
  // the displays.
  void MatchSurface();

 private:
  std::unique_ptr<bw::platform::Surface> surface_;
};

// A view drawn as a control of its window. The headless toolbox has no
// control objects of its own: the control is the view, and invalidating it
// marks its bounds in the window for the next update.
class BwrkControl : public BwrkView {
 public:
  using BwrkView::BwrkView;
  void Invalidate() override;
  void Show(bool visible) override;
  bool visible() const { return visible_; }

  virtual void Draw() {}

 private:
  bool visible_ = true;
};

// A control placed in a document window.
class BwrkDocControl : public BwrkControl {
 public:
  using BwrkControl::BwrkControl;
  // Null when the root of the tree is not a document window.
  BwrkDocWindow* GetDocWindow() const;
};

// The document window at the root of the view's tree; a view outside a
// document window is a programming error and throws std::bad_cast.
BwrkDocWindow& GetViewDocWindow(const BwrkView& view);
