// Stored file paths of the older records: a length-prefixed POSIX path whose
// every "/" is written as ":", turned back into file references; and a name
// inside the content folders.
#pragma once

#include <cstdint>

#include "foundation/VXFolders.h"

// The reference of the length-prefixed name (system encoding) inside the
// content folder of kind 3. -50 for a name that is empty or would leave the
// folder ("/" in it, "." or ".."), -43 when the folders are not set up or
// the item is missing; 0 otherwise. `out` is set only on success.
OSErr content_folder_file_ref(FSRef* out, const unsigned char* name);
// Every "/" of the length-prefixed string becomes ":", in place.
void slashes_to_colons(unsigned char* s);
// Resolves a length-prefixed stored path into `out`, also for a file that
// does not exist yet in an existing folder. False, `out` untouched, on any
// other error. The caller's string is not changed.
bool fsspec_from_colon_path(const unsigned char* path, FSSpec* out);
