// What the pluginhost area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_pluginshost_services();
