#include "app/menus/BrushSizeKeys.h"

namespace Quarn::Brushwerk::Menus {
namespace {

void fired(void*) {
  BrushSizeTimer& t = brush_size_timer();
  t.timer = 0;
  if (t.finish != nullptr) t.finish();
}

}  // namespace

BrushSizeTimer& brush_size_timer() {
  static BrushSizeTimer t;
  return t;
}

void restart_brush_size_timer(void (*finish)()) {
  BrushSizeTimer& t = brush_size_timer();
  bw::platform::RemoveEventLoopTimer(t.timer);
  t.finish = finish;
  t.timer = bw::platform::InstallEventLoopTimer(t.delay, &fired, nullptr);
}

void reset_brush_size_keys_for_tests() {
  bw::platform::RemoveEventLoopTimer(brush_size_timer().timer);
  brush_size_timer() = BrushSizeTimer{};
}

}  // namespace Quarn::Brushwerk::Menus
