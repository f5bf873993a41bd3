#include "app/fileio/StartupFileio.h"

#include <string>

#include "app/databinding/FeatureSwitches.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/FileDialogLocations.h"
#include "app/fileio/RiffCodec.h"
#include "app/fileio/SavedDialogFolders.h"
#include "app/services/ContentFolders.h"
#include "foundation/TVXStringUTF8.h"

namespace {

bool set_dialog_folders() {
  std::string legacy;
  TVXStringUTF8 folder;
  if (IsFeatureEnabled("LegacyNavigationUI") &&
      GetContentFolders().GetFolderPath(kFolderContentRoot, folder) &&
      folder.UTF8CString() != nullptr)
    legacy = folder.UTF8CString();
  bw::fileio::init_saved_sf_state(bw::fileio::get_saved_sf_state(), legacy);
  return true;
}

// Only a start after an earlier run of the same process (tests) finds a
// document here: it goes without a question, as the end of that run left
// it.
bool empty_document_list() {
  while (bw::views::open_document_count() > 0)
    if (!bw::views::close_document(bw::views::document_at(0), false)) return false;
  return true;
}

bool init_codec_tables() {
  return bw::fileio::init_riff_codec_tables();
}

}  // namespace

const bw::startup::Phase kDialogFoldersPhase{"default folders of the file dialogs", 0,
                                             &set_dialog_folders};
const bw::startup::Phase kDocumentListPhase{"document list", 0, &empty_document_list};
const bw::startup::Phase kNativeCodecTablesPhase{"native format codec tables", 5,
                                                 &init_codec_tables};
const bw::startup::Teardown kFileDialogLocationsTeardown{
    "file dialog default locations", &bw::fileio::dispose_file_dialog_locations};
const bw::startup::Teardown kOpenSaveStateTeardown{"open/save state",
                                                   &bw::fileio::destroy_saved_sf_state};
