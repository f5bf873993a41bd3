#include "app/databinding/PendingUpdates.h"

namespace {
uint32_t& flags() {
  static uint32_t value = 0;
  return value;
}
}  // namespace

uint32_t pending_update_flags() {
  return flags();
}
void set_pending_update_flags(uint32_t bits) {
  flags() |= bits;
}
void clear_pending_update_flags(uint32_t bits) {
  flags() &= ~bits;
}
void reset_pending_updates_for_tests() {
  flags() = 0;
}
