// The document's side data after a save in one of the image formats: a
// writer that saved with extras hands the document to the native format's
// side-data code, which prepares the side chunks without a chunk writer.
// That code lives above the formats (app/fileio), which installs the table
// below from its wiring.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/services/Status.h"
#include "platform/os/seams.h"

class canvas;

struct FormatFileServices {
  void (*prepare_document_side_data)(canvas* document) = nullptr;
};
BW_SEAM_TABLE(FormatFileServices, prepare_document_side_data)
inline const FormatFileServices& format_file_services() {
  return bw::seams::current<FormatFileServices>();
}

// Called by a writer after a successful save with extras; nothing when the
// native format's code is not in the process.
void prepare_document_side_data(canvas* document);
// A writer's last step: with `with_extras` and a `result` of success (saved)
// the side data is prepared; answers `result`. A failed save skips it.
Status side_data_after_save(canvas* document, Status result, bool with_extras);

void reset_document_side_data_for_tests();
