// The two lines of the splash screen's progress text: the major message
// (the phase of start-up) and the minor one (the item being prepared).
//
// Start-up and the content items write them (UTF-8) while they work; the
// splash screen (app/workspace/welcome/SplashScreen.h), while it is up,
// shows each non-empty text and keeps a line whose new text is empty as it
// was. The latest pair asked for is kept whether a splash is up or not
// (chromeless mode, the headless runner, before it opens) and answered
// below. Main thread only.
#pragma once

#include <string>

void SetSplashMessage(const std::string& major, const std::string& minor);
const std::string& GetSplashMajorMessage();
const std::string& GetSplashMinorMessage();

// Tests: both texts empty again.
void reset_splash_messages_for_tests();
