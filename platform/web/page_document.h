// The DOM of one page frame: the page's XHTML parsed with pugixml, the
// element operations the application uses on it (by id: add an option,
// set "checked", replace the inner HTML), the page's variables, and the
// statements the frame evaluates instead of script.
//
// Pages must be well-formed XHTML: a page that does not parse shows an
// empty document and says why (error()). The HTML written for layout
// gives every element an end tag except the void ones (img, br, hr, input,
// meta, link), since an HTML parser reads "<div/>" as an open tag.
// Main thread only.
#pragma once

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

namespace bw::platform::web {

// One statement of the frame's two forms: `name = "text";` and `name();`.
struct PageStatement {
  enum Kind { kNone, kAssign, kCall } kind = kNone;
  std::string name;
  std::string value;  // the assigned text, escapes decoded
};
// Reads one statement; kind kNone when it is of neither form (a name is a
// letter or "_", then letters, digits or "_"; spaces around the parts and
// the final ";" are optional).
PageStatement ParsePageStatement(const std::string& text);

class PageDocument {
 public:
  // Parses the page; false (and an empty document) when it is not
  // well-formed, error() saying where.
  bool Parse(const std::string& xhtml);
  const std::string& error() const { return error_; }
  bool empty() const { return doc_.first_child().empty(); }

  // The element with that id attribute (the first in document order); an
  // empty node when none.
  pugi::xml_node ElementById(const std::string& id) const;
  void AddSelectOption(const std::string& id, const std::string& text);
  void SetChecked(const std::string& id, bool checked);
  bool SetInnerHTML(const std::string& id, const std::string& html);
  // The children of <body> (or of the root when there is no body) of
  // another page take the place of the element's children.
  bool SetInnerFromPage(const std::string& id, const PageDocument& page);

  void SetVariable(const std::string& name, const std::string& value) { variables_[name] = value; }
  std::string Variable(const std::string& name) const;

  // The HTML text for layout; element k of `nodes` (document order) is
  // marked by the attribute "data-node" = k, so that what the layout finds
  // under the pointer leads back to the DOM.
  std::string LayoutHtml(std::vector<pugi::xml_node>* nodes) const;
  pugi::xml_document& doc() { return doc_; }
  const pugi::xml_document& doc() const { return doc_; }

 private:
  pugi::xml_document doc_;
  std::map<std::string, std::string> variables_;
  std::string error_;
};

}  // namespace bw::platform::web
