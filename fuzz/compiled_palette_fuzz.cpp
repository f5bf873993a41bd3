// The older palettes' 'Z7PA' resources as the palette reader takes them: the
// header, its radio groups and objects, then each page with its own. None
// reads outside its block, and a palette that reads packs to bytes that
// read again.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/palettes/CompiledPalette.h"
#include "app/palettes/palettes_wiring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool installed = (install_palettes_services(), true);
  (void)installed;
  Result<std::unique_ptr<compiled_palette>> read = read_compiled_palette({data, size});
  if (!read.ok()) return 0;
  const std::vector<uint8_t> packed = pack_compiled_palette(*read.value());
  if (!read_compiled_palette(packed).ok()) __builtin_trap();
  return 0;
}
