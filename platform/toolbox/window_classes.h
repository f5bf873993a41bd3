// The newer window calls over the headless window manager: windows made by
// class (the floating and utility classes are the layers of palettes and
// flyouts) with attribute bits, content and structure bounds, activation
// with its window events, and the front window of a class.
//
// A window without a title bar is made with the plain, frameless
// definition, so its structure and content bounds agree; any other has the
// headless title bar above its content. A new window comes in front and
// SelectWindow brings one forward within its class's layer: the layers
// (window_layer, platform/toolbox/window.h) keep floating windows above documents
// whatever the order of selection. Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/text.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

inline constexpr int16_t kAlertWindowClass = 1;
// A dialog above the documents and palettes that does not stop them.
inline constexpr int16_t kMovableModalWindowClass = 4;
// Borderless and see-through: its surface holds premultiplied ARGB words,
// shown over what lies behind at the window's alpha.
inline constexpr int16_t kOverlayWindowClass = 14;
inline constexpr int16_t kFloatingWindowClass = 5;
inline constexpr int16_t kDocumentWindowClass = 6;
inline constexpr int16_t kUtilityWindowClass = 8;
inline constexpr int16_t kSimpleWindowClass = 18;

inline constexpr uint32_t kWindowNoAttributes = 0;
inline constexpr uint32_t kWindowCloseBoxAttribute = 1u << 0;
inline constexpr uint32_t kWindowHorizontalZoomAttribute = 1u << 1;
inline constexpr uint32_t kWindowVerticalZoomAttribute = 1u << 2;
inline constexpr uint32_t kWindowFullZoomAttribute =
    kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute;
inline constexpr uint32_t kWindowCollapseBoxAttribute = 1u << 3;
inline constexpr uint32_t kWindowResizableAttribute = 1u << 4;
inline constexpr uint32_t kWindowNoTitleBarAttribute = 1u << 9;
inline constexpr uint32_t kWindowHideOnSuspendAttribute = 1u << 12;
inline constexpr uint32_t kWindowStandardHandlerAttribute = 1u << 13;
inline constexpr uint32_t kWindowDoesNotCycleAttribute = 1u << 15;
inline constexpr uint32_t kWindowCompositingAttribute = 1u << 19;
inline constexpr uint32_t kWindowLiveResizeAttribute = 1u << 20;
inline constexpr uint32_t kWindowNoShadowAttribute = 1u << 21;
// Clicks pass through the window to whatever lies behind it: FindWindow
// never answers it.
inline constexpr uint32_t kWindowIgnoreClicksAttribute = 1u << 29;
inline constexpr uint32_t kWindowNoConstrainAttribute = 1u << 31;

// The definition id of the frameless window (platform/toolbox/window.cpp).
inline constexpr int16_t kPlainWindowDefinition = 1104;

// Window events and the parameters they carry.
inline constexpr uint32_t kEventWindowActivated = 5;
inline constexpr uint32_t kEventWindowDeactivated = 6;
inline constexpr uint32_t kEventWindowBoundsChanged = 27;
// The pointer moved over the window's content: the window sets the cursor.
inline constexpr uint32_t kEventWindowCursorChange = 40;
inline constexpr uint32_t kEventWindowClose = 72;
inline constexpr uint32_t kEventParamMouseDelta = 0x6D647461;  // 'mdta'

// The two regions GetWindowBounds answers.
inline constexpr uint16_t kWindowStructureRgn = 32;
inline constexpr uint16_t kWindowContentRgn = 33;

inline constexpr int16_t kThemeBrushDialogBackgroundActive = 1;

// Sending options; the targets here never hand an event on to an enclosing
// target, so "don't propagate" is what every send does.
inline constexpr uint32_t kEventTargetDontPropagate = 1u << 0;
OSStatus SendEventToEventTargetWithOptions(EventRef event, EventTargetRef target, uint32_t options);

// A hidden window of `window_class` whose content has `content_bounds`
// (global), in front of every other; kParamErr for a null rectangle or out.
OSStatus CreateNewWindow(int16_t window_class, uint32_t attributes, const QDRect* content_bounds,
                         WindowRef* out);
OSStatus ChangeWindowAttributes(WindowRef window, uint32_t set, uint32_t clear);
uint32_t GetWindowAttributes(WindowRef window);
OSStatus SetWindowTitleWithCFString(WindowRef window, const PlatformString& title);
OSStatus SetThemeWindowBackground(WindowRef window, int16_t brush, bool update);

// The content's top left corner to (h, v), global; `front` also selects it.
void MoveWindow(WindowRef window, int16_t h, int16_t v, bool front);
// The content to `width` x `height`, the top left corner kept; `update`
// adds the new content to the update region.
void SizeWindow(WindowRef window, int16_t width, int16_t height, bool update);
// Global bounds of the whole window (title bar included) or its content.
OSStatus GetWindowBounds(WindowRef window, uint16_t region, QDRect* out);

// The frontmost window of the class, among the visible ones when
// `must_be_visible`; null when there is none.
WindowRef GetFrontWindowOfClass(int16_t window_class, bool must_be_visible);

// Activating a window deactivates the one active before; each change sends
// kEventWindowActivated or kEventWindowDeactivated to the window's target.
// Deactivating a window that is not active sends nothing.
OSStatus ActivateWindow(WindowRef window, bool activate);
bool IsWindowActive(WindowRef window);

// The whole window's opacity, cut to 0..1; the desktop shows an overlay
// window's pixels at it. kParamErr for a null window or out.
OSStatus SetWindowAlpha(WindowRef window, float alpha);
OSStatus GetWindowAlpha(WindowRef window, float* out);

// Window groups: a window floats when it is of the floating class and in
// no group of another class, or in a group whose chain of parents reaches
// the floating class's group; it is then shown and found above every
// document window, whatever the order of selection (window_layer). A group made here
// is held once; releasing it takes its windows out of it. The class groups
// are the model's own and never go.
inline constexpr uint32_t kWindowGroupAttrMoveTogether = 1u << 1;
inline constexpr uint32_t kWindowGroupAttrLayerTogether = 1u << 2;
struct WindowGroup {
  uint32_t attributes = 0;
  WindowGroup* parent = nullptr;
  int32_t level = 0;         // recorded; the stacking is the window order's
  int16_t window_class = 0;  // a class's own group; 0 for a made one
};
using WindowGroupRef = WindowGroup*;
OSStatus CreateWindowGroup(uint32_t attributes, WindowGroupRef* out);
OSStatus ReleaseWindowGroup(WindowGroupRef group);
OSStatus SetWindowGroupParent(WindowGroupRef group, WindowGroupRef parent);
WindowGroupRef GetWindowGroupOfClass(int16_t window_class);
OSStatus SetWindowGroupLevel(WindowGroupRef group, int32_t level);
OSStatus SetWindowGroup(WindowRef window, WindowGroupRef group);
// The group the window was put into, else its class's own group.
WindowGroupRef GetWindowGroup(WindowRef window);
// Whether the window is in the floating layer (window_layer).
bool window_floats(WindowRef window);
// Made groups still held (tests follow the releases).
size_t window_group_count();
// Tests: no groups (called by reset_windows_for_tests).
void reset_window_groups_for_tests();

}  // namespace bw::platform
