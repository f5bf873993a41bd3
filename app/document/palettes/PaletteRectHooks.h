// The hooks through which a palette rectangle item hands its drawing and its
// clicks to its buddy object (the layer list is such a buddy).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "rip/GeometryTypes.h"

// An object that draws and handles clicks for a palette rectangle item. The
// palette code's buddies derive from it.
class CPalettedBuddy {
 public:
  virtual ~CPalettedBuddy();
  // A click in the item: window, the item's rectangle, the mouse point (window
  // coordinates), the event's time stamp and modifier flags. The answer is
  // the click hook's result.
  virtual int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                        uint16_t modifiers) = 0;
  // Draws the item's content in its rectangle.
  virtual void Draw(void* window, const QDRect& rect) = 0;
  // The help tag for a point of the window (UTF-8); false when the buddy
  // has none there.
  virtual bool GetHelpText(LongPoint where, std::string* text);
  // Tells whatever shows the buddy that its content changed.
  virtual void Refresh();
  // Lets go of drawing resources the buddy can make again.
  virtual void ReleaseResources();
};

// What the hooks read of a palette rectangle item.
struct palette_rect_item {
  CPalettedBuddy* buddy = nullptr;
  void* window = nullptr;
  QDRect rect{0, 0, 0, 0};
};

// The parts of a mouse-down event the click hook passes on.
struct palette_click_event {
  LongPoint where{0, 0};
  uint32_t when = 0;
  uint16_t modifiers = 0;
};

// Draws through the buddy when the item has one and a window; returns 0.
int32_t palette_rect_draw_hook(const palette_rect_item* item);
// Hands the click to the buddy when item, event and buddy exist; returns its
// answer, else 0.
int32_t palette_rect_click_hook(const palette_rect_item* item, const palette_click_event* event);
