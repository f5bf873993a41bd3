// Path resources of "psd" files: the records of one resource read into
// friskets (flattened, bounded, oriented, holes settled) for a picture whose
// size comes from the first four bytes, then written back.
#include <cstdint>
#include <vector>

#include "app/document/selection/Frisket.h"
#include "app/formats/psd/PsdPaths.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bwfuzz::Input in(data, size);
  const int32_t width = 1 + in.Word() % 16382;
  const int32_t height = 1 + in.Word() % 16382;
  ListLinks list;
  list_init(&list);
  read_psd_path_records(in.Rest(), in.Left(), "fuzz", width, height, &list);
  PsdPathWriter w;
  w.width = width;
  w.height = height;
  std::vector<uint8_t> out;
  for (ListLinks* l = list.next; l != &list; l = l->next) {
    const frisket* f = frisket_of(l);
    const size_t before = out.size();
    if (!write_psd_path_resource(f, &w, &out)) break;
    int16_t ids = 1;
    bwfuzz::Check(out.size() - before == psd_path_resource_size(f, &ids),
                  "a written path resource differs from its computed size");
  }
  free_frisket_list(&list);
  return 0;
}
