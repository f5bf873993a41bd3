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

}  // namespace bw::platform
