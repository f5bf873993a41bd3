// The mask channels and layer masks a native document stores: the members of
// NativeSelectionRecordServices (app/fileio/NativeRecordHooks.h) that this
// area fills. Main thread only.
#pragma once

struct NativeSelectionRecordServices;

// Fills the channel and layer-mask members of `services`.
void fill_native_mask_record_services(NativeSelectionRecordServices* services);
