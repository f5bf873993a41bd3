// The native document as one of the registered formats: the reader and
// writer of NativeDocument.h and the size probe of RiffThumbnail.h behind the
// registry's entries. Registered from install_fileio_services().
#pragma once

#include "app/formats/registry/FormatRegistry.h"

namespace bw::fileio {

ImageFormat native_image_format();

}  // namespace bw::fileio
