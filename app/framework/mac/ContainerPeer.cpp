#include "app/framework/mac/ContainerPeer.h"

namespace Quarn::Brushwerk::Framework::Mac {

WindowRef Container::GetWindow() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetWindow() : nullptr;
}

ControlRef Container::GetControl() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr ? parent->GetControl() : nullptr;
}

bool Container::EmbedsChildren() {
  IMacObject* parent = GetParentMacObject(this);
  return parent != nullptr && parent->EmbedsChildren();
}

}  // namespace Quarn::Brushwerk::Framework::Mac
