#include "app/windows/Drawer.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app/databinding/SharedNames.h"
#include "app/framework/ObjectFactory.h"
#include "app/services/StringTables.h"

namespace Quarn::Brushwerk::Framework {

namespace drawer_detail {

namespace db = Quarn::Brushwerk::DataBinding;

std::unique_ptr<db::DataSource<std::wstring>>& tooltip_source() {
  static std::unique_ptr<db::DataSource<std::wstring>> source;
  return source;
}

// The whole text as a decimal number; false (and `out` untouched) for an
// empty text, trailing characters or a value beyond 32 bits.
bool read_decimal(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = int32_t(value);
  return true;
}

const std::string* attribute(const std::map<std::string, std::string>& attributes,
                             const char* name) {
  const auto it = attributes.find(name);
  return it != attributes.end() ? &it->second : nullptr;
}

}  // namespace drawer_detail

Drawer::Drawer(IFrameworkObject* parent) : Object(parent) {}

Drawer::~Drawer() = default;

void Drawer::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  const std::string* state = drawer_detail::attribute(attributes, "state");
  open_ = state != nullptr && *state == "open";
  if (const std::string* time = drawer_detail::attribute(attributes, "animation-time"))
    drawer_detail::read_decimal(*time, &animationTime_);
  closedWidth_ = kLayoutClosedWidth;
  if (const std::string* closed = drawer_detail::attribute(attributes, "closed-width"))
    drawer_detail::read_decimal(*closed, &closedWidth_);
  // A drawer without a width of its own keeps the width it had.
  const int32_t width = Width().Resolve();
  if (width != Utility::kUnsetLength) openWidth_ = width;
}

void Drawer::OnDataSourceChanged(DataBinding::IDataSource* source) {
  auto* flag = dynamic_cast<DataBinding::TypedDataSource<bool>*>(source);
  if (flag == nullptr) return;
  std::string action;
  if (flag->GetValue()) {
    action = "open";
    Open();
  } else {
    action = "close";
    Close();
  }
  UpdateToggleTooltip();
  NotifyArguments arguments{{DataBinding::kEventDrawerToggle, action}};
  OnNotify(DataBinding::kEventDrawerToggle, arguments);
}

void Drawer::OnNotify(const std::string& name, NotifyArguments& arguments) {
  namespace db = DataBinding;
  if (name == db::kEventMainFrameResizeComplete || name == db::kEventMainFrameResize ||
      name == db::kEventApplicationLoaded || name == db::kEventDrawerResize)
    Relayout();
  if (name == db::kEventApplicationLoaded) {
    if (IsVisibleAtStart()) Show();
    UpdateToggleTooltip();
  }
  Object::OnNotify(name, arguments);
}

void Drawer::UpdateToggleTooltip() {
  const wchar_t* key = open_ ? L"Close Brush Drawer" : L"Open Brush Drawer";
  const std::wstring text = GetStringTables().Lookup(L"Toolbox Tooltips", key);
  DataBinding::DataSource<std::wstring>* source = GetDrawerTooltipSource();
  if (source == nullptr) return;
  // Listeners hear the text once, even when it did not change.
  if (source->ValueEquals(text))
    source->NotifyListeners();
  else
    source->SetValue(text);
}

void create_drawer_tooltip_source() {
  auto& source = drawer_detail::tooltip_source();
  if (!source)
    source = std::make_unique<DataBinding::DataSource<std::wstring>>(
        DataBinding::kSourceDrawerOpenCloseButtonTooltip, std::wstring(), false);
}

DataBinding::DataSource<std::wstring>* GetDrawerTooltipSource() {
  return drawer_detail::tooltip_source().get();
}

void destroy_drawer_tooltip_source() {
  drawer_detail::tooltip_source().reset();
}

bool QueryDrawerClosedWidth(IFrameworkObject* object, int32_t* width) {
  auto* drawer = dynamic_cast<Drawer*>(object);
  if (drawer == nullptr) return false;
  if (width != nullptr) *width = drawer->GetClosedWidth();
  return true;
}

}  // namespace Quarn::Brushwerk::Framework
