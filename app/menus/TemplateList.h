// The templates the Templates menu and the welcome page list: the native
// documents of the two Templates folders (the content root's and the
// user's), each with the name shown, sorted by the user's locale. And the
// two helpers that fit names into a menu or a list: shortening a text in
// the middle, and how many characters fit a width in pixels.
//
// The list lives in menu_dispatch_globals().templates_list; every rebuild
// replaces all of it. It is rebuilt when a workspace has loaded, before the
// Templates menu is built again. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/menus/MenuDispatch.h"
#include "app/services/NameFitting.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::Menus {

inline constexpr uint32_t kTemplateFileType = 0x52494646;  // 'RIFF'
inline constexpr int16_t kTemplateFolderMissing = -43;     // file not found

// The Templates folder of `index` (0: inside the content root, 1: inside
// the user's content folder), its name being content name 21; the path ends
// in "/". 0, or kTemplateFolderMissing when that content folder is not set
// up or the index is neither 0 nor 1. The folder itself need not exist.
int16_t GetTemplateFolderPath(int index, std::string* out);

// Calls `each` with the name of every file (not folder) of `folder` whose
// type is one of `types`: the type its name's extension maps to, else its
// Finder type. Nothing for a folder that cannot be listed.
void ForEachFileOfTypes(const std::string& folder, std::span<const uint32_t> types,
                        const std::function<void(const std::string& name, int flag)>& each,
                        int flag);

// Appends the template `name` of Templates folder `index`: its path (empty
// when the folder cannot be found) and its name without a whole ".RIF" or
// ".RIFF" suffix in any case, unless the name is nothing but the suffix.
void AddTemplateFile(const std::string& name, int index);
// Whether `a`'s name sorts before `b`'s by the user's locale.
bool CompareTemplateNames(const TemplateRecord& a, const TemplateRecord& b);
void ClearTemplateList();
// Clears the list, lists the templates of both folders and sorts them all
// together by name.
void RebuildTemplateList();

}  // namespace Quarn::Brushwerk::Menus
