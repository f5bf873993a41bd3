// The one pop-up window the older palettes' drop-down controls share:
// invisible and frameless until a drop-down shows it. The shell makes it at
// start-up and disposes of it at quit; the drawers hide it on a press
// outside it. Null while there is none. Main thread only.
#pragma once

#include "platform/toolbox/window.h"

bw::platform::WindowRef& popup_window();
