// The current weave library: the resource file ('QZWZ') whose 'WEAV'
// resources are the weaves the user chooses from. At start-up the shell
// opens the contents manager's weave library item (the user's copy of the
// application's default library) and hands its file in with
// use_weave_library; the first weave it holds becomes current. Until then,
// and when the library holds none, the default weave of new_weave is
// current, so a weave fill always has something to draw.
//
// The library's file belongs to whoever opened it (the contents manager
// closes its item at quit); the teardown here only lets go of it and of the
// current weave. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/materials/Weave.h"
#include "app/services/Status.h"
#include "platform/os/startup_steps.h"

// The library the weaves come from, open as resource file `file` (-1:
// none), at full path `path`.
void use_weave_library(int16_t file, const std::string& path);
int16_t weave_library_file();
std::string get_weave_library_path();

// The names of the library's weaves, in the file's order.
std::vector<std::string> weave_names();
// The named weave of the library, expanded; a clear reason when there is
// none of that name or it cannot be drawn.
Result<std::unique_ptr<WeaveRecord>> load_weave_resource(const std::string& name);
// Makes the named weave current; the current weave stays on failure.
Status select_weave_by_name(const std::string& name);
// The name of the current weave as chosen from the library (empty: the
// default weave).
const std::string& current_weave_name();
// The first weave of the library made current (start-up).
Status start_weave_library();

// Makes the weave library at `path` current: the contents manager's item
// when `path` is its file, else the file opened read-write (read-only when
// it cannot be written); message 313, the current library kept, when it
// does not open. The previous library is closed unless another library of
// ours holds it. The thumbnails are brought in step and the library's
// first weave (or the current one's name) is chosen.
Status open_weave_library(const std::string& path);
// A 30 x 30 'QZWI' thumbnail per weave, with the weave's id and name: the
// weave rendered at 64 x 64 and scaled down; thumbnails without a weave
// are removed. Nothing is written into a library that cannot be written.
void rebuild_weave_thumbnails();

// Start-up: the contents manager's weave library item opened (the user's
// copy, made from the application's default when missing) and used, its
// first weave made current. Without it the default weave stays: not a
// reason to stop the start.
void open_startup_weave_library();

// Saving a weave is possible: there is a current weave and a library to
// save it into.
bool save_weave_allowed();

// A default weave made current when there is none (installing the area).
void ensure_current_weave();

// Teardown 8: the current weave and the library let go of.
void shutdown_weave_library();
extern const bw::startup::Teardown kWeaveLibraryTeardown;

void reset_weave_library_for_tests();
