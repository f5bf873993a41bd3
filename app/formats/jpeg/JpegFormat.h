// JPEG as a registered image format: the reader, writer, stream encoder and
// probe of JpegFiles.h behind the registry's entries, and the shared save
// quality the save dialog sets.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat jpeg_image_format();
