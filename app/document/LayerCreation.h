// Making new layers (plain or watercolour) at a position or over the
// selection with their default names, recorded for undo and scripts;
// turning the selected floaters of other kinds into pixel layers ("convert
// to floater"); and the script records of both commands.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/document/Picture.h"

// The default name of a new layer of the floater's kind (pixel, watercolour
// or liquid ink), numbered past the names already in the picture; other
// kinds keep their name.
void set_default_layer_name(cruiser* floater, cruiser* document);
