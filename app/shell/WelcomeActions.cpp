#include "app/shell/WelcomeActions.h"

#include "app/document/model/Picture.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/RecentDocuments.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/shell/FileCommands.h"
#include "app/shell/Quit.h"
#include "app/workspace/welcome/WelcomeDialog.h"
#include "foundation/TVXStringUTF8.h"

namespace menus = Quarn::Brushwerk::Menus;

namespace welcome_actions {

void file_new() {
  do_file_new(0, true);
}

void file_open() {
  do_file_open();
}

// The open dialog of this system has no title of its own to give, so the
// title is not shown.
bool open_document(const char* path, const wchar_t*) {
  const canvas* before = get_current_picture();
  const std::string file = path != nullptr ? path : "";
  open_document_with_options(file, file.empty(), nullptr, nullptr, 0, true);
  const canvas* after = get_current_picture();
  return after != nullptr && after != before;
}

void template_names(std::vector<std::string>* names) {
  for (const menus::TemplateRecord& t : menus::menu_dispatch_globals().templates_list)
    names->push_back(t.display_name);
}

void open_template(int32_t n) {
  menus::open_template_item(int16_t(n));
}

void recent_document_names(std::vector<std::wstring>* names) {
  for (int16_t i = 0; i < bw::views::recent_count(); ++i) {
    RecentDocumentEntry entry;
    if (!bw::views::recent_entry(i, &entry)) continue;
    TVXStringUTF8 title;
    title.AssignUTF8(entry.title.c_str());
    names->push_back(title.ToWString());
  }
}

void open_recent_document(int32_t n) {
  do_open_recent(int16_t(n + bw::views::recent_first_item()), true);
}

void show_colour_settings() {
  menus::run_named_entry_point("ShowCMSettingsDialog", menus::EntryArguments{});
}

void show_preferences(int16_t page) {
  menus::run_named_entry_point("run_preferences_dialog", {page});
}

void open_help_entry(int16_t table, int16_t index) {
  menus::open_indexed_url(table, index, false);
}

void open_help_file(const wchar_t* name) {
  if (name != nullptr)
    menus::open_url_or_resource(TVXStringUTF8(std::wstring(name)).UTF8String(), false);
}

// A photo painting starts as Quick Clone does: the opened picture becomes
// the clone source of a painting made from it.
void photo_painting() {
  menus::ExecuteCommandByKey("MenuUnknown|UnderpaintingQuickClone");
}

int32_t open_document_count() {
  return bw::views::open_document_count();
}

void quit() {
  request_quit();
}

void show_wanted_welcome_page() {
  ShowWelcomeDialog(CWelcomeDialog::kWelcomePage, true);
}

void close_welcome_for_document(canvas*, bw::platform::WindowRef) {
  CloseWelcomeDialog();
}

}  // namespace welcome_actions
