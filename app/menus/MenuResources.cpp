#include "app/menus/MenuResources.h"

#include <span>

#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"
#include "platform/os/memory.h"

namespace Quarn::Brushwerk::Menus {

bw::platform::MenuRef GetMenu(int16_t id) {
  bw::platform::Handle h = GetResource(bw::platform::FourCC("MENU"), id);
  if (h == nullptr) return nullptr;
  bw::platform::MenuRef menu = nullptr;
  if (*h != nullptr) {
    const auto size = size_t(bw::platform::GetHandleSize(h));
    menu = bw::platform::ParseMenuResource(std::span(reinterpret_cast<const uint8_t*>(*h), size));
  }
  ReleaseResource(h);
  return menu;
}

}  // namespace Quarn::Brushwerk::Menus
