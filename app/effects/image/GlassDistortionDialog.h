// The Glass Distortion dialog (90) and the menu command that runs it: the
// strength (as log2 of the scale, -1 to 4), the samples, the direction and
// the softening as value fields, the map source, the displacement type and
// the sampling quality as pop-ups, and the inverse box. OK applies the
// effect as one undo step and records "glass_distortion"; Cancel puts every
// setting back as it was when the dialog opened.
//
// Main thread only.
#pragma once

#include "app/services/Status.h"

namespace fximage {

// The scale a strength field value stands for: 2^value.
float glass_scale_from_strength(float strength);

// The menu command: the dialog first when `interactive`, else the current
// settings.
Status glass_distortion_command(bool interactive);

}  // namespace fximage
