// Platform windows as the older user interface sees them: bounds, title,
// visibility, a reference constant, a kind, a class and a definition id,
// kept in one front-to-back order. This is the headless window manager: an
// in-memory model that the event loop, the window list and tests work on;
// a display back end draws and decorates the same records later.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/region.h"

namespace bw::platform {

class Surface;
struct WindowGroup;

struct Window {
  RegionRect bounds;  // content area, global coordinates
  std::string title;
  bool visible = false;
  uintptr_t refcon = 0;
  int16_t kind = 0;  // negative: a system window
  int16_t window_class = 0;
  int16_t definition_id = 0;
  bool has_close_box = false;
  // The newer window calls' attributes and state (platform/toolbox/window_classes.h).
  uint32_t attributes = 0;
  bool active = false;
  int16_t theme_background = 0;
  Region update_region;  // global coordinates
  // How often its update was begun and ended (tests follow the drawing).
  uint32_t begin_update_count = 0;
  uint32_t end_update_count = 0;
  // The content's pixels, when its owner keeps them (not owned; the owner
  // clears it before the surface goes). The desktop shows white without.
  Surface* surface = nullptr;
  // The file the title bar's proxy icon stands for: creator and file type
  // (0 and 0: no proxy) on a volume. X11 shows no proxy; the values are
  // kept for whoever asks.
  uint32_t proxy_creator = 0;
  uint32_t proxy_type = 0;
  int16_t proxy_volume = 0;
  // The whole window's opacity, 0..1 (platform/toolbox/window_classes.h).
  float alpha = 1.0f;
  // The group that layers it (platform/toolbox/window_classes.h); null: none.
  WindowGroup* group = nullptr;
  // The content's size limits under a resize (platform/toolbox/window_handler.h).
  int32_t min_width = 32, min_height = 32;
  int32_t max_width = 32767, max_height = 32767;
  // Drawn with the active look (HiliteWindow).
  bool hilited = false;
  // The document shown has unsaved changes: the close box carries a dot
  // (SetWindowModified).
  bool modified = false;
  // The zoom box's two rectangles (content, global): where a zoom out goes
  // (empty: none set) and where a zoom in returns to.
  RegionRect standard_state{0, 0, 0, 0};
  RegionRect user_state{0, 0, 0, 0};
};
using WindowRef = Window*;

// Where a global point falls (FindWindow's answer).
enum WindowPart : int16_t {
  kInNoWindow = 0,
  kInMenuBar = 1,
  kInSystemWindow = 2,
  kInContent = 3,
  kInDrag = 4,
  kInGrow = 5,
  kInGoAway = 6,
  kInZoomIn = 7,
  kInZoomOut = 8,
};

// The headless frame: a title bar of this height above the content, a grow
// box of this size at its bottom right corner. Floating and utility
// windows have the theme's lower title bar
// (kThemeMetricFloatingTitleBarHeight, platform/toolbox/theme.h).
inline constexpr int32_t kTitleBarHeight = 22;
inline constexpr int32_t kGrowBoxSize = 15;
// The close box: a square inset from the title bar's left end; the press
// that closes reaches as far right again past it.
inline constexpr int32_t kCloseBoxSize = 12;
inline constexpr int32_t kCloseBoxInset = 5;
// The zoom box: a square at the title bar's right end, inset as the close
// box is, on a window with a zoom attribute (platform/toolbox/window_classes.h).
inline constexpr int32_t kZoomBoxSize = 12;
inline constexpr int32_t kZoomBoxInset = 5;
// The headless menu bar: the top band of the screen.
inline constexpr int32_t kMenuBarHeight = 22;

// The title bar's height above the window's content: kTitleBarHeight, the
// floating title bar's height for a floating or utility window, or 0 for
// the plain window, which has no frame.
int32_t window_title_bar_height(WindowRef window);

// The layers windows are stacked in, back to front. A window lies in front
// of every window of a lower layer whatever the order of selection; within
// a layer the order of selection holds. A window's layer is its class's,
// where the first group of its group chain that belongs to a class names
// the class (platform/toolbox/window_classes.h): palettes and drawers float above
// documents, dialogs and alerts above them (a palette never covers a
// question), flyouts above those, help tags above everything.
enum WindowLayer : int16_t {
  kDocumentLayer = 0,
  kFloatingLayer = 1,
  kModalLayer = 2,
  kUtilityLayer = 3,
  kHelpLayer = 4,
};
WindowLayer window_layer(WindowRef window);
// Every window back to front as the layers stack them (the desktop draws
// in this order; FindWindow looks in the reverse).
std::vector<WindowRef> stacked_windows();

// A new window, in front (or behind every other when `in_front` is false).
WindowRef NewWindow(const RegionRect& bounds, const std::string& title, bool visible,
                    int16_t definition_id, bool in_front, bool has_close_box, uintptr_t refcon);
void DisposeWindow(WindowRef window);

void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
void ShowHide(WindowRef window, bool show);
bool IsWindowVisible(WindowRef window);
// Brings the window to the front of the order.
void SelectWindow(WindowRef window);
// Puts the window right behind `behind`, or behind every other window when
// `behind` is null (or not in the order).
void SendBehind(WindowRef window, WindowRef behind);

uintptr_t GetWRefCon(WindowRef window);
void SetWRefCon(WindowRef window, uintptr_t refcon);
int16_t GetWindowKind(WindowRef window);
void SetWindowKind(WindowRef window, int16_t kind);
void SetWindowClass(WindowRef window, int16_t window_class);
// The title bar's proxy icon shows a file of this creator and type.
void SetWindowProxyCreatorAndType(WindowRef window, uint32_t creator, uint32_t type,
                                  int16_t volume);

// The frontmost visible window and the next visible one behind a window,
// in the order of selection: a palette shown after a document does not
// become the front window of the document keys and tools.
WindowRef FrontWindow();
// The frontmost visible window of the document and modal layers: a
// palette, flyout or help tag selected after it floats above it without
// taking the pointer's feedback (the brush ghost, the tool's cursor) away.
WindowRef FrontNonFloatingWindow();
WindowRef GetNextWindow(WindowRef window);
// Every window, front to back.
const std::vector<WindowRef>& WindowOrder();

// The part of the visible window at a global point that lies in front of
// the others there, layers included; a window that ignores clicks
// (kWindowIgnoreClicksAttribute) is looked through. The zoom box answers kInZoomIn while
// the window stands at its standard state (a press returns it to the user
// state) and kInZoomOut otherwise.
WindowPart FindWindow(int32_t h, int32_t v, WindowRef* window);
// The part of `window` at a global point as if it were in front:
// kInNoWindow outside its frame (or for a hidden or null window).
WindowPart window_part_at(WindowRef window, int32_t h, int32_t v);

// The active look, drawn or taken away.
void HiliteWindow(WindowRef window, bool on);
bool IsWindowHilited(WindowRef window);
// The modified mark in the close box, set or taken away. The frame is no
// part of the update region: the desktop draws it from the record each time
// it shows the windows, so nothing is invalidated.
void SetWindowModified(WindowRef window, bool modified);
bool IsWindowModified(WindowRef window);
// The close box's rectangle in global coordinates; empty for a window
// without a close box or a title bar.
RegionRect window_close_box_bounds(WindowRef window);
// The rectangle the zoom box zooms out to, and the one it returns to.
void SetWindowStandardState(WindowRef window, const RegionRect& state);
void SetWindowUserState(WindowRef window, const RegionRect& state);
// Zooms the window to its standard state (kInZoomOut; the bounds before it
// become the user state) or back to its user state (kInZoomIn); nothing
// without a standard state or for another part.
void ZoomWindow(WindowRef window, WindowPart part);

// The window's visible region in its local coordinates (empty when hidden).
Region window_visible_region(WindowRef window);
// Global to the window's local coordinates and back.
void GlobalToLocal(WindowRef window, int32_t* h, int32_t* v);
void LocalToGlobal(WindowRef window, int32_t* h, int32_t* v);

// Adds to the update region; begins and ends drawing it (EndUpdate empties
// it).
void InvalWindowRegion(WindowRef window, const Region& global);
void BeginUpdate(WindowRef window);
void EndUpdate(WindowRef window);

// The bounds of every display together (platform/toolbox/display.h; one display of
// 1024 by 768 at 72 pixels per inch unless configured).
RegionRect DesktopBounds();
int32_t ScreenPixelsPerInch();
// Configures one headless display (its menu bar stays kMenuBarHeight high);
// a resolution of 0 or less keeps 72.
void SetHeadlessScreen(const RegionRect& bounds, int32_t pixels_per_inch);

// Tests: no windows, the default display.
void reset_windows_for_tests();

}  // namespace bw::platform
