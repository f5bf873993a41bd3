#include "app/fileio/wiring.h"

#include "app/fileio/RiffCodec.h"

void install_fileio_services() {
  // The native codec's tables are claimed by each reader and writer; the
  // area provides no seam table yet (its reader and writer come later).
}

void reset_fileio_for_tests() {
  bw::fileio::reset_riff_codec_for_tests();
}
