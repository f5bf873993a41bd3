// What the user does with papers: the papers palette's menu commands
// (capture a paper from the canvas, invert the grain, open another paper
// library, the Mover's reloads), a paper chosen by name (a layout's paper
// buttons, the custom palettes), and the script commands that record and
// replay paper choices, bodies, the grain position and the adjustments.
// Each is a thin layer over the paper grain (app/materials/paper) and the
// paper library files (PaperLibraryFiles.h); the records are the shared
// library records (LibraryScriptRecords.h).
//
// A played "texture" that would open another library over a working copy
// holding changes the user has not moved out asks first, as the Open
// Paper Library command does: a script never silently replaces the user's
// papers.
//
// Main thread only, between strokes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"

// Messages and alerts of the paper commands.
inline constexpr int16_t kPaperLibraryLockedMessage = 563;
inline constexpr int16_t kPaperNameTooLongAlert = 335;
inline constexpr int16_t kLibraryModifiedAlert = 545;
inline constexpr int16_t kPaperCaptureDialog = 98;
// Parameter commands of the paper.
inline constexpr int16_t kGrainInvertedParameter = 4;
inline constexpr int16_t kPaperScaleParameter = 7;
inline constexpr int16_t kPaperContrastParameter = 124;
inline constexpr int16_t kPaperBrightnessParameter = 125;
inline constexpr int16_t kDirectionalGrainParameter = 151;
// A name the user types for a library item.
inline constexpr size_t kLongestPaperName = 31;

// The capture settings, kept while the application runs.
struct paper_capture_settings {
  int16_t crossfade = 16;
};
paper_capture_settings& paper_capture();

// The grey a captured pixel (0x??RRGGBB) gives.
uint8_t capture_luminance(uint32_t pixel);
// The grain item (PaperGrain.h) of a `width` x `height` luminance picture
// whose right and bottom bands of `crossfade` pixels (at most half of
// either side) are blended into its left and top bands with a cosine
// weight, so that the result, `crossfade` narrower and shorter, repeats
// without a seam. The crossfade used goes to `used` when given. Message 11
// when the memory cannot be had.
Result<std::vector<uint8_t>> grain_from_luminance(std::vector<uint8_t> luminance, int32_t width,
                                                  int32_t height, int32_t crossfade,
                                                  int32_t* used = nullptr);

// Dialog 98: the new paper's name (entry 6 of table 1 to start with) and
// the crossfade (a slider of 0 to 100, rounded to whole pixels). OK takes
// no empty name; a name past 31 characters is said so (alert 335) and the
// dialog stays. False when cancelled.
bool run_paper_capture_dialog(std::string* name, int16_t* crossfade);

// The menu commands. A cancelled command answers the cancelled status; a
// failure has been shown when it answers.
Status capture_paper();
void invert_paper();
Status open_paper_library_command();
// Caution 545 when the paper library holds changes: false when the user
// cancels (2) or moves papers out first (3, the Mover run).
bool confirm_replacing_paper_library();

// The paper selectors reloaded (the workspace's first), the main one
// choosing its paper again.
void refresh_paper_lists(bool workspace);

// Makes the named paper current, remembers it ("current-texture-preview")
// and records the choice.
Status choose_paper_by_name(const std::string& name);

// The script commands, the menu entry points and the paper buttons'
// responder.
void register_paper_commands();
void reset_paper_commands_for_tests();
