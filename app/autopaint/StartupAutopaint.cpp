#include "app/autopaint/StartupAutopaint.h"

#include "app/autopaint/AutoPainting.h"
#include "app/autopaint/StyleFiles.h"

namespace bw::autopaint {

namespace {

void end_auto_painting() {
  DeleteAutoPaintingBehavior();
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
  return true;
}

const bw::startup::Teardown kAutoPaintingTeardown{"auto-painting behaviour", &end_auto_painting};

}  // namespace bw::autopaint
