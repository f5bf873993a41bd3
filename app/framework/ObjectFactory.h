// The item factory: turns a layout file into a tree of framework objects
// while Expat parses it, and creates single objects by tag from code.
//
// A layout file is XML whose root element is "brushwerk-ui"; elements before
// the root (and inside them) are ignored. Every element inside the root is
// one object: its tag selects the creator registered for it, its attributes
// are the object's attribute texts, nesting gives parent and children. An
// element whose tag has no creator, or that the "os" or "enable-key" filter
// rejects, creates nothing; its children are created under the nearest
// enclosing object that was created.
//
// Creators live in the global factory's map only (a temporary factory looks
// its tags up there too); they are filled by the install functions of the
// areas that own the widgets, never by static initialisation. A creator is
// not owned by the map.
//
// Ownership: top objects (parentless, created while registering) belong to
// the factory that made them; every other object belongs to its parent;
// CreateObjectFromLayout under a null parent hands the tree to the caller.
//
// Errors: a file that cannot be opened or parsed makes LoadLayoutFile return
// false, with the objects created before the fault left in the tree. An
// attribute text an object cannot convert (BadConversion) is logged with the
// file, the element and the attribute, the attribute keeps its value and the
// parse goes on. Any other error a creator or reader raises stops the parse,
// the object that failed is destroyed, and the exception is raised again
// once Expat has returned, never through its C frames.
//
// Main thread only; not re-entrant while parsing, except CreateChildObjects,
// which saves and restores the current parent around its element.
#pragma once

#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/framework/FrameworkObject.h"
#include "app/framework/Object.h"

namespace Quarn::Brushwerk::Framework {

using LayoutAttributes = std::map<std::string, std::string>;

class IObjectCreator {
 public:
  virtual ~IObjectCreator() = default;
  // A new object constructed under `parent` (already its last child).
  virtual IFrameworkObject* Create(IFrameworkObject* parent) = 0;
};

template <typename T>
class ObjectCreator : public IObjectCreator {
 public:
  IFrameworkObject* Create(IFrameworkObject* parent) override { return new T(parent); }
};

class ItemFactory {
 public:
  ItemFactory() = default;
  virtual ~ItemFactory();
  ItemFactory(const ItemFactory&) = delete;
  ItemFactory& operator=(const ItemFactory&) = delete;

  // The global factory's creator for `tag` constructs the object under
  // `parent`; null for an unknown tag. No attribute is read.
  static IFrameworkObject* CreateByTag(const std::string& tag, IFrameworkObject* parent);

  // OnNotify(name, arguments) on every top object, in list order, then on
  // every listener, in set order; entries that are not Objects are skipped.
  void BroadcastToObjects(const std::string& name);
  void BroadcastWithArguments(const std::string& name, NotifyArguments& arguments);
  void AddListenerObject(IFrameworkObject* object) { listeners_.insert(object); }
  void RemoveListenerObject(IFrameworkObject* object) { listeners_.erase(object); }

  // Destroys every top object with its descendants.
  void ClearTopObjects();
  // Hands a top object to the caller: the factory no longer holds it.
  void TakeTopObject(IFrameworkObject* object);
  const std::list<IFrameworkObject*>& TopObjects() const { return topObjects_; }

  // Loads one file under `parent`; see the header comment for errors.
  bool LoadLayoutFile(const std::string& path, bool registerTopObjects, IFrameworkObject* parent);

  // One object from a tag and attribute texts under `parent`, through the
  // whole life cycle of a layout element; null when filtered out or unknown.
  IFrameworkObject* CreateChildObjects(const std::string& tag, IFrameworkObject* parent,
                                       LayoutAttributes& attributes);

  // The tags the global factory's creators are registered under, in byte
  // order.
  static std::vector<std::string> RegisteredTags();

  // The object made for the most recent element that created one during the
  // last load (null when none did).
  IFrameworkObject* LastCreatedObject() const { return lastCreated_; }

 private:
  friend struct LayoutParse;
  void OnElementStart(const std::string& tag, LayoutAttributes& attributes);
  void OnElementEnd();
  IFrameworkObject* CreateAndAttach(const std::string& tag, LayoutAttributes& attributes);
  void EndCreated(IFrameworkObject* object);

  friend void RegisterObjectCreator(const std::string& tag, IObjectCreator* creator);
  std::map<std::string, IObjectCreator*> creators_;
  std::list<IFrameworkObject*> topObjects_;
  std::set<IFrameworkObject*> listeners_;
  IFrameworkObject* currentParent_ = nullptr;
  IFrameworkObject* lastCreated_ = nullptr;
  // One flag per open element inside the root: whether it created an
  // object, so that an element's end knows whether to close its object.
  std::vector<bool> created_;
  std::string layoutPath_;
  bool registerTopObjects_ = true;
  bool insideRoot_ = false;
};

// The global factory, made on first use.
ItemFactory& ObjectFactory();
// A later registration of the same tag replaces the earlier one.
void RegisterObjectCreator(const std::string& tag, IObjectCreator* creator);

// The "os" and "enable-key" filters, then CreateByTag, then the object's
// ReadLayoutAttributes; null when filtered out or unknown. An object whose
// attributes cannot be read is destroyed and the error passes on.
IFrameworkObject* CreateLayoutElement(const std::string& tag, IFrameworkObject* parent,
                                      LayoutAttributes& attributes);

// Every file of `folder` whose extension is "xml" in any letter case (sub-
// folders skipped, not recursive) into the global factory as top objects.
// The paths of the files that did not load (each logged in the alert log);
// a failed file never stops the others.
std::vector<std::string> LoadLayoutFolder(const std::string& folder);
// The same over the framework resource folder (content folder kind 5);
// nothing before the content folders are set up.
std::vector<std::string> LoadLayoutFolder();
// LoadLayoutFolder, then the broadcast "application-loaded" once.
std::vector<std::string> LoadAllLayouts(const std::string& folder);
std::vector<std::string> LoadAllLayouts();

// Loads a file under `parent` with a temporary factory; the layout's top
// object holding the last object created, or null when the parse failed.
// Under a null parent the caller owns the answer, and every other object the
// file made (its other top elements; all of them when the parse failed) is
// destroyed.
IFrameworkObject* CreateObjectFromLayout(const std::string& path, IFrameworkObject* parent);

void ClearTopObjects();
// Destroys the global factory with its top objects and creators.
void ReleaseObjectFactory();

// The framework resource folder's "Images/<name>", empty when no file is
// there.
std::wstring GetFrameworkImagePath(const std::wstring& name);
std::wstring GetFrameworkImagePathNarrow(const std::string& name);

}  // namespace Quarn::Brushwerk::Framework
