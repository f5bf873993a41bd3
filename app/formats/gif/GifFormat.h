// GIF files as a registered image format: the reader, writer and probe
// of GifFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat gif_image_format();
