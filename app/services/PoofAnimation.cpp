#include "app/services/PoofAnimation.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/VXBundle.h"
#include "platform/toolbox/cg/argb_image.h"
#include "platform/toolbox/cg/picture_codecs.h"
#include "platform/toolbox/events.h"

namespace {

namespace pf = bw::platform;
namespace cg = bw::platform::cg;

PoofFrameWatcher& frame_watcher() {
  static PoofFrameWatcher watcher = nullptr;
  return watcher;
}

cg::ArgbImage load_poof_picture() {
  TVXStringUTF8 path;
  if (!FindBundleResourcePath(TVXStringUTF8("poof.png"), path)) return {};
  std::ifstream in(path.UTF8CString(), std::ios::binary);
  if (!in) return {};
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  return cg::DecodePngBytes(bytes.data(), bytes.size());
}

}  // namespace

void poof_frame_size(int32_t width, int32_t height, float size_limit, int32_t* frame_width,
                     int32_t* frame_height) {
  int32_t w = width;
  int32_t h = height / kPoofFrameCount;
  if (size_limit > 0 && size_limit < float(w)) {
    const auto limit = int32_t(size_limit);
    if (float(h) > size_limit) w = limit;
    if (float(h) > size_limit) h = limit;
  }
  *frame_width = w;
  *frame_height = h;
}

bool show_poof_animation(int32_t h, int32_t v, float size_limit) {
  return play_poof_strip(load_poof_picture(), h, v, size_limit);
}

bool play_poof_strip(const cg::ArgbImage& strip, int32_t h, int32_t v, float size_limit) {
  if (strip.IsEmpty()) return false;
  int32_t width = 0;
  int32_t height = 0;
  poof_frame_size(strip.width, strip.height, size_limit, &width, &height);
  if (width < 1 || height < 1) return false;
  const int32_t left = h - int32_t(std::trunc(double(width) * 0.5));
  const int32_t top = v - int32_t(std::trunc(double(height) * 0.5));
  pf::WindowRef window = pf::NewWindow(pf::RegionRect{left, top, left + width, top + height}, "",
                                       false, 0, true, false, 0);
  if (window == nullptr) return false;
  pf::Surface surface(width, height);
  window->surface = &surface;
  pf::ShowWindow(window);
  // The strip scaled so that one frame of the picture fills the window; the
  // rows below the last whole frame fall outside it.
  const int32_t source_frame_height = strip.height / kPoofFrameCount;
  const double scale_h = double(width) / double(strip.width);
  const double scale_v = double(height) / double(source_frame_height);
  for (int32_t frame = 0; frame < kPoofFrameCount; ++frame) {
    cg::ArgbImage canvas = cg::MakeArgbImage(width, height);
    cg::DrawArgbImageOver(canvas, strip, 0, -double(frame * source_frame_height) * scale_v,
                          double(strip.width) * scale_h, double(strip.height) * scale_v, 1.0);
    surface.Blit(canvas.pixels.data(), width * 4, 0, 0, width, height);
    surface.Flush();
    if (frame_watcher() != nullptr) frame_watcher()(frame, window, surface);
    pf::EventRecord ignored;
    pf::wait_next_event(0, kPoofFrameTicks, nullptr, &ignored);
  }
  window->surface = nullptr;
  pf::DisposeWindow(window);
  return true;
}

void set_poof_frame_watcher(PoofFrameWatcher watcher) {
  frame_watcher() = watcher;
}
