// Text in a chosen installed face (a face id of platform/os/fonts.h), measured,
// wrapped and drawn the way the theme's text is (controls.h): advances summed
// in floating point, unhinted outlines, greyscale antialiasing. The theme's
// routines are these with the theme's face. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/qd.h"

namespace bw::platform {

// The face the theme's text uses (the system family's regular face); -1
// when none is installed.
int32_t ThemeTextFace();
// The lines `text` takes in `width` pixels at `size` pixels (0: the system
// size), broken at spaces and at line ends; a word longer than a line stays
// whole on its own line. Without a face (-1) every line fits.
std::vector<std::wstring> WrapTextInFace(int32_t face, const std::wstring& text, int16_t size,
                                         int32_t width);
// Fills one line of `text` in `face` at `size` pixels (0: the system size)
// in `colour`, its top-left at (left, top) of the context. kParamErr
// without a face or context.
OSStatus DrawTextLineInFace(cg::Context* context, int32_t face, const std::wstring& text,
                            int16_t size, double left, double top,
                            const cg::ColorComponents& colour);

}  // namespace bw::platform
