#include "platform/os/paths.h"

#include "platform/os/fd_io.h"
#include "platform/os/save_file.h"
#include "platform/os/scratch_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace bw::platform {
namespace {

int g_sync_errno = 0;  // an injected sync failure, tests only

std::string EnvOr(const char* var, const std::string& fallback) {
  const char* v = std::getenv(var);
  if (v && *v == '/') return v;
  return fallback;
}

// Read once: the running program's file does not change while it runs, and
// every resource path asks for it.
std::string ExecutableDir() {
  static const std::string* const dir = [] {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return new std::string;
    buf[n] = 0;
    const std::string p(buf);
    const auto slash = p.rfind('/');
    return new std::string(slash == std::string::npos ? std::string() : p.substr(0, slash));
  }();
  return *dir;
}

std::string AppDir(const char* var, const char* fallbackBelowHome) {
  std::string base = EnvOr(var, HomeDir() + "/" + fallbackBelowHome);
  std::string dir = base + "/brushwerk";
  MakeDirs(dir);
  return dir;
}

}  // namespace

std::string WithoutTrailingSlash(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool IsFolderPath(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirs(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  if (IsFolderPath(path)) return true;
  std::string cur;
  size_t pos = 0;
  while (pos != std::string::npos) {
    size_t next = path.find('/', pos + 1);
    cur = path.substr(0, next);
    if (!cur.empty() && !IsFolderPath(cur)) {
      if (mkdir(cur.c_str(), mode) != 0 && errno != EEXIST) return false;
    }
    pos = next;
  }
  return IsFolderPath(path);
}

std::string HomeDir() {
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

std::string UserConfigDir() {
  return AppDir("XDG_CONFIG_HOME", ".config");
}
std::string UserDataDir() {
  return AppDir("XDG_DATA_HOME", ".local/share");
}
std::string UserDataHome() {
  return WithoutTrailingSlash(EnvOr("XDG_DATA_HOME", HomeDir() + "/.local/share"));
}
std::string UserCacheDir() {
  return AppDir("XDG_CACHE_HOME", ".cache");
}
std::string UserStateDir() {
  return AppDir("XDG_STATE_HOME", ".local/state");
}

namespace {

// The value of `key` in the user-dirs.dirs file: a line KEY="value", where
// value may begin with $HOME; empty when there is none.
std::string UserDirsEntry(const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string folder =
      config != nullptr && *config == '/' ? std::string(config) : HomeDir() + "/.config";
  std::ifstream in(folder + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size() + 2, key + "=\"") != 0) continue;
    const size_t end = line.rfind('"');
    if (end <= key.size() + 1) continue;
    std::string value = line.substr(key.size() + 2, end - key.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = HomeDir() + value.substr(5);
    if (!value.empty() && value[0] == '/') return WithoutTrailingSlash(value);
  }
  return std::string();
}

}  // namespace

std::string DocumentsDir() {
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d != nullptr && *d == '/')
    return WithoutTrailingSlash(d);
  const std::string entry = UserDirsEntry("XDG_DOCUMENTS_DIR");
  if (!entry.empty()) return entry;
  return HomeDir() + "/Documents";
}

std::string PicturesDir() {
  if (const char* d = std::getenv("XDG_PICTURES_DIR"); d != nullptr && *d == '/')
    return WithoutTrailingSlash(d);
  std::string entry = UserDirsEntry("XDG_PICTURES_DIR");
  if (!entry.empty()) return entry;
  return HomeDir() + "/Pictures";
}

std::string ResourcesDir() {
  if (const char* r = std::getenv("BRUSHWERK_RESOURCES"); r && *r) return r;
  // Decided once, as the program's folder is: every resource path asks, and
  // one run keeps to one set of resources.
  static const std::string* const dir = [] {
    const std::string exe = ExecutableDir();
    if (!exe.empty()) {
      std::string installed = exe + "/../share/brushwerk";
      if (IsFolderPath(installed)) return new std::string(std::move(installed));
    }
    // A build folder links the source tree's resources here.
    return new std::string(exe + "/resources");
  }();
  return *dir;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPartOfPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ScratchDir() {
  std::string base = EnvOr("TMPDIR", "/var/tmp");
  if (!IsFolderPath(base)) base = "/var/tmp";
  if (!IsFolderPath(base)) return {};
  return PrivateScratchFolder(base);
}

bool ReadWholeFile(const std::string& path, std::string* out) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // One read of the size a regular file has, then on to its end: what it
  // holds if it shrank or grew since. Other files (a pipe, say) are read in
  // blocks until their end.
  struct stat st {};
  size_t block = 4096;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) block = size_t(st.st_size);
  const bool ok = ReadToEnd(fd, out, block);
  ::close(fd);
  return ok;
}

bool FileHoldsExactly(const std::string& path, const void* data, size_t size) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) != size)
    return false;
  std::ifstream in(path, std::ios::binary);
  std::string held(size, '\0');
  return bool(in.read(held.data(), std::streamsize(size))) && in.peek() == EOF &&
         std::memcmp(held.data(), data, size) == 0;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string* error) {
  auto fail = [&](const char* what, int e) {
    if (error) *error = std::string(what) + ": " + std::strerror(e);
    errno = e;
    return false;
  };
  std::string target;
  if (const int refused = ResolveSaveTarget(path, &target)) {
    const bool kind = refused == EISDIR || refused == kNotRegularFile;
    return fail(kind ? "not a regular file" : "cannot create temporary file", refused);
  }
  std::string temp;
  const int fd = CreateSaveTemporary(target, 0644, &temp);
  if (fd < 0) return fail("cannot create temporary file", errno);
  if (!SaveWriteAt(fd, data, size, 0)) {
    const int e = errno;
    close(fd);
    unlink(temp.c_str());
    return fail("cannot write temporary file", e);
  }
  int synced = g_sync_errno;
  if (synced != 0) {
    close(fd);
  } else {
    synced = SaveSyncAndClose(fd);
  }
  if (synced != 0) {
    unlink(temp.c_str());
    return fail("cannot flush temporary file", synced);
  }
  // The old file's permissions (and owner) go to the new one.
  if (const int e = ReplaceWithTemporary(temp, target)) return fail("cannot replace file", e);
  return true;
}

bool WriteFileUnlessHolding(const std::string& path, const void* data, size_t size) {
  return FileHoldsExactly(path, data, size) || WriteFileAtomically(path, data, size);
}

void set_atomic_write_sync_errno_for_tests(int error_number) {
  g_sync_errno = error_number;
}

}  // namespace bw::platform
