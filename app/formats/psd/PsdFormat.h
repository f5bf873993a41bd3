// "psd" as a registered image format: the reader and probe of PsdReader.h
// behind the registry's entries. There is no writer.
#pragma once

#include "app/formats/registry/FormatRegistry.h"

ImageFormat psd_image_format();
