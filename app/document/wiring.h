// What the document area provides to the other areas, installed in one call.
// The start-up wiring root (app/shell/wiring.h) calls it in layer order.
#pragma once

void install_document_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_document_for_tests();
// Empties every seam table the document model declares (tests).
void reset_document_seams_for_tests();
