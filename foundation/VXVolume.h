// Volumes: the mounted file systems, their lock state and space.
//
// A volume is known by a 16-bit reference number while the program runs; on
// this system the volumes are the entries of the mount table, in mount order,
// and the volume with index i (1-based) has the reference number -i. The
// root file system is named kVXRootVolumeName; every other volume takes the
// last component of its mount point as its name.
#pragma once

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXStatus.h"

#include <cstdint>
#include <memory>
#include <string>

class IVXFile;

inline constexpr const char kVXRootVolumeName[] = "Root";

// The system's volume result codes.
inline constexpr int16_t kVXNoSuchVolumeErr = -35;  // nsvErr

class TVXVolume {
 public:
  TVXVolume() = default;
  virtual ~TVXVolume() = default;

  // The volume holding `file` (its folder path).
  virtual VXStatus InitFromFile(IVXFile& file) = 0;
  // The volume of that name; a trailing ":" is optional.
  virtual VXStatus InitFromName(const TVXStringUTF8& name) = 0;

  bool IsLocked() const { return locked_; }
  bool IsHardwareLocked() const { return hardwareLocked_; }
  bool IsForeignFileSystem() const { return foreignFileSystem_; }
  uint8_t GetFlag() const { return flag_; }
  uint64_t GetFreeBytes() const { return freeBytes_; }
  uint64_t GetUsedBytes() const { return usedBytes_; }
  uint64_t GetTotalBytes() const { return totalBytes_; }
  const TVXStringUTF8& GetName() const { return name_; }

 protected:
  friend VXStatus FillVolumeInfo(TVXVolume& volume, int16_t vRefNum);

  bool locked_ = false;
  bool hardwareLocked_ = false;
  bool foreignFileSystem_ = false;
  uint8_t flag_ = 0;
  uint64_t freeBytes_ = 0;
  uint64_t usedBytes_ = 0;
  uint64_t totalBytes_ = 0;
  TVXStringUTF8 name_;
};

class TVXVolumeIterator {
 public:
  virtual ~TVXVolumeIterator() = default;
  // Starts over at the first volume.
  virtual VXStatus First(TVXVolume& out) {
    atStart_ = true;
    return Next(out);
  }
  // The next volume into `out`; non-zero past the last one (HasCurrent then
  // false).
  virtual VXStatus Next(TVXVolume& out) = 0;
  virtual bool HasCurrent() const { return hasCurrent_; }

 protected:
  bool atStart_ = true;
  bool hasCurrent_ = true;
  int16_t index_ = 0;
};

// New, cleared volume objects and iterators, owned by the caller.
std::unique_ptr<TVXVolume> NewVolume();
std::unique_ptr<TVXVolumeIterator> NewVolumeIterator();

// Fills `volume` from the volume with reference number `vRefNum`: every field
// is cleared first; lock flags, foreign file system, space and name follow.
VXStatus FillVolumeInfo(TVXVolume& volume, int16_t vRefNum);

// ---- The volume table ------------------------------------------------------------

// What the system reports of one volume.
struct TVXVolumeParameters {
  // Bit 16: an external (foreign) file system; bit 7: hardware lock; bit 15:
  // software lock.
  uint32_t attributes = 0;
  // 64-bit byte counts are known; otherwise only the allocation-block counts.
  bool hasByteCounts = false;
  uint64_t totalBytes = 0;
  uint64_t freeBytes = 0;
  uint32_t allocationBlockSize = 0;
  uint16_t allocationBlocks = 0;
  uint16_t freeAllocationBlocks = 0;
  std::string name;  // UTF-8
};

inline constexpr uint32_t kVXVolumeForeignBit = 1u << 16;
inline constexpr uint32_t kVXVolumeHardwareLockBit = 1u << 7;
inline constexpr uint32_t kVXVolumeSoftwareLockBit = 1u << 15;

// Where the volume calls get their answers: the mount table, or a fake in
// tests. Results are system result codes (0, kVXNoSuchVolumeErr ...).
class IVXVolumeTable {
 public:
  virtual ~IVXVolumeTable() = default;
  virtual int16_t RefNumOfIndex(int16_t index, int16_t* vRefNum) = 0;
  // `name` ends with ":"; compared without regard to case.
  virtual int16_t RefNumOfName(const TVXStringUTF8& name, int16_t* vRefNum) = 0;
  // The volume of an existing item; -43 when it does not exist.
  virtual int16_t RefNumOfPath(const std::string& path, int16_t* vRefNum) = 0;
  virtual int16_t GetParameters(int16_t vRefNum, TVXVolumeParameters* out) = 0;
  // Mount point of the volume, without trailing "/" (except "/").
  virtual int16_t GetMountPoint(int16_t vRefNum, std::string* out) = 0;
  // The mount point of the volume holding the existing item at `path`:
  // RefNumOfPath, then GetMountPoint of its answer. The mount table answers
  // it from one reading of the mounts instead of two.
  virtual int16_t MountPointOfPath(const std::string& path, std::string* out) {
    int16_t vRefNum = 0;
    const int16_t err = RefNumOfPath(path, &vRefNum);
    return err != 0 ? err : GetMountPoint(vRefNum, out);
  }
};

IVXVolumeTable& GetVolumeTable();
// Tests: answer the volume calls from `table` (not owned); null restores the
// mount table.
void set_volume_table_for_tests(IVXVolumeTable* table);

// The free bytes of the volume holding the file at `path`.
VXStatus GetVolumeFreeSpaceOfPath(const std::string& path, uint64_t& freeBytes);
