// The file format each document will be saved in, and the proxy icon of its
// window that shows a file of that format.
//
// A document starts in the format the application default "file-format"
// names by extension (".tif" ...), the native format otherwise. The open
// and save code decides when the format changes; this record only keeps it
// and keeps the window's proxy icon (creator 'QZPC', on the system disk) in
// step while the proxy is enabled.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "app/fileio/OpenImage.h"
#include "platform/toolbox/window.h"

class canvas;

namespace bw::fileio {

inline constexpr uint32_t kProxyCreator = 0x515A5043;     // 'QZPC'
inline constexpr uint32_t kUnknownFileType = 0x3F3F3F3F;  // '????'
// The platform's reference number of the system disk.
inline constexpr int16_t kSystemDiskVolume = -32768;

struct DocumentSaveFormat {
  // The save-format index (1-12), -1 for a file type outside the table.
  int16_t formatIndex = -1;
  // The window showing the document (not owned), null before it has one.
  bw::platform::WindowRef window = nullptr;
  // Every change of formatIndex is shown in the window's proxy icon.
  bool proxyEnabled = false;
};

// No window; the format of the "file-format" default (native when the
// default does not name a known extension).
void InitDocumentSaveFormat(DocumentSaveFormat& record);
// SaveFormatIndexForType (OpenImage.h): the index of a file type, -1 for
// one outside the table ('PNGf' is PNG, 'PNG ' is not).
// The file type of an index, '????' outside 1-12.
uint32_t SaveFormatFileType(int16_t index);
// The extension of an index (".rif" ...), "" outside 1-12.
const char* SaveFormatExtension(int16_t index);
// Sets the format and shows it in the proxy icon when enabled.
void SetWindowProxyFormat(DocumentSaveFormat& record, int16_t index);
// Attaches the window (null: none, which also disables the proxy) and shows
// the current format at once.
void SetSaveFormatWindow(DocumentSaveFormat& record, bw::platform::WindowRef window,
                         bool proxyEnabled);

// The record of each open document, made (with InitDocumentSaveFormat) on
// the first request and forgotten when the document's window closes.
DocumentSaveFormat& document_save_format(const canvas* document);
void forget_document_save_format(const canvas* document);
// The open and save code's change of a document's format, shown in its
// window's proxy icon.
void show_document_save_format(const canvas* document, int16_t index);
// Follows the document windows: a window that opens shows its document's
// format in its proxy icon; one that closes detaches, and a released
// document's record goes. Called once from the area's install function.
void follow_document_windows_for_save_format();
void reset_document_save_formats_for_tests();

}  // namespace bw::fileio
