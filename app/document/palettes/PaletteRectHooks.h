// The hooks through which a palette rectangle item hands its drawing and its
// clicks to its buddy object (the layer list is such a buddy).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/memory.h"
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

  // The optional part of a panel: each default is what a panel that only
  // draws, clicks and gives help does. The host calls them as
  // app/palettes/PanelHost.h says.
  // The host was moved or grown by these deltas.
  virtual void Resized(int16_t /*dh*/, int16_t /*dv*/) {}
  // Limits of the score card that holds the host during a live resize.
  virtual void GetSizeLimits(int16_t* /*min_width*/, int16_t* /*max_width*/,
                             int16_t* /*min_height*/, int16_t* /*max_height*/) {}
  // A proposed card size the panel may change.
  virtual void ConstrainSize(int16_t* /*width*/, int16_t* /*height*/) {}
  // A key (character code, modifiers); true when taken.
  virtual bool KeyDown(uint8_t /*character*/, uint16_t /*modifiers*/) { return false; }
  // Drawing phases 1 and 2 compose the palette's buffer, 3 draws in the
  // window.
  virtual bool DrawsInPhase(int16_t phase) { return phase == 3; }
  // Draws in phase 2 through a pixel buffer of its own (DrawOffscreen).
  virtual bool DrawsOffscreen() { return false; }
  // `buffer` is a pixel handle of exactly the visible part; `part` is that
  // part in the panel's coordinates (origin at the bounds' top-left).
  virtual void DrawOffscreen(bw::platform::Handle /*buffer*/, const QDRect& /*part*/,
                             const QDRect& /*bounds*/) {}
  // The buffer is filled with the palette background first.
  virtual bool ClearsOffscreen() { return true; }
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
