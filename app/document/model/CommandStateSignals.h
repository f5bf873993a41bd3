// What the menus and the command controls (the menu items, their check
// marks and the palette buttons bound to commands) show of the document and
// the commands that act on it, announced where it changes. The menus listen
// (app/menus/wiring.cpp); with no menus, nothing is shown and nothing more
// happens.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/signals.h"

// The states the commands' availability depends on changed (the current
// document, its layers, its selection, the current tool ...): every menu
// item and control is brought in line again.
inline bw::signals::Signal<> command_states_changed{"command_states_changed"};

// A command's switch turned: the elements bound to command condition
// `condition` show `state` (0 off, 1 on, or a value for the menus that hold
// one).
inline bw::signals::Signal<int16_t, int16_t> command_switch_changed{"command_switch_changed"};

// A modal dialog of the document's commands came up (false) or went (true):
// the menus are switched off for its length.
inline bw::signals::Signal<bool> menus_enabled_changed{"menus_enabled_changed"};
