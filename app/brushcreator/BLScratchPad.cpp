#include "app/brushcreator/BLScratchPad.h"

namespace Quarn::Brushwerk::BrushCreator {

BLScratchPad::BLScratchPad(const QDRect& frame, canvas* document)
    : BLView(frame), document_(document) {}

void BLScratchPad::DrawSelf() {
  BLPort* port = GetPort();
  if (port == nullptr) return;
  const QDRect& f = Frame();
  if (rect_is_empty(f)) return;
  port->SetDefaultColors();
  const int32_t right = f.right - 1;
  const int32_t bottom = f.bottom - 1;
  port->Line(f.left, f.top, right, f.top, kScratchPadFrameColour);
  port->Line(f.left, bottom, right, bottom, kScratchPadFrameColour);
  port->Line(f.left, f.top, f.left, bottom, kScratchPadFrameColour);
  port->Line(right, f.top, right, bottom, kScratchPadFrameColour);
  // The grow box's corner.
  port->EraseRect(QDRect{int16_t(f.bottom - 16), int16_t(f.right - 16), int16_t(f.bottom - 1),
                         int16_t(f.right - 1)});
}

bool BLScratchPad::ClickSelf(const bw::platform::EventRecord&) {
  return false;
}

bool BLScratchPad::MouseMovedSelf(const bw::platform::EventRecord&) {
  return false;
}

}  // namespace Quarn::Brushwerk::BrushCreator
