// What the document model needs of the document files, in tables that owner installs
// with one bw::seams::install(...) from its install_<area>_services(). A member
// left null means that service is not in this process; each caller says what
// it does then. Main thread only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the document model and its commands needs of the document files.
struct DocumentFileServices {
  void (*delete_file_format)(FileFormatRecord* record) = nullptr;
  FileFormatRecord* (*new_file_format)() = nullptr;
  // The native document format: the canvas written into bytes, and a new
  // canvas read from them (null on failure).
  bool (*write_native_document)(canvas* document, std::vector<uint8_t>* out) = nullptr;
  canvas* (*read_native_document)(const std::vector<uint8_t>& bytes) = nullptr;
  // The window of the flattened copy: made invisible at the copy's size
  // (false when it cannot be), and closed without asking to save.
  bool (*open_copy_window)(canvas* copy) = nullptr;
  void (*close_copy_window)(canvas* copy) = nullptr;
  // The application's base text that names its documents ("Clone" is
  // appended for the flattened copy). Null: no base text.
  std::string (*app_base_text)() = nullptr;
};
BW_SEAM_TABLE(DocumentFileServices, delete_file_format, new_file_format, write_native_document,
              read_native_document, open_copy_window, close_copy_window, app_base_text)
inline const DocumentFileServices& document_file_services() {
  return bw::seams::current<DocumentFileServices>();
}
