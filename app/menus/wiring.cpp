#include "app/menus/wiring.h"

#include "app/databinding/PaletteServices.h"
#include "app/document/seams/MenuSeams.h"
#include "app/menus/CommandBindings.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuSeams.h"
#include "platform/seams.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;

void run_command_by_pname(const unsigned char* name,
                          Quarn::Brushwerk::DataBinding::PaletteValueObject*, int32_t menu,
                          int16_t modifiers) {
  if (name == nullptr) return;
  // The palette value objects are not legacy palette controls: the command
  // runs without one.
  menus::execute_command_by_name(std::string_view(reinterpret_cast<const char*>(name + 1), name[0]),
                                 nullptr, menu, modifiers);
}

}  // namespace

void install_menus_services() {
  using bw::seams::register_table;
  register_table<PaletteObjectCommandServices>("PaletteObjectCommandServices", "palettes");
  register_table<PluginConditionServices>("PluginConditionServices", "pluginhost");

  DocumentMenuServices document;
  document.update_menus = &menus::update_menus;
  document.update_command_controls = [](int32_t condition, bool on) {
    menus::UpdateCommandControls(int16_t(condition), on ? 1 : 0);
  };
  document.enable_menus = [](bool enabled) { menus::disable_menus(!enabled); };
  document.command_availability = &menus::IsCommandAvailable;
  document.disable_menus = &menus::disable_menus;
  document.ruler_update_command_controls = [](int32_t condition, int32_t value) {
    menus::UpdateCommandControls(int16_t(condition), int16_t(value));
  };
  // The Undo and Redo item texts wait for the Edit menu's model.
  bw::seams::install(document);

  Quarn::Brushwerk::DataBinding::MenuCommandServices commands;
  commands.execute_command_by_name = &run_command_by_pname;
  bw::seams::install(commands);
  // The menus are built only in part (the menu bars, the shell's menu
  // tracking and the variant and stroke menus wait): not marked wired.
}

void reset_menus_for_tests() {
  using namespace Quarn::Brushwerk::Menus;
  reset_command_conditions_for_tests();
  reset_command_bindings_for_tests();
  reset_command_table_for_tests();
}
