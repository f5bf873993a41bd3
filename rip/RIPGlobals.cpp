#include "rip/RIPGlobals.h"

#include "rip/CompositeKernels.h"

namespace {
RIPGlobals g_rip_globals = {composite_none, nullptr, 0, nullptr};
DyeTables g_dye_tables = {nullptr, nullptr};
}  // namespace

RIPGlobals* GetRIPGlobals() {
  return &g_rip_globals;
}

void SetDyeTables(RIPGlobals* /*globals*/, const int16_t* absorption, const uint8_t* density) {
  g_dye_tables.absorption = absorption;
  g_dye_tables.density = density;
}

void reset_dye_tables_for_tests() {
  g_dye_tables = {nullptr, nullptr};
}

DyeTables GetDyeTables() {
  return g_dye_tables;
}
