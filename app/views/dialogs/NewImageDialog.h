// The older New-image dialog: the user gives a new picture's width and
// height (each in a unit of his choice), its resolution (per inch or per
// centimetre), its paper colour, and whether it is one picture or a movie
// of some frames. While he types, the size line shows the memory the
// picture needs (4 bytes a pixel) and OK stays off outside 1 to 16382
// pixels a side. The dialog only collects: File New makes the document.
//
// The values confirmed with OK are kept in the 22-byte record 'NEWP' 0 of
// the primary resource file (big-endian on disk: width, height and
// resolution 16.16 fixed point, both unit fields written as 1, the
// resolution unit, the paper colour 0xRRGGBB at offset 18); the next dialog
// starts from them. It is looked up in the primary file, then in the
// settings file, and always written to the primary file, both the contents
// manager's (ServicesShellServices, app/services/ServiceSeams.h); while no primary file
// is named nothing is written.
//
// The dialog is the numbered dialog 9 of the toolbox's modal dialogs
// (platform/toolbox/modal_dialog.h), its items addressed by the numbers below.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/modal_dialog.h"

inline constexpr int16_t kNewImageDialogId = 9;
inline constexpr uint32_t kNewImageDefaultsType = 0x4E455750;  // 'NEWP'
inline constexpr int16_t kNewImageDefaultsId = 0;
inline constexpr size_t kNewImageDefaultsSize = 22;
// The largest picture side the document model takes.
inline constexpr double kLargestPictureSide = 16382.0;

// Item numbers of dialog 9.
enum NewImageItem : int16_t {
  kNewImageOK = 1,
  kNewImageCancel = 2,
  kNewImageWidth = 3,
  kNewImageHeight = 4,
  kNewImageResolution = 5,
  kNewImageWidthUnit = 6,
  kNewImageHeightUnit = 7,
  kNewImageResolutionUnit = 8,
  kNewImageWidthLabel = 9,
  kNewImageHeightLabel = 10,
  kNewImageResolutionLabel = 11,
  kNewImagePicture = 12,
  kNewImageMovie = 13,
  kNewImageFrames = 14,
  kNewImageFramesLabel = 15,
  kNewImageSwatch = 16,
  kNewImageSizeBox = 17,
  kNewImageSizeLine = 18,
  kNewImageKindBox = 19,
  kNewImageKindTitle = 20,
};

// The stored record in host terms.
struct NewImageDefaults {
  double width = 0;       // pixels
  double height = 0;      // pixels
  double resolution = 0;  // pixels per inch
  int16_t resolution_unit = 1;
  uint32_t paper = 0xFFFFFF;
};
// The disk form: fixed point as trunc(value x 65536 + 0.5), both unit
// fields 1.
std::array<uint8_t, kNewImageDefaultsSize> pack_new_image_defaults(const NewImageDefaults& d);
NewImageDefaults unpack_new_image_defaults(const uint8_t* bytes);

// The record of `file` alone; false when it has none of 22 bytes.
bool read_new_image_defaults(int16_t file, NewImageDefaults* out);
// The current new-image preset: the record of the primary file, else that
// of the settings file, where the dialog starts from; false when neither
// has one.
bool current_new_image_preset(NewImageDefaults* out);
// A workspace load (start-up and every switch) takes the resolution of the
// workspace's preset for File New's remembered settings, which a library
// item checked out as a document takes too. Without a preset, or with one
// whose resolution the dialog's field would refuse, they stay as they were.
void take_new_image_preset();
// Writes the record into `file` (a stored one of another size is replaced)
// and the file to disk; false when it could not be written.
bool write_new_image_defaults(int16_t file, const NewImageDefaults& d);

// The resolution shown in a resolution unit and pixels per inch, both ways
// (unit 1 per inch, any other per centimetre: the factor 2.54).
double pixels_per_inch_to_ppi(double value);
double pixels_per_cm_to_ppi(double value);
double ppi_to_pixels_per_inch(double ppi);
double ppi_to_pixels_per_cm(double ppi);
double resolution_unit_to_ppi(double value, int16_t resolution_unit);
double ppi_to_resolution_unit(double ppi, int16_t resolution_unit);

// The size line for a picture of that many pixels: the label, then the
// memory in KB below 1 MB (rounded up), else in MB (rounded up). False (and
// the label alone) when a side is outside 1 to 16382 pixels.
bool new_image_size_line(double width, double height, std::string* line);

// The dialog. Every value but `name` and `keep_values` is in-out and
// changes only on OK. keep_values: start from the values as given and
// leave 'NEWP' alone; else start from 'NEWP' when it is found, with both
// size units from the general preferences. 1 on OK; 0 on Cancel, a
// dialog closed by another event, or when the dialog cannot be shown.
int16_t run_new_image_dialog(int16_t& width, int16_t& height, double& resolution,
                             int16_t& width_unit, int16_t& height_unit, int16_t& resolution_unit,
                             uint32_t& paper, bool& movie, int16_t& frames, TVXStringUTF8& name,
                             bool keep_values);

// File New's use of the dialog (installed by the views' wiring): -1 when
// the "FileNewDialog" switch asks for the framework dialog instead or when
// the dialog cannot be shown, else the dialog's answer, the settings
// written on OK.
struct NewDocumentSettings;
int16_t run_new_image_dialog_for_file_new(NewDocumentSettings* settings, uint32_t* paper,
                                          std::string* name);
