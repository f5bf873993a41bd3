// Controls and views of the headless toolbox: one tree per window under its
// root control, content-relative rectangles, visibility, enabling, a 32-bit
// value with its range, a reference constant and the few kinds the native
// peers make (push button, bevel button, user pane, plain view). Each
// control is an event target (platform/events.h); a window's standard
// handler hit-tests the tree and sends kEventControlClick to the control
// under a press, then tracks it (push and bevel buttons: a hit when the
// mouse is released inside).
//
// Z-order is creation order: a later child lies above an earlier one.
// Every call accepts a null control or window and then does nothing
// (kParamErr where a status is answered): a peer whose control could not be
// made keeps calling with null. A window's controls go with DisposeWindow.
//
// Mouse-tracking regions: a rectangle of a window's content that sends
// kEventMouseEntered and kEventMouseExited, with the region as
// kEventParamMouseTrackingRef, to the window's target as the mouse crosses
// its edge (SendMouseEvent feeds them). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cg/geometry.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/qd.h"
#include "platform/window.h"

namespace bw::platform {

enum class ControlKind : uint8_t {
  kRoot,
  kPushButton,
  kBevelButton,
  kUserPane,
  kView,
  kCheckBox,
  kRadioButton,
  kEditText
};

inline constexpr int16_t kControlContentTextOnly = 0;
inline constexpr int16_t kControlContentCGImageRef = 134;
struct ControlButtonContentInfo {
  int16_t contentType = kControlContentTextOnly;
  const void* image = nullptr;  // not owned
};

inline constexpr uint16_t kControlBehaviorPushbutton = 0;
inline constexpr uint16_t kControlBehaviorSticky = 0x200;
inline constexpr int16_t kControlBevelButtonSmallBevel = 0;
inline constexpr int16_t kControlBevelButtonAlignCenter = 0;
inline constexpr uint32_t kControlSupportsEmbedding = 1u << 1;
inline constexpr int16_t kControlButtonPart = 10;

// Check boxes and radio buttons (platform/controls_check.cpp): two-state
// controls of value 0 or 1. The standard tracking of a press released
// inside one asks the control for its auto-toggle value
// (kEventControlGetAutoToggleValue); only when no handler takes it
// (kEventNotHandledErr) does an auto-toggle control toggle itself: a check
// box flips, a radio button turns on. Then it sends kEventControlHit. The
// size tag and the font style are data the control keeps for its look.
inline constexpr int16_t kControlEntireControl = 0;
inline constexpr uint32_t kControlSizeTag = 0x73697A65;       // 'size'
inline constexpr uint32_t kControlFontStyleTag = 0x666F6E74;  // 'font'
inline constexpr int16_t kControlSizeNormal = 0;
inline constexpr int16_t kControlSizeSmall = 1;
inline constexpr int16_t kControlSizeMini = 3;
inline constexpr int16_t kControlUseFontMask = 0x0001;
inline constexpr int16_t kControlFontSmallSystemFont = -2;
struct ControlFontStyleRec {
  int16_t flags = 0, font = 0, size = 0, style = 0, mode = 0, just = 0;
  RGBColor16 foreColor, backColor;
};
struct Control;
OSStatus CreateCheckBoxControl(Window* window, const QDRect* bounds, const std::wstring* title,
                               int32_t initial_value, bool auto_toggle, Control** out);
OSStatus CreateRadioButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int32_t initial_value, bool auto_toggle, Control** out);
// Tags kControlSizeTag (2 bytes) and kControlFontStyleTag (the record);
// kParamErr for a null control, another tag or a wrong size.
OSStatus SetControlData(Control* control, int16_t part, uint32_t tag, size_t size,
                        const void* data);
OSStatus SetControlFontStyle(Control* control, const ControlFontStyleRec* style);
OSStatus SetControlTitle(Control* control, const std::wstring& title);
// The active state is the enabled state here.
void ActivateControl(Control* control);
void DeactivateControl(Control* control);
// What the standard window handler runs for a press on a check box or a
// radio button that its own click handler left alone.
OSStatus track_two_state_control(Window* window, Control* control);

// One-line Unicode edit text (platform/controls_edit.cpp): text, a
// selection (start == end is the caret), a key filter that sees every key
// first, a locked flag that refuses edits, and keyboard focus per window.
// HandleControlKey edits: printable characters replace the selection,
// Backspace (8) and Delete (127) delete it or one character, the left (28)
// and right (29) arrows move the caret (Shift extends), and with Command
// "a" selects all and "c", "x", "v" copy, cut and paste UTF-8 text through
// the clipboard. Every change of the text sends kEventTextDidChange to the
// control. SetKeyboardFocus sends kEventControlSetFocusPart with part 0 to
// the control losing the focus and with the caller's part to the one
// taking it.
inline constexpr uint32_t kControlEditTextCFStringTag = 0x63667374;   // 'cfst'
inline constexpr uint32_t kControlEditTextKeyFilterTag = 0x666C7472;  // 'fltr'
inline constexpr uint32_t kControlEditTextLockedTag = 0x6C6F636B;     // 'lock'
inline constexpr int16_t kControlKeyFilterBlockKey = 0;
inline constexpr int16_t kControlKeyFilterPassKey = 1;
inline constexpr int16_t kControlFocusNoPart = 0;
inline constexpr int16_t kControlFocusNextPart = -1;
inline constexpr int16_t kControlFocusPrevPart = -2;
inline constexpr int16_t kControlEditTextPart = 5;
inline constexpr uint32_t kEventClassTextField = 0x74786664;  // 'txfd'
inline constexpr uint32_t kEventTextDidChange = 3;
inline constexpr uint32_t kEventControlSetFocusPart = 7;
inline constexpr uint32_t kEventParamControlPart = 0x63707274;  // 'cprt'
inline constexpr uint32_t typeControlPartCode = 0x63707263;     // 'cprc'
using ControlKeyFilterUPP = int16_t (*)(Control* control, int16_t* key_code, uint16_t* char_code,
                                        uint32_t* modifiers);
OSStatus CreateEditUnicodeTextControl(Window* window, const QDRect* bounds,
                                      const std::wstring* text, bool password,
                                      const ControlFontStyleRec* style, Control** out);
// The size of the kControlEditTextCFStringTag data: the string object.
inline constexpr size_t kEditTextStringDataSize = sizeof(std::wstring);
// Besides the two-state tags: kControlEditTextCFStringTag (a std::wstring),
// kControlEditTextKeyFilterTag (a ControlKeyFilterUPP) and
// kControlEditTextLockedTag (1 byte) of an edit text control.
OSStatus GetControlData(Control* control, int16_t part, uint32_t tag, size_t size, void* out,
                        size_t* actual);
// What SetControlData does with the edit text tags.
OSStatus set_edit_text_data(Control* control, uint32_t tag, size_t size, const void* data);
// An edit text's natural rectangle: its width, the theme's edit-text height.
OSStatus GetBestControlRect(Control* control, QDRect* best, int16_t* baseline);
// The part the key went to (kControlEditTextPart), or 0 when the control
// is no edit text or its filter blocked the key.
int16_t HandleControlKey(Control* control, int16_t key_code, uint16_t char_code,
                         uint32_t modifiers);
OSStatus SetKeyboardFocus(Window* window, Control* control, int16_t part);
OSStatus ClearKeyboardFocus(Window* window);
OSStatus GetKeyboardFocus(Window* window, Control** out);
// A key of the window goes to its focused control; 0 without one.
int16_t handle_keyboard_focus_key(Window* window, int16_t key_code, uint16_t char_code,
                                  uint32_t modifiers);

struct Control {
  ControlKind kind = ControlKind::kView;
  Window* owner = nullptr;
  Control* parent = nullptr;
  std::vector<Control*> children;  // back to front
  QDRect bounds{0, 0, 0, 0};       // content coordinates of the owner
  bool visible = false;
  bool enabled = true;
  int32_t value = 0, minimum = 0, maximum = 0;
  uintptr_t reference = 0;
  std::wstring title;
  uint16_t behaviour = 0;
  uint32_t features = 0;
  ControlButtonContentInfo content;
  int16_t graphic_alignment = 0;
  uint32_t redraw_requests = 0;  // HIViewSetNeedsDisplay and value changes
  // Check boxes and radio buttons (platform/controls_check.cpp).
  bool auto_toggle = false;
  int16_t size_tag = 0;
  ControlFontStyleRec font_style;
  // Edit text (platform/controls_edit.cpp).
  size_t selection_start = 0, selection_end = 0;
  ControlKeyFilterUPP key_filter = nullptr;
  bool locked = false;
  int16_t focus_part = kControlFocusNoPart;
};
using ControlRef = Control*;
using HIViewRef = Control*;

OSStatus GetRootControl(Window* window, ControlRef* out);
// `window` may be null for a control that is embedded right after.
OSStatus CreatePushButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                 ControlRef* out);
OSStatus CreateBevelButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int16_t thickness, uint16_t behaviour,
                                  const ControlButtonContentInfo* content, ControlRef* out);
OSStatus CreateUserPaneControl(Window* window, const QDRect* bounds, uint32_t features,
                               ControlRef* out);
// Takes the control and its children away with their event targets.
void DisposeControl(ControlRef control);
OSStatus EmbedControl(ControlRef control, ControlRef container);

void MoveControl(ControlRef control, int16_t h, int16_t v);
void SizeControl(ControlRef control, int16_t width, int16_t height);
QDRect* GetControlBounds(ControlRef control, QDRect* bounds);
void SetControlBounds(ControlRef control, const QDRect* bounds);
void SetControlVisibility(ControlRef control, bool visible, bool draw);
void ShowControl(ControlRef control);
void HideControl(ControlRef control);
// Visible itself and every container up to the root.
bool IsControlVisible(ControlRef control);
void EnableControl(ControlRef control);
void DisableControl(ControlRef control);
bool IsControlEnabled(ControlRef control);
// The value is kept within the control's minimum and maximum.
void SetControl32BitValue(ControlRef control, int32_t value);
int32_t GetControl32BitValue(ControlRef control);
inline void SetControlValue(ControlRef control, int16_t value) {
  SetControl32BitValue(control, value);
}
void SetControlReference(ControlRef control, uintptr_t reference);
uintptr_t GetControlReference(ControlRef control);
Window* GetControlOwner(ControlRef control);
OSStatus SetBevelButtonGraphicAlignment(ControlRef control, int16_t alignment, int16_t h_offset,
                                        int16_t v_offset);
OSStatus SetBevelButtonContentInfo(ControlRef control, const ControlButtonContentInfo* content);

// The deepest, topmost visible control at a content point (null: none).
ControlRef FindControlAt(Window* window, int32_t h, int32_t v);

// Views. HIObjectCreate knows the class "com.apple.hiview" only; the
// initialisation event may be null.
OSStatus HIObjectCreate(const std::string& class_id, EventRef init, HIViewRef* out);
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewSetFrame(HIViewRef view, const cg::CGRect& frame);
OSStatus HIViewGetFrame(HIViewRef view, cg::CGRect* frame);
OSStatus HIViewSetVisible(HIViewRef view, bool visible);
OSStatus HIViewSetNeedsDisplay(HIViewRef view, bool needs_display);

// Mouse-tracking regions.
struct MouseTrackingRegionID {
  uint32_t signature = 0;
  int32_t id = 0;
};
struct MouseTrackingRegion;
using MouseTrackingRef = MouseTrackingRegion*;
OSStatus CreateMouseTrackingRegion(Window* window, const QDRect& area,
                                   const MouseTrackingRegionID& id, MouseTrackingRef* out);
OSStatus ReleaseMouseTrackingRegion(MouseTrackingRef region);
// Sends entered and exited to the windows whose regions the global point
// moved into or out of.
void update_mouse_tracking_regions(int32_t h, int32_t v);

// One line per control of the window, depth first in z-order: kind, the
// rectangle as left top right bottom in content coordinates, then value,
// visible and enabled flags (tests and diagnostics).
std::string dump_controls(Window* window);

// The standard handler of every window target: hit-test and track.
OSStatus standard_window_event_handler(EventHandlerCallRef call, EventRef event, void* window);
// What DisposeWindow calls: the window's controls and regions go.
void dispose_window_controls(Window* window);
// Tests: no controls, views or regions.
void reset_controls_for_tests();

}  // namespace bw::platform
