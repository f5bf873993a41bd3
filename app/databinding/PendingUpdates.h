// The pending-update flags: what changed since the event loop last brought
// the interface up to date. The brush library and the clone commands set
// them. Main thread only.
#pragma once

#include <cstdint>

// The clone source changed.
inline constexpr uint32_t kPendingUpdateCloneSource = 0x40;
// The brush was made current.
inline constexpr uint32_t kPendingUpdateBrush = 0x80;

uint32_t pending_update_flags();
void set_pending_update_flags(uint32_t bits);
void clear_pending_update_flags(uint32_t bits);

void reset_pending_updates_for_tests();
