// The start-up phases and the teardown of the document files: the file
// dialogs' folders, the document list and the native format's codec tables.
#pragma once

#include "platform/os/startup_steps.h"

// Phase 10: every file dialog starts in the Documents folder; the older
// navigation dialogs in the content folder of their own.
extern const bw::startup::Phase kDialogFoldersPhase;
// Phase 21: the document list starts empty.
extern const bw::startup::Phase kDocumentListPhase;
// Phase 22 (code 5): the codec tables of the native document format.
extern const bw::startup::Phase kNativeCodecTablesPhase;
// Teardown 13: the file dialogs' default locations.
extern const bw::startup::Teardown kFileDialogLocationsTeardown;
// Teardown 14: the open/save state.
extern const bw::startup::Teardown kOpenSaveStateTeardown;
