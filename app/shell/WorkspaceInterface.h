// The shell's part of loading a workspace: what start-up and a workspace
// switch both run above the workspace area (the palettes shown, the
// libraries of the art-material area opened, the selectors refreshed). The
// workspace manager reaches these through WorkspaceShellServices, which the
// shell's wiring fills from here. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolbox/cg/argb_image.h"

// The interface resources the new workspace's settings file keeps: its
// function keys, its palette layout record ('PLOC' 2) and its new-image
// preset's resolution. A switch, before reload_workspace_interface.
void reset_workspace_interface_resources();

// Makes the colour set the workspace names current, shows the palettes the
// workspace marks visible, lists its saved layouts, brings the
// palettes-hidden state up to date and restores the current and background
// colours the workspace kept. Phase 45 and every switch. Always true: a
// palette that cannot be shown, or a colour set that cannot be read (its
// alert shown), is not a reason to stop.
bool reload_workspace_interface();

// With "LightingLibrary" on, Apply Lighting's light library becomes the one
// of the workspace whose settings file has just opened (a library file the
// user opened in the workspace before is closed). Start-up and every switch,
// right after the settings file.
void open_workspace_light_library();

// The records and libraries of a workspace that has just become current:
// the general preferences and shape settings, then the brush library, the
// looks, paper, weave, gradient, pattern and nozzle libraries. False when
// the brush library could not be opened (neither the remembered nor the
// default one): a workspace cannot paint without one.
bool reopen_workspace_libraries();

// The library selectors' lists are made again from the new libraries.
void reload_workspace_library_selectors();

// The brush category the workspace kept becomes current in its selector.
void refresh_workspace_brush_selectors();

// The workspace's stored palette layout ('PLOC' 2) is applied.
void apply_workspace_palette_layout();

// The item names of a material library group of the workspace element tree
// ("papers", "patterns", ...), from the workspace's own library selectors
// (loaded afresh); false for a group without one (the portfolios).
bool list_workspace_library_items(const char* group_tag, std::vector<std::string>* names);

// The cell picture of a library item as its workspace selector or list
// shows it (WorkspaceShellServices::library_item_picture): a paper,
// gradient, weave, pattern or nozzle through its selector's cells, a look
// through the look list, a portfolio image or selection through its list's
// rows (their thumbnails).
int32_t workspace_library_item_picture(const char* item_tag, const char* name,
                                       bw::platform::cg::ArgbImage* picture);
// The portfolio rows kept for those pictures go (a switch, the end of the
// run, tests).
void release_workspace_item_pictures();
