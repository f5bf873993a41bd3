// The native side of the container: no view of its own. Every native
// question its children ask (the window, the control to embed into, whether
// to embed) is answered by the container's own native parent, so children
// land in that parent's view, offset by the container's place.
#pragma once

#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Container.h"

namespace Quarn::Brushwerk::Framework::Mac {

class Container : public Framework::Container, public IMacObject {
 public:
  explicit Container(IFrameworkObject* parent) : Framework::Container(parent) {}

  WindowRef GetWindow() override;
  ControlRef GetControl() override;
  bool EmbedsChildren() override;
};

}  // namespace Quarn::Brushwerk::Framework::Mac
