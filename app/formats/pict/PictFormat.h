// Picture (PICT) files as a registered image format: the reader, writer and
// probe of PictFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat pict_image_format();
