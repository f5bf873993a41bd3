// A window named for the calls that show, hide and take a picture of it, as
// the custom windows use them over their toolbox windows. The toolbox has
// one kind of window, so the wrap holds nothing but the window it names: no
// second window object is made, and releasing the wrap leaves the window
// as it is. A wrap whose window has been disposed of names nothing (every
// call on it does nothing; its picture is empty).
//
// Main thread only.
#pragma once

#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

struct CocoaWindow {
  WindowRef window = nullptr;
};

// The wrap of `window` (of nothing for null).
CocoaWindow WrapCarbonWindow(WindowRef window);
// Forgets the window; the window itself stays.
void ReleaseCocoaWindow(CocoaWindow* wrapped);
// Hides the window.
void HideCocoaWindow(const CocoaWindow& wrapped);
// Shows the window in front of the others of its layer, its content drawn.
void ShowCocoaWindow(const CocoaWindow& wrapped);

// The window's content as an image of its content's size, after showing it
// as ShowCocoaWindow does: the pixels its surface holds, or those the
// toolbox draws for a window without one (platform/toolbox/window_content.h),
// opaque, with white where a smaller surface leaves the content uncovered,
// as the desktop shows it. An overlay window's translucent pixels keep their
// alpha. Empty for a wrap of nothing or a content without area.
cg::ArgbImage CaptureWindowImage(const CocoaWindow& wrapped);

}  // namespace bw::platform
