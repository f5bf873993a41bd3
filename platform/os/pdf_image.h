// One image written as a one-page PDF document, the form in which pictures
// are offered to other programs through the clipboard.
//
// The page is the image's size with one point per pixel. The colours go in
// a DeviceRGB image and, when any pixel is not opaque, the alpha in a soft
// mask; the image streams are deflated. Numbers are written without the
// locale.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bw::platform {

// `rgba` holds width x height pixels, rows packed top-down, 4 bytes each
// (red, green, blue, straight alpha). False for an empty or oversized image
// or when memory is short.
bool EncodeImagePDF(int32_t width, int32_t height, const uint8_t* rgba, std::vector<uint8_t>* out);

// A printed page: a page of page_width x page_height points with an opaque
// image of image_width x image_height pixels drawn into the rectangle at
// (left, top) from the page's top left corner, width x height points. The
// rows come top-down from `row` as RGB bytes, one at a time, and are
// deflated as they come; `row` answering false stops the page (false). False
// also for sizes out of range or when memory is short.
bool EncodePlacedImagePDF(double page_width, double page_height, double left, double top,
                          double width, double height, int32_t image_width, int32_t image_height,
                          const std::function<bool(int32_t y, uint8_t* rgb)>& row,
                          std::vector<uint8_t>* out);

}  // namespace bw::platform
