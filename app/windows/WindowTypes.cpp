#include "app/windows/WindowTypes.h"

namespace Quarn::Brushwerk::Framework {

std::map<std::string, ITypeCreator*>& GetTypeCreatorMap() {
  // Never freed: a creator may still be asked for while the process ends.
  static auto* map = new std::map<std::string, ITypeCreator*>();
  return *map;
}

void RegisterTypeCreator(const std::string& name, ITypeCreator* creator) {
  GetTypeCreatorMap()[name] = creator;
}

ICustomType* CreateCustomType(const std::string& name, CustomWindow* owner) {
  if (name.empty()) return nullptr;
  const auto& map = GetTypeCreatorMap();
  const auto it = map.find(name);
  if (it == map.end() || it->second == nullptr) return nullptr;
  return it->second->Create(owner);
}

void reset_window_types_for_tests() {
  GetTypeCreatorMap().clear();
}

}  // namespace Quarn::Brushwerk::Framework
