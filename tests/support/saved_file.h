// A writer's output saved as a file the way a save does it, for the tests
// of the formats, which have no save transaction below them: the writer
// writes into a file output opened on the path, which is committed only
// when the writer succeeded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/document/model/Picture.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"

namespace bwtest {

// A writer's answer as the tests count it: 0 written, 3 cancelled at its
// progress, 1 failed. A failure is shown, as the command that saves shows
// it.
inline int16_t WriteResult(const Status& written) {
  if (written.ok()) return 0;
  if (written.code == kVXErrUserCancelled) return 3;
  show_status(written);
  return 1;
}
inline int16_t WriteResult(int16_t written) {
  return written;
}

// Runs `write(OutputTarget&)` (a status, or 0 or an error) into a file
// output on `path`: its answer, 1 when the output cannot be opened (after
// its alert) or, after alert 20, when the file cannot be put in place.
template <class Write>
int16_t SaveToFile(const std::string& path, Write&& write) {
  std::unique_ptr<FileOutputTarget> out = FileOutputTarget::Open(path);
  if (out == nullptr) return 1;
  const int16_t result = WriteResult(write(*out));
  if (result != 0) return result;
  if (out->Commit() != 0) {
    show_status(write_failed_status());
    return 1;
  }
  return 0;
}

// The folder and name a test gave the document.
inline std::string DocumentPath(const canvas* c) {
  const char* folder = c->folder.UTF8CString();
  const char* name = c->file_name.UTF8CString();
  std::string path = folder != nullptr ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + (name != nullptr ? name : "");
}

// `write(c, out, args...)` saved as the file the document names; a null
// document, or one without a name, is handed to the writer with an output
// in memory.
template <class Writer, class... Args>
int16_t SaveDocument(canvas* c, Writer write, Args... args) {
  if (c == nullptr || DocumentPath(c).empty()) {
    MemoryOutputTarget memory;
    return WriteResult(write(c, memory, args...));
  }
  return SaveToFile(DocumentPath(c), [&](OutputTarget& out) { return write(c, out, args...); });
}

}  // namespace bwtest
