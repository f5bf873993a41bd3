// The workspace area's start-up wiring: the content items, the splash
// screen's texts and the workspace element tree.
#pragma once

void install_workspace_services();

// Puts the area's process-wide state back as at start (tests): a fresh
// contents manager, no digests, no splash texts, no element tree.
void reset_workspace_for_tests();
