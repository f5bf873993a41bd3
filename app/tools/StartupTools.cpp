#include "app/tools/StartupTools.h"

#include "app/tools/StrokeInput.h"
#include "app/tools/StrokeLibrary.h"

const bw::startup::Phase kBrushEnginePhase{"brush engine", 8,
                                           &Quarn::Brushwerk::Tools::start_stroke_services};
const bw::startup::Teardown kStrokeInputTeardown{"stroke input",
                                                 &Quarn::Brushwerk::Tools::destroy_stroke_input};
