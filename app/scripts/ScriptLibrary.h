// The current script library: a resource file of script chains or a
// session data file, and the record streams that read its scripts.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scripts/RecordStream.h"
#include "app/scripts/ScriptPlayer.h"

struct SessionDataFile;

// Makes the open resource file `reference` (or the session data file) the
// current library; the library does not own either.
void set_script_library_resource_file(int16_t reference);
void set_script_library_session_file(SessionDataFile* file);
SessionDataFile* script_library_session_file();

// A stream reading the stored script `id` of a library of that kind: the
// session entry `id`, or the chain whose first chunk is `id` (looks read
// from look chains). Null when there is no such script or no library.
record_stream* open_record_stream(ScriptLibraryKind library, int16_t id, PlaybackKind kind);

void reset_script_library_for_tests();
