#include "app/framework/ExternObject.h"

#include <algorithm>
#include <map>

#include "app/framework/ObjectFactory.h"
#include "foundation/VXBundle.h"

namespace Quarn::Brushwerk::Framework {

namespace {

std::map<std::string, ExternObject*>& Registry() {
  static std::map<std::string, ExternObject*> registry;
  return registry;
}

}  // namespace

ExternObject::~ExternObject() {
  if (!identifier_.empty()) {
    auto& registry = Registry();
    const auto it = registry.find(identifier_);
    // A later extern of the same id owns the entry now.
    if (it != registry.end() && it->second == this) registry.erase(it);
  }
}

void ExternObject::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  identifier_ = attributes["id"];
  source_ = attributes["src"];
  if (!identifier_.empty()) Registry()[identifier_] = this;
  weight_ = GetWeight();
}

void ExternObject::Create() {
  Object::Create();
  if (!source_.empty()) Load(false);
}

void ExternObject::SwitchSource(const std::string& source) {
  if (source == source_) return;
  Unload();
  source_ = source;
  Load(true);
}

void ExternObject::Load(bool relayout) {
  TVXStringUTF8 name;
  name.SetUTF8(("Framework/" + source_).c_str());
  TVXStringUTF8 path;
  if (source_.empty() || !FindBundleResourcePath(name, path)) return;
  IFrameworkObject* parent = GetParent();
  loaded_ = CreateObjectFromLayout(path.UTF8CString(), parent);
  if (loaded_ == nullptr) return;
  loaded_->SetWeight(weight_);
  SetWeight(0.0f);
  if (parent != nullptr) {
    auto& children = parent->GetChildren();
    const auto loaded = std::find(children.begin(), children.end(), loaded_);
    const auto self = std::find(children.begin(), children.end(), this);
    if (loaded != children.end() && self != children.end()) children.splice(self, children, loaded);
  }
  if (relayout) {
    IFrameworkObject* top = this;
    while (top->GetParent() != nullptr) top = top->GetParent();
    top->LayoutChildren();
  }
}

void ExternObject::Unload() {
  if (loaded_ == nullptr) return;
  if (IFrameworkObject* parent = loaded_->GetParent()) parent->RemoveChild(loaded_);
  delete loaded_;
  loaded_ = nullptr;
}

ExternObject* FindExternObject(const std::string& identifier) {
  const auto& registry = Registry();
  const auto it = registry.find(identifier);
  return it != registry.end() ? it->second : nullptr;
}

void ClearExternRegistry() {
  Registry().clear();
}

}  // namespace Quarn::Brushwerk::Framework
