// The mixer pad's operations for the framework's colour-mixer control and
// its peer, which sit below the colour area and reach the pad only through
// them.
//
// Main thread only.
#pragma once

// Installs them (once, from the colour area's install).
void install_mixer_control_operations();
