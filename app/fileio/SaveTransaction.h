// The one save of a document into a file. The command that saves has asked
// its questions (replace? flatten?) before; the transaction asks none. It
// resolves the chosen name once (its symbolic links followed, anything but a
// regular file refused), owns the one hidden temporary beside the file it
// resolves to (app/formats/OutputTarget.h), hands the format's writer that
// output, and commits it with one rename: the old file kept under its backup
// name when asked, its mode (and owner, where permitted) passed on. Any
// failure leaves the old file as it was and removes the temporary. The
// document takes the chosen name only once the file is in place.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/formats/registry/FormatRegistry.h"
#include "app/services/Status.h"

class FileOutputTarget;
class canvas;

namespace bw::fileio {

struct DocumentSideChunk;

struct DocumentSaveRequest {
  // The name as chosen (a link stays a link: the file it ends at is
  // replaced).
  std::string path;
  int16_t format = kSaveNative;
  FormatSaveOptions options;
  // The file replaced stays under its backup name (backup_file_name).
  bool keep_backup = false;
  // The file the document was read from, when the save must not replace
  // it (a converter's input); empty for none.
  std::string input;
  // When given, receives the side chunks a save with extras in a format
  // that prepares them made (ImageFormat::prepares_side_data).
  std::vector<DocumentSideChunk>* prepared_side_data = nullptr;
};

// Where a save failed.
enum class SaveFailure : uint8_t { kNone, kTarget, kWriter, kCommit };

// The save of `document` as `request` says: success, or the failure (not
// shown: the caller shows or logs it once), with its stage in `*where`
// when given. A writer the user stopped at its progress answers
// kVXErrUserCancelled.
Status save_document_to(canvas& document, const DocumentSaveRequest& request,
                        SaveFailure* where = nullptr);

// The file half of the transaction, for a save whose writer is not a
// format of the registry.
class SaveTransaction {
 public:
  // Opens the save of `path`; ok() false, with the failure in status(),
  // when the name is refused or no temporary can be made beside the file.
  explicit SaveTransaction(const std::string& path, const std::string& input = {});
  ~SaveTransaction();
  SaveTransaction(const SaveTransaction&) = delete;
  SaveTransaction& operator=(const SaveTransaction&) = delete;

  bool ok() const { return file_ != nullptr; }
  const Status& status() const { return status_; }
  // Where the writer writes; only while ok().
  OutputTarget& output();
  // The file the save replaces or creates.
  const std::string& target() const { return target_; }
  // Puts the written file in place of the target, the old one kept under
  // its backup name with `keep_backup`: success, or why not (the old file
  // left as it was).
  Status Commit(bool keep_backup);

 private:
  std::unique_ptr<FileOutputTarget> file_;
  std::string path_, target_;
  Status status_;
};

}  // namespace bw::fileio
