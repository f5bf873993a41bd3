// Reading page 1 of a PDF document held in memory, the form in which other
// programs put pictures on the clipboard: its size, and the page drawn into
// an RGBA picture at one pixel per point.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bw::platform {

// The size of page 1 as drawn, in points: its crop box (the media box when it
// has none), width and height exchanged when the page is turned by 90 or 270
// degrees. False when the data is no readable PDF document (damaged, locked,
// without pages).
bool PdfFirstPageSize(const uint8_t* data, size_t size, double* width, double* height);

// Page 1 drawn on a transparent ground into width x height pixels, rows
// packed top-down, 4 bytes each (red, green, blue, straight alpha). False
// when the document cannot be read or drawn at that size.
bool DrawPdfFirstPage(const uint8_t* data, size_t size, int32_t width, int32_t height,
                      std::vector<uint8_t>* rgba);

}  // namespace bw::platform
