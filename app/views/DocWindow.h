// The document window: the root of one document window's view tree. It
// holds the edit area, the two scroll bars and, in the legacy layout, the
// separators of the small control rows; it lays the edit area out inside
// the window, keeps the scroll bars in step with the view's scroll state,
// answers the window's ideal and minimum sizes, follows activation and
// resizing, and closes its document with the save question.
//
// The views make one per document window when the window opens and delete
// it (and with it the edit area) when the window closes or its document is
// released (app/views/wiring.cpp). The window owns the surface its pixels
// are drawn into, and hands it to the edit area, so the redraw
// (DocRedraw.h) paints into what the window shows.
//
// All rectangles of the tree are {left, top, right, bottom} in the window's
// content coordinates. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/tools/DocEventContext.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewTree.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

// The headless toolbox has no scroll-bar control: the bar is the view, and
// keeps its value and range itself, and draws itself.
class BwrkDocScrollBar : public BwrkDocControl {
 public:
  // Vertical when narrower than tall. A new bar stands at 50 of 0 .. 100,
  // as the platform bar is made.
  explicit BwrkDocScrollBar(const LongRect& bounds);

  // The value is kept within minimum .. maximum.
  // The bar into its window's pixels: a light track framed in grey, an
  // arrow box at each end and, while the range is not empty, the thumb.
  void Draw() override;

  void SetValue(int32_t v);
  void SetMaximum(int32_t m);
  int32_t value() const { return value_; }
  int32_t minimum() const { return minimum_; }
  int32_t maximum() const { return maximum_; }

  const bool isVertical;
  // The value last set by an update or by tracking.
  int32_t lastValue = 50;

 private:
  int32_t value_ = 50;
  int32_t minimum_ = 0;
  int32_t maximum_ = 100;
};

// The parts of a scroll bar its tracking action is called with.
inline constexpr int16_t kScrollBarUpArrow = 20;
inline constexpr int16_t kScrollBarDownArrow = 21;
inline constexpr int16_t kScrollBarPageUp = 22;
inline constexpr int16_t kScrollBarPageDown = 23;
inline constexpr int16_t kScrollBarThumb = 129;
// An arrow's step, in scroll units; a page is half the view, at least this
// many units.
inline constexpr int32_t kScrollArrowStep = 8;
inline constexpr int32_t kScrollMinimumPage = 16;

// The document window at the root of the view's tree; null when the root is
// not one (an edit area made on its own, as tests do).
BwrkDocWindow* FindViewDocWindow(const BwrkView& view);
// The document window of the event's edit area; a record without one is a
// programming error (std::bad_cast, as GetViewDocWindow).
BwrkDocWindow& GetDocWindow(const DocEventContext& context);
// The document window of the current edit area; null without one.
BwrkDocWindow* GetCurrentDocWindow();
// The document window shown in a platform window; null when none.
BwrkDocWindow* FindDocWindow(bw::platform::WindowRef window);

// Whether the non-legacy layout reserves the scroll bars' strips (the
// Preferences dialog's setting; on until that dialog sets it).
bool& doc_window_shows_scroll_bars();

// Builds the tree: the edit area (a BwrkPlatformEditArea, recorded as the
// document's), the two 16-pixel scroll bars that leave the bottom-right
// 15 x 15 corner free and, with "LegacyDocumentWindow" on and without the
// panel layout, the control rows with the bars moved clear of them: the
// tracing-paper, grid, colour-management and impasto buttons down the top
// right, and the frisket and navigator buttons and (unless fitted to the
// display) the zoom group along the bottom left, with their separators.
void CreateDocWindowViews(BwrkDocWindow& window, canvas* document, bool panel_layout);
// The view rectangle and centre from the window's bounds, then the view
// recomputed.
void LayoutDocWindowEditArea(BwrkDocWindow& window);
// Shows or hides every child but the edit area, and sizes the edit area to
// the window less the insets (and the bars' strips when shown).
void RelayoutDocWindowChildren(BwrkDocWindow& window, bool show_bars);
void UpdateDocScrollBars(BwrkDocWindow& window);
// The picture changed size (Canvas Size, a crop, a resize or its undo): a
// window whose side showed the whole old picture side grows or shrinks by
// what the picture did at the view's zoom, its top-left kept and within the
// work area of its display, and the view centres the picture along it; a
// side scrolled over a larger picture keeps its size and its view. Nothing
// for a window fitted to its display or a rotated view.
void FollowDocWindowPictureSize(BwrkDocWindow& window);
void UpdateScrollBar(BwrkDocScrollBar& bar);
// The tracking action while the user holds a part of the bar: moves the
// bar and scrolls the edit area by as many units.
void DocScrollBarTrack(BwrkDocScrollBar& bar, int16_t part);

// The part of the bar at a window point. The toolbox draws no bar, so the
// views keep its geometry: a 16-pixel arrow at each end, a 16-pixel thumb
// placed by the value in the track between them (none while the range is
// empty), and the rest of the track pages. 0 outside the bar.
int16_t DocScrollBarPartAt(const BwrkDocScrollBar& bar, int32_t h, int32_t v);
// A press on the bar (global point), held to its release: an arrow or a
// page steps once on the press and once more for every pointer event while
// held; the thumb follows the pointer and the view scrolls with it.
void DocScrollBarClick(BwrkDocScrollBar& bar, const bw::platform::EventRecord& event);

// A press (global point) on one of the window's shown controls: the scroll
// bars, the picture buttons (DocButtons.h) and the zoom slider
// (ZoomSlider.h); the controls are drawn again afterwards. False when no
// control is under the point.
bool DocWindowControlClick(BwrkDocWindow& window, const bw::platform::EventRecord& event);
// The cursor of the custom control under a global point (the zoom entry's
// text cursor); false when none is under it.
bool DocWindowControlCursor(BwrkDocWindow& window, const bw::platform::EventRecord& event);
// Every shown control drawn into the window's surface, each button's state
// read again first (a setting may have changed by a menu or a key).
void DrawDocWindowControls(BwrkDocWindow& window);

struct DocWindowSize {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const DocWindowSize&) const = default;
};
// The picture at its zoom with the scroll bars, limited to the main
// display's work area less 1 pixel all round in the legacy layout; that
// area itself otherwise (such a window always fills it).
DocWindowSize DocWindowIdealSize(const BwrkDocWindow& window);
// 32 x 32 in the legacy layout (737 x 557 with the panel layout); the ideal
// size otherwise.
DocWindowSize DocWindowMinimumSize(const BwrkDocWindow& window);

// Active: the edit area's idle timer restarts and its document becomes
// current. Inactive: the current tool hides its feedback. The window's
// highlight follows.
void DocWindowActivated(BwrkDocWindow& window, bool active);
// Sizes the platform window's content to width x height (at least the
// minimum size) and the tree with it.
void ResizeDocWindow(BwrkDocWindow& window, int32_t width, int32_t height);
// Moves the platform window's content to `bounds` (global) and sizes the
// tree to it, whatever the minimum size (the fitted form and the zoom box
// choose their own rectangles).
void SetDocWindowBounds(BwrkDocWindow& window, const bw::platform::RegionRect& bounds);
// Closes the document, asking first with `ask_to_save` when it has changes
// (app/fileio/DocumentWindows.h); true when the window was closed. The
// window object is deleted then.
bool CloseDocWindow(BwrkDocWindow& window, bool ask_to_save);

// The event loop's events for a document window; each answers false when
// the window shows no document, so that the caller's own handling runs.
bool DocWindowActivate(bw::platform::WindowRef window, const bw::platform::EventRecord& event);
// A press in the grow box: the window follows the pointer to its release.
bool DocWindowGrow(bw::platform::WindowRef window, const bw::platform::EventRecord& event);
// A press in the title bar: the window moves with the pointer to its
// release; then the edit area checks the display it now lies on
// (EditAreaCheckDisplay).
bool DocWindowDrag(bw::platform::WindowRef window, const bw::platform::EventRecord& event);
// A press in the close box.
bool DocWindowClose(bw::platform::WindowRef window);

// Tests: every document window deleted with its tree, the scroll bars'
// strips reserved again.
void reset_doc_windows_for_tests();
