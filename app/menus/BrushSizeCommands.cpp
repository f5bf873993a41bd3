#include "app/menus/BrushSizeCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControls.h"
#include "app/services/ApplicationDefaults.h"
#include "rip/FixedMath.h"

namespace Quarn::Brushwerk::Menus {

void SetBrushSizeCommand(double size) {
  if (!(size >= 1.0)) size = 1.0;
  const double largest = GetMaxBrushRadius();
  if (largest >= 1.0 && size > largest) size = largest;
  // The size control takes ln(radius) in 16.16, as its slider does.
  const int32_t radius = int32_t(std::lround(std::min(size, 32767.0) * 65536.0));
  run_brush_size_control_command("Set Brush Size", fixed_log(radius), 0);
}

void SetBrushOpacityCommand(double percent) {
  if (!(percent >= 0.0)) percent = 0.0;
  if (percent > 100.0) percent = 100.0;
  set_brush_opacity_percent(int16_t(percent));
}

}  // namespace Quarn::Brushwerk::Menus
