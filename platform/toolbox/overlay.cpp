#include "platform/toolbox/overlay.h"

namespace bw::platform {

namespace {

OutlineOverlay*& InstalledOverlay() {
  static OutlineOverlay* overlay = nullptr;
  return overlay;
}

}  // namespace

OutlineOverlay::~OutlineOverlay() = default;

void SetOutlineOverlay(OutlineOverlay* overlay) {
  InstalledOverlay() = overlay;
}

OutlineOverlay* GetOutlineOverlay() {
  return InstalledOverlay();
}

void WindowOutlineOverlay::Show(void* window, const OverlayRect& clip,
                                const OverlayOutline& outline) {
  for (auto& [w, held] : held_)
    if (w == window) {
      held = Held{clip, outline};
      return;
    }
  held_.emplace_back(window, Held{clip, outline});
}

void WindowOutlineOverlay::Clear(void* window) {
  std::erase_if(held_, [window](const auto& e) { return e.first == window; });
}

const WindowOutlineOverlay::Held* WindowOutlineOverlay::Find(const void* window) const {
  for (const auto& [w, held] : held_)
    if (w == window) return &held;
  return nullptr;
}

void WindowOutlineOverlay::ClearAll() {
  held_.clear();
}

WindowOutlineOverlay& DesktopOutlineOverlay() {
  static WindowOutlineOverlay overlay;
  return overlay;
}

}  // namespace bw::platform
