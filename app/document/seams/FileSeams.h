// What the document model needs of the document files, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the document files.
struct DocumentFileServices {
  // The native document format: the canvas written into bytes, and a new
  // canvas read from them (null on failure).
  bool (*write_native_document)(canvas* document, std::vector<uint8_t>* out) = nullptr;
  canvas* (*read_native_document)(const std::vector<uint8_t>& bytes) = nullptr;
  // A placed file's picture opened as File Place opens it, without a
  // window (the reference layers' played place); null when it cannot be
  // read.
  picture* (*open_placed_file)(const std::string& path) = nullptr;
};
BW_SEAM_TABLE(DocumentFileServices, write_native_document, read_native_document, open_placed_file)
inline const DocumentFileServices& document_file_services() {
  return bw::seams::current<DocumentFileServices>();
}
