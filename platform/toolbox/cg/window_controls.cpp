#include "platform/toolbox/cg/window_controls.h"

#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/events.h"

namespace bw::platform::cg {

namespace window_controls_detail {

bool draw_one(Control* control, Context* context, UndrawnControlLook undrawn, void* data) {
  const QDRect r = control->bounds;
  context->SaveState();
  context->Translate(r.left, r.top);
  context->ClipToRect(0, 0, r.right - r.left, r.bottom - r.top);
  OSStatus status = kEventNotHandledErr;
  EventRef draw = nullptr;
  if (CreateEvent(kEventClassControl, kEventControlDraw, &draw) == kNoErr) {
    SetEventParameter(draw, kEventParamDirectObject, typeControlRef, control);
    SetEventParameter(draw, kEventParamCGContextRef, typeCGContextRef, context);
    status = SendEventToEventTarget(draw, GetControlEventTarget(control));
    ReleaseEvent(draw);
  }
  context->MarkPixelsChanged();
  if (status != kNoErr && undrawn != nullptr && IsValidControlHandle(control)) {
    context->SaveState();
    undrawn(control, context, data);
    context->RestoreState();
  }
  context->RestoreState();
  return status == kNoErr;
}

}  // namespace window_controls_detail

int32_t DrawWindowControls(Window* window, Context* context, UndrawnControlLook undrawn,
                           void* data) {
  ControlRef root = nullptr;
  if (context == nullptr || GetRootControl(window, &root) != kNoErr || root == nullptr) return 0;
  int32_t drawn = 0;
  // Depth first, back to front: a control, then what is embedded in it.
  std::vector<Control*> pending(root->children.rbegin(), root->children.rend());
  while (!pending.empty()) {
    Control* control = pending.back();
    pending.pop_back();
    if (!IsValidControlHandle(control) || !control->visible) continue;
    if (window_controls_detail::draw_one(control, context, undrawn, data)) ++drawn;
    // Its handler may have disposed of it.
    if (IsValidControlHandle(control))
      pending.insert(pending.end(), control->children.rbegin(), control->children.rend());
  }
  return drawn;
}

}  // namespace bw::platform::cg
