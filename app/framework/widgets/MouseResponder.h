// The mouse notifications a widget reports to itself or to the widget that
// encloses it: a container or a label decides how its children look, so a
// button hands its press, release, entry and exit to such a parent and
// handles them itself only when the parent is no mouse responder. The
// source of each notification is the widget the mouse acted on.
#pragma once

#include "app/framework/FrameworkObject.h"

namespace Quarn::Brushwerk::Framework {

class MouseResponder {
 public:
  using Handler = void (MouseResponder::*)(MouseResponder* source);

  virtual ~MouseResponder() = default;
  virtual void OnMouseDown(MouseResponder* source) = 0;
  virtual void OnMouseUp(MouseResponder* source) = 0;
  virtual void OnMouseEnter(MouseResponder* source) = 0;
  virtual void OnMouseLeave(MouseResponder* source) = 0;

  // Runs `handler` on the target when it is a mouse responder, else on this
  // responder; this responder is the source either way.
  virtual void Dispatch(IFrameworkObject* target, Handler handler);
};

}  // namespace Quarn::Brushwerk::Framework
