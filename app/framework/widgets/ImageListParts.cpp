#include "app/framework/widgets/ImageListParts.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/Event.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/Label.h"

namespace db = Quarn::Brushwerk::DataBinding;
namespace ut = Quarn::Brushwerk::Utility;

namespace Quarn::Brushwerk::Framework::ImageListParts {

int32_t CaptionLabelHeight() {
  return int32_t(ut::GetScreenGeometryMenuBarHeight());
}

IFrameworkObject* MakeCaptionLabel(IFrameworkObject* parent, const std::wstring& caption) {
  IFrameworkObject* made = ItemFactory::CreateByTag("label", parent);
  if (made == nullptr) return nullptr;
  auto* object = dynamic_cast<Object*>(made);
  if (object != nullptr) {
    object->SetCaption(caption);
    object->SetTextStyle(Label::kLabelTextStyle);
  }
  if (auto* label = dynamic_cast<Label*>(made))
    label->CreateWithText(caption, Utility::Rect{0, 0, 1, 1});
  made->SetFlowable(false);
  return made;
}

void EnsureCaptionLabel(IFrameworkObject* parent, const std::wstring& caption,
                        IFrameworkObject*& label, int32_t& height) {
  if (caption.empty()) {
    height = 0;
    return;
  }
  if (label != nullptr) return;
  height = CaptionLabelHeight();
  label = MakeCaptionLabel(parent, caption);
}

IFrameworkObject* MakeGroupBox(IFrameworkObject* parent) {
  IFrameworkObject* made = ItemFactory::CreateByTag("groupbox", parent);
  if (made == nullptr) return nullptr;
  made->Create();
  made->SetFlowable(false);
  return made;
}

void BindContentSource(const std::string& name, db::IDataListener* listener) {
  if (name.empty()) return;
  if (db::IDataSource* source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), name)) {
    source->AddListener(listener, true);
    return;
  }
  db::WaitForDataSource(db::GetDataSourceCollection(), name, listener);
}

void StopWaitingForContent(db::IDataListener* listener) {
  db::StopWaitingForDataSource(db::GetDataSourceCollection(), listener);
}

void DisposeEntryButton(Button* button, db::IDataSource* selection) {
  button->Hide();
  if (IFrameworkObject* parent = button->GetParent()) parent->RemoveChild(button);
  if (selection != nullptr) selection->RemoveListener(button);
  delete button;
}

db::IEventResponder* FindClickResponder(const std::string& text) {
  static const std::string prefix = "event-responder:";
  if (text.compare(0, prefix.size(), prefix) != 0) return nullptr;
  return db::FindResponderByName(nullptr, text.substr(prefix.size()));
}

}  // namespace Quarn::Brushwerk::Framework::ImageListParts
