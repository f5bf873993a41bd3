// The gradient library: the resource file ('QZGZ', creator 'QZPC') whose
// 'QZRA' resources are the gradients the user chooses from, each with a
// 30 x 30 'QZRI' icon of the same id and name that the selector lists (a
// ramp without an icon is not offered until the icons are brought in step).
//
// This module owns the current gradient's name and the library; the ramp
// itself and its table are GradientRamp.h's. Choosing a gradient makes a
// copy of the stored ramp current, takes its type, angle and spirality into
// the options, publishes the gradient palette's values and records the
// choice; capturing and saving add ramps to the library; the script records
// of these choices name the library by a canonical file name (entries 32
// and 33 of string table 3) and the gradient by name.
//
// Library file names a script supplies must be plain file names (no folder,
// not "." or ".."): a played script never opens, makes or changes a file
// outside the current library's folder.
//
// Every operation saves the current resource file and puts it back. Main
// thread only, between strokes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"
#include "platform/os/startup_steps.h"

struct record_stream;

inline constexpr uint32_t kGradientItemType = 0x515A5241;     // 'QZRA'
inline constexpr uint32_t kGradientIconType = 0x515A5249;     // 'QZRI'
inline constexpr uint32_t kGradientLibraryType = 0x515A475A;  // 'QZGZ'
inline constexpr int16_t kGradientLibraryKind = 6;

// --- The library --------------------------------------------------------------

// Makes the file at `path` the gradient library: the contents manager's
// item when `path` is its file, else opened read-write (read-only when it
// cannot be written). Alert 314, the previous library kept, when it opens
// neither way. The previous file is closed unless another library holds it.
Status open_gradient_library(const std::string& path);
std::string get_gradient_library_path();
// The library's resource reference (-1: none).
int16_t gradient_library_file();
// The open-library command: the library file dialog for gradients; a
// chosen file opened, remembered in the preferences and listed. Cancelled
// when the user cancels.
Status open_gradient_library_command();
// The application's default library opened afresh over the user's copy.
Status restore_default_gradient_library();
// The selectors reloaded (with `workspace`, the workspace's gradient list
// too).
void refresh_gradient_library_content(bool workspace);
// Start-up: the contents manager's gradient library item (the user's copy,
// made from the application's default when missing) opened, its icons
// brought in step and its first gradient made current. Without it the
// default two-colour gradient stays.
void open_startup_gradient_library();
// Teardown 4: the selectors and the library let go of.
void shutdown_gradient_library();
extern const bw::startup::Teardown kGradientLibraryTeardown;

// The gradients' names, in the file's order.
std::vector<std::string> gradient_names();

// --- The current gradient -----------------------------------------------------

// Makes the library's gradient `name` current (see the header); a clear
// reason, the current gradient kept, when the library has none of it or it
// cannot be read.
Status select_gradient(const std::string& name);
// The current gradient's name as stored (it may be a string-table
// reference) and as shown.
const std::string& current_gradient_name();
std::string current_gradient_display_name();
// Keeps the current ramp unless there is none or it is a two-colour ramp,
// which becomes the default gradient: from the background colour to the
// current colour, named by entry 339 of string table 1.
void ensure_current_gradient();
// The string-substitution table whose texts name gradients.
inline constexpr int16_t kGradientNamesTable = 17503;
// The reference ("<str t=17503 i=NNN>") of a name that is a text of that
// table; false (and empty) when it is none or no substitution file is open.
bool gradient_name_reference(const std::string& name, std::string* reference);
// The fill options' type and order controls: stored in the current ramp
// (the type also in the options), published and recorded.
void set_gradient_type(int16_t type);
void set_gradient_order(int16_t order);
// After a change of the current or background colour: a two-colour ramp
// takes the new colours and the palette is told.
void update_two_color_gradient();

// Captures the colours along the longer side of the current document's
// target rectangle (its top row when wider than high, else its left column)
// as a new colour-list gradient `name` of the library, which becomes
// current. With `ask`, a gradient of that name already there is replaced
// only after caution alert 174. Cancelled without a document.
Status capture_gradient(const std::string& name, bool ask);
// The menu command: the name asked for in dialog 173, the capture, the
// icons and selector brought in step and the capture recorded.
Status capture_gradient_command();
// Adds the current ramp to the library under `name` (replacing one of that
// name after caution alert 174 when `ask`); the icons and selector follow.
Status save_gradient_as(const std::string& name, bool ask);
// The menu command: the name asked for in dialog 173, showing the current
// gradient's name; that name kept as stored when it is not changed.
Status save_gradient_command();
// Every 'QZRA' given its 'QZRI' (the gradient's 64 x 64 thumbnail shrunk to
// 30 x 30), icons without a ramp removed. The current gradient afterwards
// is the last one read (callers choose again by name).
void update_gradient_icons();

// The name dialog's rule: at most 31 characters typed, none empty.
inline constexpr size_t kLongestGradientName = 31;

// --- Recording ----------------------------------------------------------------

// The library name as a script stores it, and back.
std::string canonical_gradient_library_name(const std::string& file_name);
std::string local_gradient_library_name(const std::string& recorded);
// Writes a "gradation_body" (when bodies are recorded) and "gradation" for
// gradient `name` of the library at `library_path`; sets update flag 8.
void record_gradient_choice(const std::string& library_path, const std::string& name);
void record_gradient_options();
void record_capture_gradation(const std::string& name);
// The current gradient's "gradation" and "gradation_options" records into
// one stream, each apart: a recording's opening state writes the options
// only after the tool. Nothing without a current gradient.
void write_gradient_choice_record(record_stream* stream);
void write_gradient_options_record(record_stream* stream);
// True when the library named by `library_name` (a plain file name in the
// current library's folder, or the default library's name) holds gradient
// `name`; otherwise, unless `check_only`, `data` (a 'QZRA' in host form) is
// added there under an id of 1024 or more, the file made when missing.
Result<bool> ensure_gradient_in_library(bool check_only, const std::string& library_name,
                                        const std::string& name, const std::vector<uint8_t>* data);

// The gradient's script commands (gradation, gradation_options,
// capture_gradation) and the menu entries of the gradient palette.
void register_gradient_script_commands();
void register_gradient_entry_points();

void reset_gradient_library_for_tests();
