#include "app/services/LanguageSelection.h"

#include <pugixml.hpp>

#include <strings.h>
#include <optional>

#include "app/services/BundleLocalization.h"
#include "app/services/ResourceFileHelpers.h"

namespace {

constexpr const char* kMapFileName = "LanguageMap.xml";
constexpr const char* kDefaultFolder = "English.lproj";
constexpr const char* kCodeToken = "<LangCode>";

std::optional<std::string>& kept_code() {
  static std::optional<std::string> code;
  return code;
}

}  // namespace

bool preferred_localization(std::string* name) {
  TVXStringUTF8 localization;
  if (!GetPreferredBundleLocalization(localization) || localization.Length() == 0) return false;
  if (name != nullptr) *name = localization.ToStdString();
  return true;
}

std::string current_lproj_folder_name() {
  std::string name;
  if (!preferred_localization(&name)) return kDefaultFolder;
  return name + ".lproj";
}

std::string map_language_code(const std::string& lproj, const std::string& map_path) {
  pugi::xml_document doc;
  if (map_path.empty() || !doc.load_file(map_path.c_str())) return lproj;
  const pugi::xml_node root = doc.document_element();
  for (const pugi::xml_node language : root.children("language")) {
    const std::string folder_name = language.attribute("lproj").value();
    std::string code = language.attribute("folder").value();
    if (folder_name.empty() || code.empty()) continue;
    if (strcasecmp(folder_name.c_str(), lproj.c_str()) == 0) return code;
  }
  return lproj;
}

const std::string& language_code() {
  std::optional<std::string>& code = kept_code();
  if (!code) {
    std::string path;
    if (!bundle_resource_file(kMapFileName, &path)) path.clear();
    code = map_language_code(current_lproj_folder_name(), path);
  }
  return *code;
}

void append_language_parameter(std::string* address, bool use_map) {
  if (address == nullptr || address->find("lang=") != std::string::npos) return;
  *address += address->find('?') == std::string::npos ? "?lang=" : "&lang=";
  if (use_map) {
    *address += language_code();
    return;
  }
  // The folder's name without its ".lproj".
  std::string folder = current_lproj_folder_name();
  if (folder.size() > 6 && folder.compare(folder.size() - 6, 6, ".lproj") == 0)
    folder.resize(folder.size() - 6);
  *address += folder;
}

void substitute_language_code(std::string* address) {
  if (address == nullptr) return;
  const std::string token = kCodeToken;
  const std::string& code = language_code();
  for (size_t at = address->find(token); at != std::string::npos;
       at = address->find(token, at + code.size()))
    address->replace(at, token.size(), code);
}

void reset_language_selection_for_tests() {
  kept_code().reset();
}
