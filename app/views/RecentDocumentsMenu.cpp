#include "app/views/RecentDocumentsMenu.h"

#include "app/fileio/RecentDocuments.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuBuilder.h"

namespace menus = Quarn::Brushwerk::Menus;

bool init_recent_documents_menu() {
  const menus::MenuEntry* file = menus::find_menu_for_key("MenuFile|File");
  const menus::MenuEntry* recent = menus::find_menu_for_key("MenuFile|OpenRecent");
  const menus::CommandRecord* open_recent = menus::find_command_record("MenuFile|OpenRecent");
  bw::views::init_recent_documents(file != nullptr ? file->menu : nullptr,
                                   recent != nullptr ? recent->menu : nullptr,
                                   open_recent != nullptr ? open_recent->number : 0);
  return true;
}
