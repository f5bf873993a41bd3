// PCX files as a registered image format: the reader, writer and
// probe of PcxFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat pcx_image_format();
