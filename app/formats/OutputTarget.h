// Where a writer puts the bytes of a file. The writers of the image formats
// write into the target they are handed and never name a path, open a
// file, commit one or ask the user anything: the save that hands the target
// over (app/fileio/SaveTransaction.h for documents, or a caller writing a
// file of its own through FileOutputTarget) decides where the bytes end up
// and whether they are kept.
//
// A writer says what it is about to write (Begin: its size, Mac file type
// and creator), writes in order (Write) and patches what it wrote already
// (WriteAt), and ends with Finish, which tells it whether every byte was
// kept. Writes are buffered; the first failure makes failed() true and every
// later call false.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/services/Status.h"

class OutputTarget {
 public:
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;
  virtual ~OutputTarget();

  // About `expected_size` bytes of a file of Mac type `type` and creator
  // `creator` follow. False when they cannot be kept (a file's volume lacks
  // the room); the writer then stops and answers that the file could not be
  // written (alert 20).
  virtual bool Begin(int64_t expected_size, uint32_t type, uint32_t creator);
  // Appends bytes; false (and failed() from then on) when a write fails.
  bool Write(const void* data, size_t size);
  // Writes bytes at an offset already written.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // The writer's last call: every byte is out of the buffer and kept (a
  // file's data is on its disk). False when any write failed.
  virtual bool Finish();
  bool failed() const { return failed_; }
  // The bytes written so far.
  uint64_t size() const { return written_ + buffer_.size(); }

 protected:
  OutputTarget();
  // Stores `size` bytes at `offset` (never past the end stored so far);
  // false when they cannot be.
  virtual bool Put(uint64_t offset, const void* data, size_t size) = 0;
  // Moves the buffered bytes to Put.
  bool Flush();
  void set_failed() { failed_ = true; }

 private:
  std::vector<uint8_t> buffer_;
  uint64_t written_ = 0;
  bool failed_ = false;
};

// Bytes kept in memory: a file put into a stream or a test's buffer.
class MemoryOutputTarget final : public OutputTarget {
 public:
  MemoryOutputTarget() = default;
  // Everything written, the buffer flushed first.
  const std::vector<uint8_t>& bytes();

 protected:
  bool Put(uint64_t offset, const void* data, size_t size) override;

 private:
  std::vector<uint8_t> bytes_;
};

// A file saved in place of another (platform/os/save_file.h): the name is
// resolved once, when the target is opened (its symbolic links followed;
// anything but a regular file or nothing refused unopened), the bytes go to
// one hidden temporary beside the file it resolves to, and Commit renames
// that over the file and gives it the type and creator Begin named. A
// failure, Discard or the destructor removes the temporary and leaves the
// file as it was, byte for byte.
class FileOutputTarget final : public OutputTarget {
 public:
  // Null when refused, with why in `why`: "Not A Regular File" with the
  // path for a folder, pipe, socket or device; "File could not be created"
  // with the path when the name cannot be resolved or no temporary can be
  // made. Without `why` the refusal is reported (report_failure), for a
  // caller that can only answer that it failed.
  static std::unique_ptr<FileOutputTarget> Open(const std::string& path, Status* why = nullptr);
  ~FileOutputTarget() override;

  // Checks that the volume has room for `expected_size` bytes less what the
  // file replaced holds already (false when it has not). A volume whose
  // space cannot be asked is taken to have room.
  bool Begin(int64_t expected_size, uint32_t type, uint32_t creator) override;
  // Flushes and syncs the temporary and closes it; false, with the
  // temporary removed, when a write or the sync failed.
  bool Finish() override;
  // Finishes when the writer did not, then puts the temporary in the place
  // of the file; 0, or the errno of the failed step with the temporary
  // removed (a failed write: EIO).
  int Commit();
  // Removes the temporary; the file stays as it was.
  void Discard();
  // A file written beside this one that goes into place with it, as one
  // set (the plates of an EPS file, a resource fork): the companions are
  // put in place, in the order added, just before this file, and when this
  // file or a later companion cannot be, every one already in place is
  // undone (the file it replaced put back, a new one removed). A
  // companion not committed is discarded with this target.
  void AddCompanion(std::unique_ptr<FileOutputTarget> companion);
  // A file beside this one that the set no longer has (the resource fork
  // of an earlier save with a preview): it goes as the companions go into
  // place and comes back when the set cannot be. Only a regular file or a
  // link there is removed; anything else is left alone.
  void AddRemovedCompanion(const std::string& path);

  // The file the save replaces or creates: the end of the name's links.
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temp_; }

 protected:
  bool Put(uint64_t offset, const void* data, size_t size) override;

 private:
  FileOutputTarget() = default;
  int fd_ = -1;
  int error_ = 0;
  std::string target_, temp_;
  uint32_t type_ = 0, creator_ = 0;
  std::vector<std::unique_ptr<FileOutputTarget>> companions_;
  std::vector<std::string> removed_;
};

// The free bytes of the volume holding `folder`; false when unknown.
using FreeSpaceQuery = bool (*)(const std::string& folder, uint64_t* free_bytes);

struct FileOutputState {
  FreeSpaceQuery free_space = nullptr;  // null: the volume's own answer
};
FileOutputState& file_output_state();
void reset_file_output_for_tests();
