// The edit area: the view of a document window that shows the picture. It
// owns nothing of the picture: the zoom, the scroll position, the rotation,
// the transform pair (the canvas's view fields) and the layout derived from
// them (canvas::view_layout) live in the document, and the area reads and
// writes them there, so that the document window code and the area never
// hold two copies. The area is also the document's record of its view
// (app/document/view/EditArea.h), which is what the window registry and the
// current edit area name.
//
// 16-bit points are QDPoint {v, h}; 16.16 points are LongPoint {x, y}. A
// 16.16 coordinate becomes a 16-bit one by + 15 (1/65536 units) and an
// arithmetic shift right by 16; a rectangle becomes the bounding box of its
// four corners, + 1 at bottom and right.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "app/document/model/ViewCoordinates.h"
#include "app/document/view/EditArea.h"
#include "app/tools/DocEventContext.h"
#include "app/views/ViewTree.h"
#include "platform/toolbox/window.h"

class IEventDelegate;
struct LegacySlider;

class BwrkEditArea : public BwrkView, public EditArea {
 public:
  // Registers the area under `window`, lays the view rectangle out in the
  // window's port (less the panels' insets with `panel_layout` and 15
  // pixels for the scroll bars), centres the picture at 100 % and computes
  // the view without drawing.
  BwrkEditArea(const LongRect& bounds, canvas* document, bw::platform::WindowRef window,
               bool panel_layout);
  ~BwrkEditArea() override;

  // The area's bounds in its window.
  void Invalidate() override;
  // A picture rectangle, in every view of the document.
  void InvalidateRect(const LongRect& picture_rect) override;

  virtual void RestartIdleTimer() {}
  // Paints the surround: the view rectangle less the picture area.
  virtual void DrawBackground();
  // Moves the window's pixels inside `rect` by (-dh, -dv) with its pending
  // update region, and invalidates the strip that opens.
  virtual void ScrollPixels(const QDRect& rect, int32_t dh, int32_t dv);

  // The delegate that takes the area's clicks during a modal run
  // (EventDelegate.h, which attaches and detaches it); null: none.
  void SetEventDelegate(IEventDelegate* delegate) {
    event_delegate_ = delegate;
    has_event_delegate = delegate != nullptr;
  }
  IEventDelegate* GetEventDelegate() const { return event_delegate_; }

  bw::platform::WindowRef platform_window() const {
    return static_cast<bw::platform::WindowRef>(window);
  }
  // The preset zoom factors (16.16): the zoom ladder.
  const std::vector<int32_t>& zoom_steps();

  // The flag the last scale change was given with (ViewZoom.h).
  bool scale_flag = false;
  // The view shows the toolbox's reduced tool set; the commands that need
  // the full set (condition 109) are off over it. No window style asks for
  // it yet, so it stays clear.
  bool reduced_tool_set = false;

 private:
  IEventDelegate* event_delegate_ = nullptr;
};

// The 17 preset zoom factors, 1/20 .. 16 (16.16, each from its exact
// fraction truncated), made on first use.
const std::vector<int32_t>& zoom_ladder();

// The edit area that a document's record is, or null when the record was
// not made by one (or is null).
BwrkEditArea* AsBwrkEditArea(EditArea* record);

// The surround's colour, 0xRRGGBB (0x606060 until a workspace sets it).
uint32_t surround_colour();
void set_surround_colour(uint32_t rgb);

bw::platform::WindowRef GetViewWindow(const BwrkEditArea& area);
canvas* GetEditAreaDocument(const BwrkEditArea& area);

// --- Conversions through the document's transform pair ---
QDPoint EditAreaViewToPicture(const BwrkEditArea& area, QDPoint view);
LongPoint EditAreaViewToPictureFx(const BwrkEditArea& area, QDPoint view);
LongPoint EditAreaViewFxToPictureFx(const BwrkEditArea& area, LongPoint view);
QDPoint EditAreaPictureToView(const BwrkEditArea& area, QDPoint picture_point);
LongPoint EditAreaPictureToViewFx(const BwrkEditArea& area, QDPoint picture_point);
QDPoint EditAreaPictureFxToView(const BwrkEditArea& area, LongPoint picture_point);
LongPoint EditAreaPictureFxToViewFx(const BwrkEditArea& area, LongPoint picture_point);
QDRect EditAreaViewRectToPicture(const BwrkEditArea& area, const QDRect& view);
QDRect EditAreaPictureRectToView(const BwrkEditArea& area, const QDRect& picture_rect);
RectCorners EditAreaPictureRectToViewCorners(const BwrkEditArea& area, const QDRect& picture_rect);
// Null: the whole picture. The bounding box clipped to the view rectangle.
QDRect EditAreaPictureRectToVisibleView(const BwrkEditArea& area, const QDRect* picture_rect);
// Each length times the zoom, to nearest: (v x zoom + 32768) / 65536.
void EditAreaScaleByZoom(const BwrkEditArea& area, int16_t* a, int16_t* b);
int32_t EditAreaInverseZoom(const BwrkEditArea& area);
// 1 / zoom below 100 %, else 1.0 (16.16).
int32_t EditAreaPixelsPerViewPixel(const BwrkEditArea& area);

// --- Transform and scrolling ---
// Computes the view again (transform pair, scroll space, visible rectangle,
// picture area, marked rectangle) and draws the whole area again.
void EditAreaUpdateTransform(BwrkEditArea& area);
void EditAreaRecompute(BwrkEditArea& area, bool invalidate);
// Scrolls by scroll-space pixels; with `clamp` the visible rectangle stays
// in the scroll space. A distance or a picture centre beyond the 16-bit
// range is silently not scrolled.
void EditAreaScrollBy(BwrkEditArea& area, int32_t dh, int32_t dv, bool clamp);
// By (-units_h, -units_v) scroll units, clamped, then the surround and the
// pending picture update drawn again (a pixel scroll exposes only a strip).
void EditAreaScrollByUnits(BwrkEditArea& area, int32_t units_h, int32_t units_v);
// The rulers and their corner box drawn again when the document shows them:
// a scroll or a zoom moves their ticks, and the surround painted after it
// covers them.
void EditAreaDrawRulers(BwrkEditArea& area);
// The next preset zoom above (below) the current one, with a tolerance of
// 8/65536; the current zoom where there is none; never above 16.0 or below
// 1/100.
int32_t EditAreaNextZoomStep(BwrkEditArea& area, bool zoom_in);

// --- Other operations ---
// The document's title (name shortened to 25 characters in the middle, and
// the zoom percentage) set as the window's; nothing while titles are
// suppressed.
void UpdateDocWindowTitle(BwrkEditArea& area);
// A view rectangle clipped to the area's bounds, invalidated in its window.
void InvalidateViewRect(BwrkEditArea& area, const QDRect& rect);
// The display that holds most of the window.
int16_t EditAreaDisplayIndex(const BwrkEditArea& area);
// True when a click into the inactive window activates it and is not
// handled; false when it is a colour-sampling click (the colour is sampled
// and the window stays inactive).
bool EditAreaSampleClick(BwrkEditArea& area, const DocEventContext& context);
// After a window drag: true (and the whole area invalidated) when the
// document is colour-managed and its display transform was made for
// another display than the one that now holds most of the window.
bool EditAreaCheckDisplay(BwrkEditArea& area);
// What shows and edits the zoom value: the legacy zoom slider of the
// document window's scale slider, bound to the document's zoom_slider_value;
// null when the window has none. The simplified panels' zoom control is no
// object of this tree, so with the panel layout the answer is null too.
LegacySlider* EditAreaZoomDisplay(const BwrkEditArea& area);
// The context menu of a click: nothing with the panel layout or with
// "NoContextMenus" on. Otherwise the click, as a local event record, goes
// with the current tool's id to the named entry point
// kToolContextMenuEntry, which the owner of the tool context menus binds;
// true when a bound entry point ran. Unbound, the call shows nothing and
// logs that the entry point is not available.
bool EditAreaShowContextMenu(BwrkEditArea& area, const DocEventContext& context);
// Its numbers: tool id, local h, local v, modifiers, when; its document
// the area's.
inline constexpr const char* kToolContextMenuEntry = "show_tool_context_menu";

// The edit areas the views made for the document windows (tests: forgets
// the surround colour and the colour hooks and deletes what is left).
void reset_edit_areas_for_tests();
