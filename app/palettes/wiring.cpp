#include "app/palettes/wiring.h"

#include "app/palettes/LegacyPaletteTable.h"

// The table is filled by the palette code as it builds palettes; nothing
// to register.
void install_palettes_services() {}

void reset_palettes_for_tests() {
  dispose_legacy_palettes();
}
