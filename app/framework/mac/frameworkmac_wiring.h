// What the native peers provide to the application at start-up: the
// creators of their layout tags in the item factory.
// The start-up wiring root (app/shell/shell_wiring.h) calls it in layer order.
#pragma once

void install_frameworkmac_services();

// Puts the area's process-wide state back as it was at start (tests only).
void reset_frameworkmac_for_tests();

namespace Quarn::Brushwerk::Framework::Mac {

// Registers the creator of every native peer tag ("button", "container", "label")
// in the global item factory; a later call registers them again. The peers
// live in a static library, so their registration is this explicit call
// rather than static initialisers that the linker would drop.
void RegisterNativePeers();

// Lets the tools' hover switches drive the mouse-over tracker (its mode at
// a tool's press and release, and the end of the drag).
void ConnectMouseOverTracker();

}  // namespace Quarn::Brushwerk::Framework::Mac
