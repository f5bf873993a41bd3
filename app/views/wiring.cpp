#include "app/views/wiring.h"

#include "app/document/commands/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/MenuSeams.h"
#include "app/fileio/DocumentFiles.h"
#include "app/scripts/DocumentFileScripts.h"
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
  bw::fileio::DocumentFileWindowServices files;
  files.document_count = &views::open_document_count;
  files.document_at = &views::document_at;
  files.make_current = &views::make_current;
  files.close_document = [](canvas* document) { return views::close_document(document, true); };
  files.add_recent = &views::add_recent;
  files.ask_by_key = &views::ask_by_key;
  files.open_document_at = [](const std::string& path) { return play_open(path, 0); };
  bw::seams::install(files);

  DocumentWindowScriptServices scripts;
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
