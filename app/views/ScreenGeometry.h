// The displays as window placement sees them: for each display the rectangle
// in which windows may be placed, the main display's rectangle, the menu
// bar's height used for layout and the resolution in pixels per inch. It
// answers which display a rectangle belongs to and moves rectangles back
// onto a display or onto the desktop. Built from platform/toolbox/display.h on first
// use and again whenever Rebuild is called (start-up, a change of displays).
//
// Rectangles are the platform's 16-bit {top, left, bottom, right}.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "app/views/ViewTree.h"

struct DisplayRecord {
  QDShortRect bounds;  // where windows may be placed, global coordinates
  uint32_t displayId = 0;
};

class ScreenGeometry {
 public:
  void Rebuild();
  int32_t DisplayCount() const { return static_cast<int32_t>(displays_.size()); }
  // An index without a record yields an empty record.
  DisplayRecord Display(int32_t index) const;
  uint32_t DisplayId(int32_t index) const;
  // The display whose bounds overlap the rectangle by the largest area, the
  // lower index on ties; 0 when none overlaps.
  int32_t DisplayIndexForRect(const QDShortRect& rect) const;
  DisplayRecord DisplayForRect(const QDShortRect& rect) const;
  // The display holding most of the current document window; display 0
  // without a current edit area.
  DisplayRecord DisplayForCurrentDocument() const;
  // Moves the rectangle into its display's bounds; true when it moved. A
  // rectangle larger than the display ends on its right or bottom edge.
  bool ConstrainRect(QDShortRect* rect) const;
  // Moves a rectangle that lies off the desktop back onto it (with `wholly`,
  // one that is not wholly on it); true when it moved.
  bool FitRectToDesktop(QDShortRect* rect, bool wholly) const;
  float GetMenuBarHeight();
  // Pixels per inch of the main display from its physical size; false when
  // it reports none.
  bool MainDisplayResolution(float* x, float* y) const;
  float Resolution(int32_t index) const;

  const QDShortRect& mainRect() const { return main_rect_; }
  int32_t mainIndex() const { return main_index_; }

 private:
  std::map<int32_t, DisplayRecord> displays_;
  QDShortRect main_rect_;
  int32_t main_index_ = 0;
  float menu_bar_height_ = 0.0f;
};

ScreenGeometry& GetScreenGeometry();
void DestroyScreenGeometry();
// The desktop's bounds (every display less the menu bar) as of the last
// Rebuild.
const QDShortRect& desktop_bounds();
