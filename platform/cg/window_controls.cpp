#include "platform/cg/window_controls.h"

#include <vector>

#include "platform/cg/context.h"
#include "platform/events.h"

namespace bw::platform::cg {

namespace window_controls_detail {

bool draw_one(Control* control, Context* context) {
  EventRef draw = nullptr;
  if (CreateEvent(kEventClassControl, kEventControlDraw, &draw) != kNoErr) return false;
  SetEventParameter(draw, kEventParamCGContextRef, typeCGContextRef, context);
  const QDRect& r = control->bounds;
  context->SaveState();
  context->Translate(r.left, r.top);
  context->ClipToRect(0, 0, r.right - r.left, r.bottom - r.top);
  const OSStatus status = SendEventToEventTarget(draw, GetControlEventTarget(control));
  context->RestoreState();
  ReleaseEvent(draw);
  return status == kNoErr;
}

}  // namespace window_controls_detail

int32_t DrawWindowControls(Window* window, Context* context) {
  ControlRef root = nullptr;
  if (context == nullptr || GetRootControl(window, &root) != kNoErr || root == nullptr) return 0;
  int32_t drawn = 0;
  // Depth first, back to front: a control, then what is embedded in it.
  std::vector<Control*> pending(root->children.rbegin(), root->children.rend());
  while (!pending.empty()) {
    Control* control = pending.back();
    pending.pop_back();
    if (!control->visible) continue;
    if (window_controls_detail::draw_one(control, context)) ++drawn;
    pending.insert(pending.end(), control->children.rbegin(), control->children.rend());
  }
  return drawn;
}

}  // namespace bw::platform::cg
