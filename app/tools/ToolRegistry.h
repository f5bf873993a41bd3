// The tool classes by tool id (1-34, the ids of ToolManager.h): each area
// that holds tool classes registers them from its install function, one
// line a tool (the tools area its own, the vector shapes their path and
// shape tools, the views their view tools ...), so the manager names no
// class and an area above the tools keeps its tools beside the code they
// call. Nothing registers itself by static initialisation: until the wiring
// root has run the registry is empty.
//
// An id nobody registered (its area is not in this process) has no tool:
// the manager treats it as an id outside 1-34, so choosing it keeps the
// current tool.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "app/tools/Tool.h"

namespace Quarn::Brushwerk::Tools {

// Makes a new tool of the class registered for `id`; the manager stores the
// id in it afterwards.
using ToolMaker = std::unique_ptr<CTool> (*)(int16_t id);

// Registers the maker of a tool id; a second registration of the id
// replaces the first. Ids outside 1-34 are ignored.
void register_tool(int16_t id, ToolMaker maker);
// The one line of an area's install function: the class T for `id`.
template <class T>
void register_tool_class(int16_t id) {
  register_tool(id, [](int16_t) -> std::unique_ptr<CTool> { return std::make_unique<T>(); });
}
// The maker registered for `id`, null when there is none.
ToolMaker registered_tool_maker(int16_t id);

void reset_tool_registry_for_tests();

}  // namespace Quarn::Brushwerk::Tools
