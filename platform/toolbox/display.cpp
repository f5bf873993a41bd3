#include "platform/toolbox/display.h"

#include <algorithm>
#include <cmath>

#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bw::platform {
namespace {

std::vector<DisplayInfo> default_displays() {
  DisplayInfo d;
  d.bounds = {0, 0, 1024, 768};
  d.main = true;
  return {d};
}

struct Displays_ {
  std::vector<DisplayInfo> list;
  int32_t main_index = 0;
};

Displays_& displays_state();

void complete(Displays_& s) {
  s.main_index = 0;
  for (size_t i = 0; i < s.list.size(); ++i) {
    if (s.list[i].main) {
      s.main_index = static_cast<int32_t>(i);
      break;
    }
  }
  for (size_t i = 0; i < s.list.size(); ++i) {
    DisplayInfo& d = s.list[i];
    d.main = static_cast<int32_t>(i) == s.main_index;
    if (d.work_area.right > d.work_area.left && d.work_area.bottom > d.work_area.top) continue;
    d.work_area = d.bounds;
    if (d.main) d.work_area.top = std::min(d.bounds.top + kMenuBarHeight, d.bounds.bottom);
  }
}

Displays_& displays_state() {
  static Displays_ s = [] {
    Displays_ made;
    made.list = default_displays();
    complete(made);
    return made;
  }();
  return s;
}

}  // namespace

void SetHeadlessDisplays(std::vector<DisplayInfo> displays) {
  Displays_& s = displays_state();
  s.list = displays.empty() ? default_displays() : std::move(displays);
  complete(s);
}

const std::vector<DisplayInfo>& Displays() {
  return displays_state().list;
}

int32_t MainDisplayIndex() {
  return displays_state().main_index;
}

int32_t MenuBarHeight() {
  return kMenuBarHeight;
}

float DisplayPixelsPerInch(int32_t index) {
  const Displays_& s = displays_state();
  const DisplayInfo& main = s.list[static_cast<size_t>(s.main_index)];
  if (main.width_mm > 0 && main.height_mm > 0) {
    const float x = static_cast<float>(main.bounds.right - main.bounds.left) * 25.4f /
                    static_cast<float>(main.width_mm);
    const float y = static_cast<float>(main.bounds.bottom - main.bounds.top) * 25.4f /
                    static_cast<float>(main.height_mm);
    return std::max(x, y);
  }
  const bool known = index >= 0 && static_cast<size_t>(index) < s.list.size();
  const int32_t width = known ? s.list[static_cast<size_t>(index)].work_area.right -
                                    s.list[static_cast<size_t>(index)].work_area.left
                              : 0;
  const float nominal = width <= 1023 ? 72.0f : width <= 1679 ? 96.0f : 120.0f;
  return nominal * (known ? s.list[static_cast<size_t>(index)].scale : 1.0f);
}

Region DesktopRegion() {
  Region desk;
  const Displays_& s = displays_state();
  for (size_t i = 0; i < s.list.size(); ++i) {
    RegionRect r = s.list[i].bounds;
    if (static_cast<int32_t>(i) == s.main_index) r.top = std::min(r.top + kMenuBarHeight, r.bottom);
    desk.union_with(Region(r));
  }
  return desk;
}

namespace {
const DisplayDriver*& installed_driver() {
  static const DisplayDriver* driver = nullptr;
  return driver;
}
}  // namespace

void SetDisplayDriver(const DisplayDriver* driver) {
  installed_driver() = driver;
}

const DisplayDriver* CurrentDisplayDriver() {
  return installed_driver();
}

void SoundDisplayBell() {
  const DisplayDriver* driver = installed_driver();
  if (driver != nullptr && driver->bell != nullptr) driver->bell();
}

namespace {
DisplayProfileSource& installed_profile_source() {
  static DisplayProfileSource source = nullptr;
  return source;
}
}  // namespace

void SetDisplayProfileSource(DisplayProfileSource source) {
  installed_profile_source() = source;
}

bool DisplayICCProfile(int32_t index, std::string* bytes) {
  if (bytes != nullptr) bytes->clear();
  const DisplayProfileSource source = installed_profile_source();
  return source != nullptr && bytes != nullptr && source(index, bytes) && !bytes->empty();
}

namespace display_detail {

// Milliseconds until the next event-loop timer is due (0: one is due). Its
// tick begins partway through a tick from now, not a whole one.
uint64_t ms_until_next_timer() {
  const uint32_t ticks = ticks_until_next_event_loop_timer();
  if (ticks == UINT32_MAX) return UINT64_MAX;
  if (ticks == 0) return 0;
  double into = 0;
  if (!VirtualTickCountActive()) {
    const double now = MonotonicSeconds() * 60.0;
    into = now - std::floor(now);
  }
  return uint64_t(std::ceil((double(ticks) - into) * 1000.0 / 60.0));
}

}  // namespace display_detail

void wait_for_display_pointer_input() {
  const DisplayDriver* d = installed_driver();
  if (d == nullptr) return;
  d->read_input();
  // The event loop's timers keep running while a press is tracked, as they
  // do in the menus' and drags' own loops: a stroke's paint that waits for
  // its refresh is shown by one, not at the next sample.
  fire_due_event_loop_timers();
  // A stroke slower than its input never finds the queue empty: what it
  // drew is shown once a frame all the same (the driver keeps the rate).
  d->present();
  while (IsMouseButtonDown() && PendingPointerEventCount() == 0 && d->connected()) {
    // Woken for the next timer; at least a millisecond, so that a timer
    // due again at once does not spin the loop.
    d->wait_input(uint32_t(
        std::clamp<uint64_t>(display_detail::ms_until_next_timer(), 1, kDisplayWaitSliceMs)));
    fire_due_event_loop_timers();
    // What a timer drew is shown before the input that came meanwhile.
    d->present();
  }
}

void reset_displays_for_tests() {
  SetHeadlessDisplays({});
  SetDisplayDriver(nullptr);
  SetDisplayProfileSource(nullptr);
}

}  // namespace bw::platform
