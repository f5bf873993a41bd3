#include "app/fileio/wiring.h"

#include "app/document/seams/FileSeams.h"
#include "app/fileio/FileHelpers.h"
#include "app/fileio/FormatHooks.h"
#include "app/fileio/NativeDocument.h"
#include "app/fileio/NativeRecordHooks.h"
#include "app/fileio/RiffCodec.h"
#include "platform/seams.h"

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
}

void reset_fileio_for_tests() {
  bw::fileio::reset_riff_codec_for_tests();
  bw::fileio::reset_native_document_for_tests();
  bw::fileio::reset_file_helpers_for_tests();
}
