#include "app/framework/mac/BrushDrag.h"

#include "platform/os/clock.h"
#include "platform/toolbox/drag.h"
#include "platform/toolbox/events.h"

namespace bp = bw::platform;

namespace Quarn::Brushwerk::Framework::Mac {

bool StartBrushDrag(const uint8_t* brushEntry, const bp::cg::ArgbImage* picture,
                    const QDPoint* start, const uint32_t* modifiers, bool zoomBack) {
  if (brushEntry == nullptr) return false;
  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  QDPoint at{0, 0};
  if (start != nullptr)
    at = *start;
  else
    bp::GetGlobalMouse(&at);
  press.h = at.h;
  press.v = at.v;
  press.modifiers = uint16_t(modifiers != nullptr ? *modifiers : bp::GetCurrentKeyModifiers());
  press.when = bp::TickCount();
  bp::DragRef drag = nullptr;
  if (bp::NewDrag(&drag) != bp::kNoErr) return false;
  if (bp::AddDragItemFlavor(drag, 1, bp::kFlavorBrushEntry, brushEntry, kBrushTransferRecordBytes,
                            0) != bp::kNoErr) {
    bp::DisposeDrag(drag);
    return false;
  }
  bool imageSet = true;
  if (picture != nullptr) {
    const bp::cg::ArgbImage copy = bp::cg::AlphaScaledImage(*picture, 1.0);
    imageSet = bp::SetDragImageWithCGImage(
                   drag, copy, bp::HIPoint{-float(copy.width) / 2, -float(copy.height) / 2},
                   bp::kDragOpaqueTranslucency) == bp::kNoErr;
  }
  if (!zoomBack) bp::ChangeDragBehaviors(drag, 0, bp::kDragBehaviorZoomBackAnimation);
  bp::TrackDrag(drag, &press, nullptr);
  bp::DisposeDrag(drag);
  bp::SetThemeCursor(bp::kThemeArrowCursor);
  return imageSet;
}

}  // namespace Quarn::Brushwerk::Framework::Mac
