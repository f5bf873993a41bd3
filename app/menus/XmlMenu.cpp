#include "app/menus/XmlMenu.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "app/services/ResourceFileHelpers.h"
#include "app/services/StringTables.h"
#include "foundation/VXFlippers.h"

namespace Quarn::Brushwerk::Legacy {

struct XmlMenuReader {
  static std::wstring wide(const char* utf8) {
    TVXStringUTF8 s;
    s.AssignUTF8(utf8);
    return s.ToWString();
  }

  static void XMLCALL start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* menu = static_cast<XmlMenu*>(user);
    const bool is_menu = std::strcmp(name, "menu") == 0;
    if (!is_menu && std::strcmp(name, "item") != 0) return;
    std::wstring title;
    for (const XML_Char** a = attributes; a != nullptr && a[0] != nullptr; a += 2)
      if (std::strcmp(a[0], "title") == 0) {
        title = wide(a[1]);
        break;
      }
    if (is_menu)
      menu->title_ = title;
    else
      menu->items_.push_back(title);
  }
};

XmlMenu::XmlMenu(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return;
  XML_SetUserData(parser, this);
  XML_SetStartElementHandler(parser, &XmlMenuReader::start);
  char chunk[1024];
  for (;;) {
    in.read(chunk, sizeof chunk);
    const std::streamsize n = in.gcount();
    const bool last = n < std::streamsize(sizeof chunk);
    if (XML_Parse(parser, chunk, int(n), last) != XML_STATUS_OK || last) break;
  }
  XML_ParserFree(parser);
}

std::wstring XmlMenu::GetItem(int32_t n) const {
  if (n < 1 || size_t(n) > items_.size()) return {};
  return items_[size_t(n) - 1];
}

namespace xml_menu_detail {

std::optional<std::wstring>& kept_template() {
  static std::optional<std::wstring> t;
  return t;
}

}  // namespace xml_menu_detail

std::wstring XmlMenuPath(const std::wstring& menuName) {
  auto& kept = xml_menu_detail::kept_template();
  if (!kept) {
    const StringTableEntry* entry = GetStringTables().Find(L"NTS_General", L"XML menu path");
    kept = entry != nullptr ? entry->text : std::wstring();
  }
  std::wstring name = *kept;
  const std::wstring placeholder = L"{Menu Name}";
  for (size_t at = name.find(placeholder); at != std::wstring::npos;
       at = name.find(placeholder, at + menuName.size())) {
    name.replace(at, placeholder.size(), menuName);
  }
  std::string path;
  bundle_resource_file(TVXStringUTF8(name).UTF8String(), &path);
  TVXStringUTF8 out;
  out.AssignUTF8(path.c_str());
  return out.ToWString();
}

Resource::Resource(const std::string& path, uint32_t type) : type_(type) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() > size_t(INT32_MAX)) return;
  const size_t head = std::min<size_t>(bytes.size(), 1024);
  const void* nul = std::memchr(bytes.data(), 0, head);
  if (nul == nullptr) return;
  const size_t name_length = size_t(static_cast<const char*>(nul) - bytes.data());
  name_.AssignUTF8(std::string(bytes.data(), name_length).c_str());
  data_.assign(bytes.begin() + std::ptrdiff_t(name_length + 1), bytes.end());
  if (!data_.empty()) FlipProgramResource(kFlipToHost, type_, int32_t(data_.size()), data_.data());
}

bw::platform::Handle Resource::GetHandle() const {
  bw::platform::Handle h = bw::platform::NewHandleClear(bw::platform::Size(data_.size()));
  if (h != nullptr && !data_.empty()) std::memcpy(*h, data_.data(), data_.size());
  return h;
}

void reset_xml_menus_for_tests() {
  xml_menu_detail::kept_template().reset();
}

}  // namespace Quarn::Brushwerk::Legacy
