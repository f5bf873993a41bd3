#include "platform/os/volumes.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bp = bw::platform;

namespace {

// The parse as it was done with streams, kept as the reference the direct
// parse must agree with.
std::vector<bp::MountedVolume> stream_parse(const std::string& text) {
  auto unescape = [](const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
      if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
        out.push_back(static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8)));
        i += 3;
      } else {
        out.push_back(field[i]);
      }
    }
    return out;
  };
  auto has_option = [](const std::string& options, const char* option) {
    std::stringstream s(options);
    std::string item;
    while (std::getline(s, item, ','))
      if (item == option) return true;
    return false;
  };
  std::vector<bp::MountedVolume> volumes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, majorMinor, root, mountPoint, options, field;
    if (!(fields >> id >> parent >> majorMinor >> root >> mountPoint >> options)) continue;
    while (fields >> field && field != "-") {
    }
    bp::MountedVolume v;
    if (!(fields >> v.fsType >> v.source)) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) == 2)
      v.device = makedev(major, minor);
    v.mountPoint = unescape(mountPoint);
    v.source = unescape(v.source);
    v.readOnlyMount = has_option(options, "ro");
    volumes.push_back(std::move(v));
  }
  return volumes;
}

std::string describe(const std::vector<bp::MountedVolume>& volumes) {
  std::string out;
  for (const bp::MountedVolume& v : volumes)
    out += "[" + v.mountPoint + "|" + v.source + "|" + v.fsType + "|" +
           std::to_string(major(v.device)) + ":" + std::to_string(minor(v.device)) + "|" +
           (v.readOnlyMount ? "ro" : "rw") + "]\n";
  return out;
}

}  // namespace

// Escaped mount points and sources, optional fields, read-only options and
// lines cut short read as they did, and as the kernel means them.
TEST(Volumes, MountInfoTextParsesAsTheStreamsDid) {
  const std::string text =
      "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
      "\n"
      "35 22 0:31 / /media/My\\040Disk ro,nosuid master:3 shared:9 - vfat /dev/sdb\\0401 ro\n"
      "36 22 0:32 / /a\\011tab\\012nl\\134bs rw,ro - tmpfs none rw\n"
      "37 22 0:33 / /odd\\04x\\9\\ rw,rom - tmpfs x\\04\n"
      "38 22 0:34 / /no/separator rw shared:2 ext4 /dev/sda1\n"
      "39 22 0:35 / /no/source rw - ext4\n"
      "40 22\n"
      "41 22 bad / /no/device rw - nfs host:/export rw\n"
      "42\t22  8:1   /\t/tabs\vand\rspaces  rw\t- \fbtrfs /dev/sdc\r\n"
      "43 22 7:0 / /last ro - squashfs /dev/loop0 ro";
  const std::vector<bp::MountedVolume> parsed = bp::ParseMountInfo(text);
  EXPECT_EQ(describe(parsed), describe(stream_parse(text)));
  ASSERT_EQ(parsed.size(), 7u);
  EXPECT_EQ(parsed[1].mountPoint, "/media/My Disk");
  EXPECT_EQ(parsed[1].source, "/dev/sdb 1");
  EXPECT_TRUE(parsed[1].readOnlyMount);
  EXPECT_EQ(parsed[1].device, makedev(0, 31));
  EXPECT_EQ(parsed[2].mountPoint, "/a\ttab\nnl\\bs");
  EXPECT_TRUE(parsed[2].readOnlyMount);
  EXPECT_FALSE(parsed[3].readOnlyMount);  // "rom" is not "ro"
  EXPECT_EQ(parsed[4].device, dev_t(0));
  EXPECT_EQ(parsed[4].source, "host:/export");
  EXPECT_EQ(parsed[5].mountPoint, "/tabs");
  EXPECT_EQ(parsed[5].fsType, "btrfs");
  EXPECT_EQ(parsed[6].mountPoint, "/last");
  EXPECT_TRUE(bp::ParseMountInfo("").empty());

  std::ifstream in("/proc/self/mountinfo");
  const std::string own((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(describe(bp::ParseMountInfo(own)), describe(stream_parse(own)));
  EXPECT_EQ(bp::ListMountedVolumes().size(), bp::ParseMountInfo(own).size());
}

namespace {

// What the child below found wrong, as its exit status.
enum ChildOutcome { kChildPassed = 0, kChildCannotMount = 77, kChildFailed = 1 };

int VolumesAt(const std::string& point, bool* readOnly) {
  int found = 0;
  for (const bp::MountedVolume& v : bp::ListMountedVolumes())
    if (v.mountPoint == point) {
      ++found;
      *readOnly = v.readOnlyMount;
    }
  return found;
}

// In a mount namespace of its own: the table follows a mount, a remount and
// an unmount made after it was read, and stays as it is otherwise.
int MountAndWatch(const std::string& point) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return kChildCannotMount;
  bool readOnly = false;
  if (VolumesAt(point, &readOnly) != 0) return kChildFailed;
  if (mount("none", point.c_str(), "tmpfs", 0, nullptr) != 0) return kChildCannotMount;
  if (VolumesAt(point, &readOnly) != 1 || readOnly) return kChildFailed;
  const size_t count = bp::ListMountedVolumes().size();
  if (bp::ListMountedVolumes().size() != count) return kChildFailed;
  if (mount(nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return kChildCannotMount;
  if (VolumesAt(point, &readOnly) != 1 || !readOnly) return kChildFailed;
  if (umount(point.c_str()) != 0) return kChildCannotMount;
  if (VolumesAt(point, &readOnly) != 0) return kChildFailed;
  return kChildPassed;
}

}  // namespace

TEST(Volumes, TheTableFollowsMountsMadeAfterItWasRead) {
  char folder[] = "/tmp/bw-volumes-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string point = folder;
  // Read here first: the child starts from a table its parent holds.
  bool readOnly = false;
  EXPECT_EQ(VolumesAt(point, &readOnly), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(MountAndWatch(point));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  rmdir(folder);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildCannotMount) GTEST_SKIP() << "no mount namespace to be had here";
  EXPECT_EQ(WEXITSTATUS(status), kChildPassed);
  EXPECT_EQ(VolumesAt(point, &readOnly), 0) << "the parent's table is its own";
}
