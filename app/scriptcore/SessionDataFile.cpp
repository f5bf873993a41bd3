#include "app/scriptcore/SessionDataFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/services/Alerts.h"
#include "foundation/VXFolders.h"
#include "platform/os/endian.h"
#include "platform/os/fd_io.h"
#include "platform/os/finderinfo.h"
#include "platform/os/paths.h"

using bw::platform::LoadBE16;
using bw::platform::LoadBE32;
using bw::platform::StoreBE16;
using bw::platform::StoreBE32;

namespace {

// Header field offsets.
enum : int32_t {
  kHeadEntryCount = 0,
  kHeadEntryCapacity = 2,
  kHeadLinkCapacity = 4,
  kHeadUnits = 6,
  kHeadBlockCount = 8,
  kHeadDirectory = 10,
  kHeadLinkTable = 14,
  kHeadBitmap = 18,
  kHeadFreeLink = 22,
  kHeadFreePreview = 26,
};
// Directory entry field offsets.
enum : int32_t {
  kEntryName = 0,
  kEntryHeadLink = 32,
  kEntryTailLink = 34,
  kEntryLength = 36,
  kEntryPreview = 40,
  kEntryMade = 44,
  kEntryFlags = 46,
  kEntryCreated = 48,
};
constexpr int32_t kNewEntryCapacity = 796;
constexpr int32_t kNewLinkCapacity = 3980;

struct SessionFileState {
  std::vector<SessionDataFile*> pool;
  int16_t message = 0;
};

SessionFileState& session_state() {
  static SessionFileState s;
  return s;
}

// Shows message `number` of the script messages and keeps it for the caller.
bool session_message(int16_t number) {
  session_state().message = number;
  show_script_message(number);
  return false;
}

// --- head fields ---

int32_t head16(const SessionDataFile* f, int32_t at) {
  return static_cast<int16_t>(LoadBE16(f->head.data() + at));
}
uint16_t headu16(const SessionDataFile* f, int32_t at) {
  return LoadBE16(f->head.data() + at);
}
int32_t head32(const SessionDataFile* f, int32_t at) {
  return static_cast<int32_t>(LoadBE32(f->head.data() + at));
}
void set_head16(SessionDataFile* f, int32_t at, uint16_t v) {
  StoreBE16(f->head.data() + at, v);
  f->dirty = true;
}
void set_head32(SessionDataFile* f, int32_t at, uint32_t v) {
  StoreBE32(f->head.data() + at, v);
  f->dirty = true;
}

int32_t session_entry_at(const SessionDataFile* f, int32_t index) {
  return head32(f, kHeadDirectory) + index * kSessionEntryBytes;
}
uint16_t session_link_next(const SessionDataFile* f, uint16_t link) {
  return headu16(f, link);
}
uint16_t session_link_block(const SessionDataFile* f, uint16_t link) {
  return headu16(f, link + 2);
}

bool valid_session_link(const SessionDataFile* f, int32_t link) {
  const int32_t table = head32(f, kHeadLinkTable);
  return link >= table && link < table + 4 * head16(f, kHeadLinkCapacity) &&
         (link - table) % 4 == 0;
}

bool valid_session_preview(const SessionDataFile* f, int64_t offset) {
  if (offset == 0) return true;
  if (offset < 0) return false;
  const int64_t block = offset / kSessionBlockBytes;
  const int64_t within = offset % kSessionBlockBytes;
  return (within == 0 || within == kSessionPreviewBytes || within == 2 * kSessionPreviewBytes) &&
         block >= head16(f, kHeadUnits) && block < headu16(f, kHeadBlockCount);
}

bool session_slot_in_use(const SessionDataFile* f, int32_t index) {
  return LoadBE32(f->head.data() + session_entry_at(f, index) + kEntryCreated) != 0;
}

bool valid_session_entry(const SessionDataFile* f, int32_t index) {
  if (index < 0 || index >= head16(f, kHeadEntryCount))
    return session_message(kSessionMessageBadEntry);
  return true;
}

uint32_t session_now_1904() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t seconds = static_cast<int64_t>(now.tv_sec) + kVXSecondsFrom1904To1970;
  // 0 marks a free slot: the stored time never is 0 (it wraps in 2040).
  const uint32_t stored = static_cast<uint32_t>(seconds);
  return stored == 0 ? 1 : stored;
}

// Reads exactly `size` bytes at `offset`.
bool read_exactly(int fd, void* data, size_t size, int64_t offset) {
  size_t done = 0;
  return bw::platform::ReadFullyAt(fd, data, size, offset, &done) && done == size;
}

// --- validation of a head read from disk ---

int16_t check_session_head(const SessionDataFile* f, int32_t units) {
  const int32_t u = units * kSessionBlockBytes;
  const int32_t entries = head16(f, kHeadEntryCapacity);
  if (entries < 1 || entries > (u - 8222) / 56) return kSessionMessageEntryCapacity;
  const int32_t used = head16(f, kHeadEntryCount);
  if (used < 0 || used > entries) return kSessionMessageEntryCount;
  const int32_t links = head16(f, kHeadLinkCapacity);
  if (links < 1 || links > (u - 8222 - 52 * entries) / 4) return kSessionMessageLinkCapacity;
  if (head32(f, kHeadBitmap) != u - kSessionBitmapBytes) return kSessionMessageBitmapOffset;

  // The directory and the link table lie between the header and the bitmap,
  // apart; links are addressed by 16-bit offsets.
  const int64_t directory = head32(f, kHeadDirectory);
  const int64_t table = head32(f, kHeadLinkTable);
  const int64_t directory_end = directory + int64_t{kSessionEntryBytes} * entries;
  const int64_t table_end = table + int64_t{4} * links;
  const int64_t bitmap = head32(f, kHeadBitmap);
  if (directory < kSessionHeaderBytes || directory_end > bitmap || table < kSessionHeaderBytes ||
      table_end > bitmap || table_end > 65536 || (directory < table_end && table < directory_end))
    return kSessionMessageHeadDamaged;
  const int32_t block_count = headu16(f, kHeadBlockCount);
  if (block_count < units || block_count > kSessionMaxBlocks) return kSessionMessageHeadDamaged;
  if (!valid_session_preview(f, head32(f, kHeadFreePreview))) return kSessionMessageHeadDamaged;

  // Every link is in at most one chain (the free chain or one entry's), and
  // every block in at most one entry, marked in the bitmap.
  std::vector<uint8_t> link_seen(static_cast<size_t>(links), 0);
  std::vector<uint8_t> block_seen(static_cast<size_t>(block_count), 0);
  auto visit = [&](int32_t link) {
    if (!valid_session_link(f, link)) return false;
    uint8_t& seen = link_seen[static_cast<size_t>((link - table) / 4)];
    if (seen != 0) return false;
    seen = 1;
    return true;
  };
  int32_t free_link = head32(f, kHeadFreeLink);
  for (int32_t walked = 0; free_link != 0; ++walked) {
    if (walked >= links || !visit(free_link)) return kSessionMessageHeadDamaged;
    free_link = session_link_next(f, static_cast<uint16_t>(free_link));
  }
  for (int32_t i = 0; i < used; ++i) {
    if (!session_slot_in_use(f, i)) continue;
    const int32_t e = session_entry_at(f, i);
    if (f->head[static_cast<size_t>(e)] > 31) return kSessionMessageHeadDamaged;
    const int32_t length = head32(f, e + kEntryLength);
    if (length < 0 || !valid_session_preview(f, head32(f, e + kEntryPreview)))
      return kSessionMessageHeadDamaged;
    uint16_t link = headu16(f, e + kEntryHeadLink);
    const uint16_t tail = headu16(f, e + kEntryTailLink);
    if ((link == 0) != (tail == 0)) return kSessionMessageHeadDamaged;
    int64_t chained = 0;
    uint16_t last = 0;
    for (; link != 0; link = session_link_next(f, link)) {
      if (!visit(link)) return kSessionMessageHeadDamaged;
      const uint16_t block = session_link_block(f, link);
      if (block < units || block >= block_count || block_seen[block] != 0 ||
          (f->head[static_cast<size_t>(bitmap + block / 8)] & (1 << (block % 8))) == 0)
        return kSessionMessageHeadDamaged;
      block_seen[block] = 1;
      chained += kSessionBlockBytes;
      last = link;
    }
    if (last != tail || length > chained) return kSessionMessageHeadDamaged;
  }
  return 0;
}

// --- blocks, links and bitmap ---

bool read_session_block(SessionDataFile* f, uint16_t block, uint8_t* buffer) {
  size_t done = 0;
  const bool read = bw::platform::ReadFullyAt(f->fd, buffer, kSessionBlockBytes,
                                              int64_t{block} * kSessionBlockBytes, &done);
  // A block the file does not reach (allocated, never written) reads as
  // zeros, as does the rest of a block the file ends in.
  if (!read) done = 0;
  std::memset(buffer + done, 0, kSessionBlockBytes - done);
  return read;
}

bool write_session_block(SessionDataFile* f, uint16_t block, const uint8_t* buffer) {
  if (f->fd < 0 || !f->writable) return session_message(kSessionMessageReadOnly);
  return bw::platform::WriteFullyAt(f->fd, buffer, kSessionBlockBytes,
                                    int64_t{block} * kSessionBlockBytes);
}

uint16_t allocate_session_block(SessionDataFile* f) {
  const int32_t bitmap = head32(f, kHeadBitmap);
  for (int32_t b = 0; b < kSessionMaxBlocks; ++b) {
    uint8_t& byte = f->head[static_cast<size_t>(bitmap + b / 8)];
    if ((byte & (1 << (b % 8))) != 0) continue;
    byte = static_cast<uint8_t>(byte | (1 << (b % 8)));
    if (b + 1 > headu16(f, kHeadBlockCount))
      set_head16(f, kHeadBlockCount, static_cast<uint16_t>(b + 1));
    f->dirty = true;
    return static_cast<uint16_t>(b);
  }
  return 0;
}

bool free_session_block(SessionDataFile* f, uint16_t block) {
  if (block >= headu16(f, kHeadBlockCount)) return session_message(kSessionMessageBadBlock);
  uint8_t& byte = f->head[static_cast<size_t>(head32(f, kHeadBitmap) + block / 8)];
  byte = static_cast<uint8_t>(byte & ~(1 << (block % 8)));
  f->dirty = true;
  return true;
}

bool free_session_link(SessionDataFile* f, uint16_t link) {
  if (!valid_session_link(f, link)) return session_message(kSessionMessageBadLink);
  set_head16(f, link, static_cast<uint16_t>(head32(f, kHeadFreeLink)));
  set_head16(f, link + 2, 0);
  set_head32(f, kHeadFreeLink, link);
  return true;
}

bool append_session_link(SessionDataFile* f, int32_t index, uint16_t block) {
  if (block >= headu16(f, kHeadBlockCount)) return session_message(kSessionMessageBadBlock);
  if (!valid_session_entry(f, index)) return false;
  const int32_t link = head32(f, kHeadFreeLink);
  if (link == 0) return session_message(kSessionMessageNoFreeLink);
  const int32_t e = session_entry_at(f, index);
  set_head32(f, kHeadFreeLink, session_link_next(f, static_cast<uint16_t>(link)));
  set_head16(f, link, 0);
  set_head16(f, link + 2, block);
  const uint16_t tail = headu16(f, e + kEntryTailLink);
  if (tail != 0)
    set_head16(f, tail, static_cast<uint16_t>(link));
  else
    set_head16(f, e + kEntryHeadLink, static_cast<uint16_t>(link));
  set_head16(f, e + kEntryTailLink, static_cast<uint16_t>(link));
  return true;
}

// The link `steps` links after the entry's head link; 0 when the chain is
// shorter.
uint16_t walk_session_chain(const SessionDataFile* f, int32_t index, int32_t steps) {
  uint16_t link = headu16(f, session_entry_at(f, index) + kEntryHeadLink);
  for (int32_t i = 0; i < steps && link != 0 && i < head16(f, kHeadLinkCapacity); ++i)
    link = session_link_next(f, link);
  return link;
}

bool init_session_buffers(SessionEntryStream* s) {
  try {
    for (auto& b : s->buffers) b.assign(kSessionBlockBytes, 0);
  } catch (const std::bad_alloc&) {
    for (auto& b : s->buffers) std::vector<uint8_t>().swap(b);
    return false;
  }
  s->current = 0;
  return true;
}

uint8_t* session_buffer(SessionEntryStream* s) {
  return s->buffers[static_cast<size_t>(s->current)].data();
}

int32_t session_length_of(const SessionEntryStream* s) {
  return head32(s->file, session_entry_at(s->file, s->entry) + kEntryLength);
}

// Positions the stream in block `sequence` of its entry at `offset`.
bool load_session_sequence(SessionEntryStream* s, int32_t sequence, int32_t offset) {
  if (s->link == 0 || sequence != s->block_sequence) {
    if (!flush_session_stream(s)) return false;
    const uint16_t link = walk_session_chain(s->file, s->entry, sequence);
    if (link == 0) return false;
    s->link = link;
    s->block = session_link_block(s->file, link);
    s->block_sequence = static_cast<int16_t>(sequence);
    read_session_block(s->file, s->block, session_buffer(s));
  }
  s->offset = offset;
  s->room = kSessionBlockBytes - offset;
  s->last_block = session_link_next(s->file, s->link) == 0;
  s->position = sequence * kSessionBlockBytes + offset;
  const int32_t length = session_length_of(s);
  s->bytes_left = s->last_block ? std::max(0, length - s->position) : kSessionBlockBytes - offset;
  return true;
}

// The write of a full block while recording the automatic session: the
// buffers are exchanged so recording goes on in the other one.
bool write_session_data_async(SessionEntryStream* s, uint16_t block) {
  if (s->file->fd < 0) {
    std::fputs("error from write_session_data_async.\n", stderr);
    return false;
  }
  const int previous = s->current;
  s->current ^= 1;
  return write_session_block(s->file, block, s->buffers[static_cast<size_t>(previous)].data());
}

// Moves a writer from its full block to the next, making one when needed.
bool advance_session_write(SessionEntryStream* s) {
  SessionDataFile* f = s->file;
  if (s->automatic) {
    if (!write_session_data_async(s, s->block)) return false;
  } else {
    if (!write_session_block(f, s->block, session_buffer(s))) return false;
    flush_session_head(f);
  }
  s->buffer_dirty = false;
  const uint16_t next = session_link_next(f, s->link);
  if (next != 0) {
    s->link = next;
    s->block = session_link_block(f, next);
    read_session_block(f, s->block, session_buffer(s));
  } else {
    const uint16_t block = allocate_session_block(f);
    if (block == 0) return false;
    if (!append_session_link(f, s->entry, block)) {
      free_session_block(f, block);
      return false;
    }
    s->link = headu16(f, session_entry_at(f, s->entry) + kEntryTailLink);
    s->block = block;
    std::memset(session_buffer(s), 0, kSessionBlockBytes);
  }
  ++s->block_sequence;
  s->offset = 0;
  s->room = kSessionBlockBytes;
  s->last_block = session_link_next(f, s->link) == 0;
  s->bytes_left =
      s->last_block ? std::max(0, session_length_of(s) - s->position) : kSessionBlockBytes;
  return true;
}

bool live_session_read(SessionEntryStream* s, uint8_t* destination, int32_t count) {
  const SessionEntryStream* recorder = s->recorder;
  if (int64_t{s->position} + count > recorder->position) return false;
  while (count > 0) {
    const int32_t sequence = s->position / kSessionBlockBytes;
    const int32_t offset = s->position % kSessionBlockBytes;
    const int32_t n = std::min(count, kSessionBlockBytes - offset);
    const uint8_t* from = nullptr;
    if (sequence == recorder->block_sequence) {
      from = recorder->buffers[static_cast<size_t>(recorder->current)].data() + offset;
    } else {
      if (s->link == 0 || sequence != s->block_sequence) {
        const uint16_t link = walk_session_chain(s->file, s->entry, sequence);
        if (link == 0) return false;
        s->link = link;
        s->block = session_link_block(s->file, link);
        s->block_sequence = static_cast<int16_t>(sequence);
        read_session_block(s->file, s->block, session_buffer(s));
      }
      from = session_buffer(s) + offset;
    }
    if (destination != nullptr) {
      std::memcpy(destination, from, static_cast<size_t>(n));
      destination += n;
    }
    s->position += n;
    count -= n;
  }
  return true;
}

void write_new_session_head(std::vector<uint8_t>* head) {
  head->assign(kSessionBlockBytes, 0);
  uint8_t* h = head->data();
  const int32_t table = kSessionHeaderBytes + kNewEntryCapacity * kSessionEntryBytes;
  StoreBE16(h + kHeadEntryCount, 0);
  StoreBE16(h + kHeadEntryCapacity, kNewEntryCapacity);
  StoreBE16(h + kHeadLinkCapacity, kNewLinkCapacity);
  StoreBE16(h + kHeadUnits, 1);
  StoreBE16(h + kHeadBlockCount, 1);
  StoreBE32(h + kHeadDirectory, kSessionHeaderBytes);
  StoreBE32(h + kHeadLinkTable, table);
  StoreBE32(h + kHeadBitmap, kSessionBlockBytes - kSessionBitmapBytes);
  StoreBE32(h + kHeadFreeLink, table);
  StoreBE32(h + kHeadFreePreview, 0);
  for (int32_t i = 0; i < kNewLinkCapacity; ++i) {
    const int32_t at = table + 4 * i;
    StoreBE16(h + at, static_cast<uint16_t>(i + 1 < kNewLinkCapacity ? at + 4 : 0));
  }
  h[kSessionBlockBytes - kSessionBitmapBytes] = 1;  // block 0, the head
}

}  // namespace

// --- File and pool ---

const std::vector<SessionDataFile*>& session_file_pool() {
  return session_state().pool;
}

bool create_session_data_file(const std::string& path) {
  std::vector<uint8_t> head;
  try {
    write_new_session_head(&head);
  } catch (const std::bad_alloc&) {
    return false;
  }
  unlink(path.c_str());
  if (!bw::platform::WriteFileAtomically(path, head.data(), head.size())) return false;
  bw::platform::FinderInfo info;
  info.type = bw::platform::FourCC("K4SD");
  info.creator = bw::platform::FourCC("QZPC");
  bw::platform::WriteFinderInfo(path, info);
  return true;
}

SessionDataFile* open_session_data_file(const std::string& path, SessionAccess access) {
  const bool write = access == SessionAccess::kReadWrite;
  for (SessionDataFile* f : session_state().pool) {
    if (strcasecmp(f->path.c_str(), path.c_str()) != 0) continue;
    if (!write || f->writable) return f;
    // Reopened for writing inside the same object: its holders keep it.
    const int fd = open(f->path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    close(f->fd);
    f->fd = fd;
    f->writable = true;
    return f;
  }
  auto* f = new (std::nothrow) SessionDataFile;
  if (f == nullptr) {
    session_message(kSessionMessageNoMemory);
    return nullptr;
  }
  f->fd = open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (f->fd < 0) {
    delete f;
    return nullptr;
  }
  f->writable = write;
  f->path = path;
  auto fail = [f](int16_t number) {
    session_message(number);
    close(f->fd);
    delete f;
    return nullptr;
  };
  uint8_t header[kSessionHeaderBytes];
  if (!read_exactly(f->fd, header, sizeof header, 0)) return fail(kSessionMessageHeadUnreadable);
  const int32_t units = static_cast<int16_t>(LoadBE16(header + kHeadUnits));
  if (units < 0 || units > kSessionMaxHeadUnits) return fail(kSessionMessageHeadSize);
  if (units == 0) return fail(kSessionMessageEntryCapacity);
  try {
    f->head.assign(static_cast<size_t>(units) * kSessionBlockBytes, 0);
  } catch (const std::bad_alloc&) {
    return fail(kSessionMessageHeadMemory);
  }
  if (!read_exactly(f->fd, f->head.data(), f->head.size(), 0))
    return fail(kSessionMessageHeadUnreadable);
  if (const int16_t problem = check_session_head(f, units)) return fail(problem);
  f->dirty = false;
  f->use_count = 0;
  session_state().pool.push_back(f);
  return f;
}

bool flush_session_head(SessionDataFile* file) {
  if (file == nullptr || !file->dirty) return true;
  if (file->fd < 0 || !file->writable) return false;
  if (!bw::platform::WriteFullyAt(file->fd, file->head.data(), file->head.size(), 0)) return false;
  file->dirty = false;
  return true;
}

void close_session_data_file(SessionDataFile* file) {
  if (file == nullptr) return;
  flush_session_head(file);
  if (file->fd >= 0) close(file->fd);
  auto& pool = session_state().pool;
  pool.erase(std::remove(pool.begin(), pool.end(), file), pool.end());
  delete file;
}

int16_t session_entry_capacity(const SessionDataFile* file) {
  return static_cast<int16_t>(head16(file, kHeadEntryCapacity));
}
int16_t session_link_capacity(const SessionDataFile* file) {
  return static_cast<int16_t>(head16(file, kHeadLinkCapacity));
}
int32_t session_link_table_offset(const SessionDataFile* file) {
  return head32(file, kHeadLinkTable);
}
int32_t session_bitmap_offset(const SessionDataFile* file) {
  return head32(file, kHeadBitmap);
}
uint16_t session_block_count(const SessionDataFile* file) {
  return headu16(file, kHeadBlockCount);
}
int32_t session_free_preview(const SessionDataFile* file) {
  return head32(file, kHeadFreePreview);
}
bool session_block_in_use(const SessionDataFile* file, int32_t block) {
  if (block < 0 || block >= 65536) return false;
  return (file->head[static_cast<size_t>(head32(file, kHeadBitmap) + block / 8)] &
          (1 << (block % 8))) != 0;
}

// --- Directory ---

int16_t new_session_entry(SessionDataFile* file) {
  int32_t index = -1;
  const int32_t used = head16(file, kHeadEntryCount);
  for (int32_t i = 0; i < used && index < 0; ++i)
    if (!session_slot_in_use(file, i)) index = i;
  if (index < 0) {
    if (used >= head16(file, kHeadEntryCapacity)) return -1;
    index = used;
    set_head16(file, kHeadEntryCount, static_cast<uint16_t>(used + 1));
  }
  const int32_t e = session_entry_at(file, index);
  std::memset(file->head.data() + e, 0, kSessionEntryBytes);
  set_head16(file, e + kEntryMade, 1);
  set_head32(file, e + kEntryCreated, session_now_1904());
  return static_cast<int16_t>(index);
}

int16_t find_session_entry(const SessionDataFile* file, const uint8_t* name) {
  const size_t n = std::min<size_t>(name[0], 31);
  for (int32_t i = 0; i < head16(file, kHeadEntryCount); ++i) {
    if (!session_slot_in_use(file, i)) continue;
    const uint8_t* stored = file->head.data() + session_entry_at(file, i) + kEntryName;
    if (stored[0] == name[0] && std::memcmp(stored + 1, name + 1, n) == 0)
      return static_cast<int16_t>(i);
  }
  return -1;
}

int16_t session_entry_count(const SessionDataFile* file) {
  int16_t count = 0;
  for (int32_t i = 0; i < head16(file, kHeadEntryCount); ++i)
    if (session_slot_in_use(file, i)) ++count;
  return count;
}

int16_t session_entry_by_number(const SessionDataFile* file, int16_t n) {
  for (int32_t i = 0; i < head16(file, kHeadEntryCount); ++i)
    if (session_slot_in_use(file, i) && n-- == 0) return static_cast<int16_t>(i);
  return -1;
}

bool get_session_entry_name(const SessionDataFile* file, int16_t index, uint8_t name[32]) {
  if (!valid_session_entry(file, index)) return false;
  std::memcpy(name, file->head.data() + session_entry_at(file, index) + kEntryName, 32);
  name[0] = std::min<uint8_t>(name[0], 31);
  return true;
}

uint16_t get_session_entry_flags(const SessionDataFile* file, int16_t index) {
  return valid_session_entry(file, index)
             ? headu16(file, session_entry_at(file, index) + kEntryFlags)
             : 0;
}
uint32_t get_session_entry_created(const SessionDataFile* file, int16_t index) {
  return valid_session_entry(file, index)
             ? LoadBE32(file->head.data() + session_entry_at(file, index) + kEntryCreated)
             : 0;
}
int32_t get_session_entry_length(const SessionDataFile* file, int16_t index) {
  return valid_session_entry(file, index)
             ? head32(file, session_entry_at(file, index) + kEntryLength)
             : 0;
}
bool session_entry_has_preview(const SessionDataFile* file, int16_t index) {
  return valid_session_entry(file, index) &&
         head32(file, session_entry_at(file, index) + kEntryPreview) != 0;
}

bool rename_session_entry(SessionDataFile* file, int16_t index, const uint8_t* name) {
  if (!valid_session_entry(file, index)) return false;
  uint8_t* stored = file->head.data() + session_entry_at(file, index) + kEntryName;
  std::memset(stored, 0, 32);
  stored[0] = std::min<uint8_t>(name[0], 31);
  std::memcpy(stored + 1, name + 1, stored[0]);
  file->dirty = true;
  return true;
}

bool set_session_entry_flags(SessionDataFile* file, int16_t index, uint16_t mask) {
  if (!valid_session_entry(file, index)) return false;
  const int32_t at = session_entry_at(file, index) + kEntryFlags;
  set_head16(file, at, static_cast<uint16_t>(headu16(file, at) | mask));
  return true;
}

bool set_session_entry_created_for_tests(SessionDataFile* file, int16_t index, uint32_t stamp) {
  if (!valid_session_entry(file, index) || stamp == 0) return false;
  set_head32(file, session_entry_at(file, index) + kEntryCreated, stamp);
  return true;
}

bool clear_session_entry_flags(SessionDataFile* file, int16_t index, uint16_t mask) {
  if (!valid_session_entry(file, index)) return false;
  const int32_t at = session_entry_at(file, index) + kEntryFlags;
  set_head16(file, at, static_cast<uint16_t>(headu16(file, at) & ~mask));
  return true;
}

bool delete_session_entry(SessionDataFile* file, int16_t index) {
  if (!valid_session_entry(file, index)) return false;
  const int32_t e = session_entry_at(file, index);
  const int32_t bound = head16(file, kHeadLinkCapacity);
  int32_t walked = 0;
  for (uint16_t link = headu16(file, e + kEntryHeadLink); link != 0 && walked < bound;
       link = session_link_next(file, link), ++walked)
    free_session_block(file, session_link_block(file, link));
  uint16_t link = headu16(file, e + kEntryHeadLink);
  for (walked = 0; link != 0 && walked < bound; ++walked) {
    const uint16_t next = session_link_next(file, link);
    if (!free_session_link(file, link)) break;
    link = next;
  }
  const int32_t preview = head32(file, e + kEntryPreview);
  if (preview != 0 && file->writable) {
    uint8_t chained[4];
    StoreBE32(chained, static_cast<uint32_t>(head32(file, kHeadFreePreview)));
    if (bw::platform::WriteFullyAt(file->fd, chained, 4, preview))
      set_head32(file, kHeadFreePreview, static_cast<uint32_t>(preview));
  }
  std::memset(file->head.data() + e, 0, kSessionEntryBytes);
  int32_t used = head16(file, kHeadEntryCount);
  while (used > 0 && !session_slot_in_use(file, used - 1)) --used;
  set_head16(file, kHeadEntryCount, static_cast<uint16_t>(used));
  return true;
}

bool read_session_preview(SessionDataFile* file, int16_t index, SessionPreview* out) {
  if (!valid_session_entry(file, index)) return false;
  const int32_t slot = head32(file, session_entry_at(file, index) + kEntryPreview);
  if (slot == 0) return false;
  std::vector<uint8_t> bytes(kSessionPreviewBytes);
  if (!read_exactly(file->fd, bytes.data(), bytes.size(), slot)) return false;
  for (int i = 0; i < 4; ++i) out->frame[i] = static_cast<int16_t>(LoadBE16(bytes.data() + 2 * i));
  for (size_t i = 0; i < out->pixels.size(); ++i)
    out->pixels[i] = LoadBE32(bytes.data() + 8 + 4 * i);
  return true;
}

bool write_session_preview(SessionDataFile* file, int16_t index, const SessionPreview& preview) {
  if (!valid_session_entry(file, index)) return false;
  if (!file->writable) return session_message(kSessionMessageReadOnly);
  const int32_t e = session_entry_at(file, index);
  if (head32(file, e + kEntryPreview) == 0) {
    if (head32(file, kHeadFreePreview) == 0) {
      // A block cut into three slots, chained in front of the free slots.
      const uint16_t block = allocate_session_block(file);
      if (block == 0) return false;
      std::vector<uint8_t> buffer(kSessionBlockBytes, 0);
      const int32_t base = block * kSessionBlockBytes;
      StoreBE32(buffer.data(), static_cast<uint32_t>(head32(file, kHeadFreePreview)));
      StoreBE32(buffer.data() + kSessionPreviewBytes, static_cast<uint32_t>(base));
      StoreBE32(buffer.data() + 2 * kSessionPreviewBytes,
                static_cast<uint32_t>(base + kSessionPreviewBytes));
      if (!write_session_block(file, block, buffer.data())) {
        free_session_block(file, block);
        return false;
      }
      set_head32(file, kHeadFreePreview, static_cast<uint32_t>(base + 2 * kSessionPreviewBytes));
    }
    const int32_t slot = head32(file, kHeadFreePreview);
    uint8_t chained[4];
    if (!read_exactly(file->fd, chained, 4, slot)) return false;
    const int32_t next = static_cast<int32_t>(LoadBE32(chained));
    // A damaged chain ends here rather than sending a later write elsewhere.
    set_head32(file, kHeadFreePreview,
               valid_session_preview(file, next) ? static_cast<uint32_t>(next) : 0);
    set_head32(file, e + kEntryPreview, static_cast<uint32_t>(slot));
  }
  std::vector<uint8_t> bytes(kSessionPreviewBytes);
  for (int i = 0; i < 4; ++i)
    StoreBE16(bytes.data() + 2 * i, static_cast<uint16_t>(preview.frame[i]));
  for (size_t i = 0; i < preview.pixels.size(); ++i)
    StoreBE32(bytes.data() + 8 + 4 * i, preview.pixels[i]);
  return bw::platform::WriteFullyAt(file->fd, bytes.data(), bytes.size(),
                                    head32(file, e + kEntryPreview));
}

// --- Entry streams ---

bool replace_session_entry_data(SessionDataFile* file, int16_t index, const uint8_t* bytes,
                                int32_t count) {
  if (!file->writable) return session_message(kSessionMessageReadOnly);
  if (!valid_session_entry(file, index) || !session_slot_in_use(file, index))
    return session_message(kSessionMessageBadEntry);
  SessionEntryStream scratch;
  if (!create_session_entry_stream(file, &scratch)) return false;
  const int16_t copy = scratch.entry;
  bool written = count <= 0 || session_write(&scratch, bytes, count);
  written = written && flush_session_stream(&scratch);
  close_session_entry_stream(&scratch);
  if (!written) {
    delete_session_entry(file, copy);
    flush_session_head(file);
    return false;
  }
  // The two entries trade chains and lengths; the scratch entry then frees
  // the old chain.
  uint8_t* a = file->head.data() + session_entry_at(file, index);
  uint8_t* b = file->head.data() + session_entry_at(file, copy);
  std::swap_ranges(a + kEntryHeadLink, a + kEntryLength + 4, b + kEntryHeadLink);
  delete_session_entry(file, copy);
  file->dirty = true;
  return flush_session_head(file);
}

bool create_session_entry_stream(SessionDataFile* file, SessionEntryStream* stream) {
  if (!file->writable) return session_message(kSessionMessageReadOnly);
  const int16_t index = new_session_entry(file);
  if (index < 0) return false;
  const uint16_t block = init_session_buffers(stream) ? allocate_session_block(file) : 0;
  if (block == 0 || !append_session_link(file, index, block)) {
    if (block != 0) free_session_block(file, block);
    delete_session_entry(file, index);
    return false;
  }
  set_session_entry_flags(file, index, kSessionEntryRecording);
  stream->file = file;
  stream->entry = index;
  stream->link = headu16(file, session_entry_at(file, index) + kEntryHeadLink);
  stream->block = block;
  stream->block_sequence = 0;
  stream->offset = 0;
  stream->room = kSessionBlockBytes;
  stream->bytes_left = 0;
  stream->position = 0;
  stream->writable = true;
  stream->last_block = true;
  stream->buffer_dirty = false;
  ++file->use_count;
  return true;
}

bool open_session_entry_stream(SessionDataFile* file, SessionEntryStream* stream, int16_t index,
                               uint8_t name[32]) {
  if (!valid_session_entry(file, index) || !session_slot_in_use(file, index))
    return session_message(kSessionMessageBadEntry);
  if (!init_session_buffers(stream)) return session_message(kSessionMessageNoMemory);
  if (name != nullptr) get_session_entry_name(file, index, name);
  stream->file = file;
  stream->entry = index;
  stream->writable = file->writable;
  stream->link = 0;
  stream->block_sequence = 0;
  stream->position = 0;
  ++file->use_count;
  if (headu16(file, session_entry_at(file, index) + kEntryHeadLink) == 0) {
    stream->offset = 0;
    stream->room = 0;
    stream->bytes_left = 0;
    stream->last_block = true;
    return true;
  }
  return load_session_sequence(stream, 0, 0);
}

bool attach_live_reader(SessionEntryStream* reader, SessionEntryStream* recorder) {
  if (recorder->file == nullptr || !init_session_buffers(reader)) return false;
  reader->file = recorder->file;
  reader->entry = recorder->entry;
  reader->link = 0;
  reader->block_sequence = -1;
  reader->position = recorder->position;
  reader->writable = false;
  reader->last_block = true;
  reader->bytes_left = 0;
  reader->recorder = recorder;
  recorder->live_reader = reader;
  ++recorder->file->use_count;
  return true;
}

bool session_read_bytes(SessionEntryStream* stream, void* destination, int32_t count) {
  auto* to = static_cast<uint8_t*>(destination);
  if (count < 0) return false;
  if (stream->recorder != nullptr) return live_session_read(stream, to, count);
  while (count > 0) {
    const int32_t n = std::min(count, stream->bytes_left);
    if (n > 0) {
      if (to != nullptr) {
        std::memcpy(to, session_buffer(stream) + stream->offset, static_cast<size_t>(n));
        to += n;
      }
      stream->offset += n;
      stream->room -= n;
      stream->bytes_left -= n;
      stream->position += n;
      count -= n;
    }
    if (count == 0) break;
    if (stream->last_block || stream->link == 0) return false;
    if (!load_session_sequence(stream, stream->block_sequence + 1, 0)) return false;
  }
  return true;
}

bool session_write(SessionEntryStream* stream, const void* source, int32_t count) {
  if (!stream->writable || stream->recorder != nullptr)
    return session_message(kSessionMessageReadOnly);
  SessionDataFile* f = stream->file;
  if (stream->link == 0) {
    // An entry without blocks gets its first.
    const uint16_t block = allocate_session_block(f);
    if (block == 0) return false;
    if (!append_session_link(f, stream->entry, block)) {
      free_session_block(f, block);
      return false;
    }
    stream->link = headu16(f, session_entry_at(f, stream->entry) + kEntryHeadLink);
    stream->block = block;
    stream->room = kSessionBlockBytes;
    std::memset(session_buffer(stream), 0, kSessionBlockBytes);
  }
  const auto* from = static_cast<const uint8_t*>(source);
  while (count > 0) {
    if (stream->room == 0 && !advance_session_write(stream)) return false;
    const int32_t n = std::min(count, stream->room);
    std::memcpy(session_buffer(stream) + stream->offset, from, static_cast<size_t>(n));
    from += n;
    count -= n;
    stream->offset += n;
    stream->room -= n;
    stream->bytes_left = std::max(0, stream->bytes_left - n);
    stream->position += n;
    stream->buffer_dirty = true;
    const int32_t at = session_entry_at(f, stream->entry) + kEntryLength;
    if (stream->position > head32(f, at)) {
      set_head32(f, at, static_cast<uint32_t>(stream->position));
      stream->bytes_left = 0;
    }
  }
  return true;
}

bool seek_session_stream(SessionEntryStream* stream, int32_t target) {
  if (target < 0) return false;
  if (stream->recorder != nullptr) {
    if (target > stream->recorder->position) return false;
    stream->position = target;
    return true;
  }
  const int32_t length = session_length_of(stream);
  if (target > length) {
    if (!stream->writable) return session_message(kSessionMessageSeekPastEnd);
    if (!seek_session_stream(stream, length)) return false;
    static const uint8_t zeros[256] = {};
    while (stream->position < target)
      if (!session_write(stream, zeros, std::min<int32_t>(256, target - stream->position)))
        return false;
    return true;
  }
  if (headu16(stream->file, session_entry_at(stream->file, stream->entry) + kEntryHeadLink) == 0)
    return target == 0;
  int32_t sequence = target / kSessionBlockBytes;
  int32_t offset = target % kSessionBlockBytes;
  if (target == length && offset == 0 && target > 0) {
    --sequence;
    offset = kSessionBlockBytes;
  }
  return load_session_sequence(stream, sequence, offset);
}

bool truncate_session_stream(SessionEntryStream* stream) {
  if (!stream->writable || stream->recorder != nullptr)
    return session_message(kSessionMessageReadOnly);
  SessionDataFile* f = stream->file;
  const int32_t position = stream->position;
  set_head32(f, session_entry_at(f, stream->entry) + kEntryLength, static_cast<uint32_t>(position));
  if (stream->link == 0) return flush_session_head(f);
  if (stream->offset == 0 && position > 0 &&
      !load_session_sequence(stream, stream->block_sequence - 1, kSessionBlockBytes))
    return false;
  uint16_t link = session_link_next(f, stream->link);
  for (int32_t walked = 0; link != 0 && walked < head16(f, kHeadLinkCapacity); ++walked) {
    const uint16_t next = session_link_next(f, link);
    free_session_block(f, session_link_block(f, link));
    free_session_link(f, link);
    link = next;
  }
  set_head16(f, stream->link, 0);
  set_head16(f, session_entry_at(f, stream->entry) + kEntryTailLink, stream->link);
  stream->last_block = true;
  stream->bytes_left = 0;
  return flush_session_head(f);
}

bool flush_session_stream(SessionEntryStream* stream) {
  if (!stream->buffer_dirty) return true;
  if (!write_session_block(stream->file, stream->block, session_buffer(stream))) return false;
  stream->buffer_dirty = false;
  return true;
}

int32_t session_stream_position(const SessionEntryStream* stream) {
  return stream->position;
}

int32_t session_bytes_remaining(const SessionEntryStream* stream) {
  const int32_t end =
      stream->recorder != nullptr ? stream->recorder->position : session_length_of(stream);
  return end - stream->position;
}

void close_session_entry_stream(SessionEntryStream* stream) {
  if (stream->file == nullptr) return;
  if (stream->writable) {
    flush_session_stream(stream);
    flush_session_head(stream->file);
  }
  if (stream->live_reader != nullptr) {
    stream->live_reader->recorder = nullptr;
    // The reader goes on as an ordinary reader of what was recorded.
    stream->live_reader->link = 0;
    stream->live_reader->bytes_left = 0;
    stream->live_reader->last_block = true;
    stream->live_reader = nullptr;
  }
  if (stream->recorder != nullptr) stream->recorder->live_reader = nullptr;
  stream->recorder = nullptr;
  --stream->file->use_count;
  stream->file = nullptr;
}

int16_t last_session_file_message() {
  return session_state().message;
}

void clear_session_file_message() {
  session_state().message = 0;
}

void reset_session_files_for_tests() {
  SessionFileState& s = session_state();
  while (!s.pool.empty()) close_session_data_file(s.pool.back());
  s = SessionFileState{};
}
