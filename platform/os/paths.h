// Where things live on disk. The installed layout is bin/brushwerk with the
// read-only resources under share/brushwerk/ (what the application reads as
// its bundle's resources); user data goes to the XDG folders.
#pragma once

#include <string>

namespace bw::platform {

// The read-only resources folder. BRUSHWERK_RESOURCES overrides it; otherwise
// ../share/brushwerk beside the executable, then "resources" beside it (in a
// build folder, a link to the source tree's resources/).
std::string ResourcesDir();

// XDG user folders, each ending without a slash, with "brushwerk" appended
// for the per-application ones. They are created on demand with mode 0700.
std::string HomeDir();
std::string UserConfigDir();  // $XDG_CONFIG_HOME/brushwerk
std::string UserDataDir();    // $XDG_DATA_HOME/brushwerk
std::string UserCacheDir();   // $XDG_CACHE_HOME/brushwerk
std::string UserStateDir();   // $XDG_STATE_HOME/brushwerk (~/.local/state)
// The user's documents folder: $XDG_DOCUMENTS_DIR, else its entry in
// user-dirs.dirs of the configuration folder, else ~/Documents. Not created.
std::string DocumentsDir();
// The user's pictures folder, found the same way ($XDG_PICTURES_DIR, its
// user-dirs.dirs entry, else ~/Pictures). Not created.
std::string PicturesDir();
// $XDG_DATA_HOME itself (the user's application data folder), not created.
std::string UserDataHome();

// A private folder (mode 0700) for scratch files: $TMPDIR, then /var/tmp,
// with a per-user "brushwerk-<uid>" folder below.
std::string ScratchDir();

// `path` without trailing "/" characters; the root stays "/".
std::string WithoutTrailingSlash(const std::string& path);

// The folder of `path` ("." for a bare name, "/" for a name in the root)
// and its last component.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);
// The folder of `path` with its final "/" ("" for a bare name), ready to
// have a name appended.
std::string FolderPartOfPath(const std::string& path);

// True when `path` names a folder (links followed).
bool IsFolderPath(const std::string& path);

// Creates every missing folder of `path` with `mode`; true when it exists
// afterwards as a folder.
bool MakeDirs(const std::string& path, unsigned mode = 0700);

// Replaces the file at `path` whole: the bytes go to a new temporary file in
// the same folder which is synced and then renamed over `path`. On failure the
// old file is untouched and `error` (when given) says why.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error = nullptr);

// The whole content of the file at `path` (links followed) in `out`; false
// when it cannot be opened or read (then `out` holds what was read before
// the error).
bool ReadWholeFile(const std::string& path, std::string* out);

// True when `path` is a plain file (not a link) holding exactly `size`
// bytes equal to `data`: writing them again would change nothing in it.
bool FileHoldsExactly(const std::string& path, const void* data, size_t size);

// WriteFileAtomically unless the file already holds exactly these bytes
// (FileHoldsExactly): true when it holds them afterwards.
bool WriteFileUnlessHolding(const std::string& path, const void* data, size_t size);

// Makes every later WriteFileAtomically fail its sync with `error_number`
// (0: sync as usual). Test use only.
void set_atomic_write_sync_errno_for_tests(int error_number);

}  // namespace bw::platform
