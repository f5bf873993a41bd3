// The window-type registry: the creators of custom-window types by name, so
// that a window element's "type" attribute (exact text, case-sensitive)
// selects the look and behaviour of its window. A name without a creator
// gives no type.
//
// The map is made on first use and never freed; it holds the creators
// without owning them. The owners of the type classes register them from
// their area's install function, never by static initialisation. A later
// registration under a name replaces the earlier one. Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/windows/CustomType.h"

namespace Quarn::Brushwerk::Framework {

class ITypeCreator {
 public:
  virtual ~ITypeCreator() = default;
  // A new type bound to `owner`; the caller owns it.
  virtual ICustomType* Create(CustomWindow* owner) = 0;
};

std::map<std::string, ITypeCreator*>& GetTypeCreatorMap();
void RegisterTypeCreator(const std::string& name, ITypeCreator* creator);
// The registered creator's new type for `owner`; null for an empty name or
// one without a creator.
ICustomType* CreateCustomType(const std::string& name, CustomWindow* owner);

// A creator of T (constructed with the owning window) that registers itself
// under `name` when constructed; it keeps no name of its own.
template <typename T>
class TypeCreator : public ITypeCreator {
 public:
  explicit TypeCreator(const std::string& name) { RegisterTypeCreator(name, this); }
  ICustomType* Create(CustomWindow* owner) override { return new T(owner); }
};

// Tests: empties the registry (the map itself stays).
void reset_window_types_for_tests();

}  // namespace Quarn::Brushwerk::Framework
