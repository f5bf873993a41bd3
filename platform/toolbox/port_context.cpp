#include "platform/toolbox/port_context.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/os/forks.h"
#include "platform/toolbox/cg/context.h"
#include "platform/toolbox/surface.h"

namespace bw::platform {

namespace port_context_detail {

struct Ports {
  std::map<WindowRef, std::unique_ptr<cg::Context>> open;
  std::map<WindowRef, uint32_t> ended;
};

Ports& ports() {
  static Ports p;
  return p;
}

// Premultiplied ARGB words over the surface's opaque xRGB ones.
void draw_over(const cg::Context& drawing, Surface* surface) {
  int32_t row_bytes = 0;
  const uint32_t* pixels = drawing.Pixels(&row_bytes);
  if (pixels == nullptr) return;
  const int32_t width = std::min(drawing.Width(), surface->width());
  const int32_t height = std::min(drawing.Height(), surface->height());
  for (int32_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) +
                                                        size_t(y) * size_t(row_bytes));
    uint32_t* dst = surface->pixels() + size_t(y) * size_t(surface->width());
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t sp = src[x];
      const uint32_t sa = sp >> 24;
      if (sa == 0) continue;
      const uint32_t dp = dst[x];
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t sc = (sp >> shift) & 0xFF;
        const uint32_t dc = (dp >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, sc + (dc * (255 - sa) + 127) / 255) << shift;
      }
      dst[x] = out;
    }
  }
}

}  // namespace port_context_detail

OSStatus QDBeginCGContext(WindowRef port, cg::Context** out) {
  if (port == nullptr || out == nullptr) return kParamErr;
  const int32_t width = port->bounds.right - port->bounds.left;
  const int32_t height = port->bounds.bottom - port->bounds.top;
  auto& open = port_context_detail::ports().open;
  if (width <= 0 || height <= 0 || open.count(port) != 0) return kParamErr;
  auto drawing = std::make_unique<cg::Context>(width, height);
  if (!drawing->IsValid()) return kParamErr;
  drawing->Translate(0, height);
  drawing->Scale(1, -1);
  *out = drawing.get();
  open[port] = std::move(drawing);
  return kNoErr;
}

OSStatus QDEndCGContext(WindowRef port, cg::Context** context) {
  auto& p = port_context_detail::ports();
  auto it = p.open.find(port);
  if (context == nullptr || it == p.open.end() || it->second.get() != *context) return kParamErr;
  if (port->surface != nullptr) port_context_detail::draw_over(*it->second, port->surface);
  InvalWindowRegion(port, Region(port->bounds));
  p.open.erase(it);
  ++p.ended[port];
  *context = nullptr;
  return kNoErr;
}

uint32_t port_drawings_ended(WindowRef port) {
  const auto& ended = port_context_detail::ports().ended;
  auto it = ended.find(port);
  return it != ended.end() ? it->second : 0;
}

void reset_port_contexts_for_tests() {
  auto& p = port_context_detail::ports();
  p.open.clear();
  p.ended.clear();
}

}  // namespace bw::platform
