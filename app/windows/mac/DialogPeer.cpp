#include "app/windows/mac/DialogPeer.h"

#include <algorithm>
#include <iterator>

#include "app/framework/widgets/Group.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::Framework::Mac {

namespace bp = bw::platform;
using Utility::ColorARGB;

namespace {

// The window-definition class of a movable modal dialog.
constexpr int16_t kMovableModalClass = 4;

int32_t ModalCommand(void* data, uint32_t command) {
  return static_cast<Dialog*>(data)->HandleModalCommand(command);
}

}  // namespace

void DialogButton::HandleClick() {
  Button::HandleClick();
  if (command_ != 0 && bp::ModalLoopDepth() > 0) bp::PostModalCommand(command_);
}

int32_t DialogButton::GetNormalWidth() {
  const auto characters = static_cast<int32_t>(GetCaption().size());
  return std::max<int32_t>(69, characters * 7 + 24);
}

Dialog::~Dialog() {
  if (window_ != nullptr) bp::DisposeWindow(window_);
  window_ = nullptr;
}

void Dialog::Create() {
  Relayout();
  const int32_t x = X().Resolve(), y = Y().Resolve();
  const int32_t width = Width().Resolve(), height = Height().Resolve();
  // The frame, title bar included, takes the resolved rectangle at first.
  bp::RegionRect content{x, y + bp::kTitleBarHeight, x + width, y + height};
  if (content.bottom < content.top) content.bottom = content.top;
  window_ = bp::NewWindow(content, WStringToUTF8(GetCaption()), false, 0, true, false,
                          reinterpret_cast<uintptr_t>(this));
  if (window_ != nullptr) bp::SetWindowClass(window_, kMovableModalClass);
  Framework::Dialog::Create();
}

void Dialog::Show() {
  Framework::Dialog::Show();
  if (window_ != nullptr) {
    bp::ShowWindow(window_);
    bp::SelectWindow(window_);
  }
}

void Dialog::Hide() {
  Framework::Dialog::Hide();
  if (window_ != nullptr) bp::HideWindow(window_);
}

void Dialog::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  Object::SetBounds(x, y, width, height);
  if (window_ != nullptr) window_->bounds = {x, y, x + width, y + height};
}

Dialog::Rect Dialog::GetLocalBounds() {
  int32_t width = Width().Resolve(), height = Height().Resolve();
  if (window_ != nullptr) {
    width = window_->bounds.right - window_->bounds.left;
    height = window_->bounds.bottom - window_->bounds.top;
  }
  const int32_t b = GetBorderPadding();
  Rect local{b, b, width - 2 * b, height - 2 * b};
  Group* group = GetButtonGroup();
  if (group != nullptr) {
    for (IFrameworkObject* child : GetChildren())
      if (child == group) local.height -= b + group->GetBounds().height;
  }
  return local;
}

void Dialog::Relayout() {
  Object::Relayout();
  if (window_ == nullptr) return;
  // The content area's top-left corner moves; the size stays.
  const int32_t x = X().Resolve(), y = Y().Resolve();
  bp::RegionRect& bounds = window_->bounds;
  bounds = {x, y, x + bounds.right - bounds.left, y + bounds.bottom - bounds.top};
}

int32_t Dialog::HandleModalCommand(uint32_t command) {
  Framework::Button* button = nullptr;
  if (command == bp::kCommandOK)
    button = GetDefaultButton();
  else if (command == bp::kCommandCancel)
    button = GetCancelButton();
  else
    return bp::kEventNotHandledErr;
  if (dynamic_cast<DialogButton*>(button) == nullptr) return bp::kEventNotHandledErr;
  // The focus goes to the button, so an edit field commits its text and
  // gives up the focus before the run ends: the window's own focus too, for
  // a field commits on losing that (Return is the default button's before
  // the field ever sees it).
  SetKeyboardFocus(button);
  if (window_ != nullptr) bp::ClearKeyboardFocus(window_);
  OnButtonPressed(button);
  if (surface_ != nullptr) bp::QuitModalLoop(*surface_);
  return 0;
}

IFrameworkObject* Dialog::RunModalLoop() {
  bp::ModalLoopSurface surface;
  surface.window = window_;
  if (auto* ok = dynamic_cast<DialogButton*>(GetDefaultButton())) ok->SetCommand(bp::kCommandOK);
  if (auto* cancel = dynamic_cast<DialogButton*>(GetCancelButton())) {
    cancel->SetCommand(bp::kCommandCancel);
    surface.cancel_command = bp::kCommandCancel;
  }
  if (auto* marked = dynamic_cast<DialogButton*>(GetMarkedDefaultButton()))
    surface.default_command = marked->GetCommand();
  surface.handle_command = &ModalCommand;
  surface.data = this;
  ClearPressedButton();
  surface_ = &surface;
  Show();
  bp::RunModalLoopForWindow(surface);
  Hide();
  surface_ = nullptr;
  return GetPressedButton();
}

ColorARGB Dialog::GetColor(ColorRole role, ColorARGB fallback) {
  if (HasColor(role)) return Framework::Dialog::GetColor(role, fallback);
  static constexpr ColorARGB kOwn[] = {
      {0, 0, 0, 0},         {255, 0, 0, 0},       {255, 238, 154, 0},   {255, 108, 166, 205},
      {255, 217, 217, 217}, {255, 190, 190, 190}, {255, 138, 138, 138},
  };
  if (role < std::size(kOwn)) return kOwn[role];
  return fallback;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
