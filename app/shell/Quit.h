// Deciding to quit: request_quit refuses outside the event loop's wait and
// while drawing holds the views; otherwise it releases the run's working
// state and sets the quit flags, so the loop ends after the current event.
// Main thread only.
#pragma once

// True when quitting has been decided (quit_in_progress and quit_flag set).
bool request_quit();
