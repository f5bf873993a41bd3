// Windows bitmaps as a registered image format: the reader, writer and
// probe of BmpFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat bmp_image_format();
