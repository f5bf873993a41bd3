// What the tools area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_tools_services();
// The tool classes this area holds, registered by id (ToolRegistry.h); part
// of install_tools_services, and what a test calls that needs the real
// classes without the rest of the area's wiring.
void register_tools_area_tools();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_tools_for_tests();
