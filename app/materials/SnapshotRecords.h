// The art materials' part of a recording's opening state, in the groups
// the scripts write them in (see OpeningStatePlace in app/scripts/RecordingSessions.h; the nozzle's
// group is write_nozzle_state_records).
// Each item is left out while nothing of its kind is current. Main thread.
#pragma once

struct record_stream;

void write_material_snapshot_records(record_stream* stream);
void write_material_options_snapshot_records(record_stream* stream);
