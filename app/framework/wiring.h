// What the interface framework provides to the areas below it.
// The start-up wiring root (app/shell/wiring.h) calls it in layer order.
#pragma once

void install_framework_services();
