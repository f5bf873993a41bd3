#include "app/shell/ApplicationEvents.h"

#include <array>

#include "app/databinding/FeatureSwitches.h"
#include "app/framework/ObjectFactory.h"
#include "app/menus/CommandTable.h"
#include "app/views/DocWindowFit.h"
#include "app/views/ScreenGeometry.h"
#include "app/views/ViewZoom.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Shell {
namespace {

using namespace bw::platform;

bool& terminating_flag() {
  static bool terminating = false;
  return terminating;
}

}  // namespace

void install_application_event_handler() {
  InstallApplicationEventHandler(&HandleApplicationEvent);
}

int32_t HandleApplicationEvent(const ApplicationEvent& event) {
  switch (event.event_class) {
    case kEventClassMenu:
      return handle_menu_event(event);
    case kEventClassMouse:
      return handle_wheel_event(event);
    case kEventClassApplication:
      return handle_app_event(event);
    default:
      return kEventNotHandledErr;
  }
}

int32_t handle_menu_event(const ApplicationEvent& event) {
  if (!event.has_menu) return kEventParameterNotFoundErr;
  if (event.kind == kEventMenuOpening || event.kind == kEventMenuPopulate)
    return enable_command_menu_items(event.menu);
  return kEventNotHandledErr;
}

namespace {

bool update_command_items(Menu* menu, int depth);

bool has_command(Menu* menu, uint16_t item) {
  namespace menus = Quarn::Brushwerk::Menus;
  std::array<uint8_t, 4> bytes{};
  uint32_t size = 0;
  return GetMenuItemProperty(menu, item, menus::kCommandPropertyCreator, menus::kCommandPropertyTag,
                             bytes, &size) == kMenuNoErr &&
         size == bytes.size();
}

// A submenu whose every entry is greyed would open onto nothing to choose:
// its item is greyed too. Its entries are brought up to date first (their
// enablers run now, not only when the submenu opens). An empty submenu is
// left alone, since some are filled only as they open; an item whose own
// command greyed it stays greyed, one without a command is enabled again
// once an entry is.
void follow_submenu_states(Menu* menu, int depth) {
  const uint16_t count = CountMenuItems(menu);
  for (uint16_t item = 1; item <= count; ++item) {
    const int16_t id = GetMenuItemHierarchicalID(menu, item);
    if (id == 0) continue;
    MenuRef sub = GetMenuHandle(id);
    // A submenu naming itself or an ancestor would recurse forever.
    if (sub == nullptr || sub == menu || depth > 8) continue;
    if (CountMenuItems(sub) == 0) continue;
    if (!update_command_items(sub, depth + 1))
      DisableMenuItem(menu, item);
    else if (!has_command(menu, item))
      EnableMenuItem(menu, item);
  }
}

// Runs the enablers of the menu's command items and follows its submenus;
// answers whether any item is left enabled.
bool update_command_items(Menu* menu, int depth) {
  namespace menus = Quarn::Brushwerk::Menus;
  const uint16_t count = CountMenuItems(menu);
  for (uint16_t item = 1; item <= count; ++item) {
    std::array<uint8_t, 4> bytes{};
    uint32_t size = 0;
    if (GetMenuItemProperty(menu, item, menus::kCommandPropertyCreator, menus::kCommandPropertyTag,
                            bytes, &size) != kMenuNoErr ||
        size != bytes.size())
      continue;
    if (menus::menu_flags().command_pick_mode) {
      EnableMenuItem(menu, item);
      continue;
    }
    const uint32_t number =
        uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    const menus::CommandRecord* record = menus::find_command_record_by_number(number);
    if (record == nullptr) continue;
    menus::CommandEnableRecord enable{true, GetMenuID(menu), int16_t(item),
                                      std::string(record->key)};
    menus::run_command_enabler(enable);
  }
  if (!menus::menu_flags().command_pick_mode) follow_submenu_states(menu, depth);
  for (uint16_t item = 1; item <= count; ++item)
    if (IsMenuItemEnabled(menu, item)) return true;
  return false;
}

}  // namespace

int32_t enable_command_menu_items(Menu* menu) {
  if (terminating_flag()) return kEventNotHandledErr;
  update_command_items(menu, 0);
  // Not consumed, so that the platform's own handling runs too.
  return kEventNotHandledErr;
}

int32_t handle_wheel_event(const ApplicationEvent& event) {
  if (event.kind != kEventMouseWheelMoved) return kEventNotHandledErr;
  if (!event.has_modifiers) return kEventParameterNotFoundErr;
  if (!event.has_wheel_delta) return kEventParameterNotFoundErr;
  bw::views::document_wheel(QDPoint{int16_t(event.v), int16_t(event.h)}, event.modifiers,
                            event.wheel_delta);
  return kNoErr;
}

int32_t handle_app_event(const ApplicationEvent& event) {
  if (event.kind == kEventAppAvailableWindowBoundsChanged && event.has_reason)
    apply_available_bounds_change(event.reason == kBoundsChangedForDisplay);
  return kEventNotHandledErr;
}

void apply_available_bounds_change(bool display_changed) {
  namespace fw = Quarn::Brushwerk::Framework;
  if (display_changed) fw::ClearTopObjects();
  GetScreenGeometry().Rebuild();
  if (!display_changed) return;
  // The layouts' lengths follow the displays they are laid out on.
  fw::LoadAllLayouts();
  if (!IsFeatureEnabled("LegacyDocumentWindow")) FollowDisplayChangeInAllDocWindows();
}

void rect_to_xywh(int32_t xywh[4], int32_t top, int32_t left, int32_t bottom, int32_t right) {
  xywh[0] = left;
  xywh[1] = top;
  xywh[2] = right - left;
  xywh[3] = bottom - top;
}

void set_cocoa_terminating(bool terminating) {
  terminating_flag() = terminating;
}
bool cocoa_terminating() {
  return terminating_flag();
}

void reset_application_events_for_tests() {
  terminating_flag() = false;
}

}  // namespace Quarn::Brushwerk::Shell
