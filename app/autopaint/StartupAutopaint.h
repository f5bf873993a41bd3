// The auto-painting's part of start-up and of the end of the run.
#pragma once

#include "platform/os/startup_steps.h"

namespace bw::autopaint {

// The behaviour made (as the feature switch says) and its styles read;
// the underpainting's objects made and its controls published.
bool start_auto_painting();
// Quit: the style choice and the custom style saved (when the styles were
// ever loaded).
void save_auto_painting_at_quit();
// The behaviour, the underpainting behaviour and its panel deleted.
extern const bw::startup::Teardown kAutoPaintingTeardown;
extern const bw::startup::Teardown kUnderpaintingBehaviorTeardown;
extern const bw::startup::Teardown kUnderpaintingPanelTeardown;

}  // namespace bw::autopaint
