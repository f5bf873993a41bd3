// What the custom windows and dialogs provide: the "dialog" tag of the
// layouts. The start-up wiring root (app/shell/wiring.h) calls it in layer
// order. The area keeps no process-wide state of its own.
#pragma once

void install_windows_services();
