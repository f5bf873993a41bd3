#include "app/workspace/workspace_wiring.h"

#include "app/workspace/ContentDigests.h"
#include "app/workspace/ContentsManager.h"
#include "app/workspace/SplashMessages.h"

// Everything the area provides is a plain call of the areas above; the
// workspace order lookup is installed by the workspace manager once it
// holds a tree.
void install_workspace_services() {}

void reset_workspace_for_tests() {
  reset_contents_manager_for_tests();
  reset_content_digests_for_tests();
  reset_splash_messages_for_tests();
}
