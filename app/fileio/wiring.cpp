#include "app/fileio/wiring.h"

#include "app/document/commands/ReferenceScripts.h"
#include "app/document/model/Picture.h"
#include "app/document/seams/FileSeams.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/FormatHooks.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeRecordHooks.h"
#include "app/fileio/OpenImage.h"
#include "app/fileio/RiffCodec.h"
#include "platform/seams.h"

namespace {

// A placed file is opened as a document that no window shows.
picture* open_placed_file(const std::string& path) {
  bw::fileio::OpenImageOptions options;
  options.read_records = false;
  options.report_open_failure = false;
  canvas* c = nullptr;
  int16_t format = 0;
  return bw::fileio::open_image_file(path, options, &c, &format) ? c : nullptr;
}

}  // namespace

void install_fileio_services() {
  // The image formats read and write the files the open and save paths
  // hand them. The native codec's tables are claimed by each reader and
  // writer.
  bw::seams::register_table<ImageFormatServices>("ImageFormatServices", "formats");
  // The records the areas above keep in native documents.
  bw::seams::register_table<NativeSelectionRecordServices>("NativeSelectionRecordServices",
                                                           "selection");
  // The document model duplicates documents through the native format.
  DocumentFileServices files = bw::seams::current<DocumentFileServices>();
  files.write_native_document = &bw::fileio::write_native_document_bytes;
  files.read_native_document = &bw::fileio::read_native_document_bytes;
  bw::seams::install(files);
  set_placed_file_opener(&open_placed_file);
}

void reset_fileio_for_tests() {
  bw::fileio::reset_riff_codec_for_tests();
  bw::fileio::reset_native_document_for_tests();
  bw::fileio::reset_file_helpers_for_tests();
}
