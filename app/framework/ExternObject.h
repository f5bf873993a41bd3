// The extern object: a placeholder in a layout ("extern" element) that loads
// another layout file in its place on demand. Its "src" names a layout file
// of the bundle resources' "Framework" folder; the loaded tree is a sibling
// placed just before the placeholder, takes over its weight in weighted
// flows (the placeholder's own becomes 0) and dies with the parent.
//
// An extern with an "id" is found by FindExternObject until it is destroyed;
// a later extern with the same id takes the entry over. Main thread only.
#pragma once

#include <string>

#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

class ExternObject : public Object {
 public:
  explicit ExternObject(IFrameworkObject* parent) : Object(parent) {}
  ~ExternObject() override;

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  void Create() override;

  // A different source unloads the current tree and loads the new one, then
  // lays out the topmost ancestor; the same source changes nothing.
  void SwitchSource(const std::string& source);
  // Loads the source's layout (nothing when the file is missing or does not
  // parse); with `relayout`, the topmost ancestor's children are laid out.
  void Load(bool relayout);
  // Takes the loaded tree out of its parent and destroys it.
  void Unload();

  IFrameworkObject* GetLoadedObject() const { return loaded_; }
  const std::string& GetSource() const { return source_; }
  const std::string& GetIdentifier() const { return identifier_; }

 private:
  IFrameworkObject* loaded_ = nullptr;
  std::string identifier_;
  std::string source_;
  float weight_ = 1.0f;
};

// The extern object registered under `identifier`, or null.
ExternObject* FindExternObject(const std::string& identifier);
// Forgets every entry (tests only; the objects are not touched).
void ClearExternRegistry();

}  // namespace Quarn::Brushwerk::Framework
