#include "app/formats/OutputTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "app/formats/FormatAlerts.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"
#include "platform/os/save_file.h"
#include "platform/os/volumes.h"

namespace {

constexpr size_t kBufferSize = size_t{256} * 1024;

bool volume_free_space(const std::string& folder, uint64_t* free_bytes) {
  bw::platform::VolumeSpace space;
  if (!bw::platform::GetVolumeSpace(folder, &space)) return false;
  *free_bytes = space.freeBytes;
  return true;
}

}  // namespace

FileOutputState& file_output_state() {
  static FileOutputState state;
  return state;
}

void reset_file_output_for_tests() {
  file_output_state() = FileOutputState{};
}

// ---- OutputTarget ----------------------------------------------------------

OutputTarget::OutputTarget() {
  buffer_.reserve(kBufferSize);
}

OutputTarget::~OutputTarget() = default;

bool OutputTarget::Begin(int64_t, uint32_t, uint32_t) {
  return !failed_;
}

bool OutputTarget::Flush() {
  if (failed_) return false;
  if (!buffer_.empty() && !Put(written_, buffer_.data(), buffer_.size())) failed_ = true;
  written_ += buffer_.size();
  buffer_.clear();
  return !failed_;
}

bool OutputTarget::Write(const void* data, size_t size) {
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

bool OutputTarget::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!Flush()) return false;
  if (offset > written_ || size > written_ - offset || (size > 0 && !Put(offset, data, size)))
    failed_ = true;
  return !failed_;
}

bool OutputTarget::Finish() {
  return Flush();
}

// ---- MemoryOutputTarget ----------------------------------------------------

const std::vector<uint8_t>& MemoryOutputTarget::bytes() {
  Flush();
  return bytes_;
}

bool MemoryOutputTarget::Put(uint64_t offset, const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  try {
    if (offset + size > bytes_.size()) bytes_.resize(size_t(offset + size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::copy(b, b + size, bytes_.begin() + std::ptrdiff_t(offset));
  return true;
}

// ---- FileOutputTarget ------------------------------------------------------

std::unique_ptr<FileOutputTarget> FileOutputTarget::Open(const std::string& path, Status* why) {
  const auto refuse = [&](Status status) -> std::unique_ptr<FileOutputTarget> {
    if (why != nullptr)
      *why = std::move(status);
    else
      report_failure(status);
    return nullptr;
  };
  // A link is followed to the file it names, which is what gets replaced;
  // anything but a regular file is refused before it is opened.
  std::string target;
  const int refused = bw::platform::ResolveSaveTarget(path, &target);
  if (refused == EISDIR || refused == bw::platform::kNotRegularFile)
    return refuse(
        Status::keyed(kErrorMessagesSection, kNotRegularFileKey, kVXErrKindMismatch, path));
  if (refused != 0)
    return refuse(Status::keyed(kErrorMessagesSection, "File could not be created",
                                status_code_from_errno(refused), path));
  // The new file gets the permissions a newly created file would have; one
  // that replaces a file takes that file's when it is committed.
  const mode_t mask = umask(0);
  umask(mask);
  std::string temp;
  const int fd = bw::platform::CreateSaveTemporary(target, 0666 & ~mask, &temp);
  if (fd < 0)
    return refuse(Status::keyed(kErrorMessagesSection, "File could not be created",
                                status_code_from_errno(errno), path));
  std::unique_ptr<FileOutputTarget> f(new FileOutputTarget());
  f->fd_ = fd;
  f->target_ = target;
  f->temp_ = temp;
  return f;
}

FileOutputTarget::~FileOutputTarget() {
  Discard();
}

bool FileOutputTarget::Begin(int64_t expected_size, uint32_t type, uint32_t creator) {
  if (failed()) return false;
  type_ = type;
  creator_ = creator;
  uint64_t needed = expected_size < 0 ? 0 - uint64_t(expected_size) : uint64_t(expected_size);
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const uint64_t existing = uint64_t(st.st_size);
    needed = needed > existing ? needed - existing : 0;
  }
  const FileOutputState& state = file_output_state();
  const FreeSpaceQuery query = state.free_space != nullptr ? state.free_space : &volume_free_space;
  uint64_t free_bytes = 0;
  if (query(bw::platform::FolderOfPath(target_), &free_bytes) && free_bytes < needed) {
    set_failed();
    return false;
  }
  return true;
}

bool FileOutputTarget::Put(uint64_t offset, const void* data, size_t size) {
  if (fd_ < 0) return false;
  if (bw::platform::SaveWriteAt(fd_, data, size, static_cast<int64_t>(offset))) return true;
  if (error_ == 0) error_ = errno;
  return false;
}

bool FileOutputTarget::Finish() {
  if (fd_ < 0) return !failed() && !temp_.empty();
  const bool flushed = Flush();
  const int synced = bw::platform::SaveSyncAndClose(fd_);
  fd_ = -1;
  if (flushed && synced == 0) return true;
  if (error_ == 0) error_ = synced != 0 ? synced : EIO;
  set_failed();
  Discard();
  return false;
}

int FileOutputTarget::Commit() {
  if (!Finish()) {
    companions_.clear();
    removed_.clear();
    return error_ != 0 ? error_ : EIO;
  }
  // What each companion replaced is kept until this file is in place too.
  std::vector<std::pair<std::string, std::string>> kept;  // target, kept file
  const auto undo = [&kept]() {
    for (auto at = kept.rbegin(); at != kept.rend(); ++at)
      (void)bw::platform::RestoreReplacedFile(at->first, at->second);
  };
  for (const std::string& path : removed_) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
    std::string keep;
    int failed = bw::platform::KeepReplacedFile(path, &keep);
    if (failed == 0) {
      kept.emplace_back(path, keep);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) failed = errno;
    }
    if (failed != 0) {
      undo();
      companions_.clear();
      removed_.clear();
      Discard();
      error_ = failed;
      set_failed();
      return failed;
    }
  }
  removed_.clear();
  for (std::unique_ptr<FileOutputTarget>& companion : companions_) {
    std::string keep;
    int failed = bw::platform::KeepReplacedFile(companion->target(), &keep);
    if (failed == 0) {
      kept.emplace_back(companion->target(), keep);
      failed = companion->Commit();
    }
    if (failed != 0) {
      undo();
      companions_.clear();
      Discard();
      error_ = failed;
      set_failed();
      return failed;
    }
  }
  // The replacement removes the temporary itself when it fails.
  const int replaced = bw::platform::ReplaceWithTemporary(temp_, target_);
  temp_.clear();
  if (replaced != 0) {
    undo();
    companions_.clear();
    error_ = replaced;
    set_failed();
    return replaced;
  }
  for (const auto& [target, keep] : kept)
    if (!keep.empty()) ::unlink(keep.c_str());
  companions_.clear();
  if (type_ != 0 || creator_ != 0)
    bw::platform::WriteFinderInfo(target_, bw::platform::FinderInfo{type_, creator_, 0});
  return 0;
}

void FileOutputTarget::AddCompanion(std::unique_ptr<FileOutputTarget> companion) {
  if (companion != nullptr) companions_.push_back(std::move(companion));
}

void FileOutputTarget::AddRemovedCompanion(const std::string& path) {
  removed_.push_back(path);
}

void FileOutputTarget::Discard() {
  companions_.clear();
  removed_.clear();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}
