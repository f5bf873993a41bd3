// Facts about the machine the tile store sizes itself by.
#pragma once

#include <cstdint>
#include <optional>

namespace bw::platform {

// Installed physical memory in bytes (pages x page size), or the value set
// with SetPhysicalMemoryOverride. 0 when the system does not say.
uint64_t PhysicalMemoryBytes();

// Makes PhysicalMemoryBytes answer `bytes` until cleared with std::nullopt.
// For tests of the memory budget.
void SetPhysicalMemoryOverride(std::optional<uint64_t> bytes);

}  // namespace bw::platform
