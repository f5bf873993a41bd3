// The container of the layout files: groups children without a native view
// of its own. Its children are placed in the native view of the container's
// parent, shifted by the container's place (GetClientOrigin adds up nested
// containers until a parent with a view of its own is reached). With "link"
// ("true", exactly) the mouse look of its children is shared: a press or
// hover reported by one child is shown by every child that is a mouse
// responder; unlinked, each notification goes back to the child that
// reported it. Main thread only.
#pragma once

#include <map>
#include <string>

#include "app/framework/Object.h"
#include "app/framework/widgets/MouseResponder.h"

namespace Quarn::Brushwerk::Framework {

class Container : public Object, public MouseResponder {
 public:
  explicit Container(IFrameworkObject* parent) : Object(parent) {}

  void ReadLayoutAttributes(std::map<std::string, std::string>& attributes) override;
  Point GetClientOrigin() override;

  void OnMouseEnter(MouseResponder* source) override;
  void OnMouseLeave(MouseResponder* source) override;
  void OnMouseDown(MouseResponder* source) override;
  void OnMouseUp(MouseResponder* source) override;

  bool IsLinked() const { return link_; }

 private:
  void Share(MouseResponder* source, Handler handler);
  bool link_ = false;
};

}  // namespace Quarn::Brushwerk::Framework
