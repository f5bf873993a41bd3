#include "app/databinding/ListDataSource.h"

#include "foundation/TextEncoding.h"

namespace QrnPref::Detail {

std::wstring ListItemText<TVXDynamicString>::ToText(const TVXDynamicString& item) {
  return TVXStringToWString(item);
}

TVXDynamicString ListItemText<TVXDynamicString>::FromText(const std::wstring& text) {
  TVXDynamicString item(text);
  // The conversion is all or nothing: an empty result of a non-empty text
  // means a character the system encoding cannot hold.
  if (!text.empty() && item.ByteLength() == 0) throw BadConversion();
  return item;
}

void AppendBracketedItem(std::wstring& out, const std::wstring& itemText) {
  out += L'<';
  out += ConversionPolicy<uint32_t>::Write(static_cast<uint32_t>(itemText.size()));
  out += L'>';
  out += itemText;
}

std::vector<std::wstring> SplitBracketedItems(const std::wstring& text) {
  std::vector<std::wstring> items;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] != L'<') throw BadConversion();
    const size_t close = text.find(L'>', at + 1);
    if (close == std::wstring::npos) throw BadConversion();
    const uint32_t count = ConversionPolicy<uint32_t>::Read(text.substr(at + 1, close - at - 1));
    at = close + 1;
    // A count beyond the end is a damaged text, not a shorter item.
    if (count > text.size() - at) throw BadConversion();
    items.push_back(text.substr(at, count));
    at += count;
  }
  return items;
}

}  // namespace QrnPref::Detail

namespace Qrn {

std::wstring ListItemPath(const std::wstring& path, size_t index) {
  const std::wstring subscript = L"[" + std::to_wstring(index) + L"]";
  if (IsAttributeXPath(path)) {
    const size_t slash = path.rfind(L'/');
    return path.substr(0, slash) + subscript + path.substr(slash);
  }
  return path + subscript;
}

std::vector<std::wstring> ReadListTexts(XmlFile& file, const std::wstring& path) {
  std::vector<std::wstring> texts;
  const pugi::xml_node root = file.RootElement();
  if (!root) return texts;
  const std::wstring kept = file.Base();
  const std::wstring joined = JoinPath(kept, path);
  size_t count = 0;
  try {
    const pugi::xpath_query query(Detail::ToUTF8(joined).c_str());
    if (query.return_type() == pugi::xpath_type_node_set)
      count = query.evaluate_node_set(root).size();
  } catch (const pugi::xpath_exception&) {
    throw QrnPref::Detail::BadConversion();
  }
  try {
    for (size_t i = 1; i <= count; ++i) {
      file.SetBase(ListItemPath(joined, i));
      texts.push_back(file.ReadString(std::wstring()));
    }
  } catch (...) {
    file.SetBase(kept);
    throw;
  }
  file.SetBase(kept);
  return texts;
}

void WriteListElements(XmlFile& file, const std::wstring& path,
                       const std::vector<std::wstring>& texts) {
  pugi::xml_node element = GetOrCreateElementByPath(file, path.c_str());
  if (!element) return;
  while (pugi::xml_node child = element.first_child()) element.remove_child(child);
  for (const std::wstring& text : texts) {
    pugi::xml_node item = element.append_child("listElement");
    item.append_child(pugi::node_pcdata).set_value(Detail::ToUTF8(text).c_str());
  }
}

}  // namespace Qrn
