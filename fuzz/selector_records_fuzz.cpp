// The selectors' stored bytes: the first byte picks a 'PIKT' pixel handle
// (flipped from file order, refused when its header claims more than the
// block holds, then drawn into a small window, centred and copied) or a
// 'DDSS' state record (applied to a selector; a record of a mode outside
// 1-3 or shorter than 12 bytes changes nothing). Neither reads or writes
// outside its block.
#include <cstring>
#include <memory>

#include "app/palettes/DropDownList.h"
#include "app/palettes/SelectorDrawing.h"
#include "fuzz/fuzz_support.h"
#include "platform/os/memory.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace {

void Pikt(const uint8_t* data, size_t size) {
  bp::Handle h = bp::NewHandle(bp::Size(size));
  if (h == nullptr) return;
  if (size > 0) std::memcpy(*h, data, size);
  if (palettes::flip_pixel_handle(h, true)) {
    bp::Surface surface(16, 16);
    bp::Window window;
    window.surface = &surface;
    const QDRect bounds = palettes::pixel_handle_bounds(h);
    palettes::AlphaBlit(&window, h, bounds, QDRect{0, 0, 16, 16}, palettes::kDimmedFade);
    palettes::copy_pixel_handle(&window, h, bounds, QDRect{0, 0, 16, 16});
    palettes::flip_pixel_handle(h, false);
  }
  bp::DisposeHandle(h);
}

void State(const uint8_t* data, size_t size) {
  if (size < 12) return;  // a short record is no state
  palettes::CDropDownListControl selector;
  selector.ApplySavedState(data);
  uint8_t back[12];
  selector.GetStateRecord(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  if ((reader & 1) == 0)
    Pikt(input.Rest(), input.Left());
  else
    State(input.Rest(), input.Left());
  return 0;
}
