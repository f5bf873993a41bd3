// The Linux file object and directory iterator. Code outside the foundation
// makes them through CreateVXFile and NewFileIterator only.
#pragma once

#include "foundation/VXFile.h"
#include "platform/os/forks.h"

#include <string>
#include <vector>

class TLinux_VXFile final : public TVXFile {
 public:
  // A zero creator becomes 'VXRE', a zero type 'TEXT'.
  TLinux_VXFile(OSType creator, OSType type);
  ~TLinux_VXFile() override;

  VXStatus SetFullPath(const TVXStringUTF8& path, bool isFolder) override;
  VXStatus SetPath(const TVXStringUTF8& path, bool isFolder) override;
  VXStatus SetAccessMode(uint8_t mode) override;
  bool Exists() override;
  bool IsOpen() const override { return forkRef_ != 0; }
  VXStatus ReadInfo(TVXFileInfo& out) override;
  VXStatus GetFileType(OSType& type) override;
  VXStatus GetSize(uint32_t& size) override;
  VXStatus GetPosition(uint32_t& position) override;
  VXStatus Create() override;
  VXStatus Delete(bool recursive) override;
  VXStatus MoveToTrash() override;
  VXStatus Open() override;
  VXStatus Close() override;
  VXStatus Flush() override;
  VXStatus Rename(const TVXStringUTF8& newName) override;
  VXStatus Read(void* buffer, uint32_t count, uint32_t* actual) override;
  VXStatus ReadAt(uint32_t at, void* buffer, uint32_t count, uint32_t* actual) override;
  VXStatus Write(const void* buffer, uint32_t count, uint32_t* actual) override;
  VXStatus Seek(int64_t offset, uint8_t origin) override;
  VXStatus SetSize(uint32_t length) override;
  VXStatus SetFileType(OSType type) override;
  VXStatus SetInfo(const TVXFileInfo& info) override;

  // Writes the cached type and creator to the item's Finder information.
  VXStatus WriteTypeAndCreator();
  // Whether Open takes the resource fork (set for resource-only files).
  bool UsesResourceFork() const { return useResourceFork_; }

 protected:
  VXStatus GetSize64(uint64_t& size) override;
  VXStatus SetSize64(uint64_t size) override;

 private:
  std::string DiskPath() const;
  void Refresh();

  int16_t forkRef_ = 0;
  bool useResourceFork_ = false;
};

// The name other parts of the application know the concrete class by.
using TMAC_VXFile = TLinux_VXFile;

class TLinux_VXFileIterator final : public TVXFileIterator {
 public:
  TLinux_VXFileIterator(const TVXStringUTF8& folderPath, const TVXFileKind* typeFilter,
                        bool resolveAliases);

  void First(IVXFile& out) override;
  void Next(IVXFile& out) override;
  bool CurrentIsFolder() const { return currentIsFolder_; }

 private:
  void Step(IVXFile& out);

  // The folder with links resolved, asked only when a link is met.
  const std::string& FolderReal();
  // Whether the items of the folder can be looked up (search permission),
  // asked once per listing by the names-and-kinds walk that reads no item.
  bool FolderSearchable();

  std::string folder_;  // UTF-8, ending with "/"
  std::string folderReal_;
  bool folderRealKnown_ = false;
  int folderSearchable_ = -1;                    // -1 not asked yet
  std::vector<bw::platform::ListedItem> items_;  // the listing read by First
  size_t nextIndex_ = 0;
  bool currentIsFolder_ = false;
};
