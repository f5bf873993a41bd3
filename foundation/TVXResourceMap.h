// The foundation's own resource manager: resource files of the standard
// resource-fork format (a 256-byte header, the resource data, and the map
// with its type list, reference lists and name list, all big-endian), read
// into an in-memory map and written back.
//
// A map owns the file object it reads. Resources are counted TVXResource
// objects made on demand from the map; a caller owns the reference that Get
// gives. Open maps form a chain that lookups walk from the most recently
// opened on; a registry remembers every resource file opened so that a map
// can be reopened by index. A resource no open map holds is not found.
//
// The map keeps the file's map block in host order. The 4-byte handle word of
// a reference entry holds a 1-based index into the map's table of resource
// objects (0: none made yet).
//
// Rewriting a file builds the new file whole in memory and replaces the old
// one atomically (a temporary file in the same folder, synced, then a
// rename): a failure leaves the file and the map as they were. A map opened
// for reading only never rewrites its file. WriteResource alone writes one
// resource into the open file in place, for files that grow by appending
// (a recording); a file that must stay whole changes through Update.
//
// Resource data is kept as stored (big-endian); the byte-order flippers are
// applied by the Resource Manager layer above (VXResourceFiles.h).
//
// Reading resources, the map asks the file's size once (with the map) and
// keeps the last few kilobytes of stored data it read: resources stored one
// after another (a file's menus, its strings) come from one read instead of
// a size query and two reads each. Both are forgotten whenever the map
// writes the file or reads its map again; the resource layer opens a file
// once, so no other map writes it meanwhile.
//
// Main thread only.
#pragma once

#include "foundation/TVXString.h"
#include "foundation/VXStatus.h"

#include <cstdint>
#include <vector>

class IVXFile;
class TVXResourceMap;
class TVXString;

// Resource attribute bits.
enum : uint8_t {
  kResChanged = 0x02,
  kResPreload = 0x04,
  kResProtected = 0x08,
  kResPurgeable = 0x20,
};

// What the writers report progress to.
class IVXProgress {
 public:
  virtual ~IVXProgress() = default;
  virtual void Begin(const char* text, int32_t steps) = 0;
  virtual void Update(int32_t value) = 0;
};

class TVXResource {
 public:
  // A free-standing resource: count 1, detached, owning its data. `data` must
  // be a VXMemMgr block (the resource takes it); null with a size above 0
  // allocates a block of that size.
  TVXResource(void* data, uint32_t size, int16_t id, uint32_t type, const TVXString& name);
  // One made by its map: count 0, attached.
  TVXResource(void* data, uint32_t size, int16_t id, uint32_t type, const TVXString& name,
              TVXResourceMap* map);
  TVXResource(const TVXResource&) = delete;
  TVXResource& operator=(const TVXResource&) = delete;
  virtual ~TVXResource();

  int32_t AddRef();
  // Drops one reference. At 0 a free-standing resource is destroyed; a map's
  // resource is deleted by its map unless it is changed, in which case the
  // map keeps it until it is written or the map is disposed.
  int32_t Release();

  VXStatus MarkChanged();
  VXStatus Detach();
  VXStatus Remove();
  VXStatus Write();
  VXStatus GetAttributes(uint8_t& attributes);
  VXStatus SetAttributes(uint8_t attributes);
  VXStatus GetInfo(int16_t& id, uint32_t& type, TVXString& name) const;
  // Changes id and name (null keeps the name) and stores them in the map.
  VXStatus SetInfo(int16_t id, const TVXString* name);

  void* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  int16_t Id() const { return id_; }
  uint32_t Type() const { return type_; }
  const TVXString255& Name() const { return name_; }
  TVXResourceMap* Map() const { return map_; }
  int32_t RefCount() const { return refCount_; }
  bool IsDetached() const { return detached_ != 0; }
  // Replaces the data (a VXMemMgr block the resource takes) and the size.
  void SetData(void* data, uint32_t size);

 private:
  friend class TVXResourceMap;

  TVXResourceMap* map_ = nullptr;
  uint32_t size_ = 0;
  void* data_ = nullptr;
  int16_t id_ = 0;
  uint32_t type_ = 0;
  uint32_t attributes_ = 0;
  int32_t refCount_ = 0;
  TVXString255 name_;
  uint8_t detached_ = 0;
  bool hasData_ = false;  // the data was given or loaded (not just a stub)
};

class TVXResourceMap {
 public:
  // Takes the caller's reference to `file`, opens it (read and write when
  // `writable`) and reads its map. Status() tells how that went; a map that
  // failed has no block and is not in the chain.
  TVXResourceMap(IVXFile* file, bool writable, bool preload);
  TVXResourceMap(const TVXResourceMap&) = delete;
  TVXResourceMap& operator=(const TVXResourceMap&) = delete;
  // Close() when still linked.
  ~TVXResourceMap();

  VXStatus Status() const { return openStatus_; }
  bool HasMap() const { return block_ != nullptr; }

  VXStatus Get(uint32_t type, int16_t id, TVXResource** out, bool load = true);
  VXStatus GetByIndex(uint32_t type, int32_t index, TVXResource** out, bool load = true);
  VXStatus GetByName(uint32_t type, const TVXString& name, TVXResource** out, bool load = true);

  VXStatus Add(TVXResource* resource);
  VXStatus Remove(TVXResource* resource);
  VXStatus Detach(TVXResource* resource);
  VXStatus MarkChanged(TVXResource* resource);
  VXStatus GetAttributes(TVXResource* resource, uint8_t& attributes);
  VXStatus SetAttributes(TVXResource* resource, uint8_t attributes);
  VXStatus SetInfo(TVXResource* resource);
  int16_t UniqueId(uint32_t type);

  int32_t CountTypes() const;
  VXStatus TypeAt(uint32_t& type, int32_t index) const;
  int32_t CountOf(uint32_t type) const;

  VXStatus WriteResource(TVXResource* resource);
  VXStatus Update(IVXProgress* progress = nullptr);
  VXStatus WriteResourceFile(IVXProgress* progress = nullptr);
  VXStatus SaveAs(IVXFile* target, bool deleteOld, IVXProgress* progress = nullptr);
  // Saves changes (Update), leaves the chain, disposes the map and closes and
  // releases the file. Returns the status of the save: a failed save is not
  // reported as success.
  VXStatus Close();
  // Frees purgeable, unchanged resources nobody holds until `goal` bytes are
  // counted (size + 304 each).
  VXStatus Purge(uint32_t goal, uint32_t& freed);

  VXStatus GetIndexedString(TVXString& out, int16_t listId, int32_t index, bool thisMapOnly);
  VXStatus CountIndexedStrings(int32_t& count, int16_t listId, bool thisMapOnly);

  TVXResourceMap* Next() const { return next_; }
  int32_t RegistryIndex() const { return registryIndex_; }
  IVXFile* File() const { return file_; }
  bool IsDirty() const { return dirty_; }
  // The size of the map block (the map length).
  uint32_t MapLength() const;

 private:
  friend class TVXResource;
  friend VXStatus ResetResourceChain();
  friend VXStatus ReleaseResourceRegistry();

  // Offsets into the block.
  uint16_t Get16(uint32_t at) const;
  uint32_t Get32(uint32_t at) const;
  void Put16(uint32_t at, uint16_t v);
  void Put32(uint32_t at, uint32_t v);
  int32_t TypeIndex(uint32_t type) const;  // -1 when absent
  uint32_t TypeEntry(int32_t typeIndex) const { return 30 + 8 * uint32_t(typeIndex); }
  uint32_t RefList(int32_t typeIndex) const;
  int32_t RefCountOf(int32_t typeIndex) const;
  // The reference entry that holds `resource`; 0 when none.
  uint32_t EntryOf(const TVXResource* resource, int32_t* typeIndex = nullptr) const;
  TVXResource* ObjectAt(uint32_t entry) const;
  void SetObject(uint32_t entry, TVXResource* resource);
  uint32_t DataOffsetOf(uint32_t entry) const { return Get32(entry + 4) & 0xFFFFFF; }
  uint8_t AttributesOf(uint32_t entry) const { return uint8_t(Get32(entry + 4) >> 24); }
  void SetAttributesOf(uint32_t entry, uint8_t a) {
    Put32(entry + 4, (uint32_t(a) << 24) | DataOffsetOf(entry));
  }
  void NameAt(uint32_t entry, TVXString& name) const;
  // Whether another entry's name bytes overlap this entry's name.
  bool NameShared(uint32_t entry) const;
  // Whether another entry's stored data overlaps the `stored` bytes (after
  // the length word) this entry keeps at data offset `off`.
  bool DataShared(uint32_t entry, uint32_t off, uint32_t stored);

  VXStatus ReadMap();
  VXStatus Load(uint32_t entry, uint32_t type, bool load);
  VXStatus Find(uint32_t type, uint32_t entry, TVXResource** out, bool load);
  VXStatus DetachAndDelete(TVXResource* resource);
  VXStatus ReadStoredData(uint32_t entry, std::vector<uint8_t>& bytes, bool* present);
  // The file's size, asked once until ForgetFileBytes.
  VXStatus KnownFileSize(uint32_t& size);
  // `count` bytes at `at` (inside `fileSize`), from the bytes kept when they
  // hold them, else read (small reads keep what follows them too).
  VXStatus ReadStoredBytes(uint64_t at, void* buffer, uint32_t count, uint32_t fileSize);
  // Drops the kept size and bytes: the file is about to change or changed.
  void ForgetFileBytes();
  void Dispose();
  void Unlink();
  // Leaves the chain, drops the resources and lets the file go, unsaved.
  void Teardown();
  VXStatus OpenFile(bool writable);

  IVXFile* file_ = nullptr;
  uint8_t* block_ = nullptr;
  bool dirty_ = false;
  bool preload_ = false;
  bool writable_ = false;
  bool linked_ = false;
  int32_t registryIndex_ = -1;
  TVXResourceMap* next_ = nullptr;
  VXStatus openStatus_ = kVXNoErr;
  std::vector<TVXResource*> objects_;  // slot i + 1 of a handle word
  bool fileSizeKnown_ = false;
  uint32_t fileSize_ = 0;
  std::vector<uint8_t> kept_;  // stored bytes read from `keptAt_` on
  uint64_t keptAt_ = 0;
};

// --- The chain and the registry -----------------------

VXStatus GetResourceInChain(uint32_t type, int16_t id, TVXResource** out, bool load = true);
VXStatus GetResourceInFirstMap(uint32_t type, int16_t id, TVXResource** out, bool load = true);
VXStatus GetIndexedStringInChain(TVXString& out, int16_t listId, int32_t index);
VXStatus CountIndexedStringsInChain(int32_t& count, int16_t listId);
TVXResourceMap* FirstResourceMap();

// Writes an empty resource file (286 bytes) into `file`, creating it when
// missing; a non-zero `fileType` and `creator` are set as its Finder type and
// creator.
VXStatus CreateResourceFile(IVXFile* file, uint32_t fileType, uint32_t creator = 0);

// The map of registry entry `index`, opened read-only when it is not open (null
// when its file cannot be opened or the index is past the registry).
TVXResourceMap* GetRegisteredMap(int32_t index, bool& alreadyOpen);
int32_t RegisteredMapCount();
VXStatus ReleaseResourceRegistry();
// Forgets the chain (toolbox start-up); open maps are not closed.
VXStatus ResetResourceChain();
