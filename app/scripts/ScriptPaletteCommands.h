// The Scripts palette's and menu's commands that need no window of their
// own: the Script Options dialog (recording option, frame saving, frame
// interval), playing a script by its shortcut letter, and starting or
// ending the user's recording.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t kScriptOptionsDialog = 135;

// The recording option of Script Options: a new recording begins with the
// opening state.
bool script_recording_with_state();
void set_script_recording_with_state(bool with_state);

// Dialog 135: item 3 the recording option, item 4 saving frames on
// playback, item 5 the frame interval in tenths of a second. OK stores
// all three when the interval is 1 to 1000 (else alert 13 and the dialog
// stays); Cancel stores nothing. True when stored.
bool run_script_options_dialog();

// The first script of the current library whose name (at least two
// characters) ends in a backslash and `letter` (either case): a session
// entry index or a 'RECS' resource id; -1 when none.
int16_t find_script_by_letter(char letter);
// Waits up to 2 seconds for a key, then plays the script of that letter;
// a beep when no key came or no script has it. True when playing began.
bool play_script_by_letter();

// Playback Script: the library dialog (window title 158, every script of
// the library choosable); a chosen script is played interactively after
// every running playback ends, with the menus disabled while it plays.
// True when playing began; a cancelled dialog does nothing.
bool play_current_script();

// The user's recording: starts it (with the recording option) or, while it
// runs, ends it asking for its name. True while recording afterwards.
bool toggle_script_recording();
bool script_recording_in_progress();
