#include "platform/os/filetree.h"

#include "platform/os/paths.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os/paths.h"

namespace bw::platform {

namespace {

int g_removeFailures = 0;
int g_firstRemoveErrno = 0;

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
  if (::remove(path) != 0) {
    if (g_removeFailures++ == 0) g_firstRemoveErrno = errno;
  }
  return 0;  // go on with the rest
}

bool Fail(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
  return false;
}

std::string Absolute(const std::string& path) {
  const std::string p = WithoutTrailingSlash(path);
  if (!p.empty() && p[0] == '/') return p;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return std::string();
  return std::string(cwd) + "/" + p;
}

// Percent-encodes everything but unreserved characters and "/".
std::string EncodeUriPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

bool RemoveTree(const std::string& path, std::string* error) {
  struct stat st {};
  if (path.empty() || lstat(path.c_str(), &st) != 0)
    return Fail(error, "cannot find " + path, errno ? errno : ENOENT);
  g_removeFailures = 0;
  g_firstRemoveErrno = 0;
  if (nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS) != 0)
    return Fail(error, "cannot walk " + path, errno);
  if (g_removeFailures != 0) return Fail(error, "cannot remove all of " + path, g_firstRemoveErrno);
  return true;
}

std::string HomeTrashDir() {
  const char* env = std::getenv("XDG_DATA_HOME");
  const std::string base =
      (env != nullptr && env[0] == '/') ? std::string(env) : HomeDir() + "/.local/share";
  return base + "/Trash";
}

bool MoveToTrash(const std::string& path, std::string* error) {
  const std::string item = Absolute(path);
  struct stat st {};
  if (item.empty() || item == "/" || lstat(item.c_str(), &st) != 0)
    return Fail(error, "cannot find " + path, ENOENT);
  const std::string trash = HomeTrashDir();
  if (item == trash || item.compare(0, trash.size() + 1, trash + "/") == 0)
    return Fail(error, "cannot trash the Trash", EINVAL);
  const std::string files = trash + "/files";
  const std::string info = trash + "/info";
  if (!MakeDirs(files) || !MakeDirs(info)) return Fail(error, "cannot make " + trash, errno);

  const std::string name = item.substr(item.rfind('/') + 1);
  std::string chosen;
  std::string infoPath;
  int fd = -1;
  for (int n = 1; n < 10000 && fd < 0; ++n) {
    chosen = n == 1 ? name : name + "." + std::to_string(n);
    infoPath = info + "/" + chosen + ".trashinfo";
    fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return Fail(error, "cannot write " + infoPath, errno);
    if (fd >= 0) {
      struct stat taken {};
      if (lstat((files + "/" + chosen).c_str(), &taken) == 0) {  // a stray file without record
        close(fd);
        unlink(infoPath.c_str());
        fd = -1;
      }
    }
  }
  if (fd < 0) return Fail(error, "no free name in the Trash", EEXIST);

  char date[32];
  const time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record =
      "[Trash Info]\nPath=" + EncodeUriPath(item) + "\nDeletionDate=" + date + "\n";
  const bool written = write(fd, record.data(), record.size()) == ssize_t(record.size());
  const int writeErr = errno;
  close(fd);
  if (!written) {
    unlink(infoPath.c_str());
    return Fail(error, "cannot write " + infoPath, writeErr);
  }
  if (rename(item.c_str(), (files + "/" + chosen).c_str()) != 0) {
    const int err = errno;
    unlink(infoPath.c_str());
    return Fail(error, "cannot move " + item + " to the Trash", err);
  }
  return true;
}

}  // namespace bw::platform
