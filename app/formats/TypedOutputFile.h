// Output files of the image writers: the bytes go to a new temporary file in
// the target's folder, which replaces the target only when every write and
// the sync succeeded; the file then gets its Mac file type and creator
// (Finder information). A failed save leaves the previous file as it was.
// The target is the end of a name's symbolic links, and only a regular file
// is replaced, keeping its mode (platform/save_file.h).
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TypedOutputFile {
 public:
  ~TypedOutputFile();
  TypedOutputFile(const TypedOutputFile&) = delete;
  TypedOutputFile& operator=(const TypedOutputFile&) = delete;

  // Appends bytes; false (and failed() from then on) when a write fails.
  bool Write(const void* data, size_t size);
  // Writes bytes at an offset already written.
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  bool failed() const { return failed_; }
  // Flushes and syncs the temporary, renames it over the target and sets the
  // type and creator; false, with the temporary removed, on any failure.
  bool Commit();

 private:
  friend std::unique_ptr<TypedOutputFile> OpenTypedOutputFile(const std::string&, int64_t, uint32_t,
                                                              uint32_t);
  TypedOutputFile() = default;
  bool Flush();
  void Discard();
  int fd_ = -1;
  std::string path_, temp_path_;
  uint32_t type_ = 0, creator_ = 0;
  uint64_t written_ = 0;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

// The free bytes of the volume holding `folder`; false when unknown.
using FreeSpaceQuery = bool (*)(const std::string& folder, uint64_t* free_bytes);

struct TypedOutputState {
  FreeSpaceQuery free_space = nullptr;  // null: the volume's own answer
  // Whether the file a typed output replaced already had its type and
  // creator.
  bool replaced_same_type = false;
};
TypedOutputState& typed_output_state();
void reset_typed_output_for_tests();

// Checks that the volume of `path` has room for `expected_size` bytes (less
// what the file it replaces holds already): alert 20 and false when it has
// not. A volume whose space cannot be asked is taken to have room.
bool prepare_output_file(const std::string& path, int64_t expected_size, uint32_t type,
                         uint32_t creator);

// Opens the output for `path` (`expected_size` bytes are likely to be
// written); null when the volume has no room for them (alert 20), when the
// name is a folder, pipe, socket or device ("Not A Regular File" with the
// path; never opened) or no temporary can be made beside it ("File could not
// be created" with the path). Each failure has shown its one alert: the
// caller adds none.
std::unique_ptr<TypedOutputFile> OpenTypedOutputFile(const std::string& path, int64_t expected_size,
                                                     uint32_t type, uint32_t creator);
