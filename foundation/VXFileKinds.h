// File kinds: numbered groups of Finder file types under which one sort of
// document may be stored, and a small process-wide table of named codes.
//
// File objects ask the process-wide kind registry for GetKind and SetKind;
// the directory iterator takes a kind as its type filter. Nothing in the
// application fills the registry, so it stays absent unless a caller installs
// one; other code (the plug-in host) keeps kind lists of its own.
#pragma once

#include "foundation/TVXArray.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"

#include <cstdint>
#include <new>
#include <utility>

using OSType = uint32_t;

class IVXFile;

class TVXFileKind {
 public:
  TVXFileKind() = default;
  TVXFileKind(const TVXFileKind& other);
  TVXFileKind& operator=(const TVXFileKind& other);
  ~TVXFileKind() = default;

  uint32_t GetId() const { return id_; }
  void SetId(uint32_t id) { id_ = id; }
  uint32_t GetAttribute() const { return attribute_; }
  void SetAttribute(uint32_t attribute) { attribute_ = attribute; }
  const TVXString31& GetName() const { return name_; }
  void SetName(const TVXString& name) { name_ = name; }

  bool HasType(const OSType& type) const;
  // True when the type is already there; otherwise whether appending worked.
  bool AddType(const OSType& type);
  // Element `index`, 0 beyond the end.
  OSType TypeAt(uint16_t index) const;
  uint32_t TypeCount() const { return types_.Size(); }

 private:
  TVXArray types_;  // insertion order, no duplicates through AddType
  uint32_t id_ = 0;
  TVXString31 name_;
  uint32_t attribute_ = 0;
};

struct TVXNamedCode {
  uint32_t code = 0;
  TVXString31 name;
};

// A growable array of whole records with the growth policy of TVXArray
// (proportional steps of a fifth of the size plus one, at most 128 KB of
// storage per step). Records are moved into a new block when it grows.
template <typename Record>
class TVXRecordArray {
 public:
  static constexpr uint32_t kProportionalGrowthCap =
      131072 / sizeof(Record) ? 131072 / sizeof(Record) : 1;

  TVXRecordArray() {
    Init(0, 0, 1);
    SetProportionalGrowth();
  }
  TVXRecordArray(const TVXRecordArray&) = delete;
  TVXRecordArray& operator=(const TVXRecordArray&) = delete;
  ~TVXRecordArray() {
    Clear();
    flags_ &= ~TVXArray::kValidBit;
  }

  bool Init(uint32_t size, uint32_t capacity, uint32_t growth) {
    Release();
    if (size > capacity) return false;
    flags_ = TVXArray::kValidBit | (growth & TVXArray::kGrowthMask);
    if (!SetCapacity(capacity)) return false;
    if (!SetSize(size)) {
      flags_ &= ~TVXArray::kValidBit;
      return false;
    }
    return true;
  }
  void SetProportionalGrowth() {
    flags_ = (flags_ & ~TVXArray::kGrowthMask) | TVXArray::kProportionalBit |
             (kProportionalGrowthCap & TVXArray::kGrowthMask);
  }

  uint32_t Size() const { return size_; }
  uint32_t Capacity() const { return capacity_; }
  bool IsValid() const { return (flags_ & TVXArray::kValidBit) != 0; }
  bool IsFixed() const { return (flags_ & TVXArray::kFixedBit) != 0; }
  Record& operator[](uint32_t i) { return data_[i]; }
  const Record& operator[](uint32_t i) const { return data_[i]; }
  Record* begin() { return data_; }
  Record* end() { return data_ + size_; }
  const Record* begin() const { return data_; }
  const Record* end() const { return data_ + size_; }

  uint32_t GrowthAmount() const {
    uint32_t growth = flags_ & TVXArray::kGrowthMask;
    if (flags_ & TVXArray::kProportionalBit) {
      uint32_t step = uint32_t(0.2 * size_) + 1;
      return step < growth ? step : growth;
    }
    return growth;
  }

  bool SetCapacity(uint32_t n) {
    if (n == capacity_) return true;
    if (IsFixed()) return false;
    if (n < size_) DestroyFrom(n);
    Record* block = nullptr;
    if (n > 0) {
      uint64_t bytes = uint64_t(n) * sizeof(Record);
      if (bytes > UINT32_MAX) return false;
      block = static_cast<Record*>(VXMemMgr::NewAlignedPtr(uint32_t(bytes), 2));
      if (!block) return false;
      for (uint32_t i = 0; i < size_; ++i) {
        new (&block[i]) Record(std::move(data_[i]));
        data_[i].~Record();
      }
    }
    if (data_) VXMemMgr::DisposeAlignedPtr(data_);
    data_ = block;
    capacity_ = n;
    return true;
  }

  bool SetSize(uint32_t n) {
    if (n < size_) {
      DestroyFrom(n);
      return true;
    }
    if (n > capacity_ && !SetCapacity(n)) return false;
    if (n > size_) {
      Record blank;
      for (uint32_t i = size_; i < n; ++i) new (&data_[i]) Record(blank);
      size_ = n;
    }
    return true;
  }

  bool Append(const Record& record) {
    if (size_ == capacity_ && !SetCapacity(capacity_ + GrowthAmount())) return false;
    new (&data_[size_]) Record(record);
    ++size_;
    return true;
  }

  void Clear() {
    if (!IsValid()) return;
    SetSize(0);
    if (!IsFixed()) SetCapacity(0);
  }

 private:
  void DestroyFrom(uint32_t n) {
    for (uint32_t i = n; i < size_; ++i) data_[i].~Record();
    size_ = n;
  }
  void Release() {
    DestroyFrom(0);
    if (data_) VXMemMgr::DisposeAlignedPtr(data_);
    data_ = nullptr;
    capacity_ = 0;
    flags_ = 0;
  }

  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  uint32_t flags_ = 0;
  Record* data_ = nullptr;
};

using TVXFileKindList = TVXRecordArray<TVXFileKind>;
using TVXNamedCodeList = TVXRecordArray<TVXNamedCode>;

// Searches of a kind list; the first match in list order wins.
TVXFileKind* FindFileKindById(const TVXFileKindList& list, uint32_t id);
TVXFileKind* FindFileKindByType(const TVXFileKindList& list, const OSType& type);
// The first kind holding the file's Finder type; null when none does or the
// type cannot be read.
TVXFileKind* FindFileKindForFile(const TVXFileKindList& list, IVXFile& file);
uint32_t FileKindIdForFile(const TVXFileKindList& list, IVXFile& file);
// True for an empty list, else when every kind's attribute equals the first's.
bool AllFileKindsShareAttribute(const TVXFileKindList& list);

// The process-wide kind registry; null while none is installed.
TVXFileKindList* GetFileKindRegistry();
// Installs a registry (taking ownership), replacing and destroying any
// earlier one. Start-up installs an empty one, which the file-type table
// fills; an empty registry finds no kind, as no registry does.
void InstallFileKindRegistry(TVXFileKindList* registry);

// Appends (code, name cut to 31 bytes) to the named-code table, creating the
// table first. Registering a code twice gives two entries; an append that
// finds no memory drops the entry.
void RegisterNamedCode(uint32_t code, const TVXString& name);
bool IsCodeRegistered(uint32_t code);
// The table itself; null before the first RegisterNamedCode.
const TVXNamedCodeList* GetNamedCodeTable();
// Destroys the registry and the named-code table (each when present).
void ReleaseFileKindRegistry();
