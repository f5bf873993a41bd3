#include "app/framework/TooltipControl.h"

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/KeyedValue.h"
#include "app/databinding/TypedDataSource.h"
#include "app/framework/FrameworkObject.h"
#include "foundation/TextEncoding.h"
#include "platform/toolbox/help.h"

namespace Quarn::Brushwerk::Framework {

namespace db = DataBinding;
namespace bp = bw::platform;

TooltipControl::TooltipControl() {
  bp::HMSetTagDelay(kTagDelayMs);
}

void TooltipControl::Attach(IFrameworkObject* object, db::IDataSource* shared) {
  if (object == nullptr) return;
  const std::wstring text = object->GetToolTip();
  if (text.empty()) return;
  text_ = text;
  auto* native = dynamic_cast<INativeControlOwner*>(object);
  if (native == nullptr) return;
  control_ = native->GetControl();
  ShowText(text);
  const std::string narrow = WStringToSystemString(text);
  db::IDataSource* source = shared;
  if (narrow.find("data-source:") != std::string::npos) {
    std::string name;
    if (db::GetKeyedValue(narrow, "data-source:", ';', name))
      source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), name);
  }
  // Told at once, so the tag shows the source's text rather than the
  // reference.
  if (source != nullptr) source->AddListener(&follower_, true);
}

void TooltipControl::OnTextSourceChanged(db::IDataSource* source) {
  auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(source);
  // An empty text keeps the tag, as an empty tool tip does.
  if (text == nullptr || control_ == nullptr || text->GetValue().empty()) return;
  ShowText(text->GetValue());
}

void TooltipControl::ShowText(const std::wstring& text) {
  bp::HMHelpContentRec content;
  content.content[0] = {bp::kHMCFStringContent, text};
  content.content[1] = {bp::kHMNoContent, {}};
  bp::HMSetControlHelpContent(control_, &content);
}

}  // namespace Quarn::Brushwerk::Framework
