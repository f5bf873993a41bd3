// PNG as a registered image format: the reader, writer and probe of
// PngFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat png_image_format();
