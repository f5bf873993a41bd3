// "psd" files (signature "8BPS", version 1): the reader that opens them as
// documents and the probe that gives their size.
//
// Accepted: grey, RGB and multichannel files, CMYK files while the switch
// "ft_PhotoShop_CMYK" is on; 8 bits per channel (1 to 8 accepted, one byte
// per sample); a raw or PackBits composite. The reader takes the resolution,
// the alpha channels (at most 32, as named mask channels with their display
// colour and opacity), the grid spacing and guides, and the layer records:
// pixel layers with their layer masks, the bottom opaque record into the
// canvas, and groups from the section records while "ft_PhotoShop_Group" is
// on. Text, effects and other extra layer information are not kept; a file
// whose records carry such information asks "Str#|1_642" first.
//
// Every read goes through a cursor bounded by the file's length, and image
// sides beyond a document's are refused before anything is allocated.
// Main thread only; one file at a time.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class TVXiostream;
class canvas;

// Opens the stream (any position; the reader seeks) as a new document, or
// with `reuse_canvas` in the current canvas; else why not (a picture made
// before the failure is released; a question declined or the read
// cancelled answers kVXErrUserCancelled). Questions are asked only when
// `interactive`. `clear_top_byte`: the top bytes of composite pixels are 0
// instead of 255. `reuse_paths_answer` applies the remembered answer to the
// paths question (psd_paths_answer): 1 makes the paths shape layers below
// the file's layers, 0 passes them over, 2 ends the read at the first path
// (kVXErrUserCancelled); without it the paths become the document's
// outlines and the open command asks. `cm_current_picture` is for the
// colour decisions.
Result<canvas*> read_photoshop_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                                    bool reuse_paths_answer, bool clear_top_byte,
                                    bool cm_current_picture, bool interactive);
// The dispatch's reader entries: the paths left for the open command to
// ask about, or the remembered answer applied.
Result<canvas*> read_psd_for_dispatch(TVXiostream& stream, const char* path, bool reuse_canvas,
                                      bool clear_top_byte, bool cm_current_picture,
                                      bool interactive);
Result<canvas*> read_psd_reusing_paths_answer(TVXiostream& stream, const char* path,
                                              bool reuse_canvas, bool clear_top_byte,
                                              bool cm_current_picture, bool interactive);
// The last answer to the paths question (1 until one is given).
int16_t& psd_paths_answer();

// The size of a "psd" file; 0 x 0 for any other file or a size no document
// can have.
void probe_photoshop_file(TVXiostream& stream, int16_t* height, int16_t* width);

// The message key of the last refusal ("Str#|1_31" ..., "16 bit Photoshop",
// "File could not be opened", "alert 73" ...), empty after a success or a
// silent end (the user declined a question).
const char* psd_last_failure();

// The lost-features question is asked through the alert runner; without
// `interactive`, or without a runner, it takes its default answer (go on).
inline constexpr const char* kPsdLostFeaturesKey = "Str#|1_642";

void reset_psd_reader_for_tests();
