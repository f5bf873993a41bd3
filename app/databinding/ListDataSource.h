// Data sources whose value is an ordered list (string lists, wide-string
// lists, picture-promise lists) and the text and preference forms of lists.
//
// A list source is an ordinary DataSource<std::vector<Item>>: this header
// adds what is particular to lists and must be included wherever such a
// source is instantiated.
//
// Text form: every item, first to last, as "<" count ">" text, where count is
// the number of wide characters of the item's text. The counts, not the
// brackets, delimit the items, so items may hold "<" and ">". {"ab", ""}
// gives "<2>ab<0>"; the empty list gives the empty text.
//
// Preference form: the source's "datasource" element of the preferences
// document holds one "listElement" child per item, in order, whose text is
// the item's text; nothing else is written inside it, and only "listElement"
// children are read back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/databinding/ConversionPolicy.h"
#include "app/databinding/DataSource.h"
#include "app/databinding/DataSourceSerializer.h"
#include "app/databinding/XmlFile.h"
#include "foundation/TVXString.h"

namespace QrnPref::Detail {

// How one list item becomes a text and back. The default goes through the
// item's conversion policy.
template <typename Item>
struct ListItemText {
  static std::wstring ToText(const Item& item) { return ConvertToText<Item>(item); }
  static Item FromText(const std::wstring& text) { return ConvertFromText<Item>(text); }
};

// Byte-string items hold the system encoding. A text that the system encoding
// cannot represent is refused (BadConversion) instead of becoming an empty
// item.
template <>
struct ListItemText<TVXDynamicString> {
  static std::wstring ToText(const TVXDynamicString& item);
  static TVXDynamicString FromText(const std::wstring& text);
};

// Appends one item in the bracketed form: "<" count ">" text.
void AppendBracketedItem(std::wstring& out, const std::wstring& itemText);

// Splits a bracketed text into its item texts. Throws BadConversion for text
// that does not begin with "<", a "<" without ">", a count that is not a
// 32-bit unsigned decimal, or a count larger than the characters that remain.
std::vector<std::wstring> SplitBracketedItems(const std::wstring& text);

template <typename Item>
std::wstring ListToText(const std::vector<Item>& list) {
  std::wstring out;
  for (const Item& item : list) AppendBracketedItem(out, ListItemText<Item>::ToText(item));
  return out;
}

// Throws BadConversion (see SplitBracketedItems, and the item's own
// conversion); no partial list is ever returned.
template <typename Item>
std::vector<Item> ListFromText(const std::wstring& text) {
  std::vector<Item> list;
  for (const std::wstring& itemText : SplitBracketedItems(text))
    list.push_back(ListItemText<Item>::FromText(itemText));
  return list;
}

template <typename Item>
class ConversionPolicy<std::vector<Item>> : public IConversionPolicy {
 public:
  std::wstring ToText(const TypedValueHolder& value) const override {
    return ListToText(value.Get<std::vector<Item>>());
  }
  TypedValueHolder FromText(const std::wstring& text) const override {
    return TypedValueHolder(ListFromText<Item>(text));
  }
  std::unique_ptr<IConversionPolicy> Clone() const override {
    return std::make_unique<ConversionPolicy<std::vector<Item>>>();
  }
};

// A map is written as its entries in key order, key then value, each one
// bracketed item. Reading takes the items in pairs; a repeated key keeps the
// later value; a key without a value item throws BadConversion.
template <typename Key, typename Value>
class ConversionPolicy<std::map<Key, Value>> : public IConversionPolicy {
 public:
  std::wstring ToText(const TypedValueHolder& holder) const override {
    std::wstring out;
    for (const auto& [key, value] : holder.Get<std::map<Key, Value>>()) {
      AppendBracketedItem(out, ListItemText<Key>::ToText(key));
      AppendBracketedItem(out, ListItemText<Value>::ToText(value));
    }
    return out;
  }
  TypedValueHolder FromText(const std::wstring& text) const override {
    const std::vector<std::wstring> items = SplitBracketedItems(text);
    if (items.size() % 2 != 0) throw BadConversion();
    std::map<Key, Value> map;
    for (size_t i = 0; i < items.size(); i += 2)
      map.insert_or_assign(ListItemText<Key>::FromText(items[i]),
                           ListItemText<Value>::FromText(items[i + 1]));
    return TypedValueHolder(map);
  }
  std::unique_ptr<IConversionPolicy> Clone() const override {
    return std::make_unique<ConversionPolicy<std::map<Key, Value>>>();
  }
};

}  // namespace QrnPref::Detail

namespace Qrn {

// The path of item `index` (1-based) of the node set `path`: "[index]" is
// appended, or put before the last step when that step names an attribute.
std::wstring ListItemPath(const std::wstring& path, size_t index);

// The texts of the nodes selected by the file's base joined with `path`, in
// document order (none when the document has no element). The base is the
// same afterwards. Throws BadConversion when an item cannot be read.
std::vector<std::wstring> ReadListTexts(XmlFile& file, const std::wstring& path);

// One item at the base joined with `relativePath`, converted by the item's
// text form. Without `found`, a missing node throws BadConversion.
template <typename Item>
Item ReadListItem(XmlFile& file, const std::wstring& relativePath, bool* found = nullptr) {
  const std::wstring text = file.ReadString(relativePath, found);
  if (found != nullptr && !*found) return Item{};
  return QrnPref::Detail::ListItemText<Item>::FromText(text);
}

// The list read at the base joined with `path`; `found` is set to true.
template <typename Item>
std::vector<Item> ReadList(XmlFile& file, const std::wstring& path, bool* found = nullptr) {
  std::vector<Item> list;
  for (const std::wstring& text : ReadListTexts(file, path))
    list.push_back(QrnPref::Detail::ListItemText<Item>::FromText(text));
  if (found != nullptr) *found = true;
  return list;
}

// Replaces every child of the element at the absolute `path` (created when
// missing) by one "listElement" per text; nothing when no element results.
void WriteListElements(XmlFile& file, const std::wstring& path,
                       const std::vector<std::wstring>& texts);

}  // namespace Qrn

namespace Quarn::Brushwerk::DataBinding {

// Writes the list as the "datasource" element of `name` (in memory; the file
// changes when the serializer saves).
template <typename Item>
void WriteListPreference(DataSourceSerializer& serializer, const std::wstring& name,
                         const std::vector<Item>& list) {
  Qrn::XmlFile* file = serializer.GetFile();
  const std::wstring path = Qrn::PrefEntryPath(name);
  if (file == nullptr || path.empty()) return;
  std::vector<std::wstring> texts;
  texts.reserve(list.size());
  for (const Item& item : list) texts.push_back(QrnPref::Detail::ListItemText<Item>::ToText(item));
  Qrn::WriteListElements(*file, path, texts);
}

// False, with `list` untouched, when the document holds no "datasource"
// element of that name or one of its items does not convert; otherwise
// `list` is replaced by the items read.
template <typename Item>
bool ReadListPreference(DataSourceSerializer& serializer, const std::wstring& name,
                        std::vector<Item>& list) {
  Qrn::XmlFile* file = serializer.GetFile();
  const std::wstring path = Qrn::PrefEntryPath(name);
  if (file == nullptr || path.empty()) return false;
  try {
    if (!file->PathExists(path.c_str())) return false;
    std::vector<Item> read = Qrn::ReadList<Item>(*file, path + L"/listElement");
    list = std::move(read);
    return true;
  } catch (const QrnPref::Detail::BadConversion&) {
    return false;
  }
}

// List sources keep their value as "listElement" children.
template <typename Item>
struct DataSourcePreferences<std::vector<Item>> {
  static bool Read(const std::wstring& name, std::vector<Item>& out) {
    std::wstring file;
    return ReadListPreference(GetDataSourceSerializer(file), name, out);
  }
  static void Write(const std::wstring& name, const std::vector<Item>& value) {
    std::wstring file;
    WriteListPreference(GetDataSourceSerializer(file), name, value);
  }
  static std::wstring ToText(const std::vector<Item>& value) {
    return QrnPref::Detail::ListToText(value);
  }
  static std::vector<Item> FromText(const std::wstring& text) {
    return QrnPref::Detail::ListFromText<Item>(text);
  }
};

using StringListDataSource = DataSource<std::vector<TVXDynamicString>>;
using WideStringListDataSource = DataSource<std::vector<std::wstring>>;

}  // namespace Quarn::Brushwerk::DataBinding
