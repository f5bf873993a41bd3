#include "app/colour/MixerControlServices.h"

#include "app/colour/MixerPad.h"
#include "app/colour/MixerPalette.h"
#include "app/framework/widgets/ColorMixerControl.h"

namespace mixer_control_services_detail {

void ensure_loaded() {
  mixer_pad().LoadOnce();
}

int32_t mouse_down(int32_t x, int32_t y, int32_t n) {
  return mixer_control_press(float(x), float(y), n);
}

int32_t mouse_drag(int32_t x, int32_t y, int32_t n) {
  return mixer_control_drag(float(x), float(y), n);
}

int32_t mouse_up(int32_t x, int32_t y, int32_t n) {
  return mixer_control_release(float(x), float(y), n);
}

void take_changed_rect(int32_t rect[4]) {
  MixerRect r;
  mixer_pad().TakeChangedRect(&r);
  // {x, y, width, height}, as the pad answers it.
  rect[0] = r.left;
  rect[1] = r.top;
  rect[2] = r.right;
  rect[3] = r.bottom;
}

const uint32_t* pixels(int32_t* width, int32_t* height) {
  const MixerPad& pad = mixer_pad();
  if (width != nullptr) *width = pad.Width();
  if (height != nullptr) *height = pad.Height();
  return pad.GetPixels();
}

int32_t tool_cursor() {
  return mixer_cursor_for_mode();
}

void set_background(uint32_t colour) {
  MixerPad& pad = mixer_pad();
  // Every draw of the control stores it: only a change tells the pad's
  // other views, or each draw would ask for another.
  if (pad.GetBackground() != colour) pad.SetBackground(colour);
}

}  // namespace mixer_control_services_detail

void install_mixer_control_operations() {
  namespace d = mixer_control_services_detail;
  Quarn::Brushwerk::Framework::MixerPadOperations operations;
  operations.ensure_loaded = &d::ensure_loaded;
  operations.mouse_down = &d::mouse_down;
  operations.mouse_drag = &d::mouse_drag;
  operations.mouse_up = &d::mouse_up;
  operations.take_changed_rect = &d::take_changed_rect;
  operations.pixels = &d::pixels;
  operations.tool_cursor = &d::tool_cursor;
  operations.set_background = &d::set_background;
  Quarn::Brushwerk::Framework::SetMixerPadOperations(&operations);
}
