#include "app/workspace/WorkspaceTree.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/brushes/BrushCategoryLookup.h"
#include "app/brushes/BrushLibraryListing.h"
#include "app/databinding/XmlNode.h"
#include "app/services/StringTables.h"
#include "app/workspace/WorkspaceElements.h"
#include "platform/os/paths.h"

namespace {

constexpr const char* kCategoryTag = "brushcategory";
constexpr const char* kVariantTag = "variant";
constexpr const char* kBrushLibraryTag = "brushlibrary";
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
// The group names' table.
constexpr int16_t kGroupNameTable = 1005;

std::string escaped(std::string text) {
  ReplaceXmlEntities(text, true);
  return text;
}

// A decimal attribute: 0 when absent or not a number.
long decimal(const std::string& text) {
  return std::strtol(text.c_str(), nullptr, 10);
}

// "substitution-table" and "substitution-index": -1 when absent or empty.
int16_t reference_part(const XmlNode& node, const char* name) {
  const std::string& value = node.GetAttribute(name);
  return value.empty() ? int16_t(-1) : static_cast<int16_t>(decimal(value));
}

// The fixed groups: tag, key, name entry of table 1005, whether the tree
// shows it as a container, the groups it holds.
struct GroupRow {
  const char* tag;
  const char* key;
  int16_t name_index;
  bool container;
  std::vector<const char*> groups;
};

const std::vector<GroupRow>& group_rows() {
  static const std::vector<GroupRow> rows = {
      {"brushes", "Brushes", 9, true, {}},
      {"libraries",
       "Libraries",
       1,
       true,
       {"papers", "patterns", "gradients", "weaves", "looks", "nozzles"}},
      {"papers", "Papers", 2, false, {}},
      {"patterns", "Patterns", 3, false, {}},
      {"gradients", "Gradients", 4, false, {}},
      {"weaves", "Weaves", 5, false, {}},
      {"looks", "Looks", 6, false, {}},
      {"nozzles", "Nozzles", 7, false, {}},
      {"portfolios", "Portfolios", 10, true, {"imageportfolio", "selectionportfolio"}},
      {"imageportfolio", "Images", 11, false, {}},
      {"selectionportfolio", "Selections", 12, false, {}},
  };
  return rows;
}

}  // namespace

// --- CWSMElement -------------------------------------------------------------

CWSMElement::~CWSMElement() {
  ClearChildren();
}

size_t CWSMElement::GetChildCount() {
  if (!childrenBuilt_) {
    BuildChildren();
    childrenBuilt_ = true;
  }
  return children_.size();
}

CWSMElement* CWSMElement::GetChild(size_t i) {
  return i < GetChildCount() ? children_[i].get() : nullptr;
}

size_t CWSMElement::GetRealChildCount() {
  size_t real = 0;
  for (size_t i = 0; i < GetChildCount(); ++i)
    if (!GetChild(i)->IsPlaceholder()) ++real;
  return real;
}

void CWSMElement::SetName(const std::string& name) {
  if (!IsRenamable() || name == GetName()) return;
  if (CStringSubstitution* substitution = GetStringSubstitution())
    substitution->SetSubstitution(GetKey(), name);
}

CWSMElement* CWSMElement::GetBuiltChild(size_t i) const {
  return i < children_.size() ? children_[i].get() : nullptr;
}

void CWSMElement::ClearChildren() {
  children_.clear();
  childIndex_.clear();
  indexValid_ = false;
  childrenBuilt_ = false;
}

namespace {

std::string index_key(const std::string& tag, const std::string& key) {
  std::string k;
  k.reserve(tag.size() + key.size() + 1);
  k += tag;
  k += '\0';
  k += key;
  return k;
}

}  // namespace

CWSMElement* CWSMElement::FindPresentChild(const std::string& tag, const std::string& key,
                                           size_t* at) {
  const auto matches = [&](size_t i) {
    return children_[i]->GetTag() == tag && children_[i]->GetKey() == key;
  };
  if (!indexValid_) {
    childIndex_.clear();
    for (size_t i = 0; i < children_.size(); ++i)
      childIndex_.emplace(index_key(children_[i]->GetTag(), children_[i]->GetKey()), i);
    indexValid_ = true;
  }
  const auto found = childIndex_.find(index_key(tag, key));
  if (found != childIndex_.end() && found->second < children_.size() && matches(found->second)) {
    *at = found->second;
    return children_[found->second].get();
  }
  // The index can only be stale if a key changed under it: look once more
  // the long way before saying there is none.
  for (size_t i = 0; i < children_.size(); ++i) {
    if (!matches(i)) continue;
    indexValid_ = false;
    *at = i;
    return children_[i].get();
  }
  return nullptr;
}

void CWSMElement::Appended() {
  if (!indexValid_) return;
  const CWSMElement& last = *children_.back();
  childIndex_.emplace(index_key(last.GetTag(), last.GetKey()), children_.size() - 1);
}

void CWSMElement::BuildNow() {
  BuildChildren();
  childrenBuilt_ = true;
}

CWSMElement* CWSMElement::Find(const std::string& tag, const std::string& key) {
  return IsMatch(tag, key) ? this : FindInChildren(tag, key);
}

bool CWSMElement::IsMatch(const std::string& tag, const std::string& key) const {
  return GetTag() == tag && (key.empty() || GetKey() == key);
}

CWSMElement* CWSMElement::FindInChildren(const std::string& tag, const std::string& key) {
  for (const auto& child : children_)
    if (CWSMElement* found = child->Find(tag, key)) return found;
  return nullptr;
}

bool CWSMElement::HasNameOverride(const std::string& key) const {
  if (GetTag() == kCategoryTag) return BrushCategoryLookup::GetInstance().HasOverride(key);
  const CStringSubstitution* substitution = GetStringSubstitution();
  return substitution != nullptr && substitution->HasSubstitution(key);
}

void CWSMElement::TakeOverState(CWSMElement& taker, CWSMElement& old) {
  taker.SetVisible(old.IsVisible());
  if (old.HasNameOverride(old.GetKey())) taker.SetName(old.GetName());
  taker.children_ = std::move(old.children_);
  old.children_.clear();
  taker.indexValid_ = old.indexValid_ = false;
  taker.childrenBuilt_ = old.childrenBuilt_;
}

void CWSMElement::AddChild(std::unique_ptr<CWSMElement> child) {
  size_t at = 0;
  if (CWSMElement* present = FindPresentChild(child->GetTag(), child->GetKey(), &at)) {
    TakeOverState(*child, *present);
    children_[at] = std::move(child);
    return;
  }
  children_.push_back(std::move(child));
  Appended();
}

void CWSMElement::SwapChildren(const CWSMElement* a, const CWSMElement* b) {
  const auto at = [this](const CWSMElement* e) {
    return std::find_if(children_.begin(), children_.end(),
                        [e](const auto& child) { return child.get() == e; });
  };
  const auto ia = at(a);
  const auto ib = at(b);
  if (ia != children_.end() && ib != children_.end()) {
    std::iter_swap(ia, ib);
    indexValid_ = false;
  }
}

bool CWSMElement::MatchesNode(const XmlNode& node) const {
  return GetTag() == node.GetName() && GetKey() == node.GetAttribute("key");
}

bool CWSMElement::WriteWorkspaceElement(std::string& out, const std::string& indentation) const {
  const std::string& tag = GetTag();
  if (tag == kBrushLibraryTag && !childrenBuilt_ && IsPlaceholder()) return true;
  const std::string key = GetKey();
  std::string name = GetName();
  if (name == key || !HasNameOverride(key)) name.clear();

  out += indentation;
  out += '<';
  out += tag;
  out += " key=\"" + escaped(key) + "\" visible=\"" + (IsVisible() ? "1" : "0") + "\" name=\"" +
         escaped(name) + "\"";
  const int16_t table = GetSubstitutionTable();
  const int16_t index = GetSubstitutionIndex();
  if (table != -1 && index != -1)
    out += " substitution-table=\"" + std::to_string(table) + "\" substitution-index=\"" +
           std::to_string(index) + "\"";
  WriteExtraAttributes(out);
  out += ">\n";
  const std::string inner = indentation + '\t';
  for (const auto& child : children_)
    if (!child->WriteWorkspaceElement(out, inner)) return false;
  out += indentation + "</" + tag + ">\n";
  return true;
}

bool CWSMElement::ReadWorkspaceElement(XmlNode* node) {
  if (node == nullptr || !MatchesNode(*node)) return false;
  SetVisible(decimal(node->GetAttribute("visible")) != 0);
  // The parser has decoded the entities already: a name that holds the
  // text "&amp;" keeps it.
  const std::string& name = node->GetAttribute("name");
  if (!name.empty()) SetName(name);
  // In the node's name order: the placeholders of one parent come grouped
  // by tag, each tag's in file order.
  for (XmlNode* child = node->FirstChild(); child != nullptr; child = node->NextChild()) {
    const std::string& key = child->GetAttribute("key");
    size_t at = 0;
    CWSMElement* target = FindPresentChild(child->GetName(), key, &at);
    if (target == nullptr) {
      children_.push_back(std::make_unique<CWSMElementStub>(
          child->GetName(), GetKey(), key, reference_part(*child, "substitution-table"),
          reference_part(*child, "substitution-index")));
      Appended();
      target = children_.back().get();
    }
    if (!target->ReadWorkspaceElement(child)) return false;
  }
  return true;
}

// --- Groups and the root -----------------------------------------------------

CWSMGroupElement::CWSMGroupElement(std::string tag, std::string key, int16_t nameIndex,
                                   bool container, const std::vector<const char*>& groups)
    : tag_(std::move(tag)),
      key_(std::move(key)),
      nameIndex_(nameIndex),
      container_(container),
      groups_(groups) {
  if (!groups_.empty()) BuildNow();
}

std::string CWSMGroupElement::GetName() const {
  TVXStringUTF8 text;
  if (localized_string(kGroupNameTable, nameIndex_, &text) && text.Length() > 0)
    return text.UTF8CString();
  return key_;
}

int16_t CWSMGroupElement::GetRowHeight() const {
  return tag_ == "imageportfolio" || tag_ == "selectionportfolio" ? 35 : 21;
}

void CWSMGroupElement::BuildChildren() {
  for (const char* tag : groups_) AddChild(MakeWorkspaceGroup(tag));
  if (groups_.empty()) BuildWorkspaceGroupContent(*this);
}

std::unique_ptr<CWSMElement> MakeWorkspaceGroup(const std::string& tag) {
  for (const GroupRow& row : group_rows())
    if (tag == row.tag)
      return std::make_unique<CWSMGroupElement>(row.tag, row.key, row.name_index, row.container,
                                                row.groups);
  return nullptr;
}

CWSMRootElement::CWSMRootElement() {
  BuildNow();
}

const std::string& CWSMRootElement::GetTag() const {
  static const std::string tag = "document";
  return tag;
}

void CWSMRootElement::BuildChildren() {
  for (const char* tag : {"brushes", "libraries", "portfolios"}) AddChild(MakeWorkspaceGroup(tag));
}

bool CWSMRootElement::WriteExtraAttributes(std::string& out) const {
  out += " version=\"";
  out += kWorkspaceVersion;
  out += "\"";
  return true;
}

bool CWSMRootElement::ReadWorkspaceElement(XmlNode* node) {
  if (node != nullptr && MatchesNode(*node)) version_ = node->GetAttribute("version");
  return CWSMElement::ReadWorkspaceElement(node);
}

// --- Placeholders ------------------------------------------------------------

CWSMElementStub::CWSMElementStub(std::string tag, std::string parentKey, std::string key,
                                 int16_t table, int16_t index)
    : tag_(std::move(tag)),
      parentKey_(std::move(parentKey)),
      key_(std::move(key)),
      table_(table),
      index_(index) {}

std::string CWSMElementStub::GetName() const {
  std::string name;
  if (tag_ == kCategoryTag) {
    BrushCategoryLookup::GetInstance().GetDisplayName(key_, &name);
    return name;
  }
  CStringSubstitution* substitution = GetStringSubstitution();
  if (tag_ == kVariantTag) {
    if (substitution != nullptr && substitution->GetIndexedString(table_, index_, key_, name) &&
        !name.empty())
      return name;
    return key_;
  }
  if (substitution == nullptr) return key_;
  substitution->Resolve(key_, name);
  return name;
}

void CWSMElementStub::SetName(const std::string& name) {
  if (tag_ == kCategoryTag) {
    BrushCategoryLookup::GetInstance().SetOverride(key_, name);
    return;
  }
  CWSMElement::SetName(name);
}

bool CWSMElementStub::IsMatch(const std::string& tag, const std::string& key) const {
  if (tag != tag_) return false;
  const size_t at = key.find(kCategoryKeySeparator);
  if (at != std::string::npos) {
    const size_t after = at + std::char_traits<char>::length(kCategoryKeySeparator);
    return key_ == key.substr(after) && parentKey_ == key.substr(0, at);
  }
  // A category is known only with its library, as its live element is: a
  // plain key could name a category of any library.
  if (tag_ == kCategoryTag) return false;
  return key.empty() || key == key_;
}

// --- Workspace.xml -----------------------------------------------------------

std::string WorkspaceTreeText(const CWSMRootElement& root) {
  std::string text = kDeclaration;
  root.WriteWorkspaceElement(text, "");
  return text;
}

bool SaveWorkspaceTree(CWSMRootElement& root, const std::string& path, std::string* error) {
  std::string text = kDeclaration;
  if (!root.WriteWorkspaceElement(text, "")) {
    if (error != nullptr) *error = "the workspace tree could not be written";
    return false;
  }
  const bool saved = bw::platform::WriteFileAtomically(path, text.data(), text.size(), error);
  root.SetVersion(kWorkspaceVersion);
  return saved;
}

bool LoadWorkspaceTree(CWSMRootElement& root, const std::string& path) {
  XmlNode* top = nullptr;
  if (!XmlNode::LoadFile(top, path) || top == nullptr) {
    delete top;
    root.SetVersion(kWorkspaceVersion);
    return false;
  }
  const std::unique_ptr<XmlNode> tree(top);
  return root.ReadWorkspaceElement(tree.get());
}
