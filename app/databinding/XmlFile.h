// An XML file held in memory: loaded once, read through XPath, written by
// creating elements along simple paths, saved whole.
//
// Preference files use it with one "datasource" element per persistent data
// source under the root "preferences"; the same class serves other XML files
// (presets). Paths and texts are wide strings; the document is UTF-8.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/databinding/ConversionPolicy.h"

namespace Qrn {

class XmlFile {
 public:
  // Loads the file at `path` (POSIX), or starts a new document holding only
  // the declaration (version "1.0", encoding "UTF-8") when it cannot be
  // opened. A file that does not parse keeps what the parser accepted and
  // is flagged (LoadFailed) so that its owner can keep the original.
  explicit XmlFile(const std::wstring& path);
  virtual ~XmlFile();
  XmlFile(const XmlFile&) = delete;
  XmlFile& operator=(const XmlFile&) = delete;

  // Writes the whole document to `path` through a temporary file in the
  // same folder that then replaces it, so a failed save leaves the old file
  // as it was. Starts with a UTF-8 byte-order mark only when the loaded
  // file had one. False (the document stays in memory) when it fails.
  bool SaveAs(const wchar_t* path);

  // The text at the base joined with `relativePath`. With `found` given, a
  // path that selects nothing gives the empty text and *found false;
  // without it the BadConversion (or XPath error) reaches the caller. The
  // base is the same afterwards in every case.
  std::wstring ReadString(const std::wstring& relativePath, bool* found = nullptr);

  // As ReadString, then converted by T's conversion policy; a text that is
  // not a T counts as not found (zero-initialised value).
  template <typename T>
  T ReadValue(const std::wstring& relativePath, bool* found = nullptr);

  // Writes the text form of `value` at the absolute `path`: the text of the
  // element, or an attribute for a path ending in "/@name". Elements are
  // created along the path as needed; an invalid path writes nothing.
  template <typename T>
  void WriteValue(const wchar_t* path, const T& value);

  // True when the XPath selects at least one node. Throws BadConversion
  // when the document has no element; an invalid expression throws the
  // evaluator's error.
  bool PathExists(const wchar_t* xpath);

  // Removes the one node the XPath selects (evaluated against the root
  // element). False, nothing removed, when it selects none or several, is
  // not a node-set expression, or is not valid XPath.
  bool RemoveNode(const std::wstring& xpath);

  // The first child element of the document (null node when none).
  pugi::xml_node RootElement() const;

  pugi::xml_document& Document() { return document_; }
  const std::wstring& Base() const { return base_; }
  void SetBase(const std::wstring& base) { base_ = base; }

  // The loaded file did not parse; LoadError says why.
  bool LoadFailed() const { return loadFailed_; }
  const std::string& LoadError() const { return loadError_; }

 private:
  pugi::xml_document document_;
  std::wstring base_;
  bool hadByteOrderMark_ = false;
  // The file's bytes, kept when they loaded without fault as UTF-8.
  std::optional<std::string> loadedSoundBytes_;
  bool loadFailed_ = false;
  std::string loadError_;
};

// The string value at the file's base: the attribute for an attribute path,
// otherwise the element's text; throws BadConversion when the base selects
// nothing.
std::wstring EvaluatePrefXPath(XmlFile& file);
// The same, false when the base selects nothing: a missing entry is common
// (a setting never saved) and costs no exception. A document without an
// element and an invalid expression still throw as PathExists does.
bool TryEvaluatePrefXPath(XmlFile& file, std::wstring* text);

// Joins two paths with exactly one "/" (see the rules in the source).
std::wstring JoinPath(const std::wstring& a, const std::wstring& b);

// True when the last step of the path names an attribute ("/a/@b").
bool IsAttributeXPath(const std::wstring& path);

// Splits at any of `separators` outside apostrophe or double-quote quotes;
// empty pieces are dropped.
std::vector<std::wstring> SplitUnquoted(const std::wstring& text, const std::wstring& separators);

// The element of an absolute path such as /preferences/datasource[@name='x'],
// created with its ancestors when missing; a null node for an invalid path.
pugi::xml_node GetOrCreateElementByPath(XmlFile& file, const wchar_t* path);

// The first child of `parent` matching one step (name[@k='v'][@k2]...),
// appended when none matches.
pugi::xml_node GetOrCreateChildElement(XmlFile& file, pugi::xml_node parent,
                                       const std::wstring& step);

// Replaces the element's first text child, or appends one.
void SetXmlElementText(XmlFile& file, pugi::xml_node element, const std::wstring& text);

// The XPath of the preference entry of a data source, or the empty text for a
// name that cannot be quoted (one holding both an apostrophe and a double
// quote). A name with an apostrophe is quoted with double quotes.
std::wstring PrefEntryPath(const std::wstring& name);

// The text as an XPath 1.0 string literal: in apostrophes, in double quotes
// when it holds an apostrophe, and as a concat() of pieces when it holds
// both, so that no name can change the expression it is put into.
std::wstring XPathLiteral(const std::wstring& text);

namespace Detail {
std::string ToUTF8(const std::wstring& text);
std::wstring FromUTF8(const std::string& text);
// TryEvaluatePrefXPath through the XPath evaluator alone, for every path.
bool TryEvaluateThroughXPath(XmlFile& file, std::wstring* text);
// GetOrCreateElementByPath walking and creating step by step for every path.
pugi::xml_node GetOrCreateElementStepByStep(XmlFile& file, const wchar_t* path);
void SetAttribute(pugi::xml_node element, const std::wstring& name, const std::wstring& value);
}  // namespace Detail

template <typename T>
T XmlFile::ReadValue(const std::wstring& relativePath, bool* found) {
  const std::wstring kept = base_;
  try {
    base_ = JoinPath(base_, relativePath);
    std::wstring text;
    if (!TryEvaluatePrefXPath(*this, &text)) {
      if (found == nullptr) throw QrnPref::Detail::BadConversion();
      base_ = kept;
      *found = false;
      return T{};
    }
    T value = QrnPref::Detail::ConvertFromText<T>(text);
    base_ = kept;
    if (found != nullptr) *found = true;
    return value;
  } catch (...) {
    base_ = kept;
    if (found == nullptr) throw;
    *found = false;
    return T{};
  }
}

template <typename T>
void XmlFile::WriteValue(const wchar_t* path, const T& value) {
  if (path == nullptr) return;
  const std::wstring full(path);
  std::wstring elementPath = full;
  std::wstring attribute;
  const bool isAttribute = IsAttributeXPath(full);
  if (isAttribute) {
    const size_t at = full.rfind(L'@');
    attribute = full.substr(at + 1);
    elementPath = full.substr(0, full.rfind(L'/', at));
  }
  pugi::xml_node element = GetOrCreateElementByPath(*this, elementPath.c_str());
  if (!element) return;
  const std::wstring text = QrnPref::Detail::ConvertToText<T>(value);
  if (isAttribute)
    Detail::SetAttribute(element, attribute, text);
  else
    SetXmlElementText(*this, element, text);
}

}  // namespace Qrn
