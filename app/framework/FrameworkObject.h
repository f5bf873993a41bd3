// The interface every user-interface object of a layout tree answers: its
// place in the tree, its life-cycle steps, its layout lengths and flows, its
// visibility and enabled state. Object (app/framework/Object.h) implements
// it; the widget layers derive from Object.
//
// Life cycle of an object read from a layout file, in this fixed order:
// constructed under its parent (already its parent's last child), then
// ReadLayoutAttributes, ResolveUnsetBounds, Create, its children (each
// through the same steps), and ApplyInitialState at the element's end.
// Subclasses extend a step by overriding it and calling the base version.
//
// Ownership: an object owns its children. Destroying an object destroys its
// descendants; an object destroyed alone must first be removed from its
// parent (RemoveChild). Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "app/framework/TooltipControl.h"
#include "app/framework/UnitValue.h"

namespace Quarn::Brushwerk::Utility {

// Colours and fonts of a part of the interface (the palettes, dialogs and
// group boxes that provide them are built with the widgets).
class DrawingTraits;

// Something that can be asked for its drawing traits.
class IDrawingClient {
 public:
  virtual ~IDrawingClient() = default;
  // Null when neither this client nor anything it asks has traits.
  virtual DrawingTraits* GetDrawingTraits() = 0;
};

}  // namespace Quarn::Brushwerk::Utility

namespace Quarn::Brushwerk::Framework {

class IFrameworkObject;

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

inline void AddPoint(Point& point, const Point& offset) {
  point.x += offset.x;
  point.y += offset.y;
}

class IFrameworkObject {
 public:
  using Rect = Utility::Rect;

  virtual ~IFrameworkObject() = default;
  virtual IFrameworkObject* GetParent() = 0;
  // Stores the parent; no child list changes.
  virtual void SetParent(IFrameworkObject* parent) = 0;
  virtual std::list<IFrameworkObject*>& GetChildren() = 0;
  virtual void AddChild(IFrameworkObject* child) = 0;
  // Removes the child from the list without destroying it.
  virtual void RemoveChild(IFrameworkObject* child) = 0;
  virtual void ResolveUnsetBounds() = 0;
  virtual void Create() = 0;
  virtual void ApplyInitialState() = 0;
  // The element's attribute texts by name; afterwards it holds an entry for
  // every declared attribute. BadConversion passes through.
  virtual void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) = 0;
  virtual int32_t GetPreferredWidth() = 0;
  virtual int32_t GetPreferredHeight() = 0;
  virtual int32_t GetDefaultX() = 0;
  virtual int32_t GetDefaultY() = 0;
  virtual void LayoutChildren() = 0;
  virtual bool FlowChildren() = 0;
  virtual int8_t GetFlow() = 0;
  virtual float GetWeight() = 0;
  virtual void SetWeight(float weight) = 0;
  virtual bool IsFlowable() = 0;
  virtual void SetFlowable(bool flowable) = 0;
  virtual const std::string& GetID() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Enable() = 0;
  virtual void Disable() = 0;
  virtual bool IsEnabled() = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;
  virtual void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void SetBoundsRect(const Rect& r) { SetBounds(r.x, r.y, r.width, r.height); }
  virtual bool IsVisible() = 0;
  virtual bool IsVisibleAtStart() = 0;
  virtual bool WantsKeyboardFocus() = 0;
  virtual bool FitIntoRect(Rect& rect) = 0;
  virtual Rect GetLocalBounds() = 0;
  virtual Rect GetBounds() = 0;
  virtual Point GetClientOrigin() = 0;
  virtual std::wstring GetToolTip() = 0;
  virtual void Relayout() = 0;
  virtual void OnWindowMouseEnter() = 0;
  virtual void OnWindowMouseExit() = 0;
  virtual void OnChildRequest(int32_t request) = 0;
  // The first descendant, depth first in child order, showing `text`.
  virtual IFrameworkObject* FindByToolTip(const std::wstring& text) = 0;
  virtual float GetDefaultIndentScale() = 0;
  virtual float GetDefaultSpacingScale() = 0;
};

}  // namespace Quarn::Brushwerk::Framework
