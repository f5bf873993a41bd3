#include "app/formats/wiring.h"

#include "app/formats/ImageSize.h"
#include "platform/seams.h"

void install_formats_services() {
  // Only TIFF of the image formats is built: the area marks itself wired
  // when it provides everything the document model asks of it.
}

void reset_formats_for_tests() {
  reset_image_size_for_tests();
}
