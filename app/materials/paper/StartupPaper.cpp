#include "app/materials/paper/StartupPaper.h"

#include "app/materials/paper/PaperLibrary.h"

const bw::startup::Teardown kPaperLibraryTeardown{"paper library", &shutdown_paper_grain};
