// A brush dragged out of a list or the brush bar: one item of the 'brus'
// flavour holding the brush transfer record's kBrushTransferRecordBytes
// bytes, the picture (if any) under the pointer at full alpha, centred on
// it. The drag starts at `start` (global) or the pointer, with `modifiers`
// or the keys held now; without `zoomBack` a failed drop does not animate
// back. False when the drag or its item cannot be made or the picture
// cannot be set. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/brushes/BrushTransferRecord.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/qd.h"

namespace Quarn::Brushwerk::Framework::Mac {

bool StartBrushDrag(const uint8_t* brushEntry, const bw::platform::cg::ArgbImage* picture,
                    const QDPoint* start, const uint32_t* modifiers, bool zoomBack);

}  // namespace Quarn::Brushwerk::Framework::Mac
