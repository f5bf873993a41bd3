// Helpers around saving and opening documents: shortening a name in its
// middle, the probe that learns a file's type and the reduced composite.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/Status.h"

class TVXiostream;
class canvas;

namespace bw::fileio {

// Shortens `text` longer than `maximum` (> 3) to its first maximum - b - 3
// characters, "..." and its last b characters, b = (maximum - 3) / 2.
void abbreviate_string_middle(std::string* text, size_t maximum);

// Success when the file can be opened for reading, with its type (its
// Finder type, else the type of its name's extension) in `*type`; else
// message 18 (too many open files) or "Error Messages" / "File could not be
// opened" with the file's name and the reason's code.
Status probe_file_type(const std::string& path, uint32_t* type);
inline constexpr int16_t kAlertTooManyFiles = 18;

// The picture flattened and reduced to at most 512 pixels on its longer side
// (by the preview's reduction steps), written as a JPEG file into `out` at
// quality 0.55 through the image formats' encoder; false when there is no
// picture, no encoder, no memory for the copy, or the encoder fails.
bool write_composite_jpeg(canvas* document, TVXiostream& out);
inline constexpr int32_t kCompositeJpegLongestSide = 512;
inline constexpr float kCompositeJpegQuality = 0.55f;

// The Sketch Pad's page preview: the same reduction, quality and smoothing
// 0.55, as the bytes of a JPEG file; false as above (nothing in `out`).
bool write_preview_jpeg(canvas* document, std::vector<uint8_t>* out);
inline constexpr float kPreviewJpegQuality = 0.55f;
inline constexpr float kPreviewJpegSmoothing = 0.55f;

}  // namespace bw::fileio
