#include "app/fileio/fileio_wiring.h"

#include "app/document/model/CanvasBinding.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/FileSeams.h"
#include "app/fileio/CloneCommands.h"
#include "app/fileio/DocumentFileDataSources.h"
#include "app/fileio/DocumentFileDialogs.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentSaveFormat.h"
#include "app/fileio/DocumentWindowSeams.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/MovieSaveSeams.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeImageFormat.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/scripts/DocumentFileScripts.h"
#include "platform/os/seams.h"

namespace {

canvas* current_document() {
  return get_current_picture();
}

}  // namespace

void install_fileio_services() {
  bw::seams::register_table<DocumentWindowViewServices>("DocumentWindowViewServices", "views");
  bw::seams::register_table<MovieSaveServices>("MovieSaveServices", "movies");
  // The native document is one of the formats the open and save paths walk;
  // the image formats register theirs from their own area. The native
  // codec's tables are claimed by each reader and writer.
  register_image_format(bw::fileio::native_image_format());
  bw::fileio::register_clone_script_commands();
  // The document model duplicates documents through the native format.
  DocumentFileServices files;
  files.write_native_document = &bw::fileio::write_native_document_bytes;
  files.read_native_document = &bw::fileio::read_native_document_bytes;
  files.open_placed_file = [](const std::string& path) -> picture* {
    return bw::fileio::open_placed_file(path);
  };
  bw::seams::install(files);
  // The dialogs' stored values.
  bw::fileio::create_document_file_data_sources();
  // Each document window's proxy icon shows its document's save format.
  bw::fileio::follow_document_windows_for_save_format();

  // The played document file records: Open, Revert and Close on the
  // document windows, the rest on the document files.
  DocumentWindowScriptServices windows;
  windows.play_open = [](const std::string& path, int16_t paths_answer) {
    return bw::views::open_file_in_window(path, paths_answer);
  };
  windows.revert_current_document = &bw::views::revert_current_document;
  windows.close_current_document = &bw::views::close_current_document;
  windows.discard_current_document = [] {
    canvas* document = get_current_picture();
    return document != nullptr && bw::views::close_document(document, false);
  };
  bw::seams::install(windows);
  DocumentFileScriptServices scripts;
  scripts.save_current_document = [] {
    canvas* document = current_document();
    return document != nullptr && bw::fileio::save_document(document, false, 1, false);
  };
  scripts.save_current_document_as = [](const std::string& path, int16_t format, int16_t flags) {
    canvas* document = current_document();
    return document != nullptr && bw::fileio::save_document_to_path(document, path, format, flags);
  };
  // "change_file": the first open document whose name is exactly the one
  // recorded becomes current.
  scripts.make_document_current = [](const std::string& name) {
    const int32_t count = bw::views::open_document_count();
    for (int32_t i = 0; i < count; ++i) {
      canvas* document = bw::views::document_at(i);
      const char* text = document != nullptr ? document->file_name.UTF8CString() : nullptr;
      if (text == nullptr || name != text) continue;
      bw::views::make_current(document);
      return true;
    }
    return false;
  };
  bw::seams::install(scripts);
}

void reset_fileio_for_tests() {
  // Closing the open documents forgets their file state: first.
  bw::views::reset_document_windows_for_tests();
  bw::fileio::destroy_document_file_data_sources();
  bw::fileio::reset_riff_codec_for_tests();
  bw::fileio::reset_native_document_for_tests();
  bw::fileio::reset_file_helpers_for_tests();
  bw::fileio::reset_document_files_for_tests();
  bw::fileio::reset_saved_sf_state_for_tests();
  bw::fileio::reset_document_file_dialogs_for_tests();
  bw::fileio::reset_clone_commands_for_tests();
  bw::fileio::reset_document_save_formats_for_tests();
  bw::fileio::reset_file_dialog_locations_for_tests();
}
