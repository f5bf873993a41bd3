#include "app/windows/StartupWindows.h"

#include "app/windows/BrushPreviews.h"

const bw::startup::Teardown kBrushPreviewsTeardown{
    "brush previews", &Quarn::Brushwerk::Windows::release_brush_previews};
