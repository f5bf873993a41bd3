#include "platform/web/page_document.h"

#include <cctype>
#include <cstring>

#include "platform/os/text.h"

namespace bw::platform::web {

namespace {

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
bool is_name_char(char c) {
  return is_name_start(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

void skip_spaces(const std::string& s, size_t* i) {
  while (*i < s.size() && std::isspace(static_cast<unsigned char>(s[*i])) != 0) ++*i;
}

bool read_name(const std::string& s, size_t* i, std::string* name) {
  if (*i >= s.size() || !is_name_start(s[*i])) return false;
  const size_t start = *i;
  while (*i < s.size() && is_name_char(s[*i])) ++*i;
  *name = s.substr(start, *i - start);
  return true;
}

// A double-quoted string with the escapes the bridge writes; false when
// it does not end or an escape is unknown.
bool read_quoted(const std::string& s, size_t* i, std::string* out) {
  if (*i >= s.size() || s[*i] != '"') return false;
  ++*i;
  out->clear();
  while (*i < s.size()) {
    const char c = s[(*i)++];
    if (c == '"') return true;
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (*i >= s.size()) return false;
    switch (s[(*i)++]) {
      case '\\':
        out->push_back('\\');
        break;
      case '"':
        out->push_back('"');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      default:
        return false;
    }
  }
  return false;
}

bool at_end(const std::string& s, size_t i) {
  skip_spaces(s, &i);
  if (i < s.size() && s[i] == ';') ++i;
  skip_spaces(s, &i);
  return i == s.size();
}

bool is_void_element(const char* name) {
  static const char* const kVoid[] = {"img", "br", "hr", "input", "meta", "link", "area", "col"};
  for (const char* v : kVoid)
    if (std::strcmp(name, v) == 0) return true;
  return false;
}

void write_node(const pugi::xml_node& node, std::string* out, std::vector<pugi::xml_node>* nodes) {
  switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
      *out += EscapeMarkupText(node.value());
      return;
    case pugi::node_element:
      break;
    case pugi::node_document:
      for (const pugi::xml_node& c : node.children()) write_node(c, out, nodes);
      return;
    default:
      return;  // comments, declarations, processing instructions
  }
  *out += '<';
  *out += node.name();
  for (const pugi::xml_attribute& a : node.attributes()) {
    if (std::strcmp(a.name(), "data-node") == 0) continue;
    *out += ' ';
    *out += a.name();
    *out += "=\"";
    *out += EscapeMarkupText(a.value());
    *out += '"';
  }
  if (nodes != nullptr) {
    *out += " data-node=\"" + std::to_string(nodes->size()) + "\"";
    nodes->push_back(node);
  }
  *out += '>';
  if (is_void_element(node.name())) return;
  for (const pugi::xml_node& c : node.children()) write_node(c, out, nodes);
  *out += "</";
  *out += node.name();
  *out += '>';
}

}  // namespace

PageStatement ParsePageStatement(const std::string& text) {
  PageStatement st;
  size_t i = 0;
  skip_spaces(text, &i);
  std::string name;
  if (!read_name(text, &i, &name)) return st;
  skip_spaces(text, &i);
  if (i < text.size() && text[i] == '(') {
    ++i;
    skip_spaces(text, &i);
    if (i >= text.size() || text[i] != ')' || !at_end(text, i + 1)) return st;
    st.kind = PageStatement::kCall;
    st.name = name;
    return st;
  }
  if (i >= text.size() || text[i] != '=') return st;
  ++i;
  skip_spaces(text, &i);
  std::string value;
  if (!read_quoted(text, &i, &value) || !at_end(text, i)) return st;
  st.kind = PageStatement::kAssign;
  st.name = name;
  st.value = value;
  return st;
}

bool PageDocument::Parse(const std::string& xhtml) {
  doc_.reset();
  error_.clear();
  const pugi::xml_parse_result r =
      doc_.load_buffer(xhtml.data(), xhtml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (r) return true;
  error_ = std::string(r.description()) + " at byte " + std::to_string(r.offset);
  doc_.reset();
  return false;
}

pugi::xml_node PageDocument::ElementById(const std::string& id) const {
  if (id.empty()) return {};
  return doc_.find_node([&id](const pugi::xml_node& n) {
    return n.type() == pugi::node_element && id == n.attribute("id").value();
  });
}

void PageDocument::AddSelectOption(const std::string& id, const std::string& text) {
  pugi::xml_node element = ElementById(id);
  if (element.empty()) return;
  pugi::xml_node option = element.append_child("option");
  option.append_child(pugi::node_pcdata).set_value(text.c_str());
}

void PageDocument::SetChecked(const std::string& id, bool checked) {
  pugi::xml_node element = ElementById(id);
  if (element.empty()) return;
  if (checked) {
    pugi::xml_attribute a = element.attribute("checked");
    if (a.empty()) a = element.append_attribute("checked");
    a.set_value("checked");
  } else {
    element.remove_attribute("checked");
  }
}

bool PageDocument::SetInnerHTML(const std::string& id, const std::string& html) {
  pugi::xml_node element = ElementById(id);
  if (element.empty()) return false;
  // The fragment is parsed inside a wrapper, so text and several elements
  // side by side are one document.
  pugi::xml_document fragment;
  const std::string wrapped = "<fragment>" + html + "</fragment>";
  if (!fragment.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default,
                            pugi::encoding_utf8))
    return false;
  while (element.first_child()) element.remove_child(element.first_child());
  for (const pugi::xml_node& c : fragment.first_child().children()) element.append_copy(c);
  return true;
}

bool PageDocument::SetInnerFromPage(const std::string& id, const PageDocument& page) {
  pugi::xml_node element = ElementById(id);
  if (element.empty() || page.empty()) return false;
  pugi::xml_node body = page.doc_.find_node(
      [](const pugi::xml_node& n) { return std::strcmp(n.name(), "body") == 0; });
  if (body.empty()) body = page.doc_.document_element();
  while (element.first_child()) element.remove_child(element.first_child());
  for (const pugi::xml_node& c : body.children()) element.append_copy(c);
  return true;
}

std::string PageDocument::Variable(const std::string& name) const {
  const auto it = variables_.find(name);
  return it == variables_.end() ? std::string() : it->second;
}

std::string PageDocument::LayoutHtml(std::vector<pugi::xml_node>* nodes) const {
  std::string out;
  if (nodes != nullptr) nodes->clear();
  write_node(doc_, &out, nodes);
  return out;
}

}  // namespace bw::platform::web
