#include "app/framework/PresetsSerializer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <new>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/XmlFile.h"
#include "app/framework/Object.h"
#include "app/services/ContentFolders.h"
#include "foundation/TextEncoding.h"

namespace db = Quarn::Brushwerk::DataBinding;

namespace presets_serializer_detail {

using Quarn::Brushwerk::Framework::PresetMemberSet;
using Quarn::Brushwerk::Framework::PresetsSerializer;

// Both registries are function-local statics: they exist before anything
// can ask for them.
std::map<std::wstring, PresetsSerializer*>& serializer_cache() {
  static std::map<std::wstring, PresetsSerializer*> cache;
  return cache;
}

std::map<std::string, PresetMemberSet*>& member_registry() {
  static std::map<std::string, PresetMemberSet*> registry;
  return registry;
}

constexpr const char* kRoot = "preset-control";
constexpr const char* kPreset = "preset";
constexpr const char* kValue = "datasource";

bool named(const pugi::xml_node& node, const char* tag, const std::string& name) {
  if (node.type() != pugi::node_element || std::string(node.name()) != tag) return false;
  const pugi::xml_attribute a = node.attribute("name");
  return a && name == a.value();
}

// The first element of `parent` with that tag and "name"; with `create`
// one is appended when there is none.
pugi::xml_node find_named(pugi::xml_node parent, const char* tag, const std::string& name,
                          bool create) {
  for (pugi::xml_node child : parent.children())
    if (named(child, tag, name)) return child;
  if (!create || !parent) return pugi::xml_node();
  pugi::xml_node made = parent.append_child(tag);
  made.append_attribute("name") = name.c_str();
  return made;
}

pugi::xml_node preset_root(Qrn::XmlFile& file, bool create, const std::string& identifier = {}) {
  pugi::xml_node root = file.RootElement();
  if (root) {
    if (std::string(root.name()) != kRoot) return pugi::xml_node();
    if (create && !root.attribute("ID") && !identifier.empty())
      root.append_attribute("ID") = WStringToUTF8(SystemStringToWString(identifier)).c_str();
    return root;
  }
  if (!create) return root;
  root = file.Document().append_child(kRoot);
  if (!identifier.empty())
    root.append_attribute("ID") = WStringToUTF8(SystemStringToWString(identifier)).c_str();
  return root;
}

// The first "datasource" of that name in the presets of that name, in
// document order: what the value path "/preset-control/preset[@name=P]/
// datasource[@name=D]" selects first.
pugi::xml_node find_value(Qrn::XmlFile& file, const std::string& preset, const std::string& name) {
  const pugi::xml_node root = preset_root(file, false);
  if (!root) return pugi::xml_node();
  for (pugi::xml_node p : root.children()) {
    if (!named(p, kPreset, preset)) continue;
    if (pugi::xml_node value = find_named(p, kValue, name, false)) return value;
  }
  return pugi::xml_node();
}

bool is_absolute(const std::wstring& path) {
  return !path.empty() && path[0] == L'/';
}

}  // namespace presets_serializer_detail

namespace Quarn::Brushwerk::Framework {

using namespace presets_serializer_detail;

PresetsSerializer::PresetsSerializer(const std::wstring& path, const std::string& identifier)
    : path_(path) {
  if (is_absolute(path_))
    file_.reset(new (std::nothrow) db::DataSourceSerializer(path_));
  else
    std::fprintf(stderr, "brushwerk: presets \"%s\" have no content folder; kept in memory only\n",
                 WStringToUTF8(path_).c_str());
  if (file_ == nullptr || file_->GetFile() == nullptr) {
    // An empty path names no file: an empty document, never the working
    // folder's file of that name.
    memory_.reset(new (std::nothrow) Qrn::XmlFile(std::wstring()));
  }
  if (Qrn::XmlFile* file = GetFile()) {
    bool found = false;
    identifier_ = WStringToSystemString(file->ReadString(L"/preset-control/@ID", &found));
  }
  if (identifier_.empty()) identifier_ = identifier;
}

// The serializer of the preference files saves in its own destructor.
PresetsSerializer::~PresetsSerializer() = default;

Qrn::XmlFile* PresetsSerializer::GetFile() {
  if (file_ != nullptr && file_->GetFile() != nullptr) return file_->GetFile();
  return memory_.get();
}

bool PresetsSerializer::Save() {
  if (file_ == nullptr) return false;
  // The "Presets" folder of a fresh content folder is made on the first
  // save; the content folder itself must exist.
  const std::string path = WStringToUTF8(path_);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
      std::fprintf(stderr, "brushwerk: presets folder %s cannot be made\n", folder.c_str());
      return false;
    }
  }
  if (!file_->Save()) return false;
  unsaved_ = false;
  return true;
}

bool PresetsSerializer::SaveIfChanged() {
  return !unsaved_ || Save();
}

void PresetsSerializer::GetPresetNames(std::vector<std::wstring>& out) {
  out.clear();
  Qrn::XmlFile* file = GetFile();
  if (file == nullptr) return;
  const pugi::xml_node root = preset_root(*file, false);
  for (pugi::xml_node p : root.children()) {
    if (p.type() != pugi::node_element || std::string(p.name()) != kPreset) continue;
    if (const pugi::xml_attribute name = p.attribute("name"))
      out.push_back(UTF8ToWString(name.value()));
  }
}

void PresetsSerializer::LoadPreset(const std::wstring& presetName) {
  currentPreset_ = presetName;
  const PresetMemberSet members = GetPresetMembers(identifier_);
  for (IFrameworkObject* member : members) {
    auto* object = dynamic_cast<Object*>(member);
    if (object == nullptr) continue;
    LoadPresetValue(object->GetDataSource(), object->GetDataSourceName());
  }
}

void PresetsSerializer::LoadPresetValue(db::IDataSource* source,
                                        const std::string& dataSourceName) {
  Qrn::XmlFile* file = GetFile();
  auto* serializable = dynamic_cast<db::IDataSourceSerializable*>(source);
  if (file == nullptr || serializable == nullptr) return;
  const pugi::xml_node value = find_value(*file, WStringToUTF8(currentPreset_), dataSourceName);
  if (!value) return;
  try {
    serializable->FromText(UTF8ToWString(value.text().get()));
  } catch (const QrnPref::Detail::BadConversion&) {
    std::fprintf(stderr, "brushwerk: preset value of \"%s\" is not a value of that source\n",
                 dataSourceName.c_str());
  }
}

void PresetsSerializer::SavePreset(const std::wstring& presetName) {
  currentPreset_ = presetName;
  Qrn::XmlFile* file = GetFile();
  if (file == nullptr) return;
  const std::string preset = WStringToUTF8(presetName);
  const PresetMemberSet members = GetPresetMembers(identifier_);
  for (IFrameworkObject* member : members) {
    auto* object = dynamic_cast<Object*>(member);
    if (object == nullptr) continue;
    auto* serializable = dynamic_cast<db::IDataSourceSerializable*>(object->GetDataSource());
    if (serializable == nullptr) continue;
    std::wstring text;
    serializable->ToText(text);
    pugi::xml_node root = preset_root(*file, true, identifier_);
    if (!root) break;  // the file's root is some other element: left alone
    pugi::xml_node element = find_named(find_named(root, kPreset, preset, true), kValue,
                                        object->GetDataSourceName(), true);
    Qrn::SetXmlElementText(*file, element, text);
  }
  unsaved_ = file_ != nullptr;
}

void PresetsSerializer::DeletePreset(const std::wstring& presetName) {
  if (Qrn::XmlFile* file = GetFile())
    file->RemoveNode(L"/preset-control/preset[@name=" + Qrn::XPathLiteral(presetName) + L"]");
  unsaved_ = file_ != nullptr;
}

PresetsSerializer* GetFrameworkPresetsSerializer(const std::string& identifier) {
  std::wstring path = SystemStringToWString(identifier + ".xml");
  ResolvePresetFilePath(path);
  auto& cache = serializer_cache();
  auto it = cache.find(path);
  if (it == cache.end()) it = cache.emplace(path, new PresetsSerializer(path, identifier)).first;
  return it->second;
}

IPresetsSerializer* ProvidePresetsSerializer(const std::string& identifier) {
  return GetFrameworkPresetsSerializer(identifier);
}

void FlushPresetsSerializers() {
  for (auto& [path, serializer] : serializer_cache()) serializer->SaveIfChanged();
}

void ReleasePresetsSerializers() {
  auto& cache = serializer_cache();
  for (auto& [path, serializer] : cache) delete serializer;
  cache.clear();
}

size_t PresetsSerializerCount() {
  return serializer_cache().size();
}

void ResolvePresetFilePath(std::wstring& name) {
  if (name.empty()) return;
  std::string folder;
  std::string presets;
  if (!user_content_folder_path(&folder) || !content_name(kContentPresets, 0, &presets)) return;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // A file that is not there yet is made there by the first save.
  name = UTF8ToWString(folder + presets + "/") + name;
}

PresetMemberSet& GetPresetMembers(const std::string& identifier) {
  PresetMemberSet*& members = member_registry()[identifier];
  if (members == nullptr) members = new PresetMemberSet;
  return *members;
}

PresetMemberSet* FindPresetMembers(const std::string& identifier) {
  const auto& registry = member_registry();
  const auto it = registry.find(identifier);
  return it != registry.end() ? it->second : nullptr;
}

namespace preset_member_detail {

PresetMemberWatcher& member_watcher() {
  static PresetMemberWatcher watcher = nullptr;
  return watcher;
}

}  // namespace preset_member_detail

void SetPresetMemberWatcher(PresetMemberWatcher watcher) {
  preset_member_detail::member_watcher() = watcher;
}

void AddPresetMember(PresetMemberSet& members, const std::string& identifier,
                     IFrameworkObject* object) {
  members.insert(object);
  if (PresetMemberWatcher watcher = preset_member_detail::member_watcher()) watcher(identifier);
}

void RemovePresetMember(PresetMemberSet& members, IFrameworkObject* object) {
  members.erase(object);
}

void ReleasePresetMembers() {
  auto& registry = member_registry();
  for (auto& [identifier, members] : registry) delete members;
  registry.clear();
}

}  // namespace Quarn::Brushwerk::Framework
