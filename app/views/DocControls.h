// The small controls of a document window's edges that share one custom
// control class: they draw themselves, and the class's handler turns its
// draw, set-cursor and click events into Draw, AdjustCursor and MouseDown
// with an event record (DocEventContexts.h). The class is registered once
// per process, on the first Attached of any such control. The size box
// only reserves the grow-box corner: the toolbox draws the grow box.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "app/views/ViewTree.h"

inline constexpr char kDocCustomControlClassId[] = "com.quarn.brushwerk.x.doccustomcontrol";
// The control events of the class.
inline constexpr uint32_t kControlDrawEvent = 4;
inline constexpr uint32_t kControlSetCursorEvent = 11;
inline constexpr uint32_t kControlClickEvent = 13;

class BwrkDocCustomControl : public BwrkDocControl {
 public:
  using BwrkDocControl::BwrkDocControl;
  void Attached() override;
  virtual void MouseDown(const DocEventContext&) {}
  virtual void AdjustCursor(const DocEventContext&) {}
};

// An event of the class: the control it is aimed at (null when the event
// names none), the mouse location ({v, h}; a click's is global, a
// set-cursor's is in the window) and the modifier keys.
struct DocControlEvent {
  uint32_t kind = 0;
  BwrkDocCustomControl* control = nullptr;
  int16_t v = 0, h = 0;
  uint32_t modifiers = 0;
};
// 0 when handled; kEventNotHandledErr for no control or a kind the class
// does not take, so that the toolbox's own handling runs.
int32_t DocCustomControlEventHandler(const DocControlEvent& event);

// Whether the class is registered, and how often registration ran (tests).
bool doc_custom_control_class_registered();
int32_t doc_custom_control_class_registrations();

class BwrkDocSizeBox : public BwrkDocControl {
 public:
  using BwrkDocControl::BwrkDocControl;
  void Attached() override {}
  void BoundsChanged() override {}
};

// A thin bar of one colour (0xRRGGBB: black or 0x7e7e7e grey in the
// document window).
class BwrkDocSeparator : public BwrkDocCustomControl {
 public:
  BwrkDocSeparator(const LongRect& bounds, uint32_t colour);
  void Draw() override;

  uint32_t colour;
  uint8_t red, green, blue;
};

// Tests: the class unregistered.
void reset_doc_controls_for_tests();
