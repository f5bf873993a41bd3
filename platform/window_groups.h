// Window groups over the headless window manager: a group has attributes, a
// parent group and a level; every window class has a group of its own, and
// a window belongs to its class's group until it is moved into another.
// The groups are recorded, not stacked (as the window classes are): the
// front-to-back order is the window manager's (SendBehind, window.h).
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/events.h"
#include "platform/window.h"

namespace bw::platform {

// Window classes beside those of window_classes.h.
inline constexpr int16_t kOverlayWindowClass = 14;
inline constexpr int16_t kSimpleWindowClass = 18;

inline constexpr uint32_t kWindowDoesNotCycleAttribute = 1u << 15;

inline constexpr uint32_t kWindowGroupAttrMoveTogether = 1u << 1;
inline constexpr uint32_t kWindowGroupAttrLayerTogether = 1u << 2;

struct WindowGroup {
  uint32_t attributes = 0;
  WindowGroup* parent = nullptr;
  int32_t level = 0;
  int16_t window_class = 0;  // for a class's own group; 0 for a made one
};
using WindowGroupRef = WindowGroup*;

OSStatus CreateWindowGroup(uint32_t attributes, WindowGroupRef* out);
// Windows still in the group go back to their class's group.
void ReleaseWindowGroup(WindowGroupRef group);
// The group of every window of that class (never released).
WindowGroupRef GetWindowGroupOfClass(int16_t window_class);
OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent);
OSStatus SetWindowGroupLevel(WindowGroupRef group, int32_t level);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);
// The window's group: the one it was put into, else its class's.
WindowGroupRef GetWindowGroup(WindowRef window);
// DisposeWindow forgets the window's group; the windows' reset forgets
// every window's.
void ForgetWindowGroup(WindowRef window);
void ForgetAllWindowGroups();

}  // namespace bw::platform
