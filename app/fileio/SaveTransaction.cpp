#include "app/fileio/SaveTransaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/fileio/DocumentFiles.h"
#include "app/fileio/NativeDocument.h"
#include "app/formats/FormatAlerts.h"
#include "app/formats/OutputTarget.h"
#include "app/services/TileEntryPoints.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"

namespace bw::fileio {
namespace {

bool path_exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Keeps the file at `target` under its backup name as a second link (or,
// on a file system without links, moved there), so that the rename that
// follows replaces the name in one step; 0 or the errno of the failure.
int keep_as_backup(const std::string& target) {
  if (!path_exists(target)) return 0;
  const std::string folder = bw::platform::FolderOfPath(target);
  const std::string name = bw::platform::NameOfPath(target);
  std::string backup = folder + "/" + backup_file_name(name);
  for (int n = 1; path_exists(backup) && ::unlink(backup.c_str()) != 0; ++n) {
    if (n > 999) return EEXIST;
    backup = folder + "/" + numbered_backup_file_name(name, n);
  }
  if (::link(target.c_str(), backup.c_str()) == 0) return 0;
  return std::rename(target.c_str(), backup.c_str()) == 0 ? 0 : errno;
}

Status scratch_failure() {
  return Status::from_code(kVXErrIO,
                           "the scratch file could not be written, so the picture may have lost "
                           "paint; the file is kept (save again to replace it)");
}

}  // namespace

SaveTransaction::SaveTransaction(const std::string& path, const std::string& input) : path_(path) {
  // Writing over the very file the content is read from would lose it
  // before it is read.
  if (!input.empty() && bw::platform::SameFile(input, path)) {
    status_ = Status::from_code(kVXErrGeneral, "the output is the input file");
    return;
  }
  file_ = FileOutputTarget::Open(path, &status_);
  if (file_ == nullptr) {
    if (status_.ok()) status_ = Status::from_code(kVXErrIO, path);
    return;
  }
  target_ = file_->target();
}

SaveTransaction::~SaveTransaction() = default;

OutputTarget& SaveTransaction::output() {
  return *file_;
}

Status SaveTransaction::Commit(bool keep_backup) {
  if (file_ == nullptr) return status_;
  // Every byte is on the disk before the old file is touched.
  if (!file_->Finish()) {
    file_.reset();
    return Status::alert(kAlertWriteFailed, kVXErrIO, path_);
  }
  if (keep_backup) {
    if (const int kept = keep_as_backup(target_); kept != 0) {
      file_.reset();
      return Status::from_code(status_code_from_errno(kept), target_);
    }
  }
  const int replaced = file_->Commit();
  file_.reset();
  if (replaced != 0) return Status::from_code(status_code_from_errno(replaced), target_);
  return Status::success();
}

Status save_document_to(canvas& document, const DocumentSaveRequest& request, SaveFailure* where) {
  SaveFailure ignored;
  if (where == nullptr) where = &ignored;
  *where = SaveFailure::kTarget;
  const ImageFormat* format = image_format_for_code(request.format);
  if (format == nullptr || format->save == nullptr)
    return Status::from_code(kVXErrNotSupported, "no writer for this format in this build");
  // A tile store that could not write tiles to its scratch file (a full
  // disk, a file-size limit) had no room left for the paint that came after
  // and dropped it: the picture is not what was painted, and the file it
  // would replace is kept. The next save, told so, writes what there is.
  if (scratch_error_flag()) {
    set_scratch_error_flag(false);
    return scratch_failure();
  }
  SaveTransaction save(request.path, request.input);
  if (!save.ok()) return save.status();
  FormatSaveOptions options = request.options;
  options.file_name = bw::platform::NameOfPath(request.path);
  options.path = request.path;
  *where = SaveFailure::kWriter;
  Status written = save_with_format(*format, document, save.output(), options);
  // The transaction's end removes the temporary of a save that failed. The
  // writer does not know the file's name; its caller tells the user which
  // file was not written.
  if (!written.ok()) {
    if (written.detail.empty() && written.code != kVXErrUserCancelled)
      written.detail = request.path;
    return written;
  }
  if (scratch_error_flag()) {
    set_scratch_error_flag(false);
    return scratch_failure();
  }
  if (options.with_extras && format->prepares_side_data) {
    std::vector<DocumentSideChunk> side = write_document_side_data(&document, nullptr, true);
    if (request.prepared_side_data != nullptr) *request.prepared_side_data = std::move(side);
  }
  *where = SaveFailure::kCommit;
  Status committed = save.Commit(request.keep_backup);
  if (committed.ok()) *where = SaveFailure::kNone;
  return committed;
}

}  // namespace bw::fileio
