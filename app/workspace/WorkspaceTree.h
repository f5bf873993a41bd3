// The workspace element tree: which items of the user's content a workspace
// shows, in which order, under which names, kept in "Workspace.xml".
//
// Every element has a tag (its kind), a key (the item it stands for), a
// visibility and, through the string substitution (renames of items) or the
// brush category lookup (renames of categories), an optional name the user
// gave it. Elements own their children. Groups with live content build
// their children lazily, on the first GetChildCount or GetChild, always
// through AddChild, which puts a fresh element in the place of a present one
// of the same tag and key and carries its state over: so reading a file into
// an unbuilt group makes placeholders in the stored order, and building the
// group later puts each live item where its placeholder stood.
//
// Workspace.xml is written as exact text: the declaration line
// `<?xml version="1.0" encoding="utf-8" ?>`, then one start-tag line and one
// end-tag line per element, indented by a TAB per depth, lines ended by LF,
// attributes in the order key, visible, name, substitution-table,
// substitution-index, version. Keys and names are written as their bytes,
// with & < > ' " as entity references, and read as UTF-8 (the declaration's
// encoding), so a key with accented letters matches again after reading.
// A save replaces the file whole (a temporary beside it, synced and
// renamed): a failed save leaves the old file as it was and answers false.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/toolbox/cg/argb_image.h"

class XmlNode;
namespace bw::platform::cg {
class Context;
}

// A row or preview rectangle of the workspace dialog: window coordinates.
struct WorkspaceRowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// The dialog's pictures in the application's resources: the shown and
// hidden visibility icons of an item row and the New and Delete buttons'
// icons ('PIKT'), and the picture of a preview with nothing to show
// ('PNG ').
inline constexpr int16_t kShownIconPicture = 128;
inline constexpr int16_t kHiddenIconPicture = 129;
inline constexpr int16_t kNewWorkspaceIcon = 790;
inline constexpr int16_t kDeleteWorkspaceIcon = 791;
inline constexpr int16_t kNoPreviewPicture = 803;

// The view modes of a library item's preview, which a click on the preview
// cycles through (CWSMElement::CycleViewMode).
inline constexpr uint8_t kPreviewFitted = 0;
inline constexpr uint8_t kPreviewOwnSize = 1;
inline constexpr uint8_t kPreviewRepeated = 2;
// The same modes as a portfolio list shows a row's picture: 0 at its own
// size, 1 doubled, 2 stretched.
inline constexpr uint8_t kPreviewDoubled = 1;
inline constexpr uint8_t kPreviewStretched = 2;

// A 'PIKT' picture: an 8-byte big-endian rectangle (top, left, bottom,
// right), then the pixels row by row as big-endian words, the transparency
// in the top byte (0 opaque, 255 clear) over 0xRRGGBB. Empty for a
// rectangle without area, sides above 1024 or bytes short of the pixels.
bw::platform::cg::ArgbImage DecodeWorkspacePicture(const uint8_t* data, size_t size);
// 'PIKT' `id` (or 'PNG ' `id`) of the open resource chain; empty when it
// is missing or damaged.
bw::platform::cg::ArgbImage LoadWorkspacePicture(int16_t id);
bw::platform::cg::ArgbImage LoadWorkspacePng(int16_t id);
// Draws `image` upright, scaled into the rectangle of a y-down context.
void DrawWorkspaceImage(bw::platform::cg::Context& context,
                        const bw::platform::cg::ArgbImage& image, double x, double y, double width,
                        double height);
// Draws `image` at its own size centred in `area`, clipped to it.
void DrawWorkspacePictureCentred(bw::platform::cg::Context& context,
                                 const bw::platform::cg::ArgbImage& image,
                                 const WorkspaceRowRect& area);

// The workspace version written into every file's root element.
inline constexpr const char* kWorkspaceVersion = "Tintly!";

class CWSMElement {
 public:
  CWSMElement() = default;
  virtual ~CWSMElement();
  CWSMElement(const CWSMElement&) = delete;
  CWSMElement& operator=(const CWSMElement&) = delete;

  // Build the children first when they are not built yet.
  virtual size_t GetChildCount();
  virtual CWSMElement* GetChild(size_t i);
  // The children that are not placeholders.
  virtual size_t GetRealChildCount();
  // Kinds with live content add their children here, through AddChild.
  virtual void BuildChildren() {}

  virtual std::string GetName() const = 0;
  virtual bool IsRenamable() const { return false; }
  // Records the new name of a renamable element's key (when it differs
  // from the present name) with the string substitution.
  virtual void SetName(const std::string& name);
  virtual bool IsVisible() const = 0;
  virtual void SetVisible(bool) {}
  virtual std::string GetKey() const { return GetName(); }
  virtual int16_t GetSubstitutionTable() const { return -1; }
  virtual int16_t GetSubstitutionIndex() const { return -1; }
  virtual bool IsContainer() const { return false; }
  virtual bool IsHighlighted() const { return highlighted_; }
  virtual int16_t GetRowHeight() const { return 21; }
  // What the element adds to its start tag after the fixed attributes;
  // false when nothing.
  virtual bool WriteExtraAttributes(std::string&) const { return false; }
  // Appends the element's lines and those of its present children.
  virtual bool WriteWorkspaceElement(std::string& out, const std::string& indentation) const;
  // Applies a file element to this element and its present children.
  virtual bool ReadWorkspaceElement(XmlNode* node);
  virtual const std::string& GetTag() const = 0;
  // The children present, without building.
  size_t GetBuiltChildCount() const { return children_.size(); }
  CWSMElement* GetBuiltChild(size_t i) const;
  virtual bool IsPlaceholder() const { return false; }
  virtual bool IsReorderable() const { return false; }
  virtual void Activate() {}
  // The element's row of the dialog's item list: the row inset by 1 filled
  // (the two-tone highlight when selected, else white) and the display name
  // in black, cut to the row; remembers the highlight.
  virtual void DrawRow(bw::platform::cg::Context& context, const WorkspaceRowRect& row,
                       bool highlight);
  // The dialog's preview of an element with nothing to show: the area inset
  // by 1 painted white, picture 803 centred.
  virtual void DrawPreview(bw::platform::cg::Context& context, const WorkspaceRowRect& area);

  // Deletes every child; the next GetChildCount builds again.
  void ClearChildren();
  // This element or the first match among the present children, depth
  // first; null when none.
  CWSMElement* Find(const std::string& tag, const std::string& key);
  // The tags are equal and the key is empty or equal.
  virtual bool IsMatch(const std::string& tag, const std::string& key) const;
  CWSMElement* FindInChildren(const std::string& tag, const std::string& key);

  // Replaces the present child of the same tag and key in its place (the
  // new one takes over its state and children), else appends.
  void AddChild(std::unique_ptr<CWSMElement> child);
  // Exchanges two present children; nothing when either is not one.
  void SwapChildren(const CWSMElement* a, const CWSMElement* b);
  void CycleViewMode() { viewMode_ = uint8_t((viewMode_ + 1) % 3); }
  uint8_t GetViewMode() const { return viewMode_; }
  void SetHighlighted(bool highlighted) { highlighted_ = highlighted; }
  bool ChildrenBuilt() const { return childrenBuilt_; }
  // The tag and the "key" attribute (empty when absent) are this element's.
  bool MatchesNode(const XmlNode& node) const;

 protected:
  // Builds the children now (the groups that build at once).
  void BuildNow();
  // Whether the name of `key` is one the user gave (the category lookup's
  // for a category, the substitution's for the rest).
  bool HasNameOverride(const std::string& key) const;

  std::vector<std::unique_ptr<CWSMElement>> children_;
  bool childrenBuilt_ = false;

 private:
  static void TakeOverState(CWSMElement& taker, CWSMElement& old);
  // The first present child of that tag and key, or null; `at` its place.
  // Through an index of the children (tag, key) -> first place, made when
  // asked and checked on every hit, so that building or reading a group of
  // thousands stays linear.
  CWSMElement* FindPresentChild(const std::string& tag, const std::string& key, size_t* at);
  void Appended();

  uint8_t viewMode_ = 0;
  bool highlighted_ = false;
  std::unordered_map<std::string, size_t> childIndex_;
  bool indexValid_ = false;
};

// A fixed group of the tree: always visible, never renamed, its display
// name from string table 1005. The groups that hold further groups build
// them at once.
class CWSMGroupElement : public CWSMElement {
 public:
  // `groups`: the tags of the fixed groups it holds.
  CWSMGroupElement(std::string tag, std::string key, int16_t nameIndex, bool container,
                   const std::vector<const char*>& groups = {});
  std::string GetName() const override;
  std::string GetKey() const override { return key_; }
  bool IsVisible() const override { return true; }
  bool IsContainer() const override { return container_; }
  const std::string& GetTag() const override { return tag_; }
  // The portfolios' rows show their items' pictures: 35 high.
  int16_t GetRowHeight() const override;
  // The groups holding groups build them; the others build their content
  // (WorkspaceElements.h).
  void BuildChildren() override;

 private:
  std::string tag_;
  std::string key_;
  int16_t nameIndex_;
  bool container_;
  std::vector<const char*> groups_;
};

// The fixed group of `tag` ("brushes", "libraries", "papers", ...
// "selectionportfolio"); null for any other tag.
std::unique_ptr<CWSMElement> MakeWorkspaceGroup(const std::string& tag);

// The tree's root: "document" keyed "Root", holding the brushes, libraries
// and portfolios groups from the start.
class CWSMRootElement : public CWSMElement {
 public:
  CWSMRootElement();
  std::string GetName() const override { return "Root"; }
  bool IsVisible() const override { return true; }
  bool IsContainer() const override { return true; }
  const std::string& GetTag() const override;
  bool WriteExtraAttributes(std::string& out) const override;
  bool ReadWorkspaceElement(XmlNode* node) override;
  void BuildChildren() override;

  // The version of the file read last; kWorkspaceVersion after a save or a
  // failed read; empty when the file's root had none.
  const std::string& GetVersion() const { return version_; }
  void SetVersion(std::string version) { version_ = std::move(version); }

 private:
  std::string version_;
};

// An element read from the file that the tree has no live item for: kept
// with its tag, key, visibility and substitution reference, and written
// back on the next save (except an unbuilt brush library's).
class CWSMElementStub : public CWSMElement {
 public:
  CWSMElementStub(std::string tag, std::string parentKey, std::string key, int16_t table,
                  int16_t index);
  void BuildChildren() override {}
  std::string GetName() const override;
  void SetName(const std::string& name) override;
  bool IsRenamable() const override { return true; }
  bool IsVisible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  std::string GetKey() const override { return key_; }
  int16_t GetSubstitutionTable() const override { return table_; }
  int16_t GetSubstitutionIndex() const override { return index_; }
  int16_t GetRowHeight() const override { return 0; }
  const std::string& GetTag() const override { return tag_; }
  bool IsPlaceholder() const override { return true; }
  // A composite key (category, separator, variant) matches the stub of
  // that variant under that category.
  bool IsMatch(const std::string& tag, const std::string& key) const override;
  const std::string& GetParentKey() const { return parentKey_; }

 private:
  std::string tag_;
  std::string parentKey_;
  std::string key_;
  bool visible_ = false;
  int16_t table_;
  int16_t index_;
};

// The file's text for `root` (what SaveWorkspaceTree writes).
std::string WorkspaceTreeText(const CWSMRootElement& root);
// Replaces the file at `path` with the tree; false (the file untouched)
// when it cannot be written. Sets the root's version.
bool SaveWorkspaceTree(CWSMRootElement& root, const std::string& path,
                       std::string* error = nullptr);
// Applies the file to the tree. False, with the version set to
// kWorkspaceVersion, for a missing or malformed file; false, changing
// nothing, for a file whose top element is not "document" keyed "Root".
bool LoadWorkspaceTree(CWSMRootElement& root, const std::string& path);
