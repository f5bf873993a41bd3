#include "app/autopaint/StartupAutopaint.h"

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/Presets.h"
#include "app/autopaint/StyleFiles.h"
#include "app/autopaint/StyleSelection.h"
#include "app/autopaint/Underpainting.h"

namespace bw::autopaint {

namespace {

void end_auto_painting() {
  release_preset_responder();
  DeleteAutoPaintingBehavior();
}
void end_underpainting_behavior() {
  delete_underpainting_behavior();
}
void end_underpainting_panel() {
  delete_underpainting_panel();
}

}  // namespace

void save_auto_painting_at_quit() {
  // Only once the styles were loaded: a process that never started the
  // auto-painting has no choice to keep and must not drop the user's file.
  if (styles_loaded()) save_styles_at_quit();
}

bool start_auto_painting() {
  AutoPainting* behavior = GetAutoPaintingBehavior();
  if (behavior == nullptr) return false;
  behavior->ReloadStyles();
  install_preset_responder();
  // The underpainting's objects and its controls.
  if (GetUnderpaintingBehavior() != nullptr && GetUnderpaintingUI() != nullptr) {
    rebuild_underpainting_preset_menu();
    refresh_underpainting_panel(true);
  }
  // A run paints with the style the palette shows, as when it is chosen:
  // its strokes and its underpainting from the first Play on, not the
  // built-in settings under a style's name.
  if (ReadAutoPaintingStyles()) ApplyAutoPaintingStyle(custom_style_active());
  // The palette, built before this phase, shows the settings from the start.
  behavior->PublishAutoPaintingControls(true);
  return true;
}

const bw::startup::Teardown kAutoPaintingTeardown{"auto-painting behaviour", &end_auto_painting};
const bw::startup::Teardown kUnderpaintingBehaviorTeardown{"underpainting behaviour",
                                                           &end_underpainting_behavior};
const bw::startup::Teardown kUnderpaintingPanelTeardown{"underpainting interface",
                                                        &end_underpainting_panel};

}  // namespace bw::autopaint
