// Modal dialogs made of numbered items, as the older core's dialog resources
// describe them. The caller fills the items' starting values; the window
// system runs the dialog (shows it, passes events, lets the user edit) and
// answers how it ended. By convention item 1 is OK (Return or Enter) and item
// 2 Cancel (Escape); a click on a check box toggles it; an event that the
// application must handle and that ends the dialog counts as a cancel.
//
// Without an installed runner no dialog can be shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/events.h"
#include "platform/toolbox/region.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

// Push buttons answer a click with their item; user items are drawn by
// their procedure and answer a click with their item too (the point in
// ModalDialog::click_h/click_v).
enum class DialogItemKind { kEditText, kStaticText, kCheckBox, kButton, kUserItem };

struct ModalDialog;
class Surface;

// Where a live dialog's item draws: the dialog window's surface and the
// item's rectangle on it (the surface's own pixels, clipped to the item).
struct DialogCanvas {
  Surface* surface = nullptr;
  RegionRect bounds{};
};
// Draws one user item; gets the dialog's item_hit_data.
using DialogItemDrawProc = void (*)(void* data, ModalDialog& dialog, int16_t item,
                                    DialogCanvas& canvas);
// Sees every key and mouse event of a live dialog before the runner does
// (key-up events included; a press on the dialog window's title bar,
// which drags it, aside): true takes the event; a non-zero *item then
// counts as a hit on that item (1 confirms, 2 cancels). False leaves the
// event to the runner. While no input waits it also gets null events
// (kNullEvent, the pointer's global place) for hover feedback: true there
// asks for the dialog to be drawn again; a filter ignores what it does not
// handle. Gets the dialog's item_hit_data.
using DialogEventFilter = bool (*)(void* data, ModalDialog& dialog, const EventRecord& event,
                                   int16_t* item);

// Drawing helpers for user items, in the canvas's coordinates and within
// its clip. Colours are 0xRRGGBB.
void FillDialogRect(DialogCanvas& canvas, const RegionRect& rect, uint32_t rgb);
// A one-pixel frame along the inside of the rectangle.
void FrameDialogRect(DialogCanvas& canvas, const RegionRect& rect, uint32_t rgb);
// One line of UTF-8 text in the theme's font at `size` pixels (0: the
// dialogs' own size), its top-left corner at (left, top).
void DrawDialogText(DialogCanvas& canvas, const std::string& text, int32_t left, int32_t top,
                    uint32_t rgb, int16_t size = 0);
// A framed group box over the rectangle, titled with `title` (empty: none)
// on its top edge.
void DrawDialogGroupBox(DialogCanvas& canvas, const RegionRect& rect, const std::string& title);

struct DialogItem {
  int16_t number = 0;
  DialogItemKind kind = DialogItemKind::kStaticText;
  std::string text;  // UTF-8
  // Check boxes: ticked. Buttons: a toggle that is on, drawn held in.
  bool checked = false;
  bool select_text = false;  // edit text: the whole text starts selected
  bool enabled = true;       // false: shown dimmed, takes no hits
  // Where the item lies in the dialog's content (pixels from its top-left
  // corner); empty: the runner places it and writes where.
  RegionRect bounds{};
  // User items: draws the item; null draws nothing.
  DialogItemDrawProc draw = nullptr;
  // Kept with its value but neither shown nor hit (a title that a user
  // item draws).
  bool hidden = false;
  // Check boxes: one button of a group of radio buttons, shown round with
  // a dot when chosen (the dialog's hit procedure keeps the group to one).
  bool radio = false;
};

// An item of that number, kind and text, where the runner places it.
inline DialogItem make_dialog_item(int16_t number, DialogItemKind kind, std::string text = {}) {
  DialogItem item;
  item.number = number;
  item.kind = kind;
  item.text = std::move(text);
  return item;
}

// An item that holds one of a list of texts, as a pop-up menu or a
// one-column list shows it: the texts, which of them can be chosen (all
// when empty), and the chosen one (-1: none).
struct DialogChoice {
  int16_t number = 0;
  std::vector<std::string> texts;
  std::vector<bool> enabled;
  int32_t chosen = -1;
};

// ModalDialog::focus while no edit text has the keyboard.
inline constexpr int16_t kFocusOutsideText = -1;

struct ModalDialog {
  int16_t resource_id = 0;
  std::string title;  // UTF-8; empty: the resource's own
  std::vector<DialogItem> items;
  std::vector<DialogChoice> choices;
  // A live dialog: told of each item the user hits while the dialog is up,
  // after the runner has stored the item's new value; it may change any
  // item (values, `enabled`) in return, but an edit text hit keeps the text
  // the user has typed into it. Null: the items are read only at the end.
  void (*item_hit)(void* data, ModalDialog& dialog, int16_t item) = nullptr;
  void* item_hit_data = nullptr;
  // Set by a live dialog's item_hit to end the run at once through that
  // item (a pop-up that leads on to another dialog): the runner passes no
  // more events and answers kCancelled; the caller knows why it ended.
  int16_t end_item = 0;
  // Where the top-left corner of the dialog's content lies (global
  // pixels). With `positioned` the runner opens the dialog there; a runner
  // writes back where the dialog lay when it ended (the user may move it).
  int16_t left = 0;
  int16_t top = 0;
  bool positioned = false;
  // A live dialog's keys and clicks pass this first; null: none.
  DialogEventFilter filter = nullptr;
  // The edit text that has the keyboard focus (0: none yet; a runner
  // focuses the first enabled edit text; kFocusOutsideText: none, the keys
  // are the filter's, as for a list that has the keyboard). Tab moves it to
  // the next enabled edit text, Shift-Tab to the one before, each with its
  // whole text selected.
  int16_t focus = 0;
  // Where the last click on an item lay (pixels from the content's
  // top-left corner), for a user item's item_hit.
  int32_t click_h = 0;
  int32_t click_v = 0;
  // The modifier keys held at that click (kModifierCommand ...), for an
  // item whose click means more with a key held, and its tick stamp (to
  // pair the press with a tablet's stream).
  uint16_t click_modifiers = 0;
  uint32_t click_when = 0;
  // The item with that number, or null.
  DialogItem* Find(int16_t number);
  const DialogItem* Find(int16_t number) const;
  DialogChoice* FindChoice(int16_t number);
};

enum class ModalDialogResult {
  kConfirmed,    // item 1: the items hold the user's values
  kCancelled,    // item 2, or ended by another event: ignore the items
  kUnavailable,  // the dialog could not be loaded or no runner exists
};

using ModalDialogRunner = ModalDialogResult (*)(ModalDialog& dialog);

// Installs the runner; null uninstalls it.
void SetModalDialogRunner(ModalDialogRunner runner);
// What a runner calls after the user hit `item` of a live dialog (nothing
// for a dialog without an item_hit).
void NotifyDialogItemHit(ModalDialog& dialog, int16_t item);
// Runs the dialog through the installed runner; kUnavailable without one.
ModalDialogResult RunModalDialog(ModalDialog& dialog);

// A live dialog's key event as every runner handles it: the dialog's
// filter first; then Return or Enter hit item 1 (when it is enabled),
// Escape or Command-period item 2; Tab and Shift-Tab move the focus; the
// other keys of a key-down or auto-key edit the focused text (none while
// the focus is kFocusOutsideText) (a character
// typed replaces a selected text or is added at its end; Backspace takes a
// selected text or the last character away), which counts as a hit on that
// item. Key-ups, and keys without a focused text to edit, hit nothing. The
// item hit, 0 for none.
int16_t HandleDialogKey(ModalDialog& dialog, const EventRecord& event);
// The item a runner's answer ends the run with: kConfirmed for item 1,
// kCancelled for item 2 or once an item_hit set end_item; any other item is
// told to the dialog (NotifyDialogItemHit) and the run goes on (kContinue).
// Item 0 does nothing.
enum class DialogHitOutcome { kContinue, kConfirmed, kCancelled };
DialogHitOutcome ApplyDialogHit(ModalDialog& dialog, int16_t item);

// --- Alerts: a numbered message with up to three buttons, answered by the
// number of the item hit.

enum class AlertKind { kNote, kCaution, kStop };

// Item types of an alert's item list (the disabled bit aside).
inline constexpr uint8_t kAlertButtonItem = 4;
inline constexpr uint8_t kAlertStaticTextItem = 8;
inline constexpr uint8_t kAlertItemDisabled = 0x80;

struct AlertItem {
  int16_t number = 0;
  uint8_t type = 0;  // kAlertButtonItem, kAlertStaticTextItem ... with the disabled bit
  std::string text;  // UTF-8, parameters ^0 to ^3 already filled in
  bool highlighted = false;
};

struct Alert;
// A key pressed while the alert is up, as the alert's filter sees it.
struct AlertKey {
  uint8_t char_code = 0;   // 13 Return, 3 Enter, 27 Escape ...
  uint16_t modifiers = 0;  // kModifierCommand ... held with it
};
// The alert's own key handling: true and *item when the key answers the
// alert; false leaves the key to the runner's default handling.
using AlertKeyFilter = bool (*)(Alert& alert, const AlertKey& key, int16_t* item);

struct Alert {
  int16_t resource_id = 0;
  AlertKind kind = AlertKind::kNote;
  int16_t top = 0, left = 0, bottom = 0, right = 0;  // global pixels
  std::vector<AlertItem> items;
  std::string headline;  // the panel's headline (the alert panel's only)
  int16_t default_item = 1;
  AlertKeyFilter filter = nullptr;
  AlertItem* Find(int16_t number);
};

// Answers the alert with the number of the item hit (keys go through the
// alert's filter first); 0 when it could not be shown.
using AlertRunner = int16_t (*)(Alert& alert);
void SetAlertRunner(AlertRunner runner);
bool HasAlertRunner();
// Runs the alert through the installed runner; 0 without one.
int16_t RunAlert(Alert& alert);

// --- The alert panel: a headline, an informative text and up to three
// buttons, listed default, alternate, other. Built as an alert whose items
// are 1 default, 2 alternate (only when it has a caption), 3 other (only
// when it has one) and 4 the text, under the alert's headline, so a runner (the
// headless driver's scripted answers, a test's) answers it by item. With
// three buttons, Command-D presses the other button: the "d" with the
// Command modifier (Ctrl, as the X display sends it), or the control
// character 4 that Ctrl-D types.
struct AlertPanel {
  std::string headline;
  std::string informative;
  std::string default_button;
  std::string alternate_button;  // empty: none
  std::string other_button;      // empty: none
};
enum class AlertPanelAnswer { kDefault, kAlternate, kOther, kNone };
inline constexpr int16_t kAlertPanelDefaultItem = 1;
inline constexpr int16_t kAlertPanelAlternateItem = 2;
inline constexpr int16_t kAlertPanelOtherItem = 3;
inline constexpr uint8_t kControlDCharCode = 4;
// Runs the panel modally; kNone without a runner or for an answer that is
// none of its buttons.
AlertPanelAnswer RunAlertPanel(const AlertPanel& panel);

// The three-button question in wide texts, as the newer code asks it: the
// panel above headed by `message`, the informative text shown as it stands
// (never read as a format), the buttons listed default, alternate, other
// (an empty title: no such button). Command-D presses the other button
// when there are three. Answers 1 for the default button, 3 for the
// alternate, 2 for the other and -1 for anything else (no runner, an
// answer that is none of its buttons).
inline constexpr int16_t kCocoaAlertDefault = 1;
inline constexpr int16_t kCocoaAlertOther = 2;
inline constexpr int16_t kCocoaAlertAlternate = 3;
inline constexpr int16_t kCocoaAlertNone = -1;
int16_t RunCocoaAlert(const std::wstring& informative, const std::wstring& message,
                      const std::wstring& default_title, const std::wstring& other_title,
                      const std::wstring& alternate_title);
// A wide string's UTF-32 characters as the UTF-8 text the panel shows; a
// unit that is no character (a surrogate, past U+10FFFF) shows as U+FFFD.
// (The name is the bridge's own: the text is ours, there is no other
// string object to make.)
std::string WStringToNSString(const std::wstring& text);

// --- A dialog window's own nested event loop. The dialog surface names the
// commands of its default and cancel buttons; the loop presses the default
// one on Return or Enter and the cancel one on Escape or Command-period
// (Command is the window system's Ctrl, as everywhere in the event layer).
// A pressed button's command goes to the surface's command handler, which
// ends the loop with QuitModalLoop; every other event goes to the
// surface's handler of other events (the application's routing of the
// other windows), or is dropped without one.
//
// Button presses are command events queued with PostModalCommand; they come
// before the posted events. Headless there is no user to wait for: a loop
// that finds neither a command nor an event waiting ends as kStarved, so a
// headless run never hangs in a dialog that its script does not answer.
// With a window system's driver the loop waits for the user, and ends as
// kStarved only when the connection to the window system is lost. A request
// to quit (the window system's close) cancels the dialog and is posted again
// for the loop outside.

// Commands of the OK and Cancel buttons ('ok  ', 'not!').
inline constexpr uint32_t kCommandOK = 0x6F6B2020;
inline constexpr uint32_t kCommandCancel = 0x6E6F7421;

struct ModalLoopSurface {
  WindowRef window = nullptr;
  uint32_t default_command = 0;  // 0: no default button
  uint32_t cancel_command = 0;   // 0: no cancel button
  // 0 when handled; kEventNotHandledErr passes the command on (dropped).
  int32_t (*handle_command)(void* data, uint32_t command) = nullptr;
  void (*handle_other_event)(void* data, const EventRecord& event) = nullptr;
  void* data = nullptr;
  bool quit = false;  // set by QuitModalLoop; cleared when a run starts
};

enum class ModalLoopEnd { kQuit, kStarved };

// Runs until the surface's loop is quit or nothing waits any more. Loops
// nest: an inner run takes the events until it ends.
ModalLoopEnd RunModalLoopForWindow(ModalLoopSurface& surface);
void QuitModalLoop(ModalLoopSurface& surface);
// The application's routing of the other windows' events (their updates,
// harmless clicks, suspend and resume) while a dialog's loop runs: a loop
// whose surface names no handler of other events hands them to it, with
// the surface's window. Set once by the application; null drops them.
using ModalOtherEventRouter = void (*)(const EventRecord& event, WindowRef dialog);
void SetModalOtherEventRouter(ModalOtherEventRouter router);
// Hands one event to that routing, for a dialog's filter that takes clicks
// in other windows (a palette whose controls the dialog listens to);
// nothing without a router.
void RouteModalOtherEvent(const EventRecord& event, WindowRef dialog);
// A button with that command was clicked (scripted runs queue their clicks
// before the call that enters the loop).
void PostModalCommand(uint32_t command);
// The command a key event presses on the surface (the default or cancel
// command), 0 for any other key or a surface without that button.
uint32_t ModalKeyCommand(const ModalLoopSurface& surface, const EventRecord& event);
// How many modal loops are running.
uint32_t ModalLoopDepth();

// How many dialogs and alerts have been handed to a runner since start (or
// the last reset): what was really shown.
uint32_t ShownDialogCount();
void reset_modal_dialogs_for_tests();

// A numeric field's text as a number: the whole text but the blanks around
// it, an optional '+' first, read without the locale; false for anything
// else and for a number that is not finite.
bool ReadDialogNumber(const std::string& text, double* out);

}  // namespace bw::platform
