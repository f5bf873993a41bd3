// What the native document writer and reader need of the areas above them
// for the records they own: a table each owner installs from its
// install_<area>_services() with one bw::seams::install(...). A member left
// null means that record is not in this process: the writer stores nothing
// for it and the reader skips it.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/seams.h"

class picture;

// The selection area: a picture's friskets as the stored 'QZKT' block (empty
// when it has none), and a stored block added to a picture's friskets,
// selected (false, nothing added, when the block is damaged).
struct NativeSelectionRecordServices {
  std::vector<uint8_t> (*pack_friskets)(picture* p) = nullptr;
  bool (*read_friskets)(picture* p, const std::vector<uint8_t>& stored) = nullptr;
};
BW_SEAM_TABLE(NativeSelectionRecordServices, pack_friskets, read_friskets)
inline const NativeSelectionRecordServices& native_selection_record_services() {
  return bw::seams::current<NativeSelectionRecordServices>();
}
