#include "app/printing/printing_wiring.h"

#include "app/document/model/Picture.h"
#include "app/menus/CommandIds.h"
#include "app/menus/CommandTable.h"
#include "app/printing/EpsExport.h"
#include "app/printing/PrintCommand.h"
#include "platform/os/printing.h"
#include "platform/os/seams.h"

namespace {

// Page Setup and Print of the File menu.
void register_print_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::CommandRecord setup;
  setup.key = "MenuFile|Page_Setup";
  setup.command = menus::command_name_to_id("Page Setup");
  setup.handler = [](const menus::CommandCall&) { run_page_setup(true); };
  menus::register_command_record(std::move(setup));
  menus::CommandRecord print;
  print.key = "MenuFile|Print";
  print.command = menus::command_name_to_id("Print");
  print.handler = [](const menus::CommandCall&) {
    if (canvas* c = get_current_picture()) print_menu_command(c);
  };
  // Off, not silent, where no print dialog can be shown (the desktop has
  // none yet).
  print.enabler = [](menus::CommandEnableRecord& r) {
    r.enable = r.enable && get_current_picture() != nullptr && bw::platform::PrintDialogAvailable();
  };
  menus::register_command_record(std::move(print));
}

}  // namespace

void install_printing_services() {
  register_print_commands();
  // Save As writes EPS separation sets, asking their options first.
  register_image_format(eps_image_format());
}
