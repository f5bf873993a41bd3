// The window-system peer of the framework dialog: a hidden modal window that
// follows the dialog's bounds, the dialog's nested loop over the platform's
// modal pump, the OK and Cancel commands ('ok  ', 'not!') of its buttons as
// the window's default and cancel buttons, and the dialog's own colours.
// The "dialog" tag makes it; the push buttons of its row are DialogButtons.
// It is the native parent of the controls its layout holds: they are made
// in its window (not embedded in a view), so the fields, labels and pop-ups
// a user edits exist while it runs. Main thread only.
#pragma once

#include <cstdint>

#include "app/framework/mac/ButtonPeer.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Group.h"
#include "app/windows/Dialog.h"
#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::Framework::Mac {

// The toolbox push button of a dialog's row: the native button peer's push
// button in the dialog's window, so a click on it (as well as Return or
// Escape) sends its command to the running modal loop.
class DialogButton : public Mac::Button {
 public:
  explicit DialogButton(IFrameworkObject* parent) : Mac::Button(parent) {}
  void StartHoldTimer() override {}
  void StopHoldTimer() override {}
  void ApplyImage() override {}
  void HandleClick() override;
  // The toolbox push button's size for its caption: 20 pixels high, 12 of
  // margin each side of 7-pixel characters, never under 69 wide (the width
  // of a standard OK button).
  int32_t GetNormalWidth() override;
  int32_t GetNormalHeight() override { return 20; }
  void SetCommand(uint32_t command) { command_ = command; }
  uint32_t GetCommand() const { return command_; }

 private:
  uint32_t command_ = 0;
};

class Dialog : public Framework::Dialog, public IMacObject {
 public:
  explicit Dialog(IFrameworkObject* parent) : Framework::Dialog(parent) {}
  ~Dialog() override;

  // The window is made hidden, its frame on the resolved bounds, before the
  // button row.
  void Create() override;
  void Show() override;
  void Hide() override;
  // The window's content area takes the new bounds.
  void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override;
  // Inside the border padding, above the row and its margin while the row
  // is attached.
  Rect GetLocalBounds() override;
  void Relayout() override;
  IFrameworkObject* RunModalLoop() override;
  int8_t GetButtonFlow() override { return kFlowRightToLeft; }
  Framework::Button* MakeRowButton(Group* group) override { return new DialogButton(group); }

  // The "color" attribute's roles win; roles 0 to 6 are the dialog's own,
  // the others the caller's default.
  Utility::ColorARGB GetColor(ColorRole role, Utility::ColorARGB fallback) override;

  bw::platform::WindowRef GetWindowRef() const { return window_; }
  // --- IMacObject: the controls go straight into the window ---
  bw::platform::WindowRef GetWindow() override { return window_; }
  bw::platform::ControlRef GetControl() override { return nullptr; }
  bool EmbedsChildren() override { return false; }
  // The window's keyboard focus (an edit field while the user types in it).
  void SetKeyboardFocus(IFrameworkObject* object) { focus_ = object; }
  IFrameworkObject* GetKeyboardFocus() const { return focus_; }
  // The command handler of the loop: 0 when it ended the run, else
  // kEventNotHandledErr.
  int32_t HandleModalCommand(uint32_t command);

 private:
  bw::platform::WindowRef window_ = nullptr;
  bw::platform::ModalLoopSurface* surface_ = nullptr;  // while the loop runs
  IFrameworkObject* focus_ = nullptr;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
