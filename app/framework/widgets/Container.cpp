#include "app/framework/widgets/Container.h"

namespace Quarn::Brushwerk::Framework {

void Container::ReadLayoutAttributes(std::map<std::string, std::string>& attributes) {
  Object::ReadLayoutAttributes(attributes);
  auto it = attributes.find("link");
  link_ = it != attributes.end() && it->second == "true";
}

Point Container::GetClientOrigin() {
  const Point own{Utility::ZeroWhenUnset(X().Resolve()), Utility::ZeroWhenUnset(Y().Resolve())};
  IFrameworkObject* parent = GetParent();
  if (parent == nullptr) return own;
  const Point origin = parent->GetClientOrigin();
  return Point{own.x + origin.x, own.y + origin.y};
}

void Container::Share(MouseResponder* source, Handler handler) {
  if (!link_) {
    if (source != nullptr) (source->*handler)(this);
    return;
  }
  for (IFrameworkObject* child : GetChildren())
    if (auto* responder = dynamic_cast<MouseResponder*>(child)) (responder->*handler)(this);
}

void Container::OnMouseEnter(MouseResponder* source) {
  Share(source, &MouseResponder::OnMouseEnter);
}

void Container::OnMouseLeave(MouseResponder* source) {
  Share(source, &MouseResponder::OnMouseLeave);
}

void Container::OnMouseDown(MouseResponder* source) {
  Share(source, &MouseResponder::OnMouseDown);
}

void Container::OnMouseUp(MouseResponder* source) {
  Share(source, &MouseResponder::OnMouseUp);
}

}  // namespace Quarn::Brushwerk::Framework
