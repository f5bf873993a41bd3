// The page frames' process-wide state: the frame maker, the command
// handler of every frame and the waiting reachability report.
#pragma once

// Puts it back as at start (tests).
void reset_web_for_tests();
