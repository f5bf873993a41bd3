// EPS export for colour separation: a main EPS file and four plate files,
// one a process ink, as a desktop colour separation set. The plates carry
// the full-resolution image of one ink each (255 for no ink, 0 for full);
// the main file names the plates and carries, when asked, a composite of
// at most 72 pixels an inch, in grey or in CMYK. Every PostScript line is
// an entry of string table 5 (resources/ps/fragments.ps), sent to the files
// its route code names. Lines end in carriage returns; image data is
// binary or, with the hexadecimal option, 32 bytes (64 upper-case digits)
// a line.
//
// The ink words come from the separation tables (SeparationTables.h): cyan
// in the most significant byte. Plate file k takes byte k - 1 counted from
// the least significant one, so the plates are K, Y, M and C, and the main
// file's comments name them in that order; the composite's ink words are
// written C, M, Y, K, the order its image operator reads.
//
// Main thread only; one export at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Status.h"

class OutputTarget;
class canvas;

enum class EpsComposite : int16_t { kNone = 0, kGrey = 1, kColour = 2 };

// The options, kept while the program runs and never stored.
struct EpsOptions {
  bool hexadecimal = false;
  EpsComposite composite = EpsComposite::kColour;
  // Entry 77 is left out of every file.
  bool omit_entry_77 = false;
  // Shown in the dialog only: the export does not use them.
  bool mask_over_white = false;
  int16_t menu_choice = 1;
};
EpsOptions& eps_options();
void reset_eps_export_for_tests();

// The sizes an export of a W x H picture at `resolution` pixels an inch
// makes: the bounding box in points, the composite in pixels (never above
// 72 an inch) and the preview picture with its sampling ratio R (100: one
// to one).
struct EpsSizes {
  int32_t box_width = 0, box_height = 0;
  int32_t composite_width = 0, composite_height = 0;
  int32_t preview_width = 0, preview_height = 0;
  int32_t ratio = 100;
};
EpsSizes eps_sizes(int32_t width, int32_t height, double resolution);

// The bytes as upper-case hexadecimal, high nibble first, 32 bytes a line,
// each line ended by a carriage return.
void append_hex_lines(std::string* out, const uint8_t* bytes, size_t count);

// A plate file's name: the main file's and the suffix of table 3 entry
// 18 + plate - 1 (plates 1 to 4).
std::string eps_plate_name(const std::string& main_name, int plate);

// The five files' PostScript, with the image rows, into the main file's
// target and the plates' beside `main_path`: the plates go through their own
// temporaries. When the main target is a file's, they are handed to it and
// go into place with it as one set when the caller commits it (a main file
// that cannot be put in place leaves the plates it would have replaced as
// they were); into any other target they are put in place when everything
// was written. Why not: message 11
// without the separation tables or memory, 20 when a file cannot be
// written, kVXErrUserCancelled for a cancel at the progress (no plate is
// left then). With a file's target, the preview picture (the picture
// sampled to the preview size, 'PICT' 256, its frame the pixel size) goes
// with them as the main file's resource fork; a preview that cannot be made
// leaves the set without it, still a success, with the note "Error
// Messages|EPS Preview Not Made" reported (report_failure) for the save's
// caller to tell.
Status write_eps_files(canvas& document, OutputTarget& main, const std::string& main_path,
                       const EpsOptions& options);

// The format the save dispatch writes EPS sets with; its options dialog
// (dialog 79) is the format's.
ImageFormat eps_image_format();
// Dialog 79: 0 OK (stored), 1 cancelled, 2 not shown (the layout missing).
int16_t eps_options_dialog();
