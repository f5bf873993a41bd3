#include "app/framework/ApplicationDefaults.h"

#include <map>
#include <memory>
#include <optional>
#include <sstream>

#include "app/framework/XmlNode.h"
#include "foundation/VXBundle.h"

namespace Quarn::Brushwerk::Framework {

namespace {

std::optional<std::map<std::string, std::string>>& Cache() {
  static std::optional<std::map<std::string, std::string>> cache;
  return cache;
}

std::map<std::string, std::string> ReadDefaults() {
  std::map<std::string, std::string> defaults;
  TVXStringUTF8 name;
  name.SetUTF8("ApplicationDefaults.xml");
  TVXStringUTF8 path;
  if (!FindBundleResourcePath(name, path)) return defaults;
  XmlNode* root = nullptr;
  if (!XmlNode::LoadFile(root, path.UTF8CString())) return defaults;
  const std::unique_ptr<XmlNode> owner(root);
  for (const XmlNode* child : root->Children())
    if (child->GetName() == "default" && !child->GetAttribute("key").empty())
      defaults.emplace(child->GetAttribute("key"), child->GetAttribute("value"));
  return defaults;
}

}  // namespace

std::string GetApplicationDefaultValue(const std::string& key) {
  auto& cache = Cache();
  if (!cache) cache = ReadDefaults();
  const auto it = cache->find(key);
  if (it == cache->end()) return {};
  const std::string& value = it->second;
  return value.substr(0, value.find_first_of(" \t\r\n"));
}

int get_application_default_int(const std::string& key, int fallback) {
  auto& cache = Cache();
  if (!cache) cache = ReadDefaults();
  const auto it = cache->find(key);
  if (it == cache->end()) return fallback;
  // The classic locale, so a grouping locale never splits the digits.
  std::istringstream in(it->second);
  in.imbue(std::locale::classic());
  int value = 0;
  if (!(in >> value)) return fallback;
  return value;
}

void ForgetApplicationDefaults() {
  Cache().reset();
}

}  // namespace Quarn::Brushwerk::Framework
