// What the document area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

#include "platform/os/startup_steps.h"

void install_document_services();

// Start-up phase 16 (code 3): the layer work buffers.
extern const bw::startup::Phase kLayerWorkBuffersPhase;
// Start-up phase 23 (code 6): the per-thread pixel buffers, one per OpenMP
// thread.
extern const bw::startup::Phase kThreadPixmapsPhase;

// Start-up phase 48: the mosaic's record table, before any document opens.
extern const bw::startup::Phase kMosaicRecordTablePhase;

// Puts the area's process-wide state back as it was at start (tests only).
void reset_document_for_tests();
// Empties every seam table the document model declares (tests).
void reset_document_seams_for_tests();
