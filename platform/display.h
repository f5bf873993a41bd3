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
#include <vector>

#include "platform/region.h"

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
// The desktop: every display's area less the menu bar on the main display.
Region DesktopRegion();

void reset_displays_for_tests();

}  // namespace bw::platform
