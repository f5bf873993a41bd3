// TIFF as a registered image format: the reader, writer and probe of
// TiffReader.h and TiffWriter.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat tiff_image_format();
