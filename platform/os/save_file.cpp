#include "platform/os/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <csignal>
#include <string_view>
#include <vector>

#include "platform/os/fd_io.h"
#include "platform/os/paths.h"

namespace bw::platform {
namespace {

std::atomic<int> g_save_write_errno{0};
std::atomic<int> g_save_sync_errno{0};
std::atomic<int> g_save_replace_errno{0};
std::atomic<int> g_save_replacements_before{0};
std::atomic<SaveObserver> g_save_observer{nullptr};

// A temporary is "." + stem + kTemporaryMark + pid + "-" + six characters
// of mkostemp. The stem is the target's name, cut so that the whole stays
// within a folder entry's limit.
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr size_t kMostStemBytes = 200;
constexpr size_t kUniqueChars = 6;

// Matches the kernel's own limit on links followed in one look-up.
constexpr int kMostSaveLinks = 40;

void notify(SaveEvent event, const std::string& path) {
  if (const SaveObserver observer = g_save_observer.load()) observer(event, path);
}

// The part of `name` a temporary carries, cut on a character's boundary.
std::string temporary_stem(const std::string& name) {
  if (name.size() <= kMostStemBytes) return name;
  size_t cut = kMostStemBytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

std::string temporary_prefix(const std::string& name) {
  return "." + temporary_stem(name) + std::string(kTemporaryMark);
}

// The writer's process id when `entry` is a temporary of `prefix`, else 0.
pid_t temporary_owner(const std::string& entry, const std::string& prefix) {
  if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return 0;
  size_t at = prefix.size();
  pid_t pid = 0;
  const size_t digits = at;
  while (at < entry.size() && std::isdigit(static_cast<unsigned char>(entry[at])) != 0 &&
         at - digits < 10)
    pid = pid * 10 + (entry[at++] - '0');
  if (at == digits || at >= entry.size() || entry[at] != '-' || pid <= 0) return 0;
  if (entry.size() - at - 1 != kUniqueChars) return 0;
  for (size_t i = at + 1; i < entry.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(entry[i])) == 0) return 0;
  return pid;
}

// A process that no longer exists; one we may not signal is someone's.
bool process_gone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the temporaries of `name` in `folder` whose save was killed.
int remove_leftovers_in(const std::string& folder, const std::string& name) {
  if (name.empty()) return 0;
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  DIR* listing = ::fdopendir(dir);
  if (listing == nullptr) {
    ::close(dir);
    return 0;
  }
  const std::string prefix = temporary_prefix(name);
  std::vector<std::string> candidates;
  while (const dirent* e = ::readdir(listing)) {
    const std::string entry = e->d_name;
    const pid_t pid = temporary_owner(entry, prefix);
    if (pid != 0 && pid != ::getpid() && process_gone(pid)) candidates.push_back(entry);
  }
  int removed = 0;
  for (const std::string& entry : candidates) {
    const int fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // Ours only: a plain file of this user that no running save holds, and
    // still the file of that name when it goes.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
        ::unlinkat(dir, entry.c_str(), 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(listing);
  return removed;
}

int save_kind_errno(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : kNotRegularFile;
}

void sync_save_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done; a folder that cannot be synced (some file systems
  // refuse) loses nothing the rename has not already made visible.
  (void)::fsync(fd);
  ::close(fd);
}

}  // namespace

int ResolveSaveTarget(const std::string& path, std::string* target) {
  if (path.empty()) return ENOENT;
  std::string at = path;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  for (int hops = 0; hops <= kMostSaveLinks; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      // Nothing there yet (a dangling link ends here too): the save creates
      // it, provided its folder exists.
      struct stat folder {};
      if (::stat(FolderOfPath(at).c_str(), &folder) != 0) return errno;
      if (!S_ISDIR(folder.st_mode)) return ENOTDIR;
      *target = at;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (const int refused = save_kind_errno(st.st_mode)) return refused;
      *target = at;
      return 0;
    }
    std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (size_t(n) >= link.size()) return ENAMETOOLONG;
    const std::string next(link.data(), size_t(n));
    at = next.front() == '/' ? next : FolderOfPath(at) + "/" + next;
  }
  return ELOOP;
}

int CreateSaveTemporary(const std::string& target, unsigned mode, std::string* temp) {
  const std::string name = NameOfPath(target);
  if (name.empty()) {
    errno = EISDIR;
    return -1;
  }
  const std::string folder = FolderOfPath(target);
  remove_leftovers_in(folder, name);
  std::string path = folder + "/" + temporary_prefix(name) + std::to_string(::getpid()) + "-" +
                     std::string(kUniqueChars, 'X');
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fchmod(fd, mode_t(mode) & 07777) != 0) {
    const int e = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = e;
    return -1;
  }
  // Held until the descriptor closes: a sweep of another process leaves a
  // locked temporary alone. A file system without locks still has the
  // process id to go by.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  *temp = path;
  notify(SaveEvent::kTemporaryMade, path);
  return fd;
}

bool SaveWriteAt(int fd, const void* data, size_t size, int64_t offset) {
  if (const int e = g_save_write_errno.load(); e != 0 && size > 0) {
    errno = e;
    return false;
  }
  return WriteFullyAt(fd, data, size, offset);
}

int SaveSyncAndClose(int fd) {
  int error = g_save_sync_errno.load();
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The descriptor is gone after close even when it reports an error.
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

int ReplaceWithTemporary(const std::string& temp, const std::string& target) {
  struct stat st {};
  int error = 0;
  if (::lstat(target.c_str(), &st) == 0) {
    error = save_kind_errno(st.st_mode);
    if (error == 0 && ::chmod(temp.c_str(), st.st_mode & 07777) != 0) error = errno;
    // Another user's file keeps its owner only when we may give it away;
    // otherwise the new file is ours, as any file we create.
    if (error == 0 && ::chown(temp.c_str(), st.st_uid, st.st_gid) != 0 && errno != EPERM)
      error = errno;
  } else if (errno != ENOENT) {
    error = errno;
  }
  if (error == 0 && g_save_replace_errno.load() != 0 &&
      g_save_replacements_before.fetch_sub(1) <= 0)
    error = g_save_replace_errno.load();
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return error;
  }
  notify(SaveEvent::kReplaced, target);
  sync_save_folder(FolderOfPath(target));
  return 0;
}

int KeepReplacedFile(const std::string& target, std::string* kept) {
  kept->clear();
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const std::string name = NameOfPath(target);
  const std::string folder = FolderOfPath(target);
  // The temporaries' form, so that what a killed save kept is swept as its
  // leftovers are; the unique name is taken by a file made for it, which
  // the link then replaces.
  std::string path = folder + "/" + temporary_prefix(name) + std::to_string(::getpid()) + "-" +
                     std::string(kUniqueChars, 'X');
  const int fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  if (::unlink(path.c_str()) != 0) return errno;
  if (::link(target.c_str(), path.c_str()) != 0 && ::rename(target.c_str(), path.c_str()) != 0)
    return errno;
  *kept = path;
  return 0;
}

int RestoreReplacedFile(const std::string& target, const std::string& kept) {
  if (kept.empty()) return ::unlink(target.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  // A save that never replaced the target leaves two links of one file,
  // over which a rename does nothing: the kept link only goes.
  if (SameFile(kept, target)) return ::unlink(kept.c_str()) == 0 ? 0 : errno;
  if (::rename(kept.c_str(), target.c_str()) != 0) return errno;
  sync_save_folder(FolderOfPath(target));
  return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int RemoveSaveLeftovers(const std::string& path) {
  std::string target;
  if (ResolveSaveTarget(path, &target) != 0) return 0;
  return remove_leftovers_in(FolderOfPath(target), NameOfPath(target));
}

bool IsSaveTemporaryName(const std::string& name) {
  // The stem is unknown here: any hidden name with the mark and an owner.
  if (name.size() < 2 || name[0] != '.') return false;
  for (size_t mark = name.find(kTemporaryMark, 1); mark != std::string::npos;
       mark = name.find(kTemporaryMark, mark + 1))
    if (temporary_owner(name, name.substr(0, mark + kTemporaryMark.size())) != 0) return true;
  return false;
}

void SetSaveFaults(const SaveFaults& faults) {
  g_save_write_errno = faults.write_errno;
  g_save_sync_errno = faults.sync_errno;
  g_save_replace_errno = faults.replace_errno;
  g_save_replacements_before = faults.replacements_before;
  g_save_observer = faults.observer;
}

void ClearSaveFaults() {
  SetSaveFaults(SaveFaults{});
}

}  // namespace bw::platform
