#include "app/shell/FileMenuCommands.h"

#include <cstdint>

#include "app/menus/CommandTable.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/shell/EventLoop.h"
#include "app/shell/FileCommands.h"
#include "app/shell/Quit.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace {

struct FileMenuHandler {
  const char* key;
  void (*run)(const menus::CommandCall& call);
};

const FileMenuHandler kFileMenuHandlers[] = {
    {"MenuFile|New", [](const menus::CommandCall&) { do_file_new(0, true); }},
    {"MenuFile|Open", [](const menus::CommandCall&) { do_file_open(); }},
    // The recent entries are items of one menu; the low half of the
    // selection is the item chosen.
    {"MenuFile|OpenRecent",
     [](const menus::CommandCall& call) {
       do_open_recent(int16_t(uint32_t(call.menu_selection) & 0xFFFF), true);
     }},
    {"MenuFile|Place", [](const menus::CommandCall&) { do_file_place(); }},
    {"MenuFile|Save", [](const menus::CommandCall&) { do_file_save(true, true, true); }},
    {"MenuFile|Save_As", [](const menus::CommandCall&) { do_file_save_as(); }},
    {"MenuFile|Iterative_Save", [](const menus::CommandCall&) { do_iterative_save(); }},
    {"MenuFile|Revert", [](const menus::CommandCall&) { do_file_revert(false); }},
    // Exit shares Quit's handler slot, so this one registration serves both.
    {"MenuFile|Quit",
     [](const menus::CommandCall&) {
       loop_globals().quit_from_menu = true;
       request_quit();
     }},
};

}  // namespace

void register_file_menu_commands() {
  for (const FileMenuHandler& h : kFileMenuHandlers)
    menus::register_command_record({h.key, 0, h.run, {}});
  // Select Source Image without a document opens one as Open does (the
  // open dialog keeps its own title); 1 when a document was read.
  menus::register_named_entry_point("open_document_for_source", [](const menus::EntryArguments&) {
    return int32_t(open_document_with_options("", true, nullptr, nullptr, 0, true) ? 1 : 0);
  });
}
