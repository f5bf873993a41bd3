#include "app/framework/widgets/MouseResponder.h"

namespace Quarn::Brushwerk::Framework {

void MouseResponder::Dispatch(IFrameworkObject* target, Handler handler) {
  if (handler == nullptr) return;
  auto* responder = dynamic_cast<MouseResponder*>(target);
  if (responder == nullptr) responder = this;
  (responder->*handler)(this);
}

}  // namespace Quarn::Brushwerk::Framework
