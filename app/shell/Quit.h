// Deciding to quit: request_quit refuses outside the event loop's wait and
// while drawing holds the views; otherwise it closes the documents (each
// may ask to be saved, and a cancel keeps the application running), saves
// the user's state and settings, releases the run's working state and sets
// the quit flags, so the loop ends after the current event.
//
// The settings go into the contents manager's primary resource file:
// 'UNPR' 0 "Undo Max Level" (one byte, the undo stack's level limit, made
// when missing), 'PTRP' 2 (the general preferences record) and 'MRUB' 1
// "MRUB" (the current brush category's name, length-prefixed). Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "app/workspace/WorkspaceSettings.h"

// True when quitting has been decided (quit_in_progress and quit_flag set).
bool request_quit();

// Saves what the user would lose (the current variant, the colours into the
// general preferences) and then the settings; false when the user cancelled.
bool save_state_for_quit();

// Writes the settings into the primary resource file; false when it is not
// open or a resource could not be written (the others are still tried).
bool save_shell_settings();
bool save_shell_settings_to(int16_t file);
// The brush category the last quit kept in `file` ('MRUB' 1); empty when
// none was kept.
std::string saved_brush_category(int16_t file);

// The workspace's settings loader reads it back (WorkspaceSettings.h).
inline constexpr uint32_t kUndoLevelsResourceType = kUndoLevelsType;
inline constexpr uint32_t kBrushCategoryResourceType = 0x4D525542;  // 'MRUB'
