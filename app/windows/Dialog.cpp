#include "app/windows/Dialog.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSnapshot.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/TableStrings.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Group.h"
#include "app/menus/CommandConditions.h"
#include "app/services/Alerts.h"
#include "app/services/CursorManager.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"
#include "foundation/VXBundle.h"

namespace Quarn::Brushwerk::Framework {

namespace {

// The leading decimal integer of `text` (sign allowed); false when the text
// does not start with one.
bool ReadLeadingInteger(const std::string& text, int32_t* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long read = std::strtol(begin, &end, 10);
  if (end == begin) return false;
  *value = static_cast<int32_t>(read);
  return true;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

}  // namespace

Dialog::Dialog(IFrameworkObject* parent)
    : Object(parent), Utility::DrawingTraits(nullptr), buttonHandler_(this) {}

Dialog::~Dialog() = default;

void Dialog::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto find = [&attributes](const char* name) -> const std::string* {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
  };
  if (const std::string* ok = find("ok-button")) {
    okShown_ = Contains(*ok, "true");
    okDefault_ = Contains(*ok, "default");
  }
  if (const std::string* cancel = find("cancel-button")) {
    cancelShown_ = Contains(*cancel, "true");
    cancelDefault_ = Contains(*cancel, "default");
  }
  const StringTables& tables = GetStringTables();
  const std::string* okCaption = find("ok-caption");
  okCaption_ = Utility::GetTableString(tables, okCaption ? *okCaption : "Dialogs|OK");
  const std::string* cancelCaption = find("cancel-caption");
  cancelCaption_ =
      Utility::GetTableString(tables, cancelCaption ? *cancelCaption : "Dialogs|Cancel");

  const float menuBar = Utility::GetScreenGeometryMenuBarHeight();
  if (const std::string* border = find("border-padding"))
    ReadLeadingInteger(*border, &borderPadding_);
  else
    borderPadding_ = static_cast<int32_t>(menuBar);
  if (const std::string* between = find("between-padding"))
    ReadLeadingInteger(*between, &betweenPadding_);
  else
    betweenPadding_ = static_cast<int32_t>(menuBar * 0.5f);

  if (const std::string* color = find("color")) ParseColorScheme(SystemStringToWString(*color));
}

int32_t Dialog::GetDefaultX() {
  Rect available;
  Utility::GetMainDisplayRect(available);
  return (available.width - Width().Resolve()) / 2;
}

int32_t Dialog::GetDefaultY() {
  Rect available;
  Utility::GetMainDisplayRect(available);
  return (available.height - Height().Resolve()) / 2;
}

void Dialog::Create() {
  if (HasButtons()) {
    auto* group = dynamic_cast<Group*>(ItemFactory::CreateByTag("group", this));
    if (group != nullptr) {
      group->SetAnchor(kAnchorBottom | kAnchorRight);
      group->SetFlow(GetButtonFlow());
      group->SetFlowable(false);
      group->SetSpacingX(betweenPadding_);
      group->Create();
      // OK first: in the peer's right-to-left flow it is the rightmost.
      if (okShown_) okButton_ = CreateButton(okCaption_, group, okDefault_);
      if (cancelShown_) cancelButton_ = CreateButton(cancelCaption_, group, cancelDefault_);
      // The row is as large as its buttons, in the corner its anchor gives.
      group->ResolveUnsetBounds();
      group->ApplyInitialState();
      buttonGroup_ = group;
    }
  }
  Object::Create();
}

Button* Dialog::CreateButton(const std::wstring& caption, Group* group, bool isDefault) {
  Button* button = MakeRowButton(group);
  if (button == nullptr) return nullptr;
  button->GetClickEvent().AddResponder(&buttonHandler_);
  button->SetCaption(caption);
  button->SetTextStyle(Utility::TextAlignment::kHCenter | Utility::TextAlignment::kFit);
  button->SetDefaultPushed(isDefault);
  button->InitDynamic(Rect{0, 0, 1, 1}, Button::kKindPushButton, nullptr, false);
  // The native control fits itself to its caption; its size is the content.
  button->SetBounds(0, 0, button->GetPreferredWidth(), button->GetPreferredHeight());
  return button;
}

bool Dialog::FlowChildren() {
  const bool placed = Object::FlowChildren();
  if (placed && buttonGroup_ != nullptr) {
    // Detached, the row reserves no room in the local bounds, so its anchor
    // puts it in the corner below the other children.
    RemoveChild(buttonGroup_);
    buttonGroup_->Relayout();
    AddChild(buttonGroup_);
  }
  return placed;
}

Button* Dialog::GetMarkedDefaultButton() const {
  if (okDefault_ && okButton_ != nullptr) return okButton_;
  if (cancelDefault_ && cancelButton_ != nullptr) return cancelButton_;
  return nullptr;
}

void Dialog::OnButtonPressed(Button* button) {
  if (button != nullptr && (button == okButton_ || button == cancelButton_)) pressed_ = button;
  running_ = false;
}

void Dialog::DialogButtonEventHandler::HandleEvent(DataBinding::IEvent*,
                                                   DataBinding::IEventSender* sender,
                                                   DataBinding::IEventArguments*) {
  if (auto* button = dynamic_cast<Button*>(sender)) dialog_->OnButtonPressed(button);
}

IFrameworkObject* Dialog::DoModal() {
  ValueSnapshot snapshot;
  snapshot.Init(this);
  snapshot.Capture();
  running_ = true;
  set_arrow_cursor();
  Menus::disable_menus(true);
  IFrameworkObject* answer = RunModalLoop();
  Menus::disable_menus(false);
  // A run that ended without a button is no OK, even in a dialog without
  // an OK button.
  if (answer != nullptr && answer == GetDefaultButton()) {
    snapshot.Discard();
  } else {
    try {
      snapshot.Restore();
    } catch (const QrnPref::Detail::BadConversion&) {
      // A source whose saved text no longer parses keeps its value; the
      // cancel still ends the dialog.
      log_alert_text("A dialog could not restore a value after cancel.");
    }
  }
  running_ = false;
  return answer;
}

DialogLayoutResult RunDialogLayout(const std::string& name) {
  std::unique_ptr<Dialog> dialog(LoadDialogLayout(name));
  if (!dialog) return DialogLayoutResult::kUnavailable;
  IFrameworkObject* pressed = dialog->DoModal();
  return pressed != nullptr && pressed == dialog->GetDefaultButton()
             ? DialogLayoutResult::kAccepted
             : DialogLayoutResult::kCancelled;
}

Dialog* LoadDialogLayout(const std::string& name) {
  std::string path = "Framework/Dialogs/" + name;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) path += ".xml";
  TVXStringUTF8 found;
  if (!FindBundleResourcePath(TVXStringUTF8(path.c_str()), found)) return nullptr;
  std::error_code error;
  if (!std::filesystem::is_regular_file(found.UTF8CString(), error)) return nullptr;
  IFrameworkObject* root = CreateObjectFromLayout(found.UTF8CString(), nullptr);
  auto* dialog = dynamic_cast<Dialog*>(root);
  if (dialog == nullptr || !dialog->HasButtons()) {
    delete root;
    return nullptr;
  }
  return dialog;
}

}  // namespace Quarn::Brushwerk::Framework
