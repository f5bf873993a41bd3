#include "app/framework/Object.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "app/databinding/DataSourceRegistry.h"
#include "app/databinding/SharedNames.h"
#include "app/framework/DisplayRects.h"
#include "app/framework/ExternObject.h"
#include "app/framework/KeyedValues.h"
#include "app/framework/PresetsSerializer.h"
#include "app/menus/CommandTable.h"
#include "app/services/InterfaceState.h"
#include "foundation/TextEncoding.h"

namespace Quarn::Brushwerk::Framework {

namespace db = DataBinding;
namespace ut = Utility;

namespace {

constexpr int32_t kUnset = ut::kUnsetLength;

constexpr std::pair<const char*, uint32_t> kAnchorWords[] = {
    {"left", Object::kAnchorLeft},        {"top", Object::kAnchorTop},
    {"right", Object::kAnchorRight},      {"bottom", Object::kAnchorBottom},
    {"h-center", Object::kAnchorHCenter}, {"v-center", Object::kAnchorVCenter}};
constexpr std::pair<const char*, uint16_t> kDockWords[] = {{"top", Object::kDockTop},
                                                           {"left", Object::kDockLeft},
                                                           {"right", Object::kDockRight},
                                                           {"bottom", Object::kDockBottom}};
constexpr std::pair<const char*, int8_t> kFlowNames[] = {
    {"left-to-right", Object::kFlowLeftToRight},
    {"top-to-bottom", Object::kFlowTopToBottom},
    {"counter-clockwise", Object::kFlowCounterClockwise},
    {"clockwise", Object::kFlowClockwise},
    {"auto", Object::kFlowAuto},
    {"equal-vertical", Object::kFlowEqualVertical},
    {"equal-horizontal", Object::kFlowEqualHorizontal},
    {"fill", Object::kFlowFill},
    {"right-to-left", Object::kFlowRightToLeft}};
// Tested in this order: a text with "mini" and "normal" is normal.
constexpr std::pair<const char*, uint8_t> kStyleNames[] = {{"normal", Object::kStyleNormal},
                                                           {"mini", Object::kStyleMini},
                                                           {"small", Object::kStyleSmall},
                                                           {"size-to-fit", Object::kStyleSizeToFit},
                                                           {"toolbox", Object::kStyleToolbox}};

[[maybe_unused]] bool Contains(const std::list<IFrameworkObject*>& list,
                               const IFrameworkObject* object) {
  return std::find(list.begin(), list.end(), object) != list.end();
}

}  // namespace

ut::Size ParseSpacingValue(const std::wstring& text, float scale) {
  ut::Size size{kUnset, kUnset};
  if (text == L"default" || text == L"true") {
    const auto length = static_cast<int32_t>(ut::GetScreenGeometryMenuBarHeight() * scale);
    size = ut::Size{length, length};
  } else if (!text.empty()) {
    size = ut::SizeFromText(text);
  }
  return size;
}

Object::Object(IFrameworkObject* parent)
    : parent_(parent),
      enabled_("enabled", true, this, this, &Object::OnEnabledSourceChanged),
      flowable_("flowable", true, this),
      keyboardFocus_("keyboard-focus", false, this),
      autoSizeChildren_("auto-size-children", false, this),
      flowRetry_("flow-retry", 30, this),
      weight_("weight", 1.0f, this),
      caption_("caption", L"", this, this, &Object::RefreshCaption),
      toolTip_("tool-tip", L"", this),
      dataSourceName_("data-source", "", this),
      contentSource_("content-source", "", this),
      presetId_("presetID", "", this),
      rememberedEnabled_("", true, false) {
  if (parent_ != nullptr) parent_->AddChild(this);
  for (Length& pad : pads_) pad.Set(0);
}

Object::~Object() {
  // A single object must leave its parent before it dies; a parent that
  // destroys its children has emptied its list first.
  assert(parent_ == nullptr || !Contains(parent_->GetChildren(), this));
  std::list<IFrameworkObject*> children;
  children.swap(children_);
  for (IFrameworkObject* child : children) delete child;
  const std::string presetId = presetId_.GetValue();
  // Looked up, not made: a group released before its members needs nothing.
  if (PresetMemberSet* members = presetId.empty() ? nullptr : FindPresetMembers(presetId))
    RemovePresetMember(*members, this);
}

void Object::RemoveChild(IFrameworkObject* child) {
  if (child == nullptr) return;
  const auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

void Object::ResolveUnsetBounds() {
  if (width_.Resolve() == kUnset) width_.Set(GetPreferredWidth());
  if (height_.Resolve() == kUnset) height_.Set(GetPreferredHeight());
  if (x_.Resolve() == kUnset) x_.Set(GetDefaultX());
  if (y_.Resolve() == kUnset) y_.Set(GetDefaultY());
  ApplyAnchor();
  ApplyDock();
}

void Object::Create() {
  const std::string name = dataSourceName_.GetValue();
  if (!name.empty()) {
    if (db::IDataSource* source = db::FindOrCreateDataSource(db::GetDataSourceCollection(), name))
      source->AddListener(this, true);
  }
  if (!toolTip_.GetValue().empty())
    toolTipControl_.Attach(this, toolTip_.IsBound() ? toolTip_.GetValueSource() : nullptr);
  for (auto& binding : padBindings_)
    if (binding.HasName())
      binding.Bind(binding.GetName(), nullptr, this, &Object::OnLengthSourceChanged);
  if (visibilityBinding_.HasName()) {
    visibilityBinding_.Bind(visibilityBinding_.GetName(), &visible_, this,
                            &Object::OnVisibilitySourceChanged);
    visibleAtStart_ = visible_;
  }
}

void Object::ApplyInitialState() {
  if ((externTriggers_ & kExternLoad) != 0) LoadExtern();
  LayoutChildren();
  const std::string presetId = presetId_.GetValue();
  if (!presetId.empty()) {
    AddPresetMember(GetPresetMembers(presetId), presetId, this);
    GetFrameworkPresetsSerializer(presetId)->LoadPresetValue(GetDataSource(), GetDataSourceName());
  }
  if (IsVisibleAtStart()) Show();
  if (!enablingCommandKey_.empty()) {
    if (EnabledByCommandKey())
      Enable();
    else
      Disable();
  }
}

void Object::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  ReadAttributes(attributes);
  const auto text = [&attributes](const char* name) -> const std::string& {
    return attributes[name];
  };
  const auto wide = [&text](const char* name) { return SystemStringToWString(text(name)); };

  Length* const lengths[] = {&x_, &y_, &width_, &height_};
  const char* const lengthNames[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i)
    if (!text(lengthNames[i]).empty()) *lengths[i] = Length::FromText(wide(lengthNames[i]));

  ReadIndent(wide("indent"));
  spacing_ = ParseSpacingValue(wide("spacing"), GetDefaultSpacingScale());

  const std::string& anchor = text("anchor");
  if (!anchor.empty())
    for (const auto& [word, flag] : kAnchorWords)
      if (anchor.find(word) != std::string::npos) anchor_ |= flag;

  const char* const padNames[] = {"pad-left", "pad-right", "pad-top", "pad-bottom"};
  for (int i = 0; i < 4; ++i) {
    const std::string& pad = text(padNames[i]);
    if (pad.empty())
      pads_[i].Set(0);
    else if (IsDataSourceReference(pad))
      padBindings_[i].SetName(pad);
    else
      pads_[i] = Length::FromText(SystemStringToWString(pad));
  }

  const std::string& dock = text("dock");
  if (!dock.empty()) {
    for (const auto& [word, flag] : kDockWords)
      if (dock.find(word) != std::string::npos) dock_ |= flag;
    if (dock == "fill") dock_ = kDockTop | kDockLeft | kDockRight | kDockBottom;
  }

  const std::string& flow = text("flow");
  for (const auto& [name, kind] : kFlowNames)
    if (flow == name) flow_ = kind;
  if (IsRadialFlow()) {
    ReadNumber(text("start-angle"), startAngle_);
    startAngle_ = static_cast<int16_t>(startAngle_ % 360);
    ReadNumber(text("divisions"), divisions_);
    ReadNumber(text("radius-factor"), radiusFactor_);
    autoSizeChildren_.SetValue(true);
  }

  const std::string& style = text("style");
  if (!style.empty())
    for (const auto& [name, value] : kStyleNames)
      if (style.find(name) != std::string::npos) {
        style_ = value;
        break;
      }

  const std::string& visible = text("visible");
  if (IsDataSourceReference(visible))
    visibilityBinding_.SetName(visible);
  else
    visibleAtStart_ = visible != "false";

  const std::string& enabled = text("enabled");
  if (IsDataSourceReference(enabled)) {
    enabledBinding_.SetName(enabled);
  } else if (IsProxyDispatcherReference(enabled)) {
    enabled_.SetValue(true);
    std::wstring key;
    if (GetKeyedValueWide(SystemStringToWString(enabled), L"proxy-dispatcher:", L';', key))
      enablingCommandKey_ = WStringToSystemString(key);
  } else {
    enabled_.SetValue(enabled != "false");
    if (!enabled.empty() && enabled != "true" && enabled != "false") enablingCommandKey_ = enabled;
  }

  if (!text("text-style").empty()) SetTextStyle(ut::TextAlignmentFromText(wide("text-style")));

  if (!text("extern").empty()) {
    const std::wstring value = wide("extern");
    std::wstring part;
    if (GetKeyedValueWide(value, L"id:", L';', part)) externId_ = WStringToSystemString(part);
    if (GetKeyedValueWide(value, L"src:", L';', part)) externSource_ = WStringToSystemString(part);
    if (GetKeyedValueWide(value, L"trigger:", L';', part)) {
      if (part.find(L"load") != std::wstring::npos) externTriggers_ |= kExternLoad;
      if (part.find(L"activate") != std::wstring::npos) externTriggers_ |= kExternActivate;
    }
  }

  if (!text("id").empty()) id_ = text("id");
  const std::string& modal = text("respect-modal-state");
  if (!modal.empty()) respectModal_ = modal == "true";
}

void Object::ReadIndent(const std::wstring& text) {
  if (text.find(L"%aw") == std::wstring::npos && text.find(L"%ah") == std::wstring::npos) {
    const ut::Size indent = ParseSpacingValue(text, GetDefaultIndentScale());
    indentX_.Set(indent.x);
    indentY_.Set(indent.y);
    return;
  }
  const size_t xpos = text.find(L"x:");
  const size_t ypos = text.find(L"y:");
  if (xpos == std::wstring::npos && ypos == std::wstring::npos) {
    indentX_.SetText(text);
    indentY_.SetText(text);
    return;
  }
  const auto keyed = [&text](size_t pos) {
    const size_t end = text.find(L';', pos + 2);
    return Length::FromText(
        text.substr(pos + 2, end == std::wstring::npos ? std::wstring::npos : end - pos - 2));
  };
  Length unset;
  unset.Set(kUnset);
  indentX_ = xpos != std::wstring::npos ? keyed(xpos) : unset;
  indentY_ = ypos != std::wstring::npos ? keyed(ypos) : unset;
}

int32_t Object::GetPreferredWidth() {
  switch (style_) {
    case kStyleNormal:
      return GetNormalWidth();
    case kStyleMini:
    case kStyleSmall:
      return GetSmallWidth();
    case kStyleToolbox:
      return GetToolboxWidth();
    default:
      return kUnset;
  }
}

int32_t Object::GetPreferredHeight() {
  switch (style_) {
    case kStyleNormal:
      return GetNormalHeight();
    case kStyleMini:
    case kStyleSmall:
      return GetSmallHeight();
    case kStyleToolbox:
      return GetToolboxHeight();
    default:
      return kUnset;
  }
}

void Object::SetPosition(int32_t x, int32_t y) {
  SetBounds(x, y, kUnset, kUnset);
}

void Object::SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  x_.Set(x);
  y_.Set(y);
  const bool sizeChanged = (width != kUnset && width != width_.Resolve()) ||
                           (height != kUnset && height != height_.Resolve());
  if (sizeChanged) {
    if (width != kUnset) width_.Set(width);
    if (height != kUnset) height_.Set(height);
  }
  ApplyAnchor();
  ApplyDock();
}

IFrameworkObject::Rect Object::GetLocalBounds() {
  return Rect{0, 0, width_.Resolve(), height_.Resolve()};
}

IFrameworkObject::Rect Object::GetBounds() {
  return Rect{x_.Resolve(), y_.Resolve(), width_.Resolve(), height_.Resolve()};
}

Point Object::GetClientOrigin() {
  const Rect local = GetLocalBounds();
  return Point{local.x, local.y};
}

void Object::Relayout() {
  ApplyAnchor();
  ApplyDock();
  if (dock_ != 0) SetBounds(x_.Resolve(), y_.Resolve(), width_.Resolve(), height_.Resolve());
  LayoutChildren();
}

IFrameworkObject* Object::FindByToolTip(const std::wstring& text) {
  for (IFrameworkObject* child : children_) {
    auto* object = dynamic_cast<Object*>(child);
    if (object == nullptr) continue;
    if (object->GetToolTip() == text) return object;
    if (IFrameworkObject* found = object->FindByToolTip(text)) return found;
  }
  return nullptr;
}

void Object::ClearVisibilitySource() {
  if (auto* source = visibilityBinding_.GetTypedSource()) source->SetValue(false);
}

void Object::Notify(const std::string& name) {
  NotifyArguments none;
  OnNotify(name, none);
}

void Object::OnNotify(const std::string& name, NotifyArguments& arguments) {
  if (name == db::kEventShowModal) {
    if (respectModal_ && !inModal_) {
      const bool wasEnabled = IsEnabled();
      Disable();
      inModal_ = true;
      rememberedEnabled_.SetValue(wasEnabled);
    }
  } else if (name == db::kEventCloseModal) {
    if (respectModal_ && inModal_) {
      inModal_ = false;
      Enable();
      OnEnabledSourceChanged(&rememberedEnabled_);
    }
  }
  const bool frameEvent = name == db::kEventMainFrameResizeComplete ||
                          name == db::kEventMainFrameResize || name == db::kEventApplicationLoaded;
  if (frameEvent && parent_ == nullptr) {
    if (is_chromeless_mode()) arguments["docked-area-changed"] = "true";
    Relayout();
  } else if (name == db::kEventPaletteVisibilityChange && !enablingCommandKey_.empty()) {
    if (EnabledByCommandKey())
      Enable();
    else
      Disable();
  }
  if (name == db::kEventApplicationLoaded && IsVisibleAtStart()) Show();
  for (IFrameworkObject* child : children_)
    if (auto* object = dynamic_cast<Object*>(child)) object->OnNotify(name, arguments);
}

void Object::ApplyBounds() {
  SetBounds(x_.Resolve(), y_.Resolve(), width_.Resolve(), height_.Resolve());
}

int32_t Object::GetIndentX() {
  return ut::ZeroWhenUnset(indentX_.Resolve());
}

int32_t Object::GetIndentY() {
  return ut::ZeroWhenUnset(indentY_.Resolve());
}

int32_t Object::GetSpacingX() {
  return ut::ZeroWhenUnset(spacing_.x);
}

int32_t Object::GetSpacingY() {
  return ut::ZeroWhenUnset(spacing_.y);
}

void Object::SetTextStyle(uint32_t style) {
  using TA = ut::TextAlignment;
  for (const uint32_t group :
       {uint32_t{TA::kHorizontalMask}, uint32_t{TA::kVerticalMask}, uint32_t{TA::kOverflowMask}})
    if ((style & group) != 0) textStyle_ = (textStyle_ & ~group) | (style & group);
}

Point Object::GetPositionIn(IFrameworkObject* object) {
  Point origin = object != nullptr ? object->GetClientOrigin() : Point{};
  return Point{x_.Resolve() + origin.x, y_.Resolve() + origin.y};
}

void Object::SetToolTip(const std::wstring& text) {
  toolTip_.SetValue(text);
  if (!text.empty())
    toolTipControl_.Attach(this, toolTip_.IsBound() ? toolTip_.GetValueSource() : nullptr);
}

void Object::OnVisibilitySourceChanged(db::IDataSource* source) {
  if (auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source)) visible_ = flag->GetValue();
  if (visible_)
    Show();
  else
    Hide();
  if (auto* parent = dynamic_cast<Object*>(parent_)) parent->LayoutChildren();
}

void Object::OnEnabledSourceChanged(db::IDataSource* source) {
  auto* flag = dynamic_cast<db::TypedDataSource<bool>*>(source);
  const bool wanted = flag != nullptr && flag->GetValue();
  if (!respectModal_ || !inModal_) {
    if (wanted)
      Enable();
    else
      Disable();
    return;
  }
  rememberedEnabled_.SetValue(wanted);
  respectModal_ = false;
  Disable();
  respectModal_ = true;
}

void Object::OnToolTipSourceChanged(db::IDataSource* source) {
  if (auto* text = dynamic_cast<db::TypedDataSource<std::wstring>*>(source))
    SetToolTip(text->GetValue());
}

ut::DrawingTraits* Object::GetDrawingTraits() {
  auto* client = dynamic_cast<ut::IDrawingClient*>(parent_);
  return client != nullptr ? client->GetDrawingTraits() : nullptr;
}

void Object::SetExtern(const std::string& source, const std::string& id, uint32_t triggers) {
  externSource_ = source;
  externId_ = id;
  externTriggers_ = triggers;
}

void Object::LoadExtern() {
  if (ExternObject* target = FindExternObject(externId_)) target->SwitchSource(externSource_);
}

bool Object::EnabledByCommandKey() {
  return Menus::IsCommandKeyEnabled(enablingCommandKey_);
}

}  // namespace Quarn::Brushwerk::Framework
