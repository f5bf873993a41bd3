// The frame of the Brush Creator window's scratch pad: the area where the
// window's own document is shown and painted on with the ordinary tools.
// It only draws a grey outline and keeps the grow box's corner clear; clicks
// and the cursor fall through to the document window beneath, where the
// current tool paints. It does not own the document.
//
// Main thread only.
#pragma once

#include "app/brushcreator/BLView.h"

class canvas;

namespace Quarn::Brushwerk::BrushCreator {

inline constexpr uint32_t kScratchPadFrameColour = 0x838383;

class BLScratchPad : public BLView {
 public:
  BLScratchPad(const QDRect& frame, canvas* document);

  void DrawSelf() override;
  bool ClickSelf(const bw::platform::EventRecord& event) override;
  bool MouseMovedSelf(const bw::platform::EventRecord& event) override;

  canvas* Document() const { return document_; }

 private:
  canvas* document_;
};

}  // namespace Quarn::Brushwerk::BrushCreator
