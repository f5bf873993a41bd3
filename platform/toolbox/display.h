// The displays of the virtual desktop, as the headless driver is configured
// with them: each display's bounds in global coordinates, the part of it in
// which windows may be placed, its physical size when it reports one, and
// its interface scale. Unless configured there is one main display of
// 1024 by 768 pixels without a physical size. A display driver shows the
// same displays; it does not read a configuration of its own.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/region.h"

namespace bw::platform {

struct DisplayInfo {
  RegionRect bounds;
  // Where windows may be placed; left empty, the bounds less the menu bar
  // on the main display.
  RegionRect work_area;
  // The physical size in millimetres; 0 when the display reports none.
  int32_t width_mm = 0;
  int32_t height_mm = 0;
  float scale = 1.0f;
  bool main = false;
};

// Replaces the displays. An empty list restores the default display; a list
// without a main display makes its first display the main one. Every work
// area left empty is filled in.
void SetHeadlessDisplays(std::vector<DisplayInfo> displays);
const std::vector<DisplayInfo>& Displays();
// The index of the main display in Displays().
int32_t MainDisplayIndex();
// The menu bar's height on the main display, in pixels.
int32_t MenuBarHeight();
// Pixels per inch of display `index`: from the main display's physical size
// when it reports one (the larger of the two axes, for every display);
// otherwise 72 for a work area at most 1023 pixels wide, 96 up to 1679, 120
// above, times the display's interface scale. An index without a display
// counts as 0 pixels wide at scale 1.
float DisplayPixelsPerInch(int32_t index);
// The desktop: every display's area less the menu bar on the main display.
Region DesktopRegion();

// The window system's driver, when one shows the desktop (the headless
// driver has none). The event loop reads the driver's input before it looks
// at the queues, has it show the desktop once before it waits (or before it
// answers a null event without waiting), and waits on it in slices short
// enough for events other threads post. Every member is set.
struct DisplayDriver {
  // Posts what the window system has sent, without waiting.
  void (*read_input)();
  // Waits at most `milliseconds` for the window system, then reads.
  void (*wait_input)(uint32_t milliseconds);
  // Shows the desktop as the windows now are.
  void (*present)();
  // False once the connection to the window system is lost.
  bool (*connected)();
  // Sounds the window system's bell; null: the system has none.
  void (*bell)() = nullptr;
};
// Null returns to headless. The driver must outlive its installation.
void SetDisplayDriver(const DisplayDriver* driver);
const DisplayDriver* CurrentDisplayDriver();
// Sounds the installed driver's bell; headless (or a driver without one)
// nothing sounds.
void SoundDisplayBell();
// The longest single wait on the driver, in milliseconds (one frame).
inline constexpr uint32_t kDisplayWaitSliceMs = 16;

// The colour profile of the displays, as the window system gives it: a
// driver that can tell installs its source while it shows the desktop (null
// removes it). DisplayICCProfile answers the ICC bytes of display `index`;
// false when there is no source or the window system gives that display
// none (the displays are then taken as standard RGB).
using DisplayProfileSource = bool (*)(int32_t index, std::string* bytes);
void SetDisplayProfileSource(DisplayProfileSource source);
bool DisplayICCProfile(int32_t index, std::string* bytes);

// For the toolbox's tracking loops: while a driver is installed, shows the
// desktop (the driver keeps it to its frame rate, so a loop whose input
// never runs dry is seen as it draws), then while the button is down and
// no pointer event is pending, shows it and waits on the driver until one
// comes, the button goes up or the connection is lost. Headless it
// returns at once, so a loop never waits on input that cannot come.
void wait_for_display_pointer_input();

// Also removes the driver and the profile source.
void reset_displays_for_tests();

}  // namespace bw::platform
