#include "app/views/wiring.h"

#include "app/views/ScreenGeometry.h"
#include "app/views/WindowRegistry.h"

void install_views_services() {
  // The view tree, the window registry and the screen geometry are plain
  // calls. The tables the views own (the edit area's and the document
  // window's services) come with the edit area and the document window.
  GetScreenGeometry().Rebuild();
}

void reset_views_for_tests() {
  reset_window_registry_for_tests();
  DestroyScreenGeometry();
}
