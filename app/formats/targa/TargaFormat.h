// Targa files as a registered image format: the reader, writer and probe
// of TargaFiles.h behind the registry's entries.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat targa_image_format();
