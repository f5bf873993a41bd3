// The shape data record of documents and scripts. The reader stays inside
// the bytes it is given; a record it reads writes out in the size it
// announces, and what it writes reads back and writes the same bytes again.
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeData.h"
#include "fuzz/fuzz_support.h"
#include "rip/Lists.h"

namespace {

struct ShapeList {
  ListLinks head;
  ShapeList() { list_init(&head); }
  ~ShapeList() { delete_queue_entries(&head); }
  ShapeList(const ShapeList&) = delete;
  ShapeList& operator=(const ShapeList&) = delete;
  const shape* first() const {
    return list_is_empty(&head) ? nullptr : static_cast<const shape*>(queue_of(head.next));
  }
};

std::vector<uint8_t> Written(const ShapeList& list) {
  const int32_t count = list_count(&list.head);
  std::vector<uint8_t> out(size_t(shape_data_size(list.first(), count)));
  const uint8_t* end = write_shape_data(out.data(), list.first(), count);
  bwfuzz::Check(end == out.data() + out.size(), "a record does not fill the size it announces");
  return out;
}

bool Read(const std::vector<uint8_t>& bytes, ShapeList* into) {
  size_t remaining = bytes.size();
  return read_shape_data(bytes.data(), &remaining, &into->head) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of its own, so that a read past the input is seen.
  const std::vector<uint8_t> bytes(data, data + size);
  ShapeList list;
  if (!Read(bytes, &list)) return 0;
  const std::vector<uint8_t> once = Written(list);
  ShapeList back;
  bwfuzz::Check(Read(once, &back), "a written record does not read back");
  bwfuzz::Check(Written(back) == once, "a record read back writes other bytes");
  return 0;
}
