// The selection's script commands that the document plays: "deselect" and
// "sel_none", both record type 30 told apart by bit 0 of the header's flags
// (set for "sel_none", which deselect_document writes), and
// "float_selection" (record 31, FloatingSelection.h), whose rectangle is
// the target rectangle when the document has no selection. Registered from the
// document's install function. Main thread only.
#pragma once

void register_selection_script_commands();
