#include "app/framework/widgets/PresetControl.h"

#include <utility>

#include "app/databinding/DataSource.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/NativePicture.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/PresetsSerializer.h"
#include "app/framework/ValueConversions.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/ComboBox.h"
#include "app/services/Alerts.h"
#include "app/services/StringTables.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace Quarn::Brushwerk::Framework {

namespace preset_control_detail {

constexpr int16_t kAlertNameTaken = 604;
constexpr const wchar_t* kStrings = L"PresetControlStrings";
constexpr const wchar_t* kPlaceholder = L"{presetName}";
// Used when the string table's text would name a snapshot exactly like the
// preset it was taken from (no text beside the placeholder, or no text at
// all): the snapshot would then overwrite that preset.
constexpr const wchar_t* kFallbackModified = L"{presetName} (modified)";

std::map<std::string, PresetControl*>& registry() {
  static std::map<std::string, PresetControl*> controls;
  return controls;
}

PresetDialogRunner& dialog_runner() {
  static PresetDialogRunner runner = nullptr;
  return runner;
}

std::unique_ptr<db::DataSource<std::wstring>>& add_name_source() {
  static std::unique_ptr<db::DataSource<std::wstring>> source;
  return source;
}

std::wstring Text(const wchar_t* key) {
  return GetStringTables().Lookup(kStrings, key);
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The shown form of a stored name: its string-table text when it is a key
// the tables know; else the name itself (a name with a '|' that names no
// entry stays selectable as typed).
std::wstring Shown(const std::wstring& stored) {
  std::wstring text = Utility::GetTableStringWide(GetStringTables(), stored, L'|');
  if (text.empty() || text == stored) return stored;
  if (text.size() >= 2 && text.front() == L'~' && text.back() == L'~') return stored;
  return text;
}

void OnMemberJoined(const std::string& identifier) {
  PresetControl* control = FindPresetControl(identifier);
  if (control != nullptr && control->GetDataSource() != nullptr) control->AttachObjectListeners();
}

ObjectCreator<PresetControl>& creator() {
  static ObjectCreator<PresetControl> made;
  return made;
}

}  // namespace preset_control_detail

void SetPresetDialogRunner(PresetDialogRunner runner) {
  preset_control_detail::dialog_runner() = runner;
}

PresetDialogAnswer RunPresetDialog(const std::string& layoutName) {
  PresetDialogRunner runner = preset_control_detail::dialog_runner();
  if (runner == nullptr) {
    log_alert_text(("preset control: the dialog \"" + layoutName + "\" is not available").c_str());
    return PresetDialogAnswer::kUnavailable;
  }
  return runner(layoutName);
}

db::DataSource<std::wstring>& GetAddPresetNameSource() {
  auto& source = preset_control_detail::add_name_source();
  if (!source)
    source = std::make_unique<db::DataSource<std::wstring>>(db::kSourceAddPresetName, L"", false);
  return *source;
}

PresetControl* FindPresetControl(const std::string& id) {
  auto& controls = preset_control_detail::registry();
  auto it = controls.find(id);
  return it == controls.end() ? nullptr : it->second;
}

void register_preset_control() {
  RegisterObjectCreator("preset-control", &preset_control_detail::creator());
  SetPresetMemberWatcher(&preset_control_detail::OnMemberJoined);
  GetAddPresetNameSource();
}

void reset_preset_controls_for_tests() {
  preset_control_detail::registry().clear();
  preset_control_detail::dialog_runner() = nullptr;
  preset_control_detail::add_name_source().reset();
  SetPresetMemberWatcher(nullptr);
}

PresetControl::PresetControl(IFrameworkObject* parent)
    : Object(parent), addResponder_(this), deleteResponder_(this) {
  GetAddPresetNameSource();
}

PresetControl::~PresetControl() {
  auto& controls = preset_control_detail::registry();
  auto it = controls.find(id_);
  // A later control of the same ID took the entry over: it stays.
  if (it != controls.end() && it->second == this) controls.erase(it);
  DetachObjectListeners();
}

void PresetControl::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  namespace d = preset_control_detail;
  Object::ReadLayoutAttributes(attributes);
  id_ = attributes["ID"];
  spacingText_ = attributes["spacing"];
  auto found = attributes.find("default");
  if (found != attributes.end()) {
    defaultName_ = SystemStringToWString(found->second);
    defaultDisplayName_ = d::Shown(defaultName_);
  }
  presetSet_.Init(id_, defaultDisplayName_);
  SetDataSourceName(presetSet_.GetSelectedName());

  modifiedText_ = d::Text(L"PresetsModifiedString");
  if (modifiedText_.find(d::kPlaceholder) == std::wstring::npos)
    modifiedText_ = d::kFallbackModified;
  modifiedSuffix_ = d::ReplaceAll(modifiedText_, d::kPlaceholder, L"");
  if (modifiedSuffix_.empty()) {
    modifiedText_ = d::kFallbackModified;
    modifiedSuffix_ = d::ReplaceAll(modifiedText_, d::kPlaceholder, L"");
  }

  custom_ = attributes["custom"] != "false";
  const std::wstring caption = GetCaption();
  if (caption == L"none")
    SetCaption(L"");
  else if (caption.empty())
    SetCaption(d::Text(L"PresetsComboCaption"));
}

void PresetControl::Create() {
  Object::Create();
  SelectPreset(L"");
  BuildChildren();
  preset_control_detail::registry()[id_] = this;
  // Members laid out before the control finished their initial state while
  // it was not yet registered: attach to them now.
  AttachObjectListeners();
}

Button* PresetControl::MakeButton(db::IEventResponder* responder, const wchar_t* toolTipKey) {
  auto* button = dynamic_cast<Button*>(ItemFactory::CreateByTag("button", container_));
  if (button == nullptr) return nullptr;
  button->SetFlowable(false);
  button->InitDynamic(Rect{0, 0, 1, 1}, Button::kKindIconic, nullptr, false);
  button->GetClickEvent().AddResponder(responder);
  button->SetImageAlign(2);
  button->SetToolTip(preset_control_detail::Text(toolTipKey));
  button->SetDrawsBackground(false);
  return button;
}

void PresetControl::BuildChildren() {
  std::map<std::string, std::string> attributes{{"flow", "equal-horizontal"},
                                                {"spacing", spacingText_}};
  container_ = ObjectFactory().CreateChildObjects("container", GetParent(), attributes);
  if (container_ == nullptr) return;
  container_->SetWeight(GetWeight());
  SetWeight(0);

  if (!GetCaption().empty()) {
    label_ = ItemFactory::CreateByTag("label", container_);
    if (auto* label = dynamic_cast<Object*>(label_)) {
      label->SetCaption(preset_control_detail::Text(L"PresetsComboCaption"));
      label->SetWeight(3.0f);
      label->SetTextStyle(Utility::TextAlignment::kRight);
      label->Create();
    }
  }

  std::map<std::string, std::string> combo{
      {"items", "data-source:" + presetSet_.GetContentName() + ";"},
      {"data-source", presetSet_.GetSelectedName()}};
  combo_ = dynamic_cast<ComboBox*>(ObjectFactory().CreateChildObjects("combo", container_, combo));
  if (combo_ != nullptr) combo_->SetWeight(5.0f);

  if (!custom_) return;
  addButton_ = MakeButton(&addResponder_, L"PresetsAddTooltip");
  deleteButton_ = MakeButton(&deleteResponder_, L"PresetsDeleteTooltip");
  for (int i = 0; i < 2; ++i) {
    std::map<std::string, std::string> none;
    ObjectFactory().CreateChildObjects("divider", container_, none);
  }
}

bool PresetControl::FlowChildren() {
  const bool fitted = Object::FlowChildren();
  if (!fitted || !custom_ || container_ == nullptr || combo_ == nullptr) return fitted;
  container_->FlowChildren();
  const Rect r = combo_->GetBounds();
  const int32_t side = static_cast<int32_t>(r.height * 0.7);
  const int32_t gap = GetSpacingX();
  const int32_t x1 = r.x + r.width + 2 * gap;
  const int32_t y = r.y + (r.height - side) / 2;
  const int32_t x2 = x1 + side + gap;
  const std::pair<Button*, std::pair<const char*, int32_t>> placed[] = {
      {addButton_, {"Presets/add.png", x1}}, {deleteButton_, {"Presets/minus.png", x2}}};
  for (const auto& [button, where] : placed) {
    if (button == nullptr) continue;
    const std::string path = WStringToUTF8(GetFrameworkImagePathNarrow(where.first));
    std::unique_ptr<Utility::NativePicture> picture(
        path.empty() ? nullptr : Utility::LoadNativePicture(path, side, true));
    if (picture) button->SetNativePicture(picture.get());
    button->SetBounds(where.second, y, side, side);
  }
  return fitted;
}

void PresetControl::OnDataSourceChanged(db::IDataSource* source) {
  auto* selected = dynamic_cast<db::TypedDataSource<std::wstring>*>(source);
  if (selected == nullptr) return;
  const std::wstring value = selected->GetValue();
  showingModified_ = value.find(modifiedSuffix_) != std::wstring::npos;
  SelectPreset(value);
}

std::wstring PresetControl::StoredName(const std::wstring& shown) const {
  auto it = storedNames_.find(shown);
  return it == storedNames_.end() ? shown : it->second;
}

std::wstring PresetControl::ModifiedName(const std::wstring& name) const {
  return preset_control_detail::ReplaceAll(modifiedText_, preset_control_detail::kPlaceholder,
                                           name);
}

void PresetControl::SetSelected(const std::wstring& name) {
  if (auto* selected = presetSet_.GetSelectedSource()) selected->SetValue(name);
}

void PresetControl::SelectPreset(const std::wstring& name) {
  const bool defaultAsked = name == defaultDisplayName_;
  presetSet_.ReloadPresetNames();
  std::vector<std::wstring> stored = presetSet_.GetPresetNames();
  if (!showingModified_ && !savedSnapshot_.empty()) {
    for (auto it = stored.begin(); it != stored.end(); ++it) {
      if (*it != savedSnapshot_) continue;
      presetSet_.DeletePreset(*it);
      stored.erase(it);
      break;
    }
    savedSnapshot_.clear();
  }
  std::vector<std::wstring> shown;
  storedNames_.clear();
  bool found = false;
  for (const std::wstring& entry : stored) {
    shown.push_back(preset_control_detail::Shown(entry));
    storedNames_.emplace(shown.back(), entry);
    if (!name.empty() && shown.back() == name) found = true;
  }
  if (auto* content = presetSet_.GetContentSource()) content->SetValue(shown);
  applying_ = true;
  presetSet_.ApplyPreset(!found || defaultAsked ? defaultName_ : StoredName(name));
  applying_ = false;
}

bool PresetControl::IsPresetNameFree(const std::wstring& name) {
  presetSet_.ReloadPresetNames();
  for (const std::wstring& entry : presetSet_.GetPresetNames())
    if (preset_control_detail::Shown(entry) == name) return false;
  return true;
}

void PresetControl::AddPreset() {
  if (RunPresetDialog("Add Preset") != PresetDialogAnswer::kAccepted) return;
  auto& nameSource = GetAddPresetNameSource();
  const std::wstring name = nameSource.GetValue();
  if (name.empty()) return;
  nameSource.SetValue(L"");
  if (!IsPresetNameFree(name)) {
    show_alert(preset_control_detail::kAlertNameTaken);
    return;
  }
  presetSet_.SavePreset(name);
  SetSelected(name);
}

void PresetControl::DeletePreset() {
  if (combo_ == nullptr) return;
  const std::wstring name = combo_->GetSelectedText();
  if (name.empty() || name == defaultDisplayName_) return;
  if (RunPresetDialog("Delete Preset") != PresetDialogAnswer::kAccepted) return;
  presetSet_.DeletePreset(StoredName(name));
  if (name == savedSnapshot_) savedSnapshot_.clear();
  SetSelected(defaultDisplayName_);
}

void PresetControl::AttachObjectListeners() {
  if (PresetMemberSet* group = FindPresetMembers(id_); group != nullptr && !group->empty()) {
    const PresetMemberSet members = *group;
    DetachObjectListeners();
    for (IFrameworkObject* member : members) {
      auto* object = dynamic_cast<Object*>(member);
      db::IDataSource* source = object == nullptr ? nullptr : object->GetDataSource();
      if (source == nullptr) continue;
      auto listener = std::make_unique<PresetObjectsListener>();
      listener->SetControl(this);
      source->AddListener(listener.get(), false);
      objectListeners_.push_back(std::move(listener));
    }
  }
  OnDataSourceChanged(GetDataSource());
}

void PresetControl::DetachObjectListeners() {
  for (auto& listener : objectListeners_)
    if (db::IDataSource* source = listener->GetDataSource()) source->RemoveListener(listener.get());
  objectListeners_.clear();
}

void PresetControl::PresetObjectsListener::OnDataChanged(db::IDataSource*) {
  if (control_ != nullptr) control_->OnMemberChanged();
}

void PresetControl::OnMemberChanged() {
  if (combo_ == nullptr || applying_) return;
  std::wstring name = combo_->GetSelectedText();
  if (showingModified_)
    presetSet_.DeletePreset(name);
  else
    name = ModifiedName(name);
  presetSet_.SavePreset(name);
  savedSnapshot_ = name;
  SetSelected(name);
}

}  // namespace Quarn::Brushwerk::Framework
