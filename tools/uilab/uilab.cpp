// uilab: lays out one layout file headless, in a window of its own, with
// the native peers the application registers, and shows what they made.
//
//   uilab LAYOUT [--window WxH] [--dump controls] [--screenshot PNG]
//   uilab --help
//
// The layout's elements are made under a host that owns the window (its
// content WxH pixels, 400 x 300 unless given; a layout's coordinates are
// the content's). --dump controls writes the window's controls, one line
// each (kind, left top right bottom in content coordinates, value, visible
// and enabled flags). --screenshot draws the content as the window shows
// it — white, then every visible control that draws itself, back to front —
// and writes it as a PNG file (a temporary beside it, synced and renamed
// over it).
//
// A layout or picture that cannot be read or written is one line on
// stderr, "uilab: FILE: reason". Exit status: 0 on success (and for
// --help), 1 when the layout could not be read or the picture not written,
// 2 on a usage error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/framework/NativePicture.h"
#include "app/framework/Object.h"
#include "app/framework/ObjectFactory.h"
#include "app/framework/mac/MacObject.h"
#include "app/shell/wiring.h"
#include "platform/cg/context.h"
#include "platform/cg/window_controls.h"
#include "platform/controls.h"
#include "platform/window.h"

namespace {

namespace bp = bw::platform;
namespace fw = Quarn::Brushwerk::Framework;
namespace mac = Quarn::Brushwerk::Framework::Mac;

constexpr const char* kUsage =
    "usage: uilab LAYOUT [--window WxH] [--dump controls] [--screenshot PNG]\n"
    "       uilab --help\n";

// The layout's native parent: a framework object holding one window.
class Host : public fw::Object, public mac::IMacObject {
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

  bp::WindowRef window = nullptr;
};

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
  bp::cg::Context context(host.Width().Resolve(), host.Height().Resolve());
  if (!context.IsValid()) {
    std::fprintf(stderr, "uilab: %s: the picture cannot be made\n", path.c_str());
    return false;
  }
  context.SetRGBFillColor(1, 1, 1, 1);
  context.FillRect(0, 0, context.Width(), context.Height());
  bp::cg::DrawWindowControls(host.window, &context);
  std::unique_ptr<Quarn::Brushwerk::Utility::NativePicture> picture(
      Quarn::Brushwerk::Utility::NativePicture::FromImage(context.CopyImage()));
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
  std::string layout, screenshot;
  bool dumpControls = false;
  int32_t width = 400, height = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--window" && hasValue) {
      if (!parse_size(argv[++i], &width, &height)) {
        std::fprintf(stderr, "uilab: --window wants WxH, not \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--dump" && hasValue) {
      const std::string what = argv[++i];
      if (what != "controls") {
        std::fprintf(stderr, "uilab: nothing to dump by the name \"%s\"\n", what.c_str());
        return 2;
      }
      dumpControls = true;
    } else if (arg == "--screenshot" && hasValue) {
      screenshot = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && layout.empty()) {
      layout = arg;
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (layout.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  wire_application();
  Host host(width, height);
  if (fw::CreateObjectFromLayout(layout, &host) == nullptr) {
    std::fprintf(stderr, "uilab: %s: the layout cannot be read\n", layout.c_str());
    return 1;
  }
  if (dumpControls) std::fputs(bp::dump_controls(host.window).c_str(), stdout);
  if (!screenshot.empty() && !write_screenshot(host, screenshot)) return 1;
  return 0;
}
