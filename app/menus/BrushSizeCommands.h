// The brush size and opacity as the interface's buttons set them: in
// pixels and in per cent, held to their ranges, recorded for scripts, the
// brush built again and its controls told.
#pragma once

namespace Quarn::Brushwerk::Menus {

// 1 pixel up to the "max-brush-radius" application default (no upper limit
// while the default is missing); a NaN size is taken as 1.
void SetBrushSizeCommand(double size);
// 0 to 100 per cent, truncated to a whole per cent; NaN is taken as 0.
void SetBrushOpacityCommand(double percent);

}  // namespace Quarn::Brushwerk::Menus
