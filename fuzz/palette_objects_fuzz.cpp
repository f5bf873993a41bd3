// The older palettes' object records and their pictures: the first byte
// picks a 'Z7PC' picture or a 'Z7P8' mask (taken as the resource layer
// hands it over, refused when its header claims more than the block holds,
// then drawn), or the record of one of the kinds built here (read, drawn in
// every phase, written back). None reads or writes outside its block.
#include <cstring>
#include <memory>
#include <vector>

#include "app/palettes/IconRadioButtons.h"
#include "app/palettes/PaletteBuilder.h"
#include "app/palettes/PaletteButtons.h"
#include "app/palettes/PalettePictures.h"
#include "app/palettes/PaletteRects.h"
#include "foundation/VXFlippers.h"
#include "fuzz/fuzz_support.h"
#include "platform/os/memory.h"
#include "platform/toolbox/surface.h"

namespace bp = bw::platform;

namespace {

void draw_all(palette_obj_base& o) {
  o.bounds_ = {2, 2, 14, 14};
  o.frame = o.bounds_;
  bp::Surface surface(16, 16);
  PaletteDrawTarget target{&surface, 0, 0};
  for (const int16_t phase : {kPaletteShadowPhase, kPalettePixelPhase, kPaletteDrawPhase})
    o.draw(target, {0, 0, 16, 16}, phase);
}

void Picture(const uint8_t* data, size_t size, bool mask) {
  bp::Handle h = bp::NewHandle(bp::Size(size));
  if (h == nullptr) return;
  if (size > 0) std::memcpy(*h, data, size);
  if (!mask) RunResourceFlipper(kPalettePictureType, 1, *h, uint32_t(size), false);
  if (mask) {
    palettes::shaped_shadow_object shadow;
    if (shadow.mask.take_stored(h, 1, true)) draw_all(shadow);
  } else {
    palettes::mini_btn_object mini;
    if (mini.picture.take_stored(h, 1, false)) draw_all(mini);
  }
}

template <class Kind>
void Record(const uint8_t* data, size_t size) {
  Kind o;
  if (size < size_t(o.record_size())) return;  // the reader never passes a short record
  o.read_record({data, size_t(o.record_size())});
  draw_all(o);
  std::vector<uint8_t> back;
  o.write_record(back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool flippers = (InstallResourceFlippers(), true);
  (void)flippers;
  bwfuzz::Input input(data, size);
  const uint8_t reader = input.Byte();
  const uint8_t* rest = input.Rest();
  const size_t left = input.Left();
  switch (reader % 9) {
    case 0:
      Picture(rest, left, false);
      break;
    case 1:
      Picture(rest, left, true);
      break;
    case 2:
      Record<palettes::check_box_object>(rest, left);
      break;
    case 3:
      Record<palettes::button_2_state_object>(rest, left);
      break;
    case 4:
      Record<palettes::mini_btn_object>(rest, left);
      break;
    case 5:
      Record<palettes::rect_flat_color_object>(rest, left);
      break;
    case 6:
      Record<palettes::rect_program_object>(rest, left);
      break;
    case 7:
      Record<palettes::rect_rb_icon_X_object>(rest, left);
      break;
    default:
      Record<palettes::quickdraw_rect_object>(rest, left);
      break;
  }
  return 0;
}
