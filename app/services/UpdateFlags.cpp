#include "app/services/UpdateFlags.h"

namespace {

uint32_t& Flags() {
  static uint32_t flags = 0;
  return flags;
}

}  // namespace

void mark_update_flags(uint32_t bits) {
  Flags() |= bits;
}

uint32_t take_update_flags() {
  const uint32_t taken = Flags();
  Flags() = 0;
  return taken;
}

uint32_t peek_update_flags() {
  return Flags();
}

void reset_update_flags_for_tests() {
  Flags() = 0;
}
