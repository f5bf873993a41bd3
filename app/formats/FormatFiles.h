// What the image formats' registry entries share: the file a reader or a
// probe reads, opened as a stream, and the entries built on the readers and
// probes that take a stream.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/formats/registry/FormatRegistry.h"

class TVXiostream;

using StreamProbe = void (*)(TVXiostream& stream, int16_t* height, int16_t* width);
using StreamReader = Result<canvas*> (*)(TVXiostream& stream, const char* path, bool reuse_canvas,
                                         bool clear_top_byte, bool cm_current_picture,
                                         bool interactive);

// The probe over the file at `path`: 0 x 0 when it cannot be opened.
void probe_format_file(const std::string& path, StreamProbe probe, int16_t* height, int16_t* width);
// A reader's answer as the registry's: its document, or kFailed with its
// reason, or kDeclined (no reason to tell) when the user cancelled.
FormatOpenResult format_open_result(const Result<canvas*>& read);
// The reader over the file at `path` with the open options it takes;
// kCannotOpen when the file cannot be opened, else the reader's answer.
FormatOpenResult open_format_file(const std::string& path, const FormatOpenOptions& options,
                                  StreamReader reader);
