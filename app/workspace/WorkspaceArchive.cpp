#include "app/workspace/WorkspaceArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "app/databinding/FileTypes.h"
#include "app/services/ContentFolders.h"
#include "app/workspace/WorkspaceManager.h"
#include "platform/os/finderinfo.h"
#include "platform/os/save_file.h"

namespace {

namespace fs = std::filesystem;
namespace bp = bw::platform;

constexpr size_t kCopyBlock = size_t{64} * 1024;

struct ArchiveCloser {
  void operator()(archive* a) const {
    if (a != nullptr) archive_free(a);
  }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

struct EntryCloser {
  void operator()(archive_entry* e) const {
    if (e != nullptr) archive_entry_free(e);
  }
};
using EntryPtr = std::unique_ptr<archive_entry, EntryCloser>;

std::string with_extension(const std::string& path, const std::string& extension) {
  return extension.empty() ? path : path + "." + extension;
}

Status errno_status(int error, const std::string& detail) {
  return Status::from_code(status_code_from_errno(error), detail + ": " + std::strerror(error));
}

Status archive_status(archive* a, const std::string& detail) {
  const int error = archive_errno(a);
  const char* text = archive_error_string(a);
  return Status::from_code(error > 0 ? status_code_from_errno(error) : kVXErrIO,
                           detail + ": " + (text != nullptr ? text : "archive error"));
}

// The entries of a folder in name order, so that one folder always packs to
// the same archive. Links are left out: what they point to is a path of
// this machine, which means nothing (or something unsafe) on another.
// Neither are the sidecars that hold type and creator where the file system
// has no attributes: archives carry no file-system metadata.
Status list_entries(const fs::path& source, std::vector<fs::path>* entries) {
  std::error_code ec;
  fs::recursive_directory_iterator it(source, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) continue;
    if (bp::IsFinderInfoSidecarName(it->path().filename().string())) continue;
    entries->push_back(it->path().lexically_relative(source));
  }
  if (ec) return errno_status(ec.value(), source.string());
  std::sort(entries->begin(), entries->end());
  return Status::success();
}

Status write_file_data(archive* out, const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno_status(errno, file.string());
  std::vector<char> block(kCopyBlock);
  Status status = Status::success();
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = errno_status(errno, file.string());
      break;
    }
    if (n == 0) break;
    if (archive_write_data(out, block.data(), size_t(n)) != n) {
      status = archive_status(out, file.string());
      break;
    }
  }
  ::close(fd);
  return status;
}

Status write_archive(int fd, const fs::path& source, const std::vector<fs::path>& entries,
                     const std::string& destination) {
  ArchivePtr out(archive_write_new());
  if (!out) return Status::from_code(kVXErrNoMemory, destination);
  if (archive_write_set_format_zip(out.get()) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(out.get()) != ARCHIVE_OK ||
      archive_write_open_fd(out.get(), fd) != ARCHIVE_OK)
    return archive_status(out.get(), destination);
  for (const fs::path& relative : entries) {
    const fs::path full = source / relative;
    struct stat info {};
    if (::lstat(full.c_str(), &info) != 0) return errno_status(errno, full.string());
    EntryPtr entry(archive_entry_new());
    if (!entry) return Status::from_code(kVXErrNoMemory, destination);
    const bool folder = S_ISDIR(info.st_mode);
    std::string name = relative.generic_string();
    if (folder) name += '/';
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), info.st_mode & 0777);
    archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    archive_entry_set_size(entry.get(), folder ? 0 : info.st_size);
    if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK)
      return archive_status(out.get(), full.string());
    if (!folder) {
      if (Status status = write_file_data(out.get(), full); !status.ok()) return status;
    }
  }
  // The central directory is written here: an archive without it is no
  // archive, so its failure is the export's.
  if (archive_write_close(out.get()) != ARCHIVE_OK) return archive_status(out.get(), destination);
  return Status::success();
}

bool sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// An entry name that stays inside the folder it is expanded into: relative,
// not empty, no ".." component. The archive library's guard against
// absolute names cannot be used, since every entry is given the absolute
// path of the temporary folder in front of it; this check stands in for it.
bool entry_name_inside(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t slash = name.find('/', start);
    if (slash == std::string::npos) slash = name.size();
    if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
    start = slash + 1;
  }
  return true;
}

Status refused_entry(const std::string& archive_path, const std::string& name, const char* why) {
  return Status::from_code(kVXErrParameter, archive_path + ": entry \"" + name + "\" " + why);
}

Status copy_entry_data(archive* in, archive* out, const std::string& archive_path) {
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    const int r = archive_read_data_block(in, &block, &size, &offset);
    if (r == ARCHIVE_EOF) return Status::success();
    if (r < ARCHIVE_WARN) return archive_status(in, archive_path);
    if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
      return archive_status(out, archive_path);
  }
}

Status expand_into(const std::string& archive_path, const fs::path& temporary) {
  ArchivePtr in(archive_read_new());
  ArchivePtr out(archive_write_disk_new());
  if (!in || !out) return Status::from_code(kVXErrNoMemory, archive_path);
  archive_read_support_format_zip(in.get());
  // No ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS: see entry_name_inside.
  archive_write_disk_set_options(out.get(),
                                 ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                     ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_TIME);
  if (archive_read_open_filename(in.get(), archive_path.c_str(), kCopyBlock) != ARCHIVE_OK)
    return archive_status(in.get(), archive_path);
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return archive_status(in.get(), archive_path);
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw != nullptr ? raw : "";
    if (!entry_name_inside(name))
      return refused_entry(archive_path, name, "lies outside the workspace folder");
    const mode_t type = archive_entry_filetype(entry);
    if (archive_entry_hardlink(entry) != nullptr || (type != AE_IFREG && type != AE_IFDIR))
      return refused_entry(archive_path, name, "is neither a folder nor a file");
    const std::string target = (temporary / name).string();
    archive_entry_set_pathname(entry, target.c_str());
    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return archive_status(out.get(), archive_path);
    if (type == AE_IFREG) {
      if (Status status = copy_entry_data(in.get(), out.get(), archive_path); !status.ok())
        return status;
    }
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return archive_status(out.get(), archive_path);
  }
  if (archive_write_close(out.get()) < ARCHIVE_WARN) return archive_status(out.get(), archive_path);
  return Status::success();
}

Status expand_for_manager(const std::string& archive_path, const std::string& folder) {
  return UnzipArchive(archive_path, {}, folder);
}

}  // namespace

Status ZipFolder(const std::string& source, const std::string& destination,
                 const std::string& extension) {
  const fs::path target = with_extension(destination, extension);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(source, ec)))
    return Status::from_code(kVXErrNotFound, source);
  std::vector<fs::path> entries;
  if (Status status = list_entries(source, &entries); !status.ok()) return status;

  // The application's save path: a temporary beside the file, synced, then
  // renamed over it with the folder synced; a failure leaves no file.
  std::string resolved;
  if (const int refused = bp::ResolveSaveTarget(target.string(), &resolved))
    return errno_status(refused, target.string());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  std::string temporary;
  const int fd = bp::CreateSaveTemporary(resolved, 0666 & ~mask, &temporary);
  if (fd < 0) return errno_status(errno, target.string());
  Status status = write_archive(fd, source, entries, target.string());
  if (const int synced = bp::SaveSyncAndClose(fd); synced != 0 && status.ok())
    status = errno_status(synced, target.string());
  if (!status.ok()) {
    ::unlink(temporary.c_str());
    return status;
  }
  if (const int replaced = bp::ReplaceWithTemporary(temporary, resolved))
    return errno_status(replaced, target.string());
  // Typed only now: a file typed 'PWS ' is always a whole archive.
  if (const int16_t err = bp::WriteFinderInfo(target.string(),
                                              {kWorkspaceArchiveType, kWorkspaceArchiveCreator, 0});
      err != 0)
    return Status::from_code(kVXErrIO, target.string() + ": the archive's type could not be set");
  return Status::success();
}

Status UnzipArchive(const std::string& archive_path, const std::string& extension,
                    const std::string& folder) {
  const std::string source = with_extension(archive_path, extension);
  const fs::path target(folder);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(target, ec)))
    return Status::from_code(kVXErrParameter, folder + ": already exists");
  // The real path of the parent, so that the link guard, which checks
  // every component of the path it writes, meets no link of the user's own
  // (a home folder reached through one) above the workspaces.
  const fs::path parent = fs::canonical(target.parent_path(), ec);
  if (ec) return errno_status(ec.value(), target.parent_path().string());
  std::string temporary = (parent / ".import.XXXXXX").string();
  if (::mkdtemp(temporary.data()) == nullptr) return errno_status(errno, parent.string());
  Status status = expand_into(source, temporary);
  if (status.ok() && ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD,
                                 (parent / target.filename()).c_str(), RENAME_NOREPLACE) != 0)
    status = errno_status(errno, folder);
  if (!status.ok()) {
    fs::remove_all(temporary, ec);
    return status;
  }
  (void)sync_folder(parent);
  return Status::success();
}

Status ExportWorkspace(const std::string& name, const std::string& destination) {
  if (!usable_folder_name(name)) return Status::from_code(kVXErrParameter, name);
  const std::string& folder = CWorkspaceManager::GetInstance().GetWorkspacesFolder();
  if (folder.empty()) return Status::from_code(kVXErrNotFound, name);
  return ZipFolder(folder + "/" + name, destination);
}

Status ExportCurrentWorkspace(const std::string& destination) {
  CWorkspaceManager& manager = CWorkspaceManager::GetInstance();
  // The save tells the user itself why it did not save.
  if (!manager.SaveCurrentWorkspace()) return Status::from_code(kVXErrUserCancelled);
  return ExportWorkspace(manager.GetCurrentName(), destination);
}

bool IsWorkspaceArchive(const std::string& path) {
  bp::FinderInfo info;
  if (path.empty() || bp::ReadFinderInfo(path, &info) != 0) return false;
  constexpr uint32_t kUntyped = 0;
  if (info.type != kUntyped) return info.type == kWorkspaceArchiveType;
  uint32_t type = 0;
  return Quarn::Brushwerk::DataBinding::file_type_from_extension(fs::path(path).filename().string(),
                                                                 &type) &&
         type == kWorkspaceArchiveType;
}

void install_workspace_archives() {
  set_workspace_archive_expander(&expand_for_manager);
}
