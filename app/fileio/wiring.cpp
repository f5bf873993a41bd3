#include "app/fileio/wiring.h"

#include "app/fileio/FormatHooks.h"
#include "app/fileio/RiffCodec.h"
#include "platform/seams.h"

void install_fileio_services() {
  // The image formats read and write the files the open and save paths
  // hand them. The native codec's tables are claimed by each reader and
  // writer.
  bw::seams::register_table<ImageFormatServices>("ImageFormatServices", "formats");
}

void reset_fileio_for_tests() {
  bw::fileio::reset_riff_codec_for_tests();
}
