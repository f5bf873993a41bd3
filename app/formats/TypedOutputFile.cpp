#include "app/formats/TypedOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "app/formats/FormatAlerts.h"
#include "platform/finderinfo.h"
#include "platform/save_file.h"
#include "platform/volumes.h"

namespace {

constexpr size_t kBufferSize = 256 * 1024;

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool volume_free_space(const std::string& folder, uint64_t* free_bytes) {
  bw::platform::VolumeSpace space;
  if (!bw::platform::GetVolumeSpace(folder, &space)) return false;
  *free_bytes = space.freeBytes;
  return true;
}

}  // namespace

TypedOutputState& typed_output_state() {
  static TypedOutputState state;
  return state;
}

void reset_typed_output_for_tests() {
  typed_output_state() = TypedOutputState{};
}

bool prepare_output_file(const std::string& path, int64_t expected_size, uint32_t type,
                         uint32_t creator) {
  TypedOutputState& state = typed_output_state();
  uint64_t needed = expected_size < 0 ? 0 - uint64_t(expected_size) : uint64_t(expected_size);
  state.replaced_same_type = false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const uint64_t existing = uint64_t(st.st_size);
    needed = needed > existing ? needed - existing : 0;
    bw::platform::FinderInfo info;
    if (bw::platform::ReadFinderInfo(path, &info) == 0)
      state.replaced_same_type = info.type == type && info.creator == creator;
  }
  const FreeSpaceQuery query = state.free_space != nullptr ? state.free_space : &volume_free_space;
  uint64_t free_bytes = 0;
  if (query(folder_of(path), &free_bytes) && free_bytes < needed) {
    show_format_alert(kAlertWriteFailed);
    return false;
  }
  return true;
}

std::unique_ptr<TypedOutputFile> OpenTypedOutputFile(const std::string& path, int64_t expected_size,
                                                     uint32_t type, uint32_t creator) {
  // A link is followed to the file it names, which is what gets replaced;
  // anything but a regular file is refused before it is opened.
  std::string target;
  const int refused = bw::platform::ResolveSaveTarget(path, &target);
  if (refused == EISDIR || refused == bw::platform::kNotRegularFile) {
    report_failure(
        Status::keyed(kErrorMessagesSection, kNotRegularFileKey, kVXErrKindMismatch, path));
    return nullptr;
  }
  if (refused != 0) {
    report_failure(Status::keyed(kErrorMessagesSection, "File could not be created",
                                 status_code_from_errno(refused), path));
    return nullptr;
  }
  if (!prepare_output_file(target, expected_size, type, creator)) return nullptr;
  // The new file gets the permissions a newly created file would have; one
  // that replaces a file takes that file's when it is committed.
  const mode_t mask = umask(0);
  umask(mask);
  std::string temp;
  const int fd = bw::platform::CreateSaveTemporary(target, 0666 & ~mask, &temp);
  if (fd < 0) {
    report_failure(Status::keyed(kErrorMessagesSection, "File could not be created",
                                 status_code_from_errno(errno), path));
    return nullptr;
  }
  std::unique_ptr<TypedOutputFile> f(new TypedOutputFile());
  f->fd_ = fd;
  f->path_ = target;
  f->temp_path_ = temp;
  f->type_ = type;
  f->creator_ = creator;
  f->buffer_.reserve(kBufferSize);
  return f;
}

TypedOutputFile::~TypedOutputFile() {
  Discard();
}

bool TypedOutputFile::Flush() {
  if (failed_) return false;
  if (!buffer_.empty() && !bw::platform::SaveWriteAt(fd_, buffer_.data(), buffer_.size(),
                                                     static_cast<int64_t>(written_)))
    failed_ = true;
  written_ += buffer_.size();
  buffer_.clear();
  return !failed_;
}

bool TypedOutputFile::Write(const void* data, size_t size) {
  if (failed_) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const size_t n = std::min(size, kBufferSize - buffer_.size());
    buffer_.insert(buffer_.end(), bytes, bytes + n);
    bytes += n;
    size -= n;
    if (buffer_.size() == kBufferSize && !Flush()) return false;
  }
  return true;
}

bool TypedOutputFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!Flush()) return false;
  if (offset > written_ || size > written_ - offset ||
      !bw::platform::SaveWriteAt(fd_, data, size, static_cast<int64_t>(offset)))
    failed_ = true;
  return !failed_;
}

bool TypedOutputFile::Commit() {
  if (fd_ < 0) return false;
  const bool flushed = Flush();
  const bool ok = bw::platform::SaveSyncAndClose(fd_) == 0 && flushed;
  fd_ = -1;
  // The replacement removes the temporary itself when it fails.
  if (!ok) {
    unlink(temp_path_.c_str());
  } else if (bw::platform::ReplaceWithTemporary(temp_path_, path_) == 0) {
    temp_path_.clear();
    bw::platform::WriteFinderInfo(path_, bw::platform::FinderInfo{type_, creator_, 0});
    return true;
  }
  failed_ = true;
  temp_path_.clear();
  return false;
}

void TypedOutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}
