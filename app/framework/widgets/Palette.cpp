#include "app/framework/widgets/Palette.h"

#include <sstream>

#include "app/databinding/DataSourceRegistry.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/ObjectFactory.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace palette_detail {

using Style = Palette::WindowStyle;

struct Switch {
  const wchar_t* key;
  uint32_t flag;
};
// In the order they are written.
constexpr Switch kSwitches[] = {
    {L"caption:", Style::kCaption},   {L"force-child:", Style::kForceChild},
    {L"close:", Style::kClose},       {L"resize:", Style::kResize},
    {L"moveable:", Style::kMoveable}, {L"tool:", Style::kTool},
    {L"inertia:", Style::kInertia},   {L"auto-hide:", Style::kAutoHide}};
constexpr Switch kSides[] = {{L"top", Style::kTop},
                             {L"left", Style::kLeft},
                             {L"bottom", Style::kBottom},
                             {L"right", Style::kRight},
                             {L"touchsmart", Style::kTouchSmart}};
constexpr uint32_t kBorderFlags = Style::kThin | Style::kThick | Style::kTop | Style::kLeft |
                                  Style::kBottom | Style::kRight | Style::kTouchSmart;

}  // namespace palette_detail

namespace pd = palette_detail;

Palette::WindowStyle Palette::WindowStyle::FromText(const std::wstring& text) {
  WindowStyle style;
  std::wstring value;
  if (GetKeyedValueWide(text, L"border:", L';', value)) {
    if (value.find(L"thin") != std::wstring::npos)
      style.flags |= kThin;
    else if (value.find(L"thick") != std::wstring::npos)
      style.flags |= kThick;
    for (const pd::Switch& side : pd::kSides)
      if (value.find(side.key) != std::wstring::npos) style.flags |= side.flag;
  }
  for (const pd::Switch& s : pd::kSwitches)
    if (GetKeyedValueWide(text, s.key, L';', value) && value == L"true") style.flags |= s.flag;
  return style;
}

std::wstring Palette::WindowStyle::ToText() const {
  std::wstring out;
  if ((flags & pd::kBorderFlags) != 0) {
    out += L"border:";
    if (Has(kThin))
      out += L"thin,";
    else if (Has(kThick))
      out += L"thick,";
    for (const pd::Switch& side : pd::kSides)
      if (Has(side.flag)) out += std::wstring(side.key) + L",";
    out += L";";
  }
  // "moveable:" is written too: a stored style would lose it otherwise.
  for (const pd::Switch& s : pd::kSwitches)
    if (Has(s.flag)) out += std::wstring(s.key) + L"true;";
  return out;
}

Palette::Palette(IFrameworkObject* parent) : Object(parent), DrawingTraits(parent) {
  if (parent == nullptr) {
    ObjectFactory().AddListenerObject(this);
    broadcastListener_ = true;
  }
}

Palette::~Palette() {
  closeEvent_.Fire(this);
  if (broadcastListener_) ObjectFactory().RemoveListenerObject(this);
}

void Palette::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  if (!text("command-id").empty()) {
    std::istringstream in(text("command-id"));
    int16_t id = 0;
    if (in >> id) commandId_ = id;
  }
  if (!text("style").empty())
    windowStyle_ = WindowStyle::FromText(SystemStringToWString(text("style")));
  SetColors(SystemStringToWString(text("color")));
  if (!text("onClose").empty()) db::AttachResponderByName(nullptr, text("onClose"), &closeEvent_);
}

void Palette::Show() {
  Object::Show();
  Notify("palette-visibility-change");
}

void Palette::Hide() {
  Object::Hide();
  Notify("palette-visibility-change");
}

void Palette::Relayout() {
  if (GetDock() == 0 && windowStyle_.Has(WindowStyle::kForceChild))
    SetBounds(X().Resolve(), Y().Resolve(), Width().Resolve(), Height().Resolve());
  Object::Relayout();
}

void Palette::OnDataSourceChanged(db::IDataSource* source) {
  auto* id = dynamic_cast<db::TypedDataSource<int16_t>*>(source);
  if (id == nullptr) return;
  if (id->GetValue() == commandId_)
    Show();
  else
    Hide();
}

bool Palette::HasFocusCountChanged() {
  if (focusCountSource_ == nullptr) {
    focusCountSource_ = dynamic_cast<db::TypedDataSource<int32_t>*>(
        db::FindOrCreateDataSource(db::GetDataSourceCollection(), "painting-focus-count"));
    if (focusCountSource_ == nullptr) return false;
  }
  const int32_t count = focusCountSource_->GetValue();
  if (count == lastFocusCount_) return false;
  lastFocusCount_ = count;
  return true;
}

void Palette::AutoHide() {
  if (!windowStyle_.Has(WindowStyle::kAutoHide)) return;
  if (VisibilityBinding().GetTypedSource() != nullptr)
    ClearVisibilitySource();
  else
    Hide();
}

}  // namespace Quarn::Brushwerk::Framework
