#include "app/fileio/DocumentSaveFormat.h"

#include <string>

#include "app/databinding/FileTypes.h"
#include "app/document/model/Picture.h"
#include "app/fileio/DocumentFiles.h"
#include "app/fileio/DocumentWindows.h"
#include "app/fileio/OpenImage.h"
#include "app/services/ApplicationDefaults.h"

namespace bw::fileio {

namespace document_save_format_detail {

std::map<const canvas*, DocumentSaveFormat>& records() {
  static std::map<const canvas*, DocumentSaveFormat> all;
  return all;
}

void attach(canvas* document, bw::platform::WindowRef window) {
  if (document != nullptr) SetSaveFormatWindow(document_save_format(document), window, true);
}

void detach(canvas* document, bw::platform::WindowRef /*window*/) {
  forget_document_save_format(document);
}

void released(canvas* document) {
  forget_document_save_format(document);
}

}  // namespace document_save_format_detail

void InitDocumentSaveFormat(DocumentSaveFormat& record) {
  record.window = nullptr;
  record.proxyEnabled = false;
  const std::string extension =
      Quarn::Brushwerk::ApplicationDefaults::Instance().Get("file-format", "");
  // The default is an extension with its dot (".tif"); the file-type table
  // reads a dot at the start of a name as a hidden name, so the extension is
  // looked up behind a stem. Without the dot ("tif") there is no extension.
  uint32_t type = 0;
  if (extension.empty() ||
      !Quarn::Brushwerk::DataBinding::file_type_from_extension("default" + extension, &type))
    type = SaveFormatFileType(kSaveNative);
  SetWindowProxyFormat(record, SaveFormatIndexForType(type));
}

uint32_t SaveFormatFileType(int16_t index) {
  const uint32_t type = file_type_for_save_format(index);
  return type != 0 ? type : kUnknownFileType;
}

const char* SaveFormatExtension(int16_t index) {
  return extension_for_save_format(index);
}

void SetWindowProxyFormat(DocumentSaveFormat& record, int16_t index) {
  record.formatIndex = index;
  if (record.proxyEnabled)
    bw::platform::SetWindowProxyCreatorAndType(record.window, kProxyCreator,
                                               SaveFormatFileType(index), kSystemDiskVolume);
}

void SetSaveFormatWindow(DocumentSaveFormat& record, bw::platform::WindowRef window,
                         bool proxyEnabled) {
  record.window = window;
  record.proxyEnabled = window != nullptr && proxyEnabled;
  SetWindowProxyFormat(record, record.formatIndex);
}

DocumentSaveFormat& document_save_format(const canvas* document) {
  auto& all = document_save_format_detail::records();
  auto it = all.find(document);
  if (it == all.end()) {
    it = all.emplace(document, DocumentSaveFormat{}).first;
    InitDocumentSaveFormat(it->second);
  }
  return it->second;
}

void forget_document_save_format(const canvas* document) {
  document_save_format_detail::records().erase(document);
}

void show_document_save_format(const canvas* document, int16_t index) {
  if (document != nullptr) SetWindowProxyFormat(document_save_format(document), index);
}

void follow_document_windows_for_save_format() {
  bw::views::document_window_opened.connect(&document_save_format_detail::attach);
  bw::views::document_window_closing.connect(&document_save_format_detail::detach);
  document_released.connect(&document_save_format_detail::released);
}

void reset_document_save_formats_for_tests() {
  document_save_format_detail::records().clear();
}

}  // namespace bw::fileio
