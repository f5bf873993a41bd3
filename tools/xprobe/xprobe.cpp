// The X11 display's test helper: what a person looking at the screen sees,
// and the window manager's close, on the display DISPLAY names.
//
//   xprobe capture OUT.png      the root window as a PNG (the same encoder as
//                               brushwerk --screenshot), once two captures a
//                               tenth of a second apart agree (at most 5 s)
//   xprobe locate RRGGBB        "X Y": the middle of the pixels of that colour
//                               on the root window; exit 1 when none
//   xprobe count RRGGBB         how many pixels of the root window have that
//                               colour
//   xprobe close TITLE          sends WM_DELETE_WINDOW to the top-level window
//                               of that title, as a window manager's close
//   xprobe set-icc FILE         puts FILE's bytes into the root window's
//                               _ICC_PROFILE property, as a colour-management
//                               daemon publishes the display's profile
//
// Errors: "xprobe: <what>: <reason>" on stderr, exit 2.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolbox/surface.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "tools/tool_options.h"

namespace {

int fail(const std::string& what, const std::string& reason) {
  std::fprintf(stderr, "xprobe: %s: %s\n", what.c_str(), reason.c_str());
  return 2;
}

std::vector<uint32_t> grab(Display* d, int* w, int* h) {
  const ::Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  XGetWindowAttributes(d, root, &a);
  *w = a.width;
  *h = a.height;
  XImage* im = XGetImage(d, root, 0, 0, uint32_t(a.width), uint32_t(a.height), AllPlanes, ZPixmap);
  std::vector<uint32_t> px;
  if (im == nullptr) return px;
  px.resize(size_t(a.width) * size_t(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      px[size_t(y) * size_t(a.width) + size_t(x)] = uint32_t(XGetPixel(im, x, y)) & 0xFFFFFF;
  XDestroyImage(im);
  return px;
}

::Window find_titled(Display* d, ::Window parent, const std::string& title) {
  ::Window root_return = 0, parent_return = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, parent, &root_return, &parent_return, &children, &count)) return 0;
  ::Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name != nullptr) {
      if (title == name) found = children[i];
      XFree(name);
    }
    if (found == 0) found = find_titled(d, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

constexpr const char* kUsage =
    "usage: xprobe capture OUT.png | locate RRGGBB | count RRGGBB | close TITLE |\n"
    "              set-icc FILE\n"
    "       xprobe --help | --version\n";

int main(int argc, char** argv) {
  if (const int done = bw_tools::answer_help_or_version(argc, argv, "xprobe", kUsage); done >= 0)
    return done;
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1], arg = argv[2];
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return fail(command, "the X display cannot be opened");
  int status = 0;
  if (command == "capture") {
    int w = 0, h = 0;
    std::vector<uint32_t> last = grab(d, &w, &h), now;
    for (int tries = 0; tries < 50; ++tries) {
      usleep(100000);
      now = grab(d, &w, &h);
      if (now == last) break;
      last = now;
    }
    bw::platform::Surface s(w, h);
    std::copy(now.begin(), now.end(), s.pixels());
    if (now.empty() || !s.WritePng(arg)) status = fail(arg, "the capture cannot be written");
  } else if (command == "locate") {
    const uint32_t colour = uint32_t(std::strtoul(arg.c_str(), nullptr, 16));
    int w = 0, h = 0;
    const std::vector<uint32_t> px = grab(d, &w, &h);
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[size_t(y) * size_t(w) + size_t(x)] == colour) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    if (right < 0) {
      status = 1;
    } else {
      std::printf("%d %d\n", (left + right) / 2, (top + bottom) / 2);
    }
  } else if (command == "count") {
    const uint32_t colour = uint32_t(std::strtoul(arg.c_str(), nullptr, 16));
    int w = 0, h = 0;
    const std::vector<uint32_t> px = grab(d, &w, &h);
    std::printf("%zu\n", size_t(std::count(px.begin(), px.end(), colour)));
  } else if (command == "close") {
    const ::Window w = find_titled(d, DefaultRootWindow(d), arg);
    if (w == 0) {
      status = fail(arg, "no window of that title");
    } else {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = w;
      e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      XSendEvent(d, w, False, NoEventMask, &e);
      XSync(d, False);
    }
  } else if (command == "set-icc") {
    std::FILE* f = std::fopen(arg.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (f != nullptr) {
      unsigned char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
      std::fclose(f);
    }
    if (f == nullptr || bytes.empty()) {
      status = fail(arg, "cannot be read");
    } else {
      XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_ICC_PROFILE", False), XA_CARDINAL,
                      8, PropModeReplace, bytes.data(), int(bytes.size()));
      XSync(d, False);
    }
  } else {
    status = fail(command, "unknown command");
  }
  XCloseDisplay(d);
  return status;
}
