#include "app/tools/ToolRegistry.h"

#include <array>

#include "app/tools/ToolManager.h"

namespace Quarn::Brushwerk::Tools {

namespace {

std::array<ToolMaker, kLastToolId + 1>& makers() {
  static std::array<ToolMaker, kLastToolId + 1> table{};
  return table;
}

bool in_range(int16_t id) {
  return id >= kFirstToolId && id <= kLastToolId;
}

}  // namespace

void register_tool(int16_t id, ToolMaker maker) {
  if (in_range(id)) makers()[size_t(id)] = maker;
}

ToolMaker registered_tool_maker(int16_t id) {
  return in_range(id) ? makers()[size_t(id)] : nullptr;
}

void reset_tool_registry_for_tests() {
  makers() = {};
}

}  // namespace Quarn::Brushwerk::Tools
