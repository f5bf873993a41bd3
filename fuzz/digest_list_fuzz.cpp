// Digest list files: whatever the bytes, reading them never goes wrong, and
// never enters more records than the bytes hold whole.
#include <cstdint>
#include <cstdlib>

#include "app/workspace/ContentDigests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  reset_content_digests_for_tests();
  const size_t entered = parse_digest_list(data, size);
  if (entered > (size < 4 ? 0 : (size - 4) / kDigestListRecordBytes)) std::abort();
  reset_content_digests_for_tests();
  return 0;
}
