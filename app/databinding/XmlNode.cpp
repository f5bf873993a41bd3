#include "app/databinding/XmlNode.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/databinding/ExpatReader.h"
#include "platform/os/paths.h"

namespace fw = Quarn::Brushwerk::Framework;

namespace {

struct ReadState {
  XmlNode* root = nullptr;
  XmlNode* current = nullptr;
};

void XMLCALL OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ReadState*>(user);
  auto* node = new XmlNode(name);
  std::map<std::string, std::string> read;
  fw::ReadExpatAttributes(attributes, &read);
  for (const auto& [key, value] : read) node->SetAttribute(key, value);
  if (state->current != nullptr)
    state->current->AddChild(node);
  else
    state->root = node;
  state->current = node;
}

void XMLCALL OnCharacters(void* user, const XML_Char* text, int length) {
  auto* state = static_cast<ReadState*>(user);
  if (state->current != nullptr && length > 0)
    state->current->SetText(state->current->GetText() + std::string(text, length));
}

void XMLCALL OnEnd(void* user, const XML_Char*) {
  auto* state = static_cast<ReadState*>(user);
  XmlNode* node = state->current;
  if (node == nullptr) return;
  if (!node->GetText().empty()) {
    std::string text = node->GetText();
    std::erase(text, '\n');
    std::erase(text, '\t');
    node->SetText(std::move(text));
  }
  if (node->GetParent() != nullptr) state->current = node->GetParent();
}

bool Finish(XmlNode*& root, ReadState& state, bool parsed) {
  if (!parsed) {
    delete state.root;
    return false;
  }
  root = state.root;
  return root != nullptr;
}

// The characters a reader would not give back as written: in an attribute
// every tab, line feed and carriage return (normalised to spaces), in text a
// carriage return (normalised to a line feed, which the reader drops with
// the indentation). Written as character references they come back as they
// were.
void EscapeWhitespace(std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\r')
      out += "&#13;";
    else if (attribute && c == '\n')
      out += "&#10;";
    else if (attribute && c == '\t')
      out += "&#9;";
    else
      out += c;
  }
  text = std::move(out);
}

void WriteNode(const XmlNode& node, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  out.append("\n").append(indent).append("<").append(node.GetName()).append(" ");
  for (const auto& [key, value] : node.Attributes()) {
    std::string escaped = value;
    ReplaceXmlEntities(escaped, true);
    EscapeWhitespace(escaped, true);
    out.append(key).append("=\"").append(escaped).append("\" ");
  }
  if (node.Children().empty() && node.GetText().empty()) {
    out += "/>";
    return;
  }
  std::string text = node.GetText();
  ReplaceXmlEntities(text, true);
  EscapeWhitespace(text, false);
  out.append(">").append(text);
  for (const XmlNode* child : node.Children()) WriteNode(*child, depth + 1, out);
  out.append("\n").append(indent).append("</").append(node.GetName()).append(">");
}

}  // namespace

XmlNode::~XmlNode() {
  for (XmlNode* child : ordered_) delete child;
}

bool XmlNode::LoadFile(XmlNode*& root, const std::string& path) {
  delete root;
  root = nullptr;
  ReadState state;
  const bool parsed =
      fw::ParseXmlFileWithExpat(nullptr, path, &OnStart, &OnEnd, &OnCharacters, &state);
  return Finish(root, state, parsed);
}

bool XmlNode::LoadText(XmlNode*& root, const std::string& xml) {
  delete root;
  root = nullptr;
  XML_Parser parser = XML_ParserCreate(nullptr);
  if (parser == nullptr) return false;
  ReadState state;
  XML_SetElementHandler(parser, &OnStart, &OnEnd);
  XML_SetCharacterDataHandler(parser, &OnCharacters);
  XML_SetUserData(parser, &state);
  const bool parsed =
      XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return Finish(root, state, parsed);
}

std::string XmlNode::SaveText(const XmlNode& root) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
  WriteNode(root, 0, out);
  return out;
}

bool XmlNode::SaveFile(const XmlNode* root, const std::string& path, std::string* error) {
  if (root == nullptr) return true;
  const std::string text = SaveText(*root);
  return bw::platform::WriteFileAtomically(path, text.data(), text.size(), error);
}

const std::string& XmlNode::GetAttribute(const std::string& name) const {
  static const std::string kEmpty;
  const auto it = attributes_.find(name);
  return it != attributes_.end() ? it->second : kEmpty;
}

void XmlNode::SetAttribute(const std::string& name, const std::string& value) {
  attributes_[name] = value;
}

void XmlNode::AddChild(XmlNode* child) {
  child->parent_ = this;
  ordered_.push_back(child);
  // A multimap keeps equal names in insertion order, which is document order.
  by_name_.emplace(child->name_, child);
}

XmlNode* XmlNode::FindChild(const std::string& name) {
  cursor_ = by_name_.find(name);
  return cursor_ != by_name_.end() ? cursor_->second : nullptr;
}

XmlNode* XmlNode::FindNextChild(const std::string& name) {
  if (cursor_ == by_name_.end()) return FindChild(name);
  cursor_ = std::find_if(std::next(cursor_), by_name_.end(),
                         [&name](const auto& entry) { return entry.first == name; });
  return cursor_ != by_name_.end() ? cursor_->second : nullptr;
}

XmlNode* XmlNode::FindNthChild(const std::string& name, int n) {
  XmlNode* found = FindChild(name);
  for (int i = 0; i < n && found != nullptr; ++i) found = FindNextChild(name);
  return found;
}

XmlNode* XmlNode::FirstChild() {
  cursor_ = by_name_.begin();
  return cursor_ != by_name_.end() ? cursor_->second : nullptr;
}

XmlNode* XmlNode::NextChild() {
  if (cursor_ == by_name_.end()) return FirstChild();
  ++cursor_;
  return cursor_ != by_name_.end() ? cursor_->second : nullptr;
}

void ReplaceXmlEntities(std::string& text, bool escape) {
  static constexpr std::array<std::pair<const char*, const char*>, 5> kPairs = {{
      {"&amp;", "&"},
      {"&lt;", "<"},
      {"&gt;", ">"},
      {"&apos;", "'"},
      {"&quot;", "\""},
  }};
  auto replace_all = [&text](const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  };
  if (escape) {
    for (const auto& [entity, character] : kPairs) replace_all(character, entity);
  } else {
    for (auto it = kPairs.rbegin(); it != kPairs.rend(); ++it) replace_all(it->first, it->second);
  }
}
