#include "platform/toolbox/controls.h"

namespace bw::platform {

OSStatus CreateGroupBoxControl(Window* window, const QDRect* bounds, const std::wstring* title,
                               bool primary, ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  // The push button's maker places the control in the window's tree; the
  // kind makes it a frame.
  const OSStatus status = CreatePushButtonControl(window, bounds, title, out);
  if (status != kNoErr) return status;
  (*out)->kind = ControlKind::kGroupBox;
  (*out)->primary_group = primary;
  return kNoErr;
}

}  // namespace bw::platform
