// The Glass Distortion dialog (90) and the menu command that runs it: the
// strength (as log2 of the scale, -1 to 4), the samples, the direction and
// the softening as value fields, the map source, the displacement type and
// the sampling quality as pop-ups, and the inverse box. The map source lists
// the four sources (the clone sources dimmed without a clone source) and
// then the document's mask channels. The preview shows the settings over a
// square of the target (a drag moves it), and the map strength it measures
// is the one the run uses. OK applies the effect as one undo step and
// records "glass_distortion"; Cancel puts every setting back as it was when
// the dialog opened.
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
