#include "app/framework/wiring.h"

#include "app/brushes/BrushSeams.h"
#include "app/framework/NativePicture.h"
#include "app/framework/PixelHandle.h"
#include "platform/seams.h"

namespace {

namespace ut = Quarn::Brushwerk::Utility;

ut::NativePicture* picture_from_pixels(const uint32_t* pixels, int32_t width, int32_t height) {
  return new ut::PixelPicture(pixels, width, height);
}

void delete_picture(ut::NativePicture* picture) {
  delete picture;
}

}  // namespace

void install_framework_services() {
  bw::seams::install(BrushFrameworkServices{&picture_from_pixels, &delete_picture,
                                            &blend_color_into_pixel_handle});
}
