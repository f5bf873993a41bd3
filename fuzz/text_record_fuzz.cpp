// The text layer record, read into a fresh text object as the native
// reader and duplication read it. The first byte says whether the curve's
// floats are in host order. The reader stays inside the bytes it is given,
// and what it accepts writes out a record that reads back.
#include <vector>

#include "app/text/FontCache.h"
#include "app/text/TextAttributes.h"
#include "app/text/text_wiring.h"
#include "fuzz/fuzz_support.h"
#include "platform/os/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    install_text_services();
    return text_engine_startup();
  }();
  if (!started || size == 0) return 0;
  const bool host_floats = (data[0] & 1) != 0;
  // A block of its own, so that a read past the input is seen.
  const std::vector<uint8_t> bytes(data + 1, data + size);
  TextAttributes a(nullptr, nullptr, nullptr);
  if (a.failed != 0) return 0;
  if (!a.ReadBytes(bytes.data(), bytes.size(), host_floats)) return 0;
  bw::platform::Handle h = a.Write();
  if (h == nullptr) return 0;
  TextAttributes b(nullptr, nullptr, nullptr);
  bwfuzz::Check(b.failed != 0 || b.Read(h, false), "a written text record does not read back");
  bw::platform::DisposeHandle(h);
  return 0;
}
