// The two lines of the splash screen's progress text: the major message
// (the phase of start-up) and the minor one (the item being prepared).
//
// Start-up and the content items write them while they work; the splash
// screen, while it is open, shows the latest pair. Without a splash screen
// (chromeless mode, the headless runner, before it opens) the texts are
// only kept, so that the one that opens later starts from them. Main thread
// only.
#pragma once

#include <string>

void SetSplashMessage(const std::string& major, const std::string& minor);
const std::string& GetSplashMajorMessage();
const std::string& GetSplashMinorMessage();

// Tests: both texts empty again.
void reset_splash_messages_for_tests();
