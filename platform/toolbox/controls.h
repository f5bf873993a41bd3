// Controls and views of the headless toolbox: one tree per window under its
// root control, content-relative rectangles, visibility, enabling, a 32-bit
// value with its range, a reference constant and the few kinds the native
// peers make (push button, bevel button, user pane, plain view; the list
// view and the pop-up button have headers of their own). Each
// control is an event target (platform/toolbox/events.h); a window's standard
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
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/cg/geometry.h"
#include "platform/toolbox/dialogs.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

enum class ControlKind : uint8_t {
  kRoot,
  kPushButton,
  kBevelButton,
  kUserPane,
  kView,
  kSlider,
  kStaticText,
  kCheckBox,
  kRadioButton,
  kEditText,
  kGroupBox,
  kDataBrowser,
  kPopupButton,
  kScrollBar,
  kSeparator,
  kTabs
};

inline constexpr int16_t kControlContentTextOnly = 0;
inline constexpr int16_t kControlContentCGImageRef = 134;
inline constexpr int16_t kControlContentCIconRes = 2;
struct ControlButtonContentInfo {
  int16_t contentType = kControlContentTextOnly;
  // kControlContentCGImageRef: a const cg::ArgbImage*, not owned.
  const void* image = nullptr;
  // kControlContentCIconRes: the colour icon's resource id; `image` is the
  // decoded icon (a const cg::ArgbImage*, not owned) once the owner has
  // read it, null until then (nothing is drawn).
  int16_t resource_id = 0;
};

inline constexpr uint16_t kControlBehaviorPushbutton = 0;
inline constexpr uint16_t kControlBehaviorSticky = 0x200;
inline constexpr int16_t kControlBevelButtonSmallBevel = 0;
inline constexpr int16_t kControlBevelButtonAlignCenter = 0;
inline constexpr uint32_t kControlSupportsEmbedding = 1u << 1;
inline constexpr int16_t kControlButtonPart = 10;

struct Control;
// Called on every step while the mouse tracks a live control, with the part
// under the mouse.
using ControlActionProc = void (*)(Control* control, int16_t part);
// The font style record of a control (24 bytes, as the toolbox's): only
// the fields whose flag is set count.
inline constexpr int16_t kControlUseSizeMask = 0x4;
inline constexpr int16_t kControlUseForeColorMask = 0x8;
inline constexpr int16_t kControlUseJustMask = 0x40;
inline constexpr int16_t teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2;
struct ControlFontStyleRec {
  int16_t flags = 0, font = 0, size = 0, style = 0, mode = 0, just = 0;
  RGBColor16 foreColor, backColor;
  bool operator==(const ControlFontStyleRec&) const = default;
};
static_assert(sizeof(ControlFontStyleRec) == 24);
inline constexpr int16_t kControlUseFontMask = 0x0001;
inline constexpr int16_t kControlFontSmallSystemFont = -2;

// Check boxes and radio buttons (platform/toolbox/controls_check.cpp): two-state
// controls of value 0 or 1. The standard tracking of a press released
// inside one asks the control for its auto-toggle value
// (kEventControlGetAutoToggleValue); only when no handler takes it
// (kEventNotHandledErr) does an auto-toggle control toggle itself: a check
// box flips, a radio button turns on. Then it sends kEventControlHit.
OSStatus CreateCheckBoxControl(Window* window, const QDRect* bounds, const std::wstring* title,
                               int32_t initial_value, bool auto_toggle, Control** out);
OSStatus CreateRadioButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int32_t initial_value, bool auto_toggle, Control** out);
OSStatus SetControlTitle(Control* control, const std::wstring& title);
// The active state is the enabled state here.
void ActivateControl(Control* control);
void DeactivateControl(Control* control);
// What the standard window handler runs for a press on a check box or a
// radio button that its own click handler left alone.
OSStatus track_two_state_control(Window* window, Control* control);

// One-line Unicode edit text (platform/toolbox/controls_edit.cpp): text, a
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
// Control data of an edit text control (SetControlData, GetControlData):
// kControlEditTextCFStringTag (the std::wstring object itself, not its
// address), kControlEditTextKeyFilterTag (a ControlKeyFilterUPP) and
// kControlEditTextLockedTag (1 byte). GetBestControlRect answers its width
// and the theme's edit-text height.

// The part the key went to (kControlEditTextPart), or 0 when the control
// is no edit text or its filter blocked the key.
int16_t HandleControlKey(Control* control, int16_t key_code, uint16_t char_code,
                         uint32_t modifiers);
OSStatus SetKeyboardFocus(Window* window, Control* control, int16_t part);
OSStatus ClearKeyboardFocus(Window* window);
OSStatus GetKeyboardFocus(Window* window, Control** out);
// A click in an edit field: it takes the window's keyboard focus (the field
// that had it loses it and commits) with its whole text selected; a click in
// the focused field changes nothing.
void click_edit_text(Window* window, Control* control);
// A key of the window goes to its focused control; 0 without one.
int16_t handle_keyboard_focus_key(Window* window, int16_t key_code, uint16_t char_code,
                                  uint32_t modifiers);

struct DataBrowserState;
struct PopupButtonState;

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
  // The highlight of a scroll bar (platform/toolbox/controls_scroll.cpp):
  // 0 active, a part code while that part is pressed, 255 inactive.
  int16_t hilite = 0;
  // Sliders (platform/toolbox/controls_slider.cpp).
  uint16_t tick_marks = 0;
  int16_t thumb = 0;
  bool live_tracking = false;
  ControlActionProc action = nullptr;
  // The size tag and the font style record of any control.
  int16_t size = 0;
  ControlFontStyleRec font_style;
  // Static text: the title is the text.
  bool multiline = false;
  int16_t truncation = 0;
  // Check boxes and radio buttons (platform/toolbox/controls_check.cpp).
  bool auto_toggle = false;
  // Edit text (platform/toolbox/controls_edit.cpp).
  size_t selection_start = 0, selection_end = 0;
  ControlKeyFilterUPP key_filter = nullptr;
  bool locked = false;
  int16_t focus_part = kControlFocusNoPart;
  // Group boxes (platform/toolbox/controls_group.cpp).
  bool primary_group = false;
  // Takes the control drag events of in-process drags (platform/toolbox/drag.h).
  bool drag_tracking = false;
  // The definition id a control made by NewControl came from (0: made by
  // a Create...Control call).
  int16_t proc_id = 0;
  // Small tabs (platform/toolbox/controls_defined.cpp): the title of each
  // tab, 1-based as the value; grown with the maximum.
  std::vector<std::wstring> tab_titles;
  // Data browsers and pop-up buttons (platform/toolbox/controls_databrowser.h,
  // platform/toolbox/controls_popup.h): their state, made with the control.
  std::shared_ptr<DataBrowserState> browser;
  std::shared_ptr<PopupButtonState> popup;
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
// A titled frame, primary or secondary, that other controls embed into
// (EmbedControl); the title may be null for an untitled box.
OSStatus CreateGroupBoxControl(Window* window, const QDRect* bounds, const std::wstring* title,
                               bool primary, ControlRef* out);
// Custom control classes: an identifier registered once per process with
// the event types its handler serves; every control made of the class
// (CreateCustomControl) carries that handler on its target, with the
// control as the handler's user data, so its own handlers and the
// standard one come after it. The class lives until
// reset_controls_for_tests; registering an identifier again answers
// kHIObjectClassExistsErr and keeps the first class.
struct ControlClass;
using ControlClassRef = ControlClass*;
inline constexpr OSStatus kHIObjectClassExistsErr = -22080;
OSStatus RegisterControlClass(const std::string& class_id, EventHandlerUPP handler, uint32_t count,
                              const EventTypeSpec* types, ControlClassRef* out);
// The class of that identifier; null when none is registered.
ControlClassRef FindControlClass(const std::string& class_id);
// A visible control of the class in the window's root control.
OSStatus CreateCustomControl(Window* window, const QDRect* bounds, ControlClassRef control_class,
                             ControlRef* out);
// Takes the control and its children away with their event targets.
void DisposeControl(ControlRef control);
// Whether the control exists (made and not yet disposed of).
bool IsValidControlHandle(ControlRef control);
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
// The range; a value outside the new range is pulled into it.
void SetControl32BitMinimum(ControlRef control, int32_t minimum);
void SetControl32BitMaximum(ControlRef control, int32_t maximum);
int32_t GetControl32BitMinimum(ControlRef control);
int32_t GetControl32BitMaximum(ControlRef control);
inline void SetControlValue(ControlRef control, int16_t value) {
  SetControl32BitValue(control, value);
}
void SetControlReference(ControlRef control, uintptr_t reference);
uintptr_t GetControlReference(ControlRef control);
Window* GetControlOwner(ControlRef control);
OSStatus SetBevelButtonGraphicAlignment(ControlRef control, int16_t alignment, int16_t h_offset,
                                        int16_t v_offset);
OSStatus SetBevelButtonContentInfo(ControlRef control, const ControlButtonContentInfo* content);

// ---- Sliders (platform/toolbox/controls_slider.cpp) ----------------------------------
//
// A horizontal track with a thumb between the minimum and the maximum. A
// press on the thumb drags it: the value follows the mouse, one step per
// pending dragged event. A press elsewhere on the track pages the thumb
// toward the mouse by a tenth of the range, once at the press and once more
// per dragged event while the mouse stays beyond the thumb. With live
// tracking the action procedure runs after every step. The mouse-up stays
// in the queue for the window.
inline constexpr int16_t kControlSliderDoesNotPoint = 0;
inline constexpr int16_t kControlSliderPointsDownOrRight = 1;
inline constexpr int16_t kControlSliderThumbPart = 129;
inline constexpr int16_t kControlUpButtonPart = 20;
inline constexpr int16_t kControlDownButtonPart = 21;
inline constexpr int16_t kControlPageUpPart = 22;
inline constexpr int16_t kControlPageDownPart = 23;
inline constexpr int16_t kControlEntireControl = 0;
inline constexpr uint32_t kControlSizeTag = 0x73697A65;  // 'size'
inline constexpr int16_t kControlSizeNormal = 0;
inline constexpr int16_t kControlSizeSmall = 1;
inline constexpr int16_t kControlSizeMini = 3;
// The thumb's width, and the best heights of a slider without and with
// tick marks.
inline constexpr int16_t kSliderThumbWidth = 11;
inline constexpr int16_t kSliderBestHeight = 18;
inline constexpr int16_t kSliderBestHeightWithTicks = 24;

OSStatus CreateSliderControl(Window* window, const QDRect* bounds, int32_t value, int32_t minimum,
                             int32_t maximum, int16_t orientation, uint16_t tick_marks,
                             bool live_tracking, ControlActionProc action, ControlRef* out);
// The control's rectangle at its best height (its width kept): a slider's
// by its tick marks, an edit text's the theme's edit-text height, a pop-up
// button's the theme's pop-up height for its size, any other its bounds;
// the baseline offset is 0.
OSStatus GetBestControlRect(ControlRef control, QDRect* best, int16_t* baseline);
// The standard tracking of a pressed slider (the window's standard handler).
void track_slider(Window* window, ControlRef control, QDPoint where);

// ---- Scroll bars (platform/toolbox/controls_scroll.cpp) ------------------------------
//
// A vertical bar when it is at least as high as wide, else horizontal: an
// arrow box at each end (as long as the bar is thick, at most half its
// length), the track between them and a square thumb on the track at the
// value's place. An inactive bar (highlight 255) and one whose maximum is
// not above its minimum show no thumb; an inactive one has no parts.
// Values are 32-bit, kept within the range as for every control.
inline constexpr int16_t kScrollBarProc = 16;
inline constexpr int16_t kControlIndicatorPart = 129;
inline constexpr int16_t kControlNoPart = 0;
inline constexpr int16_t kControlInactivePart = 255;
// A held arrow or page area repeats after this many ticks, then every
// kScrollRepeatTicks while the mouse stays on the part.
inline constexpr uint32_t kScrollRepeatDelay = 30;
inline constexpr uint32_t kScrollRepeatTicks = 3;

// A control by definition id: kScrollBarProc here, and the ids of
// platform/toolbox/controls_defined.cpp (below); null for any other id, or
// a null window or bounds. `title` is length-prefixed (Mac Roman) and may
// be null; the value is pulled into the range.
ControlRef NewControl(Window* window, const QDRect* bounds, const unsigned char* title,
                      bool visible, int16_t value, int16_t minimum, int16_t maximum,
                      int16_t proc_id, int32_t reference);
// 0 active, 255 inactive, another part code shows that part pressed; a
// change asks for a redraw.
void HiliteControl(ControlRef control, int16_t hilite);
int16_t GetControlHilite(ControlRef control);
int32_t GetControlValue(ControlRef control);
// The part of a scroll bar at a content point; kControlNoPart off the bar,
// for an inactive or hidden one and for any other kind.
int16_t TestControl(ControlRef control, QDPoint where);
// Follows the pressed mouse from `where` (content point) until the button
// is released. On an arrow or a page area: the part is shown pressed while
// the mouse stays on it, and `action` runs with the part at the press and
// at each repeat, with kControlNoPart while the mouse is off it. On the
// thumb the value follows the mouse along the track, and `action` (may be
// null) runs with kControlIndicatorPart after each change, so the owner
// scrolls live. Answers the part pressed when the release is on it (always
// the thumb's after a thumb drag), else kControlNoPart; nothing for a
// press on no part.
int16_t TrackControl(ControlRef control, QDPoint where, ControlActionProc action);
// Draws the control now in its window's port: into the window's own
// surface where it keeps one, else the compositor draws it at the next
// composition. Nothing for a hidden one.
void Draw1Control(ControlRef control);
// The standard look of a control into `into`, whose top-left pixel shows
// the window point (left, top): for the owners that compose a window in
// buffers of their own. False for a hidden control or one not made by
// NewControl (the others draw through the compositor). The surface's clip
// does not apply.
bool draw_control_into(ControlRef control, Surface* into, int32_t left, int32_t top);

// The deepest, topmost visible control at a content point (null: none).
ControlRef FindControlAt(Window* window, int32_t h, int32_t v);

// ---- Controls by definition id (platform/toolbox/controls_defined.cpp) --------------
//
// NewControl makes these beside the scroll bar:
// - kControlBevelButtonNormalBevelProc: a bevel button; a minimum of
//   kControlContentCIconRes takes its content from the colour icon whose
//   resource id is the maximum, 0 shows the title only; value, minimum and
//   maximum are 0 afterwards (they were content, not a range);
// - kControlSeparatorLineProc: a line across the middle of its bounds, along
//   their longer side; it has no parts;
// - kControlPushButtonProc: a push button;
// - kControlTabSmallProc: small tabs: a row of tabs kSmallTabHeight high
//   along the top, centred, and the pane below. Its maximum is the tab
//   count, its value the chosen tab (1-based; 0 shows the first chosen). A
//   tab's title comes through SetControlData with kControlTabInfoTag, the
//   tab's number as the part and a ControlTabInfoRec. A tab is as wide as
//   its title in the small system font plus kTabTitleMargin on each side.
inline constexpr int16_t kControlBevelButtonNormalBevelProc = 33;
inline constexpr int16_t kControlTabSmallProc = 129;
inline constexpr int16_t kControlSeparatorLineProc = 144;
inline constexpr int16_t kControlPushButtonProc = 368;
inline constexpr uint32_t kControlTabInfoTag = 0x74616269;  // 'tabi'
inline constexpr int16_t kSmallTabHeight = 20;
inline constexpr int16_t kTabTitleMargin = 10;
// The pane's content lies this far inside the pane's frame.
inline constexpr int16_t kTabContentInset = 4;
inline constexpr int16_t kControlStructureMetaPart = -1;
// The tab information record (260 bytes: version 0, an icon suite id the
// headless theme does not draw, the title length-prefixed in Mac Roman).
struct ControlTabInfoRec {
  int16_t version = 0;
  int16_t iconSuiteID = 0;
  unsigned char name[256] = {};
};
static_assert(sizeof(ControlTabInfoRec) == 260);
// The tab `tab` (1-based) in content coordinates; empty out of range.
QDRect small_tab_bounds(ControlRef control, int32_t tab);
// The pane's content rectangle: the bounds below the tab row, inset.
// kParamErr (rect all zero) for a null control or one that is no tab control.
OSStatus GetTabContentRect(ControlRef control, QDRect* rect);
// The control's whole area for part kControlStructureMetaPart or
// kControlEntireControl (its bounds); kParamErr for a null control or
// region, or another part.
OSStatus GetControlRegion(ControlRef control, int16_t part, Region* region);
// Follows a press at `where` (content point) on a visible, enabled control
// until the button is released; answers the part hit, 0 for none. Push and
// bevel buttons: kControlButtonPart when the release is inside. Small
// tabs: the tab pressed when the release is on the same tab, which then
// becomes the value. Scroll bars: TrackControl. Any other kind (and a
// separator): 0. `action` is only passed on to TrackControl.
int16_t HandleControlClick(ControlRef control, QDPoint where, uint32_t modifiers,
                           ControlActionProc action);

// ---- Static text and view tracking areas (platform/toolbox/controls_text.cpp) ----
// A static text control shows its title in its font style, on one line
// truncated at its end (truncation 0) or wrapped over lines (multi-line,
// truncation -1). Control data goes through tags, each with its exact size:
// the text (a text object), the multi-line flag (1 byte), the truncation
// (16 bits) and the font style record; another tag or size is
// kControlDataNotSupportedErr (kParamErr for a null control or buffer).
inline constexpr uint32_t kControlStaticTextCFStringTag = 0x63667374;     // 'cfst'
inline constexpr uint32_t kControlStaticTextIsMultilineTag = 0x7374696D;  // 'stim'
inline constexpr uint32_t kControlStaticTextTruncTag = 0x7472756E;        // 'trun'
inline constexpr uint32_t kControlFontStyleTag = 0x666F6E74;              // 'font'
inline constexpr int16_t truncEnd = 0;
inline constexpr OSStatus kControlDataNotSupportedErr = -30583;
// The theme's system font size, used where a style sets none.
inline constexpr int16_t kThemeSystemFontSize = 13;
OSStatus CreateStaticTextControl(Window* window, const QDRect* bounds, const std::wstring* text,
                                 const ControlFontStyleRec* style, ControlRef* out);
// Control data by tag, each tag handed to its kind's part
// (platform/toolbox/controls_data.h). The size tag (2 bytes: normal, small or mini)
// of the entire control and the font style record belong to any control;
// kParamErr for another part or size of the size tag. The static text tags
// as above, the edit text tags with the edit text. A tag the control's kind
// does not know, or a wrong size, is kControlDataNotSupportedErr; kParamErr
// for a null control or buffer.
OSStatus SetControlData(ControlRef control, int16_t part, uint32_t tag, size_t size,
                        const void* data);
OSStatus GetControlData(ControlRef control, int16_t part, uint32_t tag, size_t size, void* data,
                        size_t* actual);
OSStatus SetControlFontStyle(ControlRef control, const ControlFontStyleRec* style);
// Redraws every visible control of the window now.
void DrawControls(Window* window);
// The size of one line of `text` in the theme's font at `size` pixels (0:
// the system size): the glyph advances and ascent + descent + leading.
// kParamErr without a face.
OSStatus GetThemeTextDimensions(const std::wstring& text, int16_t size, int32_t* width,
                                int32_t* height);
// The text one line of `width` pixels shows: the whole text when it fits,
// else as many leading characters as fit before an ellipsis (U+2026).
std::wstring TruncateThemeText(const std::wstring& text, int16_t size, int32_t width);
// The lines `text` takes in `width` pixels, broken at spaces and at line
// ends; a word longer than a line stays whole on its own line.
std::vector<std::wstring> WrapThemeText(const std::wstring& text, int16_t size, int32_t width);
// Fills one line of `text` in the theme's font at `size` pixels (0: the
// system size) in `colour`, its top-left at (left, top) of the context:
// unhinted outlines, greyscale antialiasing, so the pixels are the same on
// every machine with the theme's font file. kParamErr without a face or
// context.
OSStatus draw_theme_text_line(cg::Context* context, const std::wstring& text, int16_t size,
                              double left, double top, const cg::ColorComponents& colour);
// What a static text control shows of its title (truncated unless
// multi-line).
std::wstring static_text_shown(ControlRef control);

// A tracking area covers its whole view and sends
// kEventControlTrackingAreaEntered and ...Exited, with the area as
// kEventParamControlTrackingAreaRef, to the view's target as the mouse
// crosses the view's edge while the view is visible. An area goes with
// its view.
inline constexpr uint32_t kEventControlTrackingAreaEntered = 23;
inline constexpr uint32_t kEventControlTrackingAreaExited = 24;
inline constexpr uint32_t kEventParamControlTrackingAreaRef = 0x63747261;  // 'ctra'
inline constexpr uint32_t typeHIViewTrackingAreaRef = 0x63747261;          // 'ctra'
struct HIViewTrackingArea;
using HIViewTrackingAreaRef = HIViewTrackingArea*;
// `shape` must be null (the whole view).
OSStatus HIViewNewTrackingArea(HIViewRef view, const void* shape, uint64_t id,
                               HIViewTrackingAreaRef* out);
OSStatus HIViewDisposeTrackingArea(HIViewTrackingAreaRef area);
// Sends entered and exited for the global point (update_mouse_tracking_regions calls it).
void update_view_tracking_areas(int32_t h, int32_t v);
// The areas of a control that goes (dispose_tree calls it).
void dispose_view_tracking_areas(ControlRef control);
void reset_view_tracking_areas_for_tests();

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
