// Entries of a selection library file: a packed frisket block or the older
// bare point array, turned into the entry's 30 x 30 preview.
#include <cstdint>
#include <vector>

#include "app/document/selection/SelectionLibrary.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> entry(data, data + size);
  const std::vector<uint8_t> preview = make_selection_preview(entry);
  bwfuzz::Check(preview.size() == kSelectionPreviewBytes, "a preview of another size");
  return 0;
}
