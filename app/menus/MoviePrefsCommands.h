// The commands of the groups "MenuMovie" (the frame stacks), "MenuPreferences"
// (the pages of the Preferences dialog), "MenuHelp", "MenuWorkspace" and
// "MenuMacOther" (grabbing a video frame), and the hidden Windows
// preferences item. The dialogs and operations belong to areas that are not
// built yet; the records reach them through named entry points
// (NamedEntryPoints.h).
//
// Grabbing a video frame waits for a click on the input queue, never by
// polling the button: a key press cancels, and the wait has an end, so a
// run without input (headless, a camera that yields nothing) finishes the
// capture without a frame instead of hanging.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <span>

#include "app/menus/CommandEnablers.h"

namespace Quarn::Brushwerk::Menus {

// The movie records: key, command id and the frame-stack operation they
// ask for.
struct MovieCommand {
  const char* key;
  int32_t command;
  int16_t operation;
};
std::span<const MovieCommand> movie_commands();

// The preferences records and their dialog pages.
struct PreferencesPage {
  const char* key;
  int32_t command;
  int16_t page;
};
std::span<const PreferencesPage> preferences_pages();

// Clear_New_Frames: the movie rule, then the check mark of condition 117
// unless it answers 2 (no frame stack open).
void EnableClearNewFrames(CommandEnableRecord& record);
// Customize_Keys is off while the current edit area is the Brush Creator's.
void EnableCustomizeKeys(CommandEnableRecord& record);
bool brush_creator_has_edit_area();

// The Help item's page: entry `entry` of string table 601 inside the
// application bundle, else the address of `key` in section "TokenizedURL"
// with the language code put in. True when something was opened.
bool open_help_page(int16_t entry, const wchar_t* key);

// Whether the welcome dialog (the About and Welcome items) and the update
// check have an owner that shows them: until then their items are off
// rather than doing nothing.
bool welcome_dialog_available();
bool update_check_available();

// How long the grab waits for the click, and then for the release.
inline constexpr uint32_t kVideoPressWaitTicks = 60 * 60;
inline constexpr uint32_t kVideoReleaseWaitTicks = 10 * 60;
enum class VideoGrabResult : uint8_t {
  kNoCapture,  // no video source, or it could not start
  kAborted,    // the start was aborted
  kCancelled,  // no click came (a key, or the wait ran out)
  kGrabbed,
};
// Captures from source `source` and grabs one frame at the click.
VideoGrabResult grab_video(int16_t source);
// Set by the video source while a start is aborted; grab_video clears it.
bool& video_capture_aborted();

void register_movie_prefs_commands();
void reset_movie_prefs_commands_for_tests();

}  // namespace Quarn::Brushwerk::Menus
