#include "app/palettes/wiring.h"

#include "app/document/seams/FileSeams.h"
#include "app/palettes/DocumentChanged.h"
#include "platform/seams.h"

void install_palettes_services() {
  // The changed state is this area's; the rest of the document files' table
  // is the document files' own, installed before this runs, so only this
  // member is filled in.
  DocumentFileServices files = document_file_services();
  files.mark_document_changed = &MarkDocumentChanged;
  bw::seams::install(files);
}

void reset_palettes_for_tests() {}
