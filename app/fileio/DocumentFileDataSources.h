// The persistent values of the open and save dialogs: the format a new
// document is first saved in, the two file-name extension options, and the
// JPEG quality chosen in the save dialog. Created at start-up (their stored
// values are read then); until they exist the defaults hold.
//
// Main thread only.
#pragma once

#include <cstdint>

namespace bw::fileio {

inline constexpr const char* kSourceDefaultFormatOverride =
    "Dialog-FileSave-DefaultFormat-Override";
inline constexpr const char* kSourceAppendExtension = "Dialog-FileSave-AppendExtension";
inline constexpr const char* kSourceLowerCase = "Dialog-FileSave-LowerCase";
inline constexpr const char* kSourceJpegQuality = "Datasources/Export Page/JPEG Quality";

void create_document_file_data_sources();
void destroy_document_file_data_sources();

// The save format a new document's first Save As proposes; 0 for none.
int16_t default_format_override();
void set_default_format_override(int16_t format);

// The save dialog's JPEG quality item: 0 best, 1 better, 2 good, 3 average,
// 4 low. A stored value outside 0-4 reads as 0.
int16_t jpeg_quality_item();
void set_jpeg_quality_item(int16_t item);
inline constexpr int16_t kJpegQualityItems = 5;
// The JPEG writer's quality (0-1) of an item; best for an item out of range.
float jpeg_quality_for_item(int16_t item);

// The extension options of the save dialog (save_dialog_options()) from
// their stored values, the first time after the values were created (once
// the stored preferences have been read); and back.
void load_extension_options();
void store_extension_options();

}  // namespace bw::fileio
