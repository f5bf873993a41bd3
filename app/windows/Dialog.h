// The modal dialog of the layout files: one file per dialog under
// "Framework/Dialogs/", a row of OK and Cancel buttons made from a few
// attributes, and a modal run that keeps what the user changed in the bound
// data sources only when the run ends with OK.
//
// The widgets of a dialog write their data sources while the user works;
// DoModal therefore captures the text form of every source bound inside the
// dialog before the run and writes them back unless OK ended it. A caller
// loads the dialog, runs it, compares the answer with GetDefaultButton and
// reads its sources on OK.
//
// The window, the nested loop and the order of the buttons are the platform
// peer's (app/windows/mac/DialogPeer.h), which the "dialog" tag makes. Main
// thread only.
#pragma once

#include <map>
#include <string>

#include "app/databinding/EventResponder.h"
#include "app/framework/DrawingTraits.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class Button;
class Group;

class Dialog : public Object, public Utility::DrawingTraits {
 public:
  explicit Dialog(IFrameworkObject* parent);
  ~Dialog() override;

  // --- Object ---
  void Create() override;
  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  int32_t GetPreferredWidth() override { return 640; }
  int32_t GetPreferredHeight() override { return 480; }
  // Centred on the main display's available area (its origin not added).
  int32_t GetDefaultX() override;
  int32_t GetDefaultY() override;
  // The button row is anchored bottom right after the other children flowed
  // in the area above it.
  bool FlowChildren() override;
  int32_t GetIndentX() override { return 0; }
  int32_t GetIndentY() override { return 0; }
  int32_t GetSpacingX() override { return 0; }
  int32_t GetSpacingY() override { return 0; }
  Utility::DrawingTraits* GetDrawingTraits() override { return this; }

  // --- the platform peer's ---
  // Runs the nested loop; the button that ended it, or null.
  virtual IFrameworkObject* RunModalLoop() = 0;
  virtual int8_t GetButtonFlow() = 0;
  // A push button of the OK/Cancel row, made under `group`: the peer's own
  // push button (the "button" tag belongs to the native button peer).
  virtual Button* MakeRowButton(Group* group) = 0;

  // Captures the bound sources, disables the menus, runs, and restores the
  // sources unless the answer is the OK button. The pressed button (null
  // when the run ended without one, which never counts as OK).
  virtual IFrameworkObject* DoModal();

  Button* GetDefaultButton() const { return okButton_; }
  Button* GetCancelButton() const { return cancelButton_; }
  Group* GetButtonGroup() const { return buttonGroup_; }
  int32_t GetBorderPadding() const { return borderPadding_; }
  int32_t GetBetweenPadding() const { return betweenPadding_; }
  // OK when marked default, else Cancel when marked default, else null.
  Button* GetMarkedDefaultButton() const;
  const std::wstring& GetOKCaption() const { return okCaption_; }
  const std::wstring& GetCancelCaption() const { return cancelCaption_; }
  bool HasButtons() const { return okShown_ || cancelShown_; }
  bool IsRunning() const { return running_; }
  IFrameworkObject* GetPressedButton() const { return pressed_; }

  // A button that ends the run: OK and Cancel are stored as the answer;
  // any button ends the run.
  void OnButtonPressed(Button* button);

 protected:
  void ClearPressedButton() { pressed_ = nullptr; }

 private:
  class DialogButtonEventHandler : public DataBinding::EventResponder {
   public:
    explicit DialogButtonEventHandler(Dialog* dialog) : EventResponder(""), dialog_(dialog) {}
    void HandleEvent(DataBinding::IEvent* event, DataBinding::IEventSender* sender,
                     DataBinding::IEventArguments* arguments) override;

   private:
    Dialog* dialog_;
  };

  Button* CreateButton(const std::wstring& caption, Group* group, bool isDefault);

  bool running_ = false;
  int32_t betweenPadding_ = 10;
  int32_t borderPadding_ = 20;
  bool okShown_ = false;
  bool okDefault_ = false;
  bool cancelShown_ = false;
  bool cancelDefault_ = false;
  Button* okButton_ = nullptr;
  Button* cancelButton_ = nullptr;
  Group* buttonGroup_ = nullptr;
  std::wstring okCaption_;
  std::wstring cancelCaption_;
  DialogButtonEventHandler buttonHandler_;
  IFrameworkObject* pressed_ = nullptr;
};

// The dialog of "Framework/Dialogs/<name>" (".xml" appended unless the name
// ends in it, with case), localised folders first; the caller owns it. Null
// when there is no such file, it does not load, its root is not a dialog,
// or the dialog has neither an OK nor a Cancel button (its run could never
// end).
Dialog* LoadDialogLayout(const std::string& name);

// Runs the layout's dialog modally: unavailable when it does not load,
// accepted when its default button ended the run, cancelled for any other.
enum class DialogLayoutResult { kUnavailable, kCancelled, kAccepted };
DialogLayoutResult RunDialogLayout(const std::string& name);

}  // namespace Quarn::Brushwerk::Framework
