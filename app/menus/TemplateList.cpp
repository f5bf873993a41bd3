#include "app/menus/TemplateList.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unicode/coll.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/databinding/FileTypes.h"
#include "app/services/ContentFolders.h"
#include "platform/os/finderinfo.h"
#include "platform/os/text.h"
#include "platform/toolbox/controls.h"

namespace Quarn::Brushwerk::Menus {
namespace template_list_detail {

// Whether the ASCII upper-case form of `name` ends in `suffix` with at
// least one character before it.
bool has_template_suffix(const std::string& name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  const size_t start = name.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i) {
    char c = name[start + i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != suffix[i]) return false;
  }
  return true;
}

// One collator per sort: the user's locale may change between workspace
// loads.
std::unique_ptr<icu::Collator> make_collator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(
      icu::Collator::createInstance(bw::platform::UserLocale(), status));
  if (U_FAILURE(status)) return nullptr;
  return c;
}

int compare_names(const icu::Collator* collator, const std::string& a, const std::string& b) {
  const icu::UnicodeString ua = icu::UnicodeString::fromUTF8(a);
  const icu::UnicodeString ub = icu::UnicodeString::fromUTF8(b);
  if (collator == nullptr) return ua.compare(ub);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = collator->compare(ua, ub, status);
  if (U_FAILURE(status)) return ua.compare(ub);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

}  // namespace template_list_detail

using namespace template_list_detail;

int16_t GetTemplateFolderPath(int index, std::string* out) {
  if (out == nullptr) return kTemplateFolderMissing;
  out->clear();
  std::string folder;
  bool found = false;
  if (index == 0)
    found = content_folder_path(kFolderContentRoot, &folder);
  else if (index == 1)
    found = user_content_folder_path(&folder);
  if (!found || folder.empty()) return kTemplateFolderMissing;
  if (folder.back() != '/') folder += '/';
  std::string name;
  content_name(kContentSharedFolder, 0, &name);
  // A name from the string tables never leads out of the content folder.
  if (!name.empty() && usable_folder_name(name)) folder += name + "/";
  *out = folder;
  return 0;
}

void ForEachFileOfTypes(const std::string& folder, std::span<const uint32_t> types,
                        const std::function<void(const std::string& name, int flag)>& each,
                        int flag) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  ::closedir(dir);
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (const std::string& name : names) {
    const std::string path = base + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    uint32_t type = 0;
    if (!DataBinding::file_type_from_extension(name, &type)) {
      bw::platform::FinderInfo info;
      if (bw::platform::ReadFinderInfo(path, &info) == 0) type = info.type;
    }
    if (type != 0 && std::find(types.begin(), types.end(), type) != types.end()) each(name, flag);
  }
}

void AddTemplateFile(const std::string& name, int index) {
  TemplateRecord record;
  record.display_name = name;
  std::string folder;
  if (GetTemplateFolderPath(index, &folder) == 0) record.path = folder + name;
  if (has_template_suffix(name, ".RIF"))
    record.display_name.resize(name.size() - 4);
  else if (has_template_suffix(name, ".RIFF"))
    record.display_name.resize(name.size() - 5);
  menu_dispatch_globals().templates_list.push_back(std::move(record));
}

bool CompareTemplateNames(const TemplateRecord& a, const TemplateRecord& b) {
  const std::unique_ptr<icu::Collator> collator = make_collator();
  return compare_names(collator.get(), a.display_name, b.display_name) < 0;
}

void ClearTemplateList() {
  menu_dispatch_globals().templates_list.clear();
}

void RebuildTemplateList() {
  ClearTemplateList();
  const uint32_t types[] = {kTemplateFileType};
  for (int index : {0, 1}) {
    std::string folder;
    if (GetTemplateFolderPath(index, &folder) != 0) continue;
    ForEachFileOfTypes(folder, types, &AddTemplateFile, index);
  }
  // A list of fewer than two compares nothing: the collator, whose making
  // loads the collation data at every start, is made only for a list to sort.
  if (menu_dispatch_globals().templates_list.size() < 2) return;
  const std::unique_ptr<icu::Collator> collator = make_collator();
  std::stable_sort(menu_dispatch_globals().templates_list.begin(),
                   menu_dispatch_globals().templates_list.end(),
                   [&](const TemplateRecord& a, const TemplateRecord& b) {
                     return compare_names(collator.get(), a.display_name, b.display_name) < 0;
                   });
}

}  // namespace Quarn::Brushwerk::Menus
