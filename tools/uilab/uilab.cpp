// uilab: lays out one layout file headless, in a window of its own, with
// the native peers the application registers, and shows what they made.
//
//   uilab LAYOUT [--window WxH] [--dump controls] [--dump events]
//         [--input FILE] [--clock virtual|real] [--screenshot PNG]
//   uilab --list-tags
//   uilab --help
//
// The layout's elements are made under a host that owns the window (its
// content WxH pixels, 400 x 300 unless given; a layout's coordinates are
// the content's). --list-tags writes the tags a layout may use (those with
// a registered creator), one a line in byte order, and needs no layout.
// --dump controls writes the window's controls, one line each (kind, left
// top right bottom in content coordinates, value, visible and enabled
// flags). --input plays mouse input on the window, one command a line, in
// content coordinates:
//   down H V     a press (click count 1, or the one `count` set)
//   move H V     the mouse moved there; between a press and its release,
//                the moves are what the pressed control tracks
//   up H V       the release
//   wait MS      time passes; the event-loop timers that fall due fire
//   count N      the next press's click count (1 to 9)
// Blank lines and lines starting with '#' are skipped. The whole file is
// read before anything is played, so a bad line plays nothing. --clock
// virtual runs the time on the toolbox's virtual clock from 0, so a `wait`
// takes no time and timings repeat exactly; real (the default) waits.
// --dump events writes each button event as it happens, "MS EVENT button
// N": MS the milliseconds since the input began, EVENT one of OnPress,
// OnRelease (the press and release notices of the buttons that are the
// layout's own top elements), OnClick, OnDoubleClick, OnClickAndHold and
// OnBeginDrag (every button), N the button's place among the layout's
// buttons, counted from 1 in the order of the file. --screenshot draws the
// content as the desktop shows the window (white, then every visible
// control back to front, in its own drawing or the standard look) and
// writes it as a PNG file (a temporary beside it, synced and renamed over
// it), after the input.
//
// A layout, input or picture that cannot be read or written is one line on
// stderr, "uilab: FILE: reason" (with ":LINE" for an input line). Exit
// status: 0 on success (and for --help), 1 when the layout or the input
// could not be read or the picture not written, 2 on a usage error.

#include <time.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/databinding/Event.h"
#include "app/databinding/EventResponder.h"
#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/MacObject.h"
#include "app/framework/widgets/Button.h"
#include "app/framework/widgets/MouseResponder.h"
#include "app/shell/shell_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "platform/toolbox/window_content.h"
#include "tools/tool_options.h"

namespace {

namespace bp = bw::platform;
namespace db = Quarn::Brushwerk::DataBinding;
namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

constexpr const char* kUsage =
    "usage: uilab LAYOUT [--window WxH] [--dump controls] [--dump events]\n"
    "             [--input FILE] [--clock virtual|real] [--screenshot PNG]\n"
    "       uilab --list-tags\n"
    "       uilab --help | --version\n";

// Where the run's time starts: the milliseconds of the events.
struct Clock {
  bool virtual_time = false;
  double start = 0;
  uint64_t Milliseconds() const {
    if (virtual_time) return uint64_t(bp::TickCount()) * 1000 / 60;
    return uint64_t((bp::MonotonicSeconds() - start) * 1000.0 + 0.5);
  }
};

// The press and release notices of the host's own children, written when
// events are dumped; each goes back to the child that sent it, as an
// unlinked container sends it.
class Host : public fw::Object, public mac::IMacObject, public fw::MouseResponder {
 public:
  Host(int32_t width, int32_t height) : Object(nullptr) {
    Width().Set(width);
    Height().Set(height);
    window = bp::NewWindow({0, 0, width, height}, "uilab", true, 0, true, false, 0);
  }
  ~Host() override {
    // The peers dispose of their controls before the window goes.
    while (!GetChildren().empty()) {
      fw::IFrameworkObject* child = GetChildren().back();
      RemoveChild(child);
      delete child;
    }
    bp::DisposeWindow(window);
  }
  mac::WindowRef GetWindow() override { return window; }
  mac::ControlRef GetControl() override {
    mac::ControlRef root = nullptr;
    bp::GetRootControl(window, &root);
    return root;
  }
  bool EmbedsChildren() override { return false; }

  void OnMouseEnter(MouseResponder* source) override { source->OnMouseEnter(source); }
  void OnMouseLeave(MouseResponder* source) override { source->OnMouseLeave(source); }
  void OnMouseDown(MouseResponder* source) override {
    Note(source, "OnPress");
    source->OnMouseDown(source);
  }
  void OnMouseUp(MouseResponder* source) override {
    Note(source, "OnRelease");
    source->OnMouseUp(source);
  }

  void Note(const void* button, const char* what) {
    if (clock == nullptr) return;
    const auto found = numbers.find(button);
    if (found == numbers.end()) return;
    std::printf("%" PRIu64 " %s button %d\n", clock->Milliseconds(), what, found->second);
    std::fflush(stdout);
  }

  bp::WindowRef window = nullptr;
  // Set while events are dumped.
  const Clock* clock = nullptr;
  // Each button by its framework object, its event sender and its mouse
  // responder: the numbers of the dump.
  std::map<const void*, int> numbers;
};

// Writes every event of the buttons it is attached to.
class EventWriter : public db::IEventResponder {
 public:
  explicit EventWriter(Host* host) : host_(host) {}
  const std::string& GetName() const override { return name_; }
  void HandleEvent(db::IEvent* event, db::IEventSender* sender, db::IEventArguments*) override {
    const char* what = nullptr;
    if (dynamic_cast<db::EventClick*>(event) != nullptr)
      what = "OnClick";
    else if (dynamic_cast<db::EventDoubleClick*>(event) != nullptr)
      what = "OnDoubleClick";
    else if (dynamic_cast<db::EventClickAndHold*>(event) != nullptr)
      what = "OnClickAndHold";
    else if (dynamic_cast<db::EventDrag*>(event) != nullptr)
      what = "OnBeginDrag";
    if (what != nullptr) host_->Note(sender, what);
  }

 private:
  Host* host_;
  std::string name_;
};

void number_buttons(fw::IFrameworkObject* object, Host& host, EventWriter& writer, int* next) {
  for (fw::IFrameworkObject* child : object->GetChildren()) {
    if (auto* button = dynamic_cast<fw::Button*>(child)) {
      const int n = ++*next;
      host.numbers[button] = n;
      host.numbers[static_cast<db::IEventSender*>(button)] = n;
      host.numbers[static_cast<fw::MouseResponder*>(button)] = n;
      button->GetClickEvent().AddResponder(&writer);
      button->GetDoubleClickEvent().AddResponder(&writer);
      button->GetClickAndHoldEvent().AddResponder(&writer);
      button->GetDragEvent().AddResponder(&writer);
    }
    number_buttons(child, host, writer, next);
  }
}

struct InputLine {
  enum Kind { kDown, kMove, kUp, kWait, kCount } kind;
  int32_t a = 0, b = 0;
};

// Whole decimal numbers only; `low` to `high`.
bool read_number(std::istringstream& in, int64_t low, int64_t high, int32_t* out) {
  std::string word;
  if (!(in >> word) || word.empty()) return false;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (*end != '\0' || value < low || value > high) return false;
  *out = int32_t(value);
  return true;
}

bool read_input(const std::string& path, std::vector<InputLine>* lines) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "uilab: %s: the input cannot be read\n", path.c_str());
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(file, text); ++number) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::string command;
    if (!(in >> command) || command[0] == '#') continue;
    InputLine line{InputLine::kDown};
    bool ok = true;
    const char* wants = "";
    if (command == "down" || command == "move" || command == "up") {
      line.kind = command == "down"   ? InputLine::kDown
                  : command == "move" ? InputLine::kMove
                                      : InputLine::kUp;
      ok = read_number(in, -32768, 32767, &line.a) && read_number(in, -32768, 32767, &line.b);
      wants = "two whole numbers, H and V";
    } else if (command == "wait") {
      line.kind = InputLine::kWait;
      ok = read_number(in, 0, 3600000, &line.a);
      wants = "milliseconds from 0 to 3600000";
    } else if (command == "count") {
      line.kind = InputLine::kCount;
      ok = read_number(in, 1, 9, &line.a);
      wants = "a click count from 1 to 9";
    } else {
      std::fprintf(stderr, "uilab: %s:%d: no command \"%s\"\n", path.c_str(), number,
                   command.c_str());
      return false;
    }
    std::string extra;
    if (ok && (in >> extra)) ok = false;
    if (!ok) {
      std::fprintf(stderr, "uilab: %s:%d: %s wants %s\n", path.c_str(), number, command.c_str(),
                   wants);
      return false;
    }
    lines->push_back(line);
  }
  return true;
}

void pass_time(uint32_t milliseconds, const Clock& clock) {
  if (clock.virtual_time) {
    // Tick by tick, so each timer fires at its own time.
    const uint32_t ticks = uint32_t((uint64_t(milliseconds) * 60 + 500) / 1000);
    for (uint32_t i = 0; i < ticks; ++i) {
      bp::SetVirtualTickCount(bp::TickCount() + 1);
      bp::fire_due_event_loop_timers();
    }
    return;
  }
  const double until = bp::MonotonicSeconds() + milliseconds / 1000.0;
  while (bp::MonotonicSeconds() < until) {
    const timespec slice{0, 1000000};
    nanosleep(&slice, nullptr);
    bp::fire_due_event_loop_timers();
  }
  bp::fire_due_event_loop_timers();
}

void play(const std::vector<InputLine>& lines, bp::WindowRef window, const Clock& clock) {
  QDRect content{};
  bp::GetWindowBounds(window, bp::kWindowContentRgn, &content);
  const auto global_h = [&](int32_t h) { return int32_t(content.left) + h; };
  const auto global_v = [&](int32_t v) { return int32_t(content.top) + v; };
  bp::SetMouseCoalescingEnabled(false);
  uint32_t count = 1;
  bool down = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const InputLine& line = lines[i];
    switch (line.kind) {
      case InputLine::kDown: {
        // What the mouse does while it is held is in the queue when the
        // press arrives, as a person's moves are when the pressed control
        // tracks them.
        for (size_t j = i + 1; j < lines.size() && lines[j].kind == InputLine::kMove; ++j) {
          bp::PointerEvent moved;
          moved.kind = bp::kMouseDragged;
          moved.hasLocation = true;
          moved.h = global_h(lines[j].a);
          moved.v = global_v(lines[j].b);
          bp::PostPointerEvent(moved);
        }
        bp::SendMouseEvent(bp::kEventMouseDown, global_h(line.a), global_v(line.b), count, 0);
        // Moves nobody tracked are gone with the press.
        while (bp::TakeNextPointerEvent().has_value()) {
        }
        count = 1;
        down = true;
        break;
      }
      case InputLine::kMove:
        if (!down)
          bp::SendMouseEvent(bp::kEventMouseMoved, global_h(line.a), global_v(line.b), 0, 0);
        break;
      case InputLine::kUp:
        bp::SendMouseEvent(bp::kEventMouseUp, global_h(line.a), global_v(line.b), 1, 0);
        down = false;
        break;
      case InputLine::kWait:
        pass_time(uint32_t(line.a), clock);
        break;
      case InputLine::kCount:
        count = uint32_t(line.a);
        break;
    }
  }
}

bool parse_size(const std::string& text, int32_t* width, int32_t* height) {
  char* end = nullptr;
  const long w = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || (*end != 'x' && *end != 'X')) return false;
  const char* rest = end + 1;
  const long h = std::strtol(rest, &end, 10);
  if (end == rest || *end != '\0' || w < 1 || h < 1 || w > 8192 || h > 8192) return false;
  *width = int32_t(w);
  *height = int32_t(h);
  return true;
}

bool write_screenshot(Host& host, const std::string& path) {
  const int32_t w = host.Width().Resolve(), h = host.Height().Resolve();
  bp::Surface content(w, h);
  bw::platform::cg::ArgbImage image = bw::platform::cg::MakeArgbImage(w, h);
  if (!bp::draw_window_content(host.window, &content) || image.pixels.size() != size_t(w) * h) {
    std::fprintf(stderr, "uilab: %s: the picture cannot be made\n", path.c_str());
    return false;
  }
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = 0xFF000000u | (content.pixels()[i] & 0xFFFFFFu);
  std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> picture(
      Quarn::Brushwerk::Utility::NativePicture::FromImage(image));
  std::string error;
  if (picture == nullptr || !picture->SaveAsPNG(path, &error)) {
    std::fprintf(stderr, "uilab: %s: %s\n", path.c_str(),
                 error.empty() ? "the picture cannot be written" : error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string layout, screenshot, input;
  bool dumpControls = false, dumpEvents = false, listTags = false, virtualClock = false;
  int32_t width = 400, height = 300;
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "uilab", kUsage); done >= 0)
    return done;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--list-tags") {
      listTags = true;
    } else if (arg == "--window" && hasValue) {
      if (!parse_size(argv[++i], &width, &height)) {
        std::fprintf(stderr, "uilab: --window wants WxH, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--dump" && hasValue) {
      const std::string what = argv[++i];
      if (what == "controls") {
        dumpControls = true;
      } else if (what == "events") {
        dumpEvents = true;
      } else {
        std::fprintf(stderr, "uilab: nothing to dump by the name \"%s\"\n", what.c_str());
        return 2;
      }
    } else if (arg == "--clock" && hasValue) {
      const std::string which = argv[++i];
      if (which != "virtual" && which != "real") {
        std::fprintf(stderr, "uilab: --clock wants virtual or real, not \"%s\"\n", which.c_str());
        return 2;
      }
      virtualClock = which == "virtual";
    } else if (arg == "--input" && hasValue) {
      input = argv[++i];
    } else if (arg == "--screenshot" && hasValue) {
      screenshot = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && layout.empty()) {
      layout = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (layout.empty() && !listTags) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<InputLine> lines;
  if (!input.empty() && !read_input(input, &lines)) return 1;
  wire_application();
  if (listTags) {
    for (const std::string& tag : fw::ItemFactory::RegisteredTags())
      std::printf("%s\n", tag.c_str());
    if (layout.empty()) return 0;
  }
  Clock clock;
  clock.virtual_time = virtualClock;
  if (virtualClock) bp::SetVirtualTickCount(0);
  Host host(width, height);
  if (fw::CreateObjectFromLayout(layout, &host) == nullptr) {
    std::fprintf(stderr, "uilab: %s: the layout cannot be read\n", layout.c_str());
    return 1;
  }
  // Gone before the buttons it listens to.
  EventWriter writer(&host);
  int buttons = 0;
  number_buttons(&host, host, writer, &buttons);
  if (dumpControls) std::fputs(bp::dump_controls(host.window).c_str(), stdout);
  clock.start = bp::MonotonicSeconds();
  if (dumpEvents) host.clock = &clock;
  play(lines, host.window, clock);
  host.clock = nullptr;
  if (!screenshot.empty() && !write_screenshot(host, screenshot)) return 1;
  return 0;
}
