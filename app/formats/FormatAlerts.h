// Numbered alerts of the image readers and writers.
#pragma once

#include <cstdint>

#include "app/document/model/DocumentAlerts.h"
#include "app/services/Alerts.h"
#include "app/services/Status.h"

inline constexpr int16_t kAlertWriteFailed = 20;
inline constexpr int16_t kAlertTiffNoImage = 36;
inline constexpr int16_t kAlertTiffCompression = 37;
inline constexpr int16_t kAlertTiffBitsPerSample = 38;
inline constexpr int16_t kAlertTiffPlanar = 39;
inline constexpr int16_t kAlertTiffNotTiff = 40;
inline constexpr int16_t kAlertTiffCompression32865 = 41;
inline constexpr int16_t kAlertTiffDecode = 42;
inline constexpr int16_t kAlertNoPixels = 43;
inline constexpr int16_t kAlertCannotCreatePicture = 73;
// Not a bitmap, PCX or Targa file this reader takes (or a damaged one); a
// bitmap of a depth, plane count or compression it does not read.
inline constexpr int16_t kAlertBmpNotBmp = 144;
inline constexpr int16_t kAlertPcxHeader = 145;
inline constexpr int16_t kAlertTargaHeader = 146;
inline constexpr int16_t kAlertBmpUnsupported = 147;
// GIF files: not a GIF file (or a block the reader does not know), a
// version other than 87a and 89a, image data that does not decode.
inline constexpr int16_t kAlertGifNotGif = 408;
inline constexpr int16_t kAlertGifVersion = 409;
inline constexpr int16_t kAlertGifDamaged = 410;
// An animation's palette cannot be made.
inline constexpr int16_t kAlertGifEncoder = 411;
inline constexpr int16_t kAlertTiffPhotometric = 211;
// The general "damaged or not readable" message: a file a reader refuses
// without a message of its own (a picture file the decoder refuses gives
// the reason as its detail).
inline constexpr int16_t kAlertFileDamaged = 31;
inline constexpr int16_t kAlertPictDamaged = kAlertFileDamaged;
// A picture file holds rows of at most 4,095 pixels. The number is shared
// with the painting tools' "the current layer is a group" alert, whose
// message covers both.
inline constexpr int16_t kAlertPictTooWide = 219;
// A layer of a layered file cannot be made, or its layer mask.
inline constexpr int16_t kAlertLayerFailed = 249;
inline constexpr int16_t kAlertLayerMaskFailed = 777;
// More outlines than path resources can hold (shown once per save).
inline constexpr int16_t kAlertTooManyPaths = 597;
// Printing: no print session; printing failed; the page fits only without
// the marks margin; the image does not fit the page; the printer takes
// neither PDF nor PostScript.
inline constexpr int16_t kAlertPrintSession = 88;
inline constexpr int16_t kAlertPrintFailed = 89;
inline constexpr int16_t kAlertPrintMarksDropped = 213;
inline constexpr int16_t kAlertPrintTooLarge = 214;
inline constexpr int16_t kAlertPrintNoFormat = 599;

// The string-table text shown for a CMYK file while CMYK reading is off.
inline constexpr const char* kErrorMessagesSection = "Error Messages";
inline constexpr const char* kTiffCmykNotSupportedKey = "TIFF CMYK Not Supported";
// The text shown, with the name, for a save to a folder, pipe or device.
inline constexpr const char* kNotRegularFileKey = "Not A Regular File";

// A reader that cannot say more than that the file is damaged or not in a
// form it reads.
inline Status unreadable_file_status() {
  return Status::alert(kAlertFileDamaged, kVXErrBadPosition);
}
// A keyed text of the string tables with its detail, as a reader's answer.
inline Status format_message_status(const char* section, const char* key,
                                    const std::string& detail) {
  return Status::keyed(section, key, kVXErrGeneral, detail);
}

// A writer's answer when its output refused the bytes (a write failed, or
// Begin found no room for them).
inline Status write_failed_status() {
  return Status::alert(kAlertWriteFailed);
}

// A printing failure: handed to the caller that opened a FailureScope, else
// shown at once.
inline void show_format_alert(int16_t alert) {
  report_failure(Status::alert(alert));
}
