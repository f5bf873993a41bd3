#include "platform/overlay.h"

namespace bw::platform {

namespace {

OutlineOverlay*& Installed() {
  static OutlineOverlay* overlay = nullptr;
  return overlay;
}

}  // namespace

OutlineOverlay::~OutlineOverlay() = default;

void SetOutlineOverlay(OutlineOverlay* overlay) {
  Installed() = overlay;
}

OutlineOverlay* GetOutlineOverlay() {
  return Installed();
}

}  // namespace bw::platform
