// What the document model needs of the image formats and of the QuickDraw
// picture code, in tables each owner installs with one bw::seams::install(...)
// from its install_<area>_services(). A member left null means that service
// is not in this process; each caller says what it does then. Main thread
// only, unless a member says otherwise.
#pragma once

#include "app/document/seams/SeamTypes.h"

// What the Edit commands need of the image formats.
struct DocumentFormatServices {
  // Encodes the picture in a PDF or TIFF flavour; false when it cannot.
  // Null: PDF is written by the platform's PDF writer, TIFF is refused.
  bool (*encode_native_picture)(const RgbaImage& picture, uint32_t flavor,
                                std::vector<uint8_t>* out) = nullptr;
};
BW_SEAM_TABLE(DocumentFormatServices, encode_native_picture)
inline const DocumentFormatServices& document_format_services() {
  return bw::seams::current<DocumentFormatServices>();
}

// What pasting and copying layers need of QuickDraw pictures (the formats
// fill it from their picture reader and writer).
struct DocumentQuickDrawServices {
  // Draws the picture, placed with its frame's top-left at (0, 0), into
  // the band of `rows` rows from `first_row` (4-byte pixels, `row_pixels`
  // a row, already white); false when the picture cannot be read.
  bool (*draw_pict)(const uint8_t* data, size_t size, int32_t first_row, int32_t rows,
                    uint32_t* pixels, int32_t row_pixels) = nullptr;
  // Encodes height rows of width pixels, given row by row, as a picture
  // (dither-copy mode); false on failure.
  bool (*encode_pict)(int32_t height, int32_t width,
                      bool (*row)(void* context, int32_t y, uint32_t* pixels), void* context,
                      std::vector<uint8_t>* out) = nullptr;
};
BW_SEAM_TABLE(DocumentQuickDrawServices, draw_pict, encode_pict)
inline const DocumentQuickDrawServices& document_quickdraw_services() {
  return bw::seams::current<DocumentQuickDrawServices>();
}
