// Small file operations on POSIX paths, the temporary files of the process
// (made in the private scratch folder, deleted at normal exit) and the
// save-format list of the open and save dialogs.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/VXFolders.h"

namespace bw::fileio {

bool file_exists(const std::string& path);
// False when there is no such file; otherwise true when it is gone.
bool delete_file_at_path(const std::string& path);
// The file's size in bytes; 0 for a missing file (and capped at INT32_MAX).
int32_t get_file_size(const std::string& path);
// True when the path does not resolve or its owner-write bit is clear.
bool is_file_locked(const std::string& path);
// Sets the Mac file type and creator (0 leaves that field); 0 or the
// file layer's status (-43 missing, -1302 a folder).
int16_t set_file_type_creator(const std::string& path, uint32_t type, uint32_t creator);
// The parent's path, "/", the name, and "/" for a folder; false when the
// parent is not a folder.
bool path_from_parent_and_name(std::string* out, const std::string& parent, const std::string& name,
                               bool folder);
// --- Volume, folder id and name (the foundation's FSSpec) ---
// The path of the item the FSSpec names, also when that item does
// not exist yet in an existing folder (the folder's path, "/", the name);
// false when the folder cannot be found.
bool fsspec_to_path(std::string* out, const FSSpec& spec);
// The same from its three parts (`name` length-prefixed, system encoding).
bool make_path_from_dir_and_name(std::string* out, int16_t volume, int32_t folder_id,
                                 const unsigned char* name);
// The folder path (ending in "/") and the file name of that path.
bool split_fsspec_path(std::string* folder, std::string* name, int16_t volume, int32_t folder_id,
                       const unsigned char* name_in);
// fsspec_to_path into a buffer of `size` bytes; false when the path cannot
// be made or does not fit with its terminating zero.
bool fsspec_to_cstring_path(char* buffer, size_t size, const FSSpec& spec);
// Creates a file or a folder `name` (length-prefixed, system encoding) in
// the folder at `parent`: 0 with its path in `*out`, -48 when the name is
// taken, -43 when the parent is no folder, or the file layer's error.
int16_t create_file_in_folder(const std::string& parent, const unsigned char* name,
                              std::string* out);
int16_t create_folder_in_folder(const std::string& parent, const unsigned char* name,
                                std::string* out);

// The path of the application's contents (the contents manager's working
// file object) followed by `suffix`.
std::string app_base_string_with(const std::string& suffix);
// The folder holding the executable (with `executable`) or the application
// bundle, kept after the first lookup; false when it cannot be found.
bool GetAppContainerRef(std::string* folder, bool executable);

// The temporary folder: the private scratch folder, ending in "/".
const std::string& GetTemporaryFolderPath();
// A new empty file "Bwrk_<n>.tmp" in the temporary folder, created
// exclusively (names already taken are skipped); empty when none can be
// made. The file is deleted at normal exit.
std::string MakeTempFile();
// Deletes every temporary file made so far (the exit clean-up).
void delete_temporary_files();

// The save-format list: the file types and codes whose feature switches
// are on, in the dialogs' order (native, TIFF, PNG, Photoshop, BMP, PCX,
// Targa, GIF, JPEG, EPS).
struct SaveFormatList {
  std::vector<uint32_t> types;
  std::vector<int16_t> codes;
};
// Built on first use from the feature switches; build again to follow
// changed switches.
const SaveFormatList& save_format_list();
void build_save_format_list();

// The process-wide state of these helpers, with a reset for tests (which
// deletes the temporary files made).
struct FileHelperState {
  std::vector<std::string> temporary_files;
  uint64_t temporary_counter = 1;
  std::string temporary_folder;
  std::string container[2];
  SaveFormatList save_formats;
  bool save_formats_built = false;
  bool exit_cleanup_registered = false;
};
FileHelperState& file_helper_state();
void reset_file_helpers_for_tests();

}  // namespace bw::fileio
