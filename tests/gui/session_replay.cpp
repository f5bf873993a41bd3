// The headless half of the Xvfb session test: plays the input the test
// gives xdotool into a headless run of the application, through a display
// driver that posts the toolbox events the X11 display posts for that
// input, and writes the desktop as the run then shows it where the X side
// captures the root window.
//
//   session_replay STEPS SHOTS [brushwerk options and FILEs]
//
// STEPS holds one step a line: "shot NAME" writes SHOTS/NAME.png; any other
// line is an xdotool command line of these words: mousemove X Y,
// mousedown B, mouseup B, click B (1 the left button, 4 and 5 the wheel up
// and down), keydown K, keyup K (K: ctrl, shift, alt or super). A step
// runs once the run has been idle a while (at once while the button is
// held: a tracking loop waits for it); after the last the run is asked
// to quit, as the window manager's close does. The exit status is the
// run's; 2 when the steps cannot be read, a picture cannot be written or
// the run ended before its last step.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/HeadlessRunner.h"
#include "platform/display/x11/x11_input.h"
#include "platform/os/clock.h"
#include "platform/toolbox/appleevents.h"
#include "platform/toolbox/desktop.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace session_replay_detail {

namespace pf = bw::platform;
namespace x11 = bw::platform::x11;

constexpr uint32_t kCoreClass = 0x61657674;  // 'aevt'
constexpr uint32_t kQuitId = 0x71756974;     // 'quit'
// A step waits for this long without input pending: what an event started
// (updates, the views' idle timers) is drawn by then.
constexpr double kSettleSeconds = 0.3;

// The keysyms and modifier masks of the keys a step may hold.
struct HeldKey {
  const char* name;
  uint32_t keysym;
  uint32_t mask;
};
constexpr HeldKey kHeldKeys[] = {
    {"ctrl", 0xFFE3, 4}, {"shift", 0xFFE1, 1}, {"alt", 0xFFE9, 8}, {"super", 0xFFEB, 64}};

struct Replay {
  std::vector<std::string> steps;
  std::string shots;
  size_t next = 0;
  double quiet_since = -1;
  bool quit_sent = false;
  bool failed = false;
  int32_t h = 0, v = 0;
  bool button_down = false;
  uint32_t x_state = 0;  // the X modifier state the keys held make
};

Replay& replay() {
  static Replay r;
  return r;
}

void fail(const std::string& why) {
  std::fprintf(stderr, "session_replay: %s\n", why.c_str());
  replay().failed = true;
}

// As the X11 display posts a pointer event: located at the pointer, dated
// now, with the modifiers of the keys held.
void post_pointer(uint32_t kind) {
  Replay& r = replay();
  pf::PointerEvent p;
  p.eventClass = pf::PointerEventClass::Mouse;
  p.kind = kind;
  p.timeSeconds = pf::MonotonicSeconds();
  p.hasLocation = true;
  p.h = r.h;
  p.v = r.v;
  p.hasSubPixelLocation = true;
  p.x = float(r.h);
  p.y = float(r.v);
  p.modifiers = x11::mac_modifiers(r.x_state);
  pf::PostPointerEvent(p);
}

void post_wheel(int32_t delta) {
  Replay& r = replay();
  pf::ApplicationEvent wheel;
  wheel.event_class = pf::kEventClassMouse;
  wheel.kind = pf::kEventMouseWheelMoved;
  wheel.has_location = true;
  wheel.h = r.h;
  wheel.v = r.v;
  wheel.has_modifiers = true;
  wheel.modifiers = x11::mac_modifiers(r.x_state);
  wheel.has_wheel_delta = true;
  wheel.wheel_delta = delta;
  pf::SendApplicationEvent(wheel);
}

// A key event carries the modifier state from before it, as X's do.
void post_key(const HeldKey& key, bool down) {
  Replay& r = replay();
  const uint8_t key_code = x11::mac_key_code(key.keysym);
  const uint8_t char_code = x11::mac_char_code(key.keysym, "");
  pf::EventRecord e;
  e.what = down ? pf::kKeyDownEvent : pf::kKeyUpEvent;
  e.message = uintptr_t(char_code) | (uintptr_t(key_code == x11::kNoKeyCode ? 0 : key_code) << 8);
  e.unicode = pf::typed_key_character("", char_code);
  e.h = r.h;
  e.v = r.v;
  e.modifiers = uint16_t(x11::mac_modifiers(r.x_state));
  pf::PostEvent(e);
  r.x_state = down ? r.x_state | key.mask : r.x_state & ~key.mask;
}

void button(int button, bool down) {
  Replay& r = replay();
  if (button == 4 || button == 5) {
    if (down) post_wheel(button == 4 ? 1 : -1);
    return;
  }
  if (button != 1) return;  // the X11 display takes no other button
  r.button_down = down;
  post_pointer(down ? pf::kMouseDown : pf::kMouseUp);
}

bool run_xdotool_words(std::istringstream& in) {
  Replay& r = replay();
  std::string word;
  while (in >> word) {
    if (word == "mousemove") {
      if (!(in >> r.h >> r.v)) return false;
      post_pointer(r.button_down ? pf::kMouseDragged : pf::kMouseMoved);
    } else if (word == "mousedown" || word == "mouseup" || word == "click") {
      int b = 0;
      if (!(in >> b)) return false;
      if (word != "mouseup") button(b, true);
      if (word != "mousedown") button(b, false);
    } else if (word == "keydown" || word == "keyup") {
      std::string name;
      if (!(in >> name)) return false;
      const HeldKey* key = nullptr;
      for (const HeldKey& k : kHeldKeys)
        if (name == k.name) key = &k;
      if (key == nullptr) return false;
      post_key(*key, word == "keydown");
    } else {
      return false;
    }
  }
  return true;
}

void run_step(const std::string& line) {
  std::istringstream in(line);
  std::string first;
  in >> first;
  if (first == "shot") {
    std::string name;
    in >> name;
    const std::string path = replay().shots + "/" + name + ".png";
    if (name.empty() || !pf::compose_desktop().WritePng(path))
      fail("the picture '" + path + "' cannot be written");
    return;
  }
  std::istringstream words(line);
  if (!run_xdotool_words(words)) fail("a step cannot be played: " + line);
}

void send_quit() {
  pf::AppleEvent quit;
  quit.event_class = kCoreClass;
  quit.event_id = kQuitId;
  pf::AESend(pf::CurrentProcessSerialNumber(), quit);
}

void read_input() {
  Replay& r = replay();
  if (r.quit_sent) return;
  const double now = pf::MonotonicSeconds();
  if (pf::PendingEventCount() != 0 || pf::PendingPointerEventCount() != 0) {
    r.quiet_since = -1;
    return;
  }
  // With the button held a tracking loop waits for the drag's next step.
  if (r.quiet_since < 0) r.quiet_since = now;
  if (!r.button_down && now - r.quiet_since < kSettleSeconds) return;
  r.quiet_since = -1;
  if (r.next < r.steps.size() && !r.failed) {
    run_step(r.steps[r.next++]);
    return;
  }
  r.quit_sent = true;
  send_quit();
}

void wait_input(uint32_t milliseconds) {
  usleep(std::min<uint32_t>(milliseconds, pf::kDisplayWaitSliceMs) * 1000);
  read_input();
}

void present() {}

bool connected() {
  return true;
}

const pf::DisplayDriver kReplayDriver = {&read_input, &wait_input, &present, &connected};

}  // namespace session_replay_detail

int main(int argc, char** argv) {
  namespace d = session_replay_detail;
  if (argc < 3) {
    std::fprintf(stderr, "usage: session_replay STEPS SHOTS [brushwerk options] [FILE...]\n");
    return kExitUsage;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "session_replay: %s: the steps cannot be read\n", argv[1]);
    return kExitUsage;
  }
  d::Replay& r = d::replay();
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') r.steps.push_back(line);
  r.shots = argv[2];
  RunnerOptions options;
  std::string error;
  if (!parse_runner_options(std::vector<std::string>(argv + 3, argv + argc), &options, &error)) {
    std::fprintf(stderr, "session_replay: %s\n", error.c_str());
    return kExitUsage;
  }
  options.headless = true;
  bw::platform::SetDisplayDriver(&d::kReplayDriver);
  const int status = run_application(options);
  bw::platform::SetDisplayDriver(nullptr);
  if (r.failed) return kExitUsage;
  if (r.next < r.steps.size()) {
    std::fprintf(stderr, "session_replay: the run ended before step %zu: %s\n", r.next + 1,
                 r.steps[r.next].c_str());
    return kExitUsage;
  }
  return status;
}
