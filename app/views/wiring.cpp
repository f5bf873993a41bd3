#include "app/views/wiring.h"

#include "app/document/commands/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/MenuSeams.h"
#include "app/fileio/DocumentFiles.h"
#include "app/scripts/DocumentFileScripts.h"
#include "app/services/FileCommandSeams.h"
#include "app/services/KeyedAlertSeams.h"
#include "app/views/DocumentWindows.h"
#include "app/views/PlaceDialogWindow.h"
#include "platform/seams.h"

namespace {

namespace views = bw::views;

// A played "open": the file is read and shown in a window of its own.
bool play_open(const std::string& path, int16_t /*paths_answer*/) {
  std::string chosen = path;
  bw::fileio::OpenDocumentOptions options;
  bw::fileio::OpenOutcome outcome = bw::fileio::OpenOutcome::kNothing;
  canvas* document = bw::fileio::DoOpenDocument(&chosen, options, nullptr, &outcome);
  if (outcome == bw::fileio::OpenOutcome::kAlreadyOpen) return true;
  if (document == nullptr) return false;
  if (!views::open_document_window(document, nullptr)) {
    bw::fileio::forget_document_file_state(document);
    bw::fileio::discard_opened_picture(document);
    return false;
  }
  return true;
}

// A played "revert": the file is read into a new document, which takes the
// old one's window only when the read worked.
bool revert_current_document() {
  canvas* document = get_current_picture();
  if (document == nullptr) return false;
  const TVXStringUTF8 full = get_picture_full_path(document);
  std::string path = full.UTF8CString() != nullptr ? full.UTF8CString() : "";
  bw::fileio::OpenDocumentOptions options;
  options.revert = true;
  canvas* fresh = bw::fileio::DoOpenDocument(&path, options, nullptr, nullptr);
  if (fresh == nullptr) return false;
  views::replace_document(document, fresh);
  return true;
}

}  // namespace

void install_views_services() {
  DocumentWindowCommandServices commands;
  commands.run_new_dialog = &views::run_new_dialog;
  commands.create_document = &views::create_document;
  commands.open_document_window = &views::open_document_window;
  commands.replace_document = &views::replace_document;
  commands.close_all_documents = &views::close_all_documents;
  commands.open_document_count = &views::open_document_count;
  commands.ask_by_key = &views::ask_by_key;
  commands.place_picture = &views::place_picture;
  commands.refresh_menus = [] {
    if (auto update = document_menu_services().update_menus) update();
  };
  commands.refresh_document_title = [](canvas* document) {
    for (const views::OpenDocumentWindow& e : views::document_windows_state().documents)
      if (e.document == document) {
        const TVXStringUTF8 title = picture_window_title(document);
        if (title.UTF8CString() != nullptr) e.window->title = title.UTF8CString();
      }
  };
  commands.recent_count = [] { return int16_t(views::document_windows_state().recent.size()); };
  commands.recent_first_item = [] { return views::document_windows_state().recent_first_item; };
  commands.recent_entry = [](int16_t index, RecentDocumentEntry* entry) {
    const auto& recent = views::document_windows_state().recent;
    if (index < 0 || size_t(index) >= recent.size() || entry == nullptr) return false;
    *entry = recent[size_t(index)];
    return true;
  };
  commands.reopen_requested = [] { return views::document_windows_state().reopen_request; };
  commands.clear_reopen_request = [] { views::document_windows_state().reopen_request = false; };
  commands.add_recent = &views::add_recent;
  commands.remove_recent = &views::remove_recent;
  // Not yet here: the welcome page and the Window menu.
  bw::seams::install(commands);
  bw::seams::install(ShellKeyedAlertServices{&views::show_alert_by_key});

  bw::fileio::DocumentFileWindowServices files;
  files.document_count = &views::open_document_count;
  files.document_at = &views::document_at;
  files.make_current = &views::make_current;
  files.close_document = [](canvas* document) { return views::close_document(document, true); };
  files.add_recent = &views::add_recent;
  files.open_document_at = [](const std::string& path) { return play_open(path, 0); };
  bw::seams::install(files);

  DocumentFileScriptServices scripts = bw::seams::current<DocumentFileScriptServices>();
  scripts.play_open = &play_open;
  scripts.revert_current_document = &revert_current_document;
  scripts.close_current_document = [] {
    canvas* document = get_current_picture();
    return document != nullptr && views::close_document(document, true);
  };
  bw::seams::install(scripts);
}

void reset_views_for_tests() {
  views::reset_document_windows_for_tests();
}
