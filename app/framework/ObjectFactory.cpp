#include "app/framework/ObjectFactory.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/databinding/Attributable.h"
#include "app/databinding/ExpatReader.h"
#include "app/databinding/SharedNames.h"
#include "app/services/Alerts.h"
#include "app/services/ContentFolders.h"
#include "foundation/TextEncoding.h"
#include "platform/os/system.h"

namespace Quarn::Brushwerk::Framework {

namespace {

std::unique_ptr<ItemFactory>& GlobalFactory() {
  static std::unique_ptr<ItemFactory> factory;
  return factory;
}

bool PassesFilters(LayoutAttributes& attributes) {
  const auto os = attributes.find("os");
  if (os != attributes.end() && !os->second.empty() &&
      !bw::platform::matches_platform_key(os->second))
    return false;
  const auto key = attributes.find("enable-key");
  if (key != attributes.end() && !key->second.empty() &&
      !bw::platform::GetUserDefaultBool(key->second.c_str()))
    return false;
  return true;
}

// Takes a single object out of the tree and destroys it.
void DestroyDetached(IFrameworkObject* object) {
  if (IFrameworkObject* parent = object->GetParent()) parent->RemoveChild(object);
  delete object;
}

bool HasXmlExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "xml";
}

}  // namespace

// The parse of one file: the factory, the parser to stop, and the error a
// handler met, raised again after Expat has returned.
struct LayoutParse {
  ItemFactory* factory;
  XML_Parser parser;
  std::exception_ptr error;

  static void Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* parse = static_cast<LayoutParse*>(user);
    if (parse->error) return;
    try {
      LayoutAttributes map;
      ReadExpatAttributes(attributes, &map);
      parse->factory->OnElementStart(name, map);
    } catch (...) {
      parse->error = std::current_exception();
      XML_StopParser(parse->parser, XML_FALSE);
    }
  }

  static void End(void* user, const XML_Char*) {
    auto* parse = static_cast<LayoutParse*>(user);
    if (parse->error) return;
    try {
      parse->factory->OnElementEnd();
    } catch (...) {
      parse->error = std::current_exception();
      XML_StopParser(parse->parser, XML_FALSE);
    }
  }
};

ItemFactory::~ItemFactory() {
  ClearTopObjects();
}

IFrameworkObject* ItemFactory::CreateByTag(const std::string& tag, IFrameworkObject* parent) {
  const auto& creators = ObjectFactory().creators_;
  const auto it = creators.find(tag);
  if (it == creators.end() || it->second == nullptr) return nullptr;
  return it->second->Create(parent);
}

void ItemFactory::BroadcastToObjects(const std::string& name) {
  NotifyArguments none;
  BroadcastWithArguments(name, none);
}

void ItemFactory::BroadcastWithArguments(const std::string& name, NotifyArguments& arguments) {
  // Copies: a notified object may add or remove listeners.
  const std::list<IFrameworkObject*> tops = topObjects_;
  for (IFrameworkObject* object : tops)
    if (auto* o = dynamic_cast<Object*>(object)) o->OnNotify(name, arguments);
  const std::set<IFrameworkObject*> listeners = listeners_;
  for (IFrameworkObject* object : listeners)
    if (auto* o = dynamic_cast<Object*>(object)) o->OnNotify(name, arguments);
}

void ItemFactory::TakeTopObject(IFrameworkObject* object) {
  topObjects_.remove(object);
  listeners_.erase(object);
}

void ItemFactory::ClearTopObjects() {
  std::list<IFrameworkObject*> tops;
  tops.swap(topObjects_);
  for (IFrameworkObject* object : tops) {
    listeners_.erase(object);
    delete object;
  }
}

bool ItemFactory::LoadLayoutFile(const std::string& path, bool registerTopObjects,
                                 IFrameworkObject* parent) {
  layoutPath_ = path;
  currentParent_ = parent;
  registerTopObjects_ = registerTopObjects;
  insideRoot_ = false;
  created_.clear();
  lastCreated_ = nullptr;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return false;
  LayoutParse parse{this, parser, nullptr};
  const bool ok =
      ParseXmlFileWithExpat(parser, path, &LayoutParse::Start, &LayoutParse::End, nullptr, &parse);
  XML_ParserFree(parser);
  if (parse.error) std::rethrow_exception(parse.error);
  return ok;
}

void ItemFactory::OnElementStart(const std::string& tag, LayoutAttributes& attributes) {
  if (!insideRoot_) {
    if (tag == "brushwerk-ui") insideRoot_ = true;
    return;
  }
  IFrameworkObject* object = CreateAndAttach(tag, attributes);
  if (auto* attributable = dynamic_cast<DataBinding::Attributable*>(object)) {
    // The element is made all the same, the attribute at its value before.
    std::string element = tag;
    if (const std::string& id = attributes["id"]; !id.empty())
      element.append(" \"").append(id).append("\"");
    for (const auto& [name, text] : attributable->UnreadAttributes()) {
      std::string line = layoutPath_;
      line.append(": ").append(element).append(": attribute \"").append(name);
      line.append("\" cannot take \"").append(text).append("\"");
      log_alert_text(line.c_str());
    }
  }
  created_.push_back(object != nullptr);
}

void ItemFactory::OnElementEnd() {
  // Before the root, and at the root's own end, no element of ours is open.
  if (!insideRoot_ || created_.empty()) return;
  const bool created = created_.back();
  created_.pop_back();
  if (created) EndCreated(currentParent_);
}

IFrameworkObject* ItemFactory::CreateAndAttach(const std::string& tag,
                                               LayoutAttributes& attributes) {
  IFrameworkObject* object = CreateLayoutElement(tag, currentParent_, attributes);
  if (object == nullptr) return nullptr;
  if (currentParent_ == nullptr && registerTopObjects_) topObjects_.push_back(object);
  lastCreated_ = object;
  currentParent_ = object;
  object->ResolveUnsetBounds();
  object->Create();
  return object;
}

void ItemFactory::EndCreated(IFrameworkObject* object) {
  object->ApplyInitialState();
  currentParent_ = object->GetParent();
}

IFrameworkObject* ItemFactory::CreateChildObjects(const std::string& tag, IFrameworkObject* parent,
                                                  LayoutAttributes& attributes) {
  IFrameworkObject* saved = currentParent_;
  currentParent_ = parent;
  IFrameworkObject* object = nullptr;
  try {
    object = CreateAndAttach(tag, attributes);
    if (object != nullptr) EndCreated(object);
  } catch (...) {
    currentParent_ = saved;
    throw;
  }
  currentParent_ = saved;
  return object;
}

ItemFactory& ObjectFactory() {
  auto& factory = GlobalFactory();
  if (!factory) factory = std::make_unique<ItemFactory>();
  return *factory;
}

std::vector<std::string> ItemFactory::RegisteredTags() {
  std::vector<std::string> tags;
  for (const auto& [tag, creator] : ObjectFactory().creators_) tags.push_back(tag);
  return tags;
}

void RegisterObjectCreator(const std::string& tag, IObjectCreator* creator) {
  ObjectFactory().creators_[tag] = creator;
}

IFrameworkObject* CreateLayoutElement(const std::string& tag, IFrameworkObject* parent,
                                      LayoutAttributes& attributes) {
  if (!PassesFilters(attributes)) return nullptr;
  IFrameworkObject* object = ItemFactory::CreateByTag(tag, parent);
  if (object == nullptr) return nullptr;
  try {
    object->ReadLayoutAttributes(attributes);
  } catch (...) {
    DestroyDetached(object);
    throw;
  }
  return object;
}

std::vector<std::string> LoadLayoutFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> failed;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_directory(kind)) continue;
    const std::string name = it->path().filename().string();
    if (!HasXmlExtension(name)) continue;
    const std::string path = it->path().string();
    bool loaded = false;
    try {
      loaded = ObjectFactory().LoadLayoutFile(path, true, nullptr);
    } catch (...) {
      loaded = false;
    }
    if (!loaded) {
      failed.push_back(path);
      log_alert_text(("layout not loaded: " + path).c_str());
    }
  }
  return failed;
}

std::vector<std::string> LoadLayoutFolder() {
  std::string folder;
  if (!content_folder_path(kFolderResourcesSubfolder, &folder)) return {};
  return LoadLayoutFolder(folder);
}

std::vector<std::string> LoadAllLayouts(const std::string& folder) {
  std::vector<std::string> failed = LoadLayoutFolder(folder);
  ObjectFactory().BroadcastToObjects(DataBinding::kEventApplicationLoaded);
  return failed;
}

std::vector<std::string> LoadAllLayouts() {
  std::vector<std::string> failed = LoadLayoutFolder();
  ObjectFactory().BroadcastToObjects(DataBinding::kEventApplicationLoaded);
  return failed;
}

IFrameworkObject* CreateObjectFromLayout(const std::string& path, IFrameworkObject* parent) {
  // Without a parent the temporary keeps the top objects it made, so that
  // those not handed to the caller go with it.
  ItemFactory temporary;
  bool ok = false;
  try {
    ok = temporary.LoadLayoutFile(path, parent == nullptr, parent);
  } catch (...) {
    ok = false;
  }
  IFrameworkObject* object = temporary.LastCreatedObject();
  // Under a parent, what a failed parse made stays in the tree.
  if (object == nullptr || !ok) return nullptr;
  while (object->GetParent() != parent && object->GetParent() != nullptr)
    object = object->GetParent();
  if (parent == nullptr) temporary.TakeTopObject(object);
  return object;
}

void ClearTopObjects() {
  ObjectFactory().ClearTopObjects();
}

void ReleaseObjectFactory() {
  GlobalFactory().reset();
}

std::wstring GetFrameworkImagePath(const std::wstring& name) {
  std::string folder;
  if (!content_folder_path(kFolderResourcesSubfolder, &folder)) return {};
  const std::string path = folder + "Images/" + WStringToUTF8(name);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  return UTF8ToWString(path);
}

std::wstring GetFrameworkImagePathNarrow(const std::string& name) {
  return GetFrameworkImagePath(SystemStringToWString(name));
}

}  // namespace Quarn::Brushwerk::Framework
