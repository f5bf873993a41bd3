#include "foundation/VXVolume.h"

#include "foundation/VXFile.h"
#include "platform/os/volumes.h"

namespace {

class TLinux_VXVolume final : public TVXVolume {
 public:
  VXStatus InitFromFile(IVXFile& file) override {
    TVXStringUTF8 folder;
    file.GetFolderPath(folder);
    int16_t vRefNum = 0;
    const int16_t err = GetVolumeTable().RefNumOfPath(folder.UTF8CString(), &vRefNum);
    if (err != 0) return StatusFromOSErr(err);
    return FillVolumeInfo(*this, vRefNum);
  }

  VXStatus InitFromName(const TVXStringUTF8& name) override {
    TVXStringUTF8 key(name);
    if (key.Length() == 0 || key.CharAt(key.Length() - 1) != u':') key.AppendUniChar(u':');
    int16_t vRefNum = 0;
    const int16_t err = GetVolumeTable().RefNumOfName(key, &vRefNum);
    if (err != 0) return StatusFromOSErr(err);
    return FillVolumeInfo(*this, vRefNum);
  }
};

class TLinux_VXVolumeIterator final : public TVXVolumeIterator {
 public:
  VXStatus Next(TVXVolume& out) override {
    hasCurrent_ = false;
    if (atStart_) {
      index_ = 1;
      atStart_ = false;
    } else {
      ++index_;
    }
    int16_t vRefNum = 0;
    const int16_t err = GetVolumeTable().RefNumOfIndex(index_, &vRefNum);
    if (err != 0) return StatusFromOSErr(err);
    const VXStatus status = FillVolumeInfo(out, vRefNum);
    hasCurrent_ = status == kVXNoErr;
    return status;
  }
};

std::string VolumeNameOf(const bw::platform::MountedVolume& v) {
  if (v.mountPoint == "/") return kVXRootVolumeName;
  return v.mountPoint.substr(v.mountPoint.rfind('/') + 1);
}

// The mount table, read afresh for every question (volumes come and go).
class TLinux_VXVolumeTable final : public IVXVolumeTable {
 public:
  int16_t RefNumOfIndex(int16_t index, int16_t* vRefNum) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    if (index < 1 || size_t(index) > volumes.size()) return kVXNoSuchVolumeErr;
    *vRefNum = static_cast<int16_t>(-index);
    return 0;
  }

  int16_t RefNumOfName(const TVXStringUTF8& name, int16_t* vRefNum) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    for (size_t i = 0; i < volumes.size() && i < 32767; ++i) {
      TVXStringUTF8 candidate;
      candidate.SetUTF8((VolumeNameOf(volumes[i]) + ":").c_str());
      if (candidate.EqualsIgnoreCase(name)) {
        *vRefNum = static_cast<int16_t>(-int(i + 1));
        return 0;
      }
    }
    return kVXNoSuchVolumeErr;
  }

  int16_t RefNumOfPath(const std::string& path, int16_t* vRefNum) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    const int i = bw::platform::FindVolumeOfPath(volumes, path);
    if (i < 0) return -43;
    if (i >= 32767) return kVXNoSuchVolumeErr;
    *vRefNum = static_cast<int16_t>(-(i + 1));
    return 0;
  }

  int16_t GetParameters(int16_t vRefNum, TVXVolumeParameters* out) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    const int i = -int(vRefNum) - 1;
    if (i < 0 || size_t(i) >= volumes.size()) return kVXNoSuchVolumeErr;
    const bw::platform::MountedVolume& v = volumes[size_t(i)];
    bw::platform::VolumeSpace space;
    if (!bw::platform::GetVolumeSpace(v.mountPoint, &space)) return -36;
    *out = TVXVolumeParameters{};
    out->hasByteCounts = true;
    out->totalBytes = space.totalBytes;
    out->freeBytes = space.freeBytes;
    if (!bw::platform::IsNativeFileSystem(v.fsType)) out->attributes |= kVXVolumeForeignBit;
    if (bw::platform::IsBlockDeviceReadOnly(v.source)) out->attributes |= kVXVolumeHardwareLockBit;
    if (space.readOnly || v.readOnlyMount) out->attributes |= kVXVolumeSoftwareLockBit;
    out->name = VolumeNameOf(v);
    return 0;
  }

  int16_t GetMountPoint(int16_t vRefNum, std::string* out) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    const int i = -int(vRefNum) - 1;
    if (i < 0 || size_t(i) >= volumes.size()) return kVXNoSuchVolumeErr;
    *out = volumes[size_t(i)].mountPoint;
    return 0;
  }

  int16_t MountPointOfPath(const std::string& path, std::string* out) override {
    const auto volumes = bw::platform::ListMountedVolumes();
    const int i = bw::platform::FindVolumeOfPath(volumes, path);
    if (i < 0) return -43;
    if (i >= 32767) return kVXNoSuchVolumeErr;
    *out = volumes[size_t(i)].mountPoint;
    return 0;
  }
};

IVXVolumeTable*& TableOverride() {
  static IVXVolumeTable* table = nullptr;
  return table;
}

}  // namespace

IVXVolumeTable& GetVolumeTable() {
  static TLinux_VXVolumeTable mountTable;
  IVXVolumeTable* o = TableOverride();
  return o != nullptr ? *o : mountTable;
}

void set_volume_table_for_tests(IVXVolumeTable* table) {
  TableOverride() = table;
}

std::unique_ptr<TVXVolume> NewVolume() {
  return std::make_unique<TLinux_VXVolume>();
}

std::unique_ptr<TVXVolumeIterator> NewVolumeIterator() {
  return std::make_unique<TLinux_VXVolumeIterator>();
}

VXStatus FillVolumeInfo(TVXVolume& volume, int16_t vRefNum) {
  volume.locked_ = volume.hardwareLocked_ = volume.foreignFileSystem_ = false;
  volume.flag_ = 0;
  volume.freeBytes_ = volume.usedBytes_ = volume.totalBytes_ = 0;
  volume.name_.Clear();

  TVXVolumeParameters p;
  const int16_t err = GetVolumeTable().GetParameters(vRefNum, &p);
  if (err != 0) return StatusFromOSErr(err);

  volume.foreignFileSystem_ = (p.attributes & kVXVolumeForeignBit) != 0;
  if (p.hasByteCounts) {
    volume.totalBytes_ = p.totalBytes;
    volume.freeBytes_ = p.freeBytes;
  } else {
    volume.totalBytes_ = uint64_t(p.allocationBlockSize) * p.allocationBlocks;
    volume.freeBytes_ = uint64_t(p.allocationBlockSize) * p.freeAllocationBlocks;
  }
  volume.hardwareLocked_ = (p.attributes & kVXVolumeHardwareLockBit) != 0;
  volume.locked_ = (p.attributes & (kVXVolumeHardwareLockBit | kVXVolumeSoftwareLockBit)) != 0;
  volume.name_.SetUTF8(p.name.c_str());
  // A volume reporting more free than total space has none in use.
  volume.usedBytes_ =
      volume.totalBytes_ >= volume.freeBytes_ ? volume.totalBytes_ - volume.freeBytes_ : 0;
  return kVXNoErr;
}

VXStatus GetVolumeFreeSpaceOfPath(const std::string& path, uint64_t& freeBytes) {
  freeBytes = 0;
  int16_t vRefNum = 0;
  const int16_t err = GetVolumeTable().RefNumOfPath(path, &vRefNum);
  if (err != 0) return StatusFromOSErr(err);
  auto volume = NewVolume();
  const VXStatus status = FillVolumeInfo(*volume, vRefNum);
  if (status == kVXNoErr) freeBytes = volume->GetFreeBytes();
  return status;
}
