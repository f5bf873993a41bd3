// Saving a finished file in place of another, the way every writer of the
// application does it:
//
//   1. ResolveSaveTarget: the name is followed through its symbolic links to
//      the file they end at (the links stay links; their target is what is
//      replaced). Only a regular file, or nothing yet, may be replaced: a
//      folder, FIFO, socket or device is refused without being opened, so a
//      save never blocks on a pipe nor writes into a device.
//   2. CreateSaveTemporary: a new file made exclusively (O_EXCL, a unique
//      name) in the target's own folder, so the final rename never crosses a
//      volume. Its name is hidden (a leading dot) and carries the writing
//      process's id; the writer holds a lock on it while it is open. What a
//      killed save left there is removed at the next save of that file
//      (RemoveSaveLeftovers), and only that: a file of our own name
//      pattern, owned by this user, whose process is gone and which nobody
//      holds locked.
//   3. SaveWriteAt and SaveSyncAndClose fill and sync it.
//   4. ReplaceWithTemporary gives it the target's mode (and owner, where the
//      system permits) and renames it over the target in one step, then syncs
//      the folder. Any failure removes the temporary and leaves the target as
//      it was, byte for byte.
//
// Whether the output is the very file a command reads from is the command's
// question (SameFile): a document saved over the file it was read from is in
// memory by then and may replace it.
//
// Errors are errno values; kNotRegularFile marks a target that is neither a
// regular file nor absent. Any thread; the fault hook is for tests only.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace bw::platform {

// The refusal of a folder (EISDIR) has its own errno; a FIFO, socket or
// device gets this one.
inline constexpr int kNotRegularFile = ENOTSUP;

// The file a save to `path` replaces or creates: `path` itself, or the end of
// its chain of symbolic links (a relative link read from the link's folder).
// 0 when that is a regular file or does not exist; EISDIR for a folder,
// kNotRegularFile for any other kind, ELOOP for a chain that never ends, or
// the errno of a failed look-up.
int ResolveSaveTarget(const std::string& path, std::string* target);

// Creates a new empty file beside `target` (in its folder, under a hidden
// name made from its own) with exactly the permissions `mode`, those a file
// new to the folder gets; the descriptor, or -1 with errno set. `*temp` is
// its path.
int CreateSaveTemporary(const std::string& target, unsigned mode, std::string* temp);

// Writes exactly `size` bytes at `offset`; false with errno set.
bool SaveWriteAt(int fd, const void* data, size_t size, int64_t offset);

// Syncs the file's data and closes the descriptor (which is gone either way);
// 0 or the errno of the first failure.
int SaveSyncAndClose(int fd);

// Puts the finished temporary `temp` in the place of `target`: when the
// target exists it must still be a regular file, whose permissions (and
// owner, when permitted) the temporary takes on; then one rename. 0, or an
// errno with `temp` removed and `target` untouched.
int ReplaceWithTemporary(const std::string& temp, const std::string& target);

// Before a save that goes into place together with others (a set of files
// written as one): keeps the file at `target` under a hidden name of a
// save's temporary beside it, as a second link (moved there on a file
// system without links), so that the save can be undone. `*kept` is that
// name, empty when no file was there. 0 or the errno of the failure.
int KeepReplacedFile(const std::string& target, std::string* kept);
// Undoes a save into `target` that KeepReplacedFile prepared: the kept file
// back in its place, or, when none was kept, the new file removed. 0 or
// the errno of the failure.
int RestoreReplacedFile(const std::string& target, const std::string& kept);

// True when both paths name the same existing file (links followed).
bool SameFile(const std::string& a, const std::string& b);

// Removes what saves of the file at `path` (links followed) left beside it
// when their process was killed; the count removed. A temporary a running
// save still writes is never touched.
int RemoveSaveLeftovers(const std::string& path);

// True when `name` (a folder entry's name) has the form of a save's
// temporary.
bool IsSaveTemporaryName(const std::string& name);

// The steps of a save a test can watch.
enum class SaveEvent : uint8_t {
  kTemporaryMade,  // CreateSaveTemporary made `path`
  kReplaced,       // ReplaceWithTemporary renamed a temporary to `path`
};
using SaveObserver = void (*)(SaveEvent event, const std::string& path);

// Failures to inject into every save, and a watcher of its steps; 0 and
// null mean none. Test use only.
struct SaveFaults {
  int write_errno = 0;  // every SaveWriteAt fails with this (ENOSPC: a full disk)
  int sync_errno = 0;   // every SaveSyncAndClose fails with this
  SaveObserver observer = nullptr;
  // ReplaceWithTemporary fails with this once `replacements_before` renames
  // have succeeded (the temporary removed, the target untouched).
  int replace_errno = 0;
  int replacements_before = 0;
};
void SetSaveFaults(const SaveFaults& faults);
void ClearSaveFaults();

}  // namespace bw::platform
