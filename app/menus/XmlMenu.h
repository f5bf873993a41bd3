// Menus whose items are data: the title and the item titles of a menu read
// from an XML file of the bundle's resources, and where that file lies. And
// one resource of the older format kept in a plain file of its own.
//
// A menu file is any element tree: an element "menu" gives the title in its
// attribute "title" (a later one replaces it), each element "item" one item
// title, in document order, however deeply nested.
//
// A resource file holds the resource's name (UTF-8) up to a NUL byte, the
// NUL, then the resource data, big-endian, to the end of the file.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/os/memory.h"

namespace Quarn::Brushwerk::Legacy {

class XmlMenu {
 public:
  // Reads the file at `path` (UTF-8). A file that cannot be read or is not
  // well-formed keeps what was read before the fault.
  explicit XmlMenu(const std::string& path);
  virtual ~XmlMenu() = default;

  const std::wstring& GetTitle() const { return title_; }
  size_t CountItems() const { return items_.size(); }
  // Item `n`, counted from 1; empty below 1 and beyond the last item.
  std::wstring GetItem(int32_t n) const;

 private:
  friend struct XmlMenuReader;
  std::wstring title_;
  std::vector<std::wstring> items_;
};

// The path of the menu file of `menuName` in the bundle's resources: the
// string-table entry "NTS_General" / "XML menu path" with every
// "{Menu Name}" replaced by the name. The entry is read on first use and
// kept for the run.
std::wstring XmlMenuPath(const std::wstring& menuName);

class Resource {
 public:
  // Reads the file at `path` and brings the data of resource type `type`
  // into host byte order. A file that cannot be read, or whose first 1024
  // bytes hold no NUL (no name can be told from the data then), leaves the
  // resource empty.
  Resource(const std::string& path, uint32_t type);
  virtual ~Resource() = default;

  const TVXStringUTF8& GetName() const { return name_; }
  uint32_t GetType() const { return type_; }
  int32_t GetSize() const { return int32_t(data_.size()); }
  const uint8_t* GetData() const { return data_.data(); }
  // A new block holding a copy of the data, which the caller owns (null
  // when no memory is left).
  bw::platform::Handle GetHandle() const;

 private:
  TVXStringUTF8 name_;
  std::vector<uint8_t> data_;
  uint32_t type_ = 0;
};

// Forgets the kept menu path template (tests only).
void reset_xml_menus_for_tests();

}  // namespace Quarn::Brushwerk::Legacy
