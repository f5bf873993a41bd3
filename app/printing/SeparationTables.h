// The CMYK separation tables: the process-wide handles of a separation set
// ('QZEP') and of its matrix ('QZMX'). They count as present only when both
// are held. Jobs that convert to CMYK ask for them with
// ensure_separation_tables and hand its loaded-here answer to
// release_separation_tables when done, so tables loaded for one job go with
// it while tables present before it stay.
//
// Main thread only.
#pragma once

#include "platform/os/memory.h"

// Fetches the named set's 'QZEP' resource and the 'QZMX' matrix it names
// from the separations file. True with both handles given to the caller;
// false when either is missing (the reader shows its own message), with any
// handle it made disposed of or handed back in the out argument.
using SeparationResourceReader = bool (*)(const unsigned char* name,
                                          bw::platform::Handle* set_handle,
                                          bw::platform::Handle* matrix_handle);
// Installed by the owner of the separations file; null: no tables can be had.
void set_separation_resource_reader(SeparationResourceReader reader);

bool separation_tables_loaded();
// Loads the named set (length-prefixed). A set handle left without its
// matrix by an earlier failure is disposed of first, never leaked or
// overwritten. False, with nothing held, when the tables cannot be had.
bool load_separation_tables(const unsigned char* name);
// With loaded_here, disposes of both handles; otherwise nothing.
void release_separation_tables(bool loaded_here);
// Present: loaded-here false, true, nothing loaded. Otherwise loaded-here
// true and the answer of load_separation_tables.
bool ensure_separation_tables(const unsigned char* name, bool* loaded_here);

// The two handles as they are (tests and the reader's owner).
bw::platform::Handle separation_set_handle();
bw::platform::Handle separation_matrix_handle();
// Takes the handles over as the current tables (tests).
void adopt_separation_handles(bw::platform::Handle set_handle, bw::platform::Handle matrix_handle);
void reset_separation_tables_for_tests();
