// The framework's small XML element tree: a whole document read into nodes
// (name, text, attributes, children), looked up by child name and written
// back in one fixed layout. It holds the application defaults, the feature
// switches, workspaces and the schema descriptions of attribute types.
//
// Ownership: a node owns its children and deletes each once; the caller
// holds a document as one root pointer (null when empty) and deletes it.
//
// Texts: a node's text is all character data directly inside it,
// concatenated, with newlines and tabs removed when its element ends (they
// are the writer's own layout). Names, values and texts are UTF-8.
//
// Written layout: the declaration without a line break, then each element on
// its own line indented by one tab per depth; "<name " then `key="value" `
// per attribute in name order; "/>" for an element with neither text nor
// children, else ">", the text, the children, a line break, the indent and
// the closing tag. Attribute values and texts are escaped, so a value holding
// "&", "<" or a quote reads back as it was written.
//
// Each node keeps one cursor into its children by name, shared by FindChild,
// FindNextChild, FirstChild and NextChild: one search at a time per node.
// Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(std::string name) : name_(std::move(name)) {}
  ~XmlNode();
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  // Deletes what `root` holds, then reads the file into a new tree. True when
  // the file was parsed to its end; on false `root` is null.
  static bool LoadFile(XmlNode*& root, const std::string& path);
  // The same from text in memory.
  static bool LoadText(XmlNode*& root, const std::string& xml);
  // Replaces the file at `path` with the document (through a temporary file
  // beside it, so a failed save leaves the old file whole). A null root
  // writes nothing and succeeds. False with `error` set when the file
  // cannot be written.
  static bool SaveFile(const XmlNode* root, const std::string& path, std::string* error = nullptr);
  // The bytes SaveFile writes.
  static std::string SaveText(const XmlNode& root);

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  XmlNode* GetParent() const { return parent_; }

  // The value, or one empty string when the attribute is absent.
  const std::string& GetAttribute(const std::string& name) const;
  void SetAttribute(const std::string& name, const std::string& value);
  const std::map<std::string, std::string>& Attributes() const { return attributes_; }

  // Takes ownership of `child`, appends it to the document order and indexes
  // it under its present name (a later rename does not move it).
  void AddChild(XmlNode* child);
  const std::vector<XmlNode*>& Children() const { return ordered_; }

  // The first child named `name` in document order, or null; the cursor goes
  // to it (to the end when there is none).
  XmlNode* FindChild(const std::string& name);
  // The next child named `name` after the cursor; from the first when the
  // cursor is at the end; null (cursor at the end) when none follows.
  XmlNode* FindNextChild(const std::string& name);
  // The child named `name` at index n among those of that name, or null.
  XmlNode* FindNthChild(const std::string& name, int n);
  // Children sorted by name (then insertion): the first, or null.
  XmlNode* FirstChild();
  // The one after the cursor in that order (the first when the cursor is at
  // the end), null after the last.
  XmlNode* NextChild();

 private:
  using ByName = std::multimap<std::string, XmlNode*>;

  std::string name_;
  std::string text_;
  std::map<std::string, std::string> attributes_;
  ByName by_name_;
  std::vector<XmlNode*> ordered_;
  ByName::iterator cursor_ = by_name_.end();
  XmlNode* parent_ = nullptr;
};

// Escapes (`escape`) or unescapes the five predefined entities in place.
// Escaping handles "&" first, so no inserted entity is escaped again;
// unescaping handles "&amp;" last, so an escaped entity text such as
// "&amp;lt;" comes back as the text "&lt;" it was, not as "<".
void ReplaceXmlEntities(std::string& text, bool escape);
