#include "app/databinding/PaletteServices.h"

#include "platform/toolbox/events.h"

namespace Quarn::Brushwerk::DataBinding {

using bw::seams::current;

bool RunMenuCommandByName(const unsigned char* name, PaletteValueObject* sender, int32_t menu,
                          int16_t modifiers) {
  auto run = current<MenuCommandServices>().execute_command_by_name;
  if (run == nullptr || name == nullptr) return false;
  run(name, sender, menu, modifiers);
  return true;
}

bool RunToolDoubleClickById(int16_t number) {
  auto run = current<ToolDoubleClickServices>().double_click_tool_by_id;
  if (run == nullptr) return false;
  run(number);
  return true;
}

bool RunToolDoubleClickByName(const unsigned char* name) {
  auto run = current<ToolDoubleClickServices>().double_click_tool_by_name;
  if (run == nullptr || name == nullptr) return false;
  run(name);
  return true;
}

int16_t LegacyDataSourceNameToId(const char* name) {
  auto lookup = current<LegacyDataSourceIdServices>().name_to_id;
  if (lookup == nullptr || name == nullptr) return -1;
  return lookup(name);
}

bool RegisterLegacyDataSourceListener(bool add, int16_t id, PaletteValueObject* object) {
  auto reg = current<LegacyDataSourceIdServices>().register_listener;
  if (reg == nullptr || id == -1) return false;
  reg(add, id, object);
  return true;
}

int16_t CurrentKeyModifiers() {
  return int16_t(bw::platform::CurrentModifiers());
}

void reset_palette_services_for_tests() {
  bw::seams::clear<MenuCommandServices>();
  bw::seams::clear<ToolDoubleClickServices>();
  bw::seams::clear<LegacyDataSourceIdServices>();
}

}  // namespace Quarn::Brushwerk::DataBinding
