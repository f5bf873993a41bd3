#include "app/materials/LibraryRecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "app/fileio/FileHelpers.h"
#include "platform/os/endian.h"
#include "platform/os/fd_io.h"
#include "platform/os/save_file.h"

namespace {

// One 16- or 32-bit field in place, either way (a swap is its own inverse
// on a little-endian machine and nothing on a big-endian one).
void Swap(uint8_t* p, size_t width) {
  if constexpr (std::endian::native == std::endian::little) std::reverse(p, p + width);
}
void SwapWords(uint8_t* body, size_t from, size_t to) {
  for (size_t at = from; at + 4 <= to; at += 4) Swap(body + at, 4);
}

// 'FLOT' bodies field by field: the name (56-119) and the reserved bytes
// (124-247) stay as they are; the table after them is 32-bit words.
void SwapFloater(uint8_t* body, size_t size) {
  struct Field {
    uint8_t at, width;
  };
  static constexpr Field kFields[] = {
      {0, 4},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 4}, {16, 2}, {18, 2},  {20, 4}, {24, 4},
      {28, 4}, {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4}, {52, 4}, {120, 2}, {122, 2}};
  for (const Field& f : kFields)
    if (size_t(f.at) + f.width <= size) Swap(body + f.at, f.width);
  if (size > 248) SwapWords(body, 248, size);
}

void SwapBody(uint32_t type, uint8_t* body, size_t size) {
  switch (type) {
    case kFloaterRecordType:
      SwapFloater(body, size);
      break;
    case kFreeRecordType:
      SwapWords(body, 0, std::min<size_t>(size, 8));
      break;
    case kThumbnailRecordType:
    case kOutlineRecordType:
      SwapWords(body, 0, size);
      break;
    default:
      break;
  }
}

constexpr int64_t BlockStart(int32_t block) {
  return int64_t(block) * kLibraryBlockBytes;
}

int64_t FileLength(const LibraryRecordFile& f) {
  struct stat st {};
  if (f.fd < 0 || fstat(f.fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

std::array<uint8_t, kLibraryHeaderBytes> EncodeHeader(const LibraryFileHeader& h) {
  std::array<uint8_t, kLibraryHeaderBytes> out{};
  const uint32_t fields[] = {h.kind,
                             uint32_t(h.free_block_head),
                             uint32_t(h.free_block_count),
                             uint32_t(h.first_chain_block),
                             uint32_t(h.free_record_block),
                             uint32_t(h.free_record_offset),
                             uint32_t(h.free_record_count),
                             uint32_t(h.item_count),
                             uint32_t(h.block_count)};
  for (size_t i = 0; i < std::size(fields); ++i) bw::platform::StoreBE32(&out[4 * i], fields[i]);
  return out;
}

LibraryFileHeader DecodeHeader(const uint8_t* p) {
  LibraryFileHeader h;
  h.kind = bw::platform::LoadBE32(p);
  h.free_block_head = int32_t(bw::platform::LoadBE32(p + 4));
  h.free_block_count = int32_t(bw::platform::LoadBE32(p + 8));
  h.first_chain_block = int32_t(bw::platform::LoadBE32(p + 12));
  h.free_record_block = int32_t(bw::platform::LoadBE32(p + 16));
  h.free_record_offset = int32_t(bw::platform::LoadBE32(p + 20));
  h.free_record_count = int32_t(bw::platform::LoadBE32(p + 24));
  h.item_count = int32_t(bw::platform::LoadBE32(p + 28));
  h.block_count = int32_t(bw::platform::LoadBE32(p + 32));
  return h;
}

bool IsLibraryKind(uint32_t kind) {
  return kind == kPatternLibraryKind || kind == kNozzleLibraryKind || kind == kImagePortfolioKind;
}

bool BlockInFile(const LibraryRecordFile& f, int32_t block) {
  return block >= 0 && block < f.header.block_count;
}

// A block index of a list or chain: -1 or a block of the file other than 0.
bool LinkInFile(const LibraryRecordFile& f, int32_t block) {
  return block == -1 || (block > 0 && block < f.header.block_count);
}

// Whether a record of `length` bytes at `at` lies whole in its block.
bool RecordInBlock(const LibraryRecordFile& f, RecordLocation at, int32_t length) {
  return BlockInFile(f, at.block) && at.offset >= kRecordBlockHeaderBytes &&
         length >= kRecordHeaderBytes && at.offset <= kLibraryBlockBytes - length;
}

// What the header must say for the file to be written: a whole number of
// blocks, at least as many as it counts, and lists and chains that start
// inside it.
bool HeaderHoldsTogether(const LibraryFileHeader& h, int64_t length) {
  if (length % kLibraryBlockBytes != 0 || length < kLibraryBlockBytes) return false;
  if (h.block_count < 1 || BlockStart(h.block_count) > length) return false;
  if (h.free_block_count < 0 || h.free_record_count < 0 || h.item_count < 0) return false;
  auto link = [&](int32_t b) { return b == -1 || (b > 0 && b < h.block_count); };
  if (!link(h.free_block_head) || !link(h.first_chain_block)) return false;
  if (h.free_record_block != -1) {
    if (h.free_record_block < 0 || h.free_record_block >= h.block_count) return false;
    if (h.free_record_offset < kRecordBlockHeaderBytes ||
        h.free_record_offset > kLibraryBlockBytes - kFreeRecordBytes)
      return false;
  }
  return true;
}

bool ReadRecordHeader(LibraryRecordFile& f, RecordLocation at, RecordHeader* out) {
  if (!BlockInFile(f, at.block) || at.offset < 0 ||
      at.offset > kLibraryBlockBytes - kRecordHeaderBytes)
    return false;
  uint8_t bytes[8];
  if (!library_file_read_at(f, BlockStart(at.block) + at.offset, bytes, sizeof bytes)) return false;
  out->length = int32_t(bw::platform::LoadBE32(bytes));
  out->type = bw::platform::LoadBE32(bytes + 4);
  return RecordInBlock(f, at, out->length);
}

bool ReadLink(LibraryRecordFile& f, RecordLocation at, RecordLocation* link) {
  uint8_t bytes[8];
  if (!library_file_read_at(f, BlockStart(at.block) + at.offset + kRecordHeaderBytes, bytes, 8))
    return false;
  link->block = int32_t(bw::platform::LoadBE32(bytes));
  link->offset = int32_t(bw::platform::LoadBE32(bytes + 4));
  return true;
}

bool WriteLink(LibraryRecordFile& f, RecordLocation at, RecordLocation link) {
  uint8_t bytes[8];
  bw::platform::StoreBE32(bytes, uint32_t(link.block));
  bw::platform::StoreBE32(bytes + 4, uint32_t(link.offset));
  return library_file_write_at(f, BlockStart(at.block) + at.offset + kRecordHeaderBytes, bytes, 8);
}

// A free record's header and link, for a new chain block or a new file.
std::array<uint8_t, kFreeRecordBytes> FreeRecord(int32_t length, RecordLocation link) {
  std::array<uint8_t, kFreeRecordBytes> out{};
  bw::platform::StoreBE32(&out[0], uint32_t(length));
  bw::platform::StoreBE32(&out[4], kFreeRecordType);
  bw::platform::StoreBE32(&out[16], uint32_t(link.block));
  bw::platform::StoreBE32(&out[20], uint32_t(link.offset));
  return out;
}

RecordLocation FreeHead(const LibraryRecordFile& f) {
  return {f.header.free_record_block, f.header.free_record_offset};
}

// Puts a record of `need` bytes (header and body) from the free list:
// whole, or from the end of a free record that stays one. False with `*at`
// none when nothing fits; `*failed` when the list cannot be walked.
bool PlaceFromFreeList(LibraryRecordFile& f, int32_t need, RecordLocation* at, bool* failed) {
  *failed = false;
  RecordLocation previous = kNoRecord;
  RecordLocation current = FreeHead(f);
  int32_t steps = 0;
  while (f.header.free_record_count > 0 && current.block != -1) {
    RecordHeader header;
    RecordLocation next;
    // A damaged list (a loop, a link outside the file, a record that is no
    // free record) ends the walk as failed rather than writing over data.
    if (++steps >= kFreeRecordWalkLimit || !ReadRecordHeader(f, current, &header) ||
        header.type != kFreeRecordType || header.length < kFreeRecordBytes ||
        !ReadLink(f, current, &next)) {
      *failed = true;
      return false;
    }
    if (header.length == need) {
      if (previous.none()) {
        f.header.free_record_block = next.block;
        f.header.free_record_offset = next.offset;
      } else if (!WriteLink(f, previous, next)) {
        *failed = true;
        return false;
      }
      --f.header.free_record_count;
      if (!write_library_file_header(f)) {
        *failed = true;
        return false;
      }
      *at = current;
      return true;
    }
    if (header.length > need + kFreeRecordBytes) {
      if (!write_record_header(f, current, {header.length - need, kFreeRecordType})) {
        *failed = true;
        return false;
      }
      *at = {current.block, current.offset + header.length - need};
      return true;
    }
    previous = current;
    current = next;
  }
  return false;
}

// A new chain block right after block 0, its record area one free record
// at the head of the list.
bool AddChainBlock(LibraryRecordFile& f) {
  const int32_t block = alloc_library_blocks(f, 1);
  if (block < 0) return false;
  if (!write_block_header(f, block, {f.header.first_chain_block, kLibraryBlockBytes})) return false;
  const auto record = FreeRecord(kLibraryBlockBytes - kRecordBlockHeaderBytes, FreeHead(f));
  if (!library_file_write_at(f, BlockStart(block) + kRecordBlockHeaderBytes, record.data(),
                             record.size()))
    return false;
  f.header.first_chain_block = block;
  f.header.free_record_block = block;
  f.header.free_record_offset = kRecordBlockHeaderBytes;
  ++f.header.free_record_count;
  return write_library_file_header(f);
}

}  // namespace

LibraryRecordFile::~LibraryRecordFile() {
  if (fd >= 0) close(fd);
}

bool create_library_file(const std::string& path, uint32_t kind) {
  namespace bp = bw::platform;
  std::string target;
  if (bp::ResolveSaveTarget(path, &target) != 0) return false;
  const mode_t mask = umask(0);
  umask(mask);
  std::string temp;
  const int fd = bp::CreateSaveTemporary(target, 0666 & ~mask, &temp);
  if (fd < 0) return false;
  std::vector<uint8_t> block(size_t(kLibraryBlockBytes), 0);
  LibraryFileHeader h;
  h.kind = kind;
  h.free_record_block = 0;
  h.free_record_offset = kLibraryHeaderBytes;
  h.free_record_count = 1;
  h.block_count = 1;
  const auto header = EncodeHeader(h);
  std::copy(header.begin(), header.end(), block.begin());
  const auto record = FreeRecord(kLibraryBlockBytes - kLibraryHeaderBytes, kNoRecord);
  std::copy(record.begin(), record.end(), block.begin() + kLibraryHeaderBytes);
  const bool written = bp::SaveWriteAt(fd, block.data(), block.size(), 0);
  if (bp::SaveSyncAndClose(fd) != 0 || !written || bp::ReplaceWithTemporary(temp, target) != 0) {
    unlink(temp.c_str());
    return false;
  }
  bw::fileio::set_file_type_creator(path, kind, kLibraryCreator);
  return true;
}

std::unique_ptr<LibraryRecordFile> open_library_file(const std::string& path) {
  auto f = std::make_unique<LibraryRecordFile>();
  f->path = path;
  if (!bw::fileio::is_file_locked(path)) f->fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (f->fd < 0) {
    f->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    f->read_only = true;
  }
  if (f->fd < 0) return nullptr;
  struct stat st {};
  if (fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  uint8_t bytes[kLibraryHeaderBytes];
  f->open = true;
  if (!library_file_read_at(*f, 0, bytes, sizeof bytes)) return nullptr;
  f->header = DecodeHeader(bytes);
  if (!IsLibraryKind(f->header.kind)) return nullptr;
  f->damaged = !HeaderHoldsTogether(f->header, FileLength(*f));
  return f;
}

std::unique_ptr<LibraryRecordFile> open_library_file_at(const unsigned char* name, int16_t volume,
                                                        int32_t folder_id) {
  std::string path;
  if (!bw::fileio::make_path_from_dir_and_name(&path, volume, folder_id, name)) return nullptr;
  return open_library_file(path);
}

void delete_library_file(std::unique_ptr<LibraryRecordFile> file) {
  file.reset();
}

bool library_file_read_at(LibraryRecordFile& f, int64_t position, void* data, size_t size) {
  if (!f.open || position < 0) return false;
  const int64_t length = FileLength(f);
  if (length < 0 || length - position < int64_t(size)) return false;
  size_t done = 0;
  return bw::platform::ReadFullyAt(f.fd, data, size, position, &done) && done == size;
}

bool library_file_write_at(LibraryRecordFile& f, int64_t position, const void* data, size_t size) {
  if (!f.open || position < 0 || library_file_is_read_only(f)) return false;
  if (FileLength(f) - position < int64_t(size))
    library_file_set_length(f, position + int64_t(size));
  return bw::platform::WriteFullyAt(f.fd, data, size, position);
}

bool library_file_set_length(LibraryRecordFile& f, int64_t length) {
  if (!f.open) return false;
  const int64_t now = FileLength(f);
  if (now >= length) return true;
  if (library_file_is_read_only(f)) return false;
  return ftruncate(f.fd, off_t(length)) == 0 && FileLength(f) == length;
}

bool library_file_is_read_only(const LibraryRecordFile& f) {
  return f.read_only || f.damaged;
}

bool write_library_file_header(LibraryRecordFile& f) {
  const auto bytes = EncodeHeader(f.header);
  return library_file_write_at(f, 0, bytes.data(), bytes.size());
}

int32_t alloc_library_blocks(LibraryRecordFile& f, int32_t count) {
  if (library_file_is_read_only(f)) return -1;
  count = std::max(count, 1);
  int32_t first = -1;
  if (count == 1 && f.header.free_block_count > 0 && f.header.free_block_head != -1) {
    first = f.header.free_block_head;
    uint8_t link[4];
    if (!LinkInFile(f, first) || !library_file_read_at(f, BlockStart(first), link, 4)) return -1;
    const auto next = int32_t(bw::platform::LoadBE32(link));
    if (!LinkInFile(f, next)) return -1;
    f.header.free_block_head = next;
    --f.header.free_block_count;
  } else {
    if (f.header.block_count > INT32_MAX - count) return -1;
    first = f.header.block_count;
    if (!library_file_set_length(f, BlockStart(first + count))) return -1;
    f.header.block_count += count;
  }
  return write_library_file_header(f) ? first : -1;
}

bool free_library_block(LibraryRecordFile& f, int32_t block) {
  if (library_file_is_read_only(f) || block <= 0 || block >= f.header.block_count) return false;
  uint8_t link[4];
  bw::platform::StoreBE32(link, uint32_t(f.header.free_block_head));
  if (!library_file_write_at(f, BlockStart(block), link, 4)) return false;
  f.header.free_block_head = block;
  ++f.header.free_block_count;
  return write_library_file_header(f);
}

bool reserve_free_blocks(LibraryRecordFile& f, int32_t count) {
  if (f.header.free_block_count >= count) return true;
  if (library_file_is_read_only(f)) return false;
  const int32_t missing = count - f.header.free_block_count;
  if (f.header.block_count > INT32_MAX - missing) return false;
  const int32_t first = f.header.block_count;
  if (!library_file_set_length(f, BlockStart(first + missing))) return false;
  f.header.block_count += missing;
  for (int32_t block = first; block < first + missing; ++block) {
    uint8_t link[4];
    bw::platform::StoreBE32(link, uint32_t(f.header.free_block_head));
    if (!library_file_write_at(f, BlockStart(block), link, 4)) break;
    f.header.free_block_head = block;
    ++f.header.free_block_count;
  }
  return write_library_file_header(f) && f.header.free_block_count >= count;
}

bool write_tile_block(LibraryRecordFile& f, int32_t block, const uint32_t* pixels) {
  if (!BlockInFile(f, block) || block == 0) return false;
  std::vector<uint8_t> bytes(size_t(kLibraryTilePixels) * 4);
  for (size_t i = 0; i < size_t(kLibraryTilePixels); ++i)
    bw::platform::StoreBE32(&bytes[4 * i], pixels[i]);
  return library_file_write_at(f, BlockStart(block), bytes.data(), bytes.size());
}

bool read_tile_block(LibraryRecordFile& f, int32_t block, uint32_t* pixels) {
  if (!BlockInFile(f, block) || block == 0) return false;
  std::vector<uint8_t> bytes(size_t(kLibraryTilePixels) * 4);
  if (!library_file_read_at(f, BlockStart(block), bytes.data(), bytes.size())) return false;
  for (size_t i = 0; i < size_t(kLibraryTilePixels); ++i)
    pixels[i] = bw::platform::LoadBE32(&bytes[4 * i]);
  return true;
}

RecordLocation add_attr_record(LibraryRecordFile& f, const void* body, int32_t size,
                               uint32_t type) {
  // A longer body fits no chain block's record area: refused at once, so
  // that the file never grows for it.
  if (library_file_is_read_only(f) || size < 0 || size > kLargestRecordBody ||
      (size > 0 && body == nullptr))
    return kNoRecord;
  const int32_t need = size + kRecordHeaderBytes;
  RecordLocation at;
  bool failed = false;
  if (!PlaceFromFreeList(f, need, &at, &failed)) {
    // A fresh chain block's free record always takes the record.
    if (failed || !AddChainBlock(f) || !PlaceFromFreeList(f, need, &at, &failed)) return kNoRecord;
  }
  return write_record_body(f, at, body, size, type) ? at : kNoRecord;
}

bool read_library_record(LibraryRecordFile& f, RecordLocation at, uint32_t* type,
                         std::vector<uint8_t>* body) {
  if (type != nullptr) *type = 0;
  RecordHeader header;
  if (at.block < 0 || !ReadRecordHeader(f, at, &header)) return false;
  std::vector<uint8_t> bytes(size_t(header.length - kRecordHeaderBytes));
  if (!library_file_read_at(f, BlockStart(at.block) + at.offset + kRecordHeaderBytes, bytes.data(),
                            bytes.size()))
    return false;
  SwapBody(header.type, bytes.data(), bytes.size());
  if (type != nullptr) *type = header.type;
  if (body != nullptr) *body = std::move(bytes);
  return true;
}

bool write_record_header(LibraryRecordFile& f, RecordLocation at, const RecordHeader& header) {
  if (!RecordInBlock(f, at, header.length)) return false;
  uint8_t bytes[kRecordHeaderBytes] = {};
  bw::platform::StoreBE32(bytes, uint32_t(header.length));
  bw::platform::StoreBE32(bytes + 4, header.type);
  return library_file_write_at(f, BlockStart(at.block) + at.offset, bytes, sizeof bytes);
}

bool write_record_body(LibraryRecordFile& f, RecordLocation at, const void* body, int32_t size,
                       uint32_t type) {
  const int32_t length = size + kRecordHeaderBytes;
  if (size < 0 || !RecordInBlock(f, at, length)) return false;
  // Header and body in one write, the body turned big-endian in the copy.
  std::vector<uint8_t> bytes(size_t(length), 0);
  bw::platform::StoreBE32(&bytes[0], uint32_t(length));
  bw::platform::StoreBE32(&bytes[4], type);
  if (size > 0) std::memcpy(&bytes[kRecordHeaderBytes], body, size_t(size));
  SwapBody(type, &bytes[kRecordHeaderBytes], size_t(size));
  return library_file_write_at(f, BlockStart(at.block) + at.offset, bytes.data(), bytes.size());
}

bool write_block_header(LibraryRecordFile& f, int32_t block, const RecordBlockHeader& header) {
  if (!BlockInFile(f, block) || block == 0) return false;
  uint8_t bytes[kRecordBlockHeaderBytes] = {};
  bw::platform::StoreBE32(bytes, uint32_t(header.next));
  bw::platform::StoreBE32(bytes + 4, uint32_t(header.run_length));
  return library_file_write_at(f, BlockStart(block), bytes, sizeof bytes);
}

bool free_library_record(LibraryRecordFile& f, RecordLocation at) {
  RecordHeader header;
  if (library_file_is_read_only(f) || !ReadRecordHeader(f, at, &header)) return false;
  if (!write_record_header(f, at, {header.length, kFreeRecordType})) return false;
  // A record without a body has no room for the link: it stays out of the
  // list (its 16 bytes are never reused) rather than having its link
  // written over the next record.
  if (header.length < kFreeRecordBytes) return true;
  if (!WriteLink(f, at, FreeHead(f))) return false;
  f.header.free_record_block = at.block;
  f.header.free_record_offset = at.offset;
  ++f.header.free_record_count;
  return write_library_file_header(f);
}

void rewind_library_file(LibraryRecordFile& f) {
  f.cursor_block = 0;
  f.cursor_next = f.header.first_chain_block;
  f.cursor_offset = kLibraryHeaderBytes;
  f.cursor_steps = 0;
}

bool next_floater_record(LibraryRecordFile& f, uint32_t* type, RecordLocation* at,
                         std::vector<uint8_t>* body) {
  if (f.cursor_block < 0) return false;
  for (;;) {
    while (f.cursor_offset >= kLibraryBlockBytes) {
      // A chain longer than the file's blocks loops: it ends here.
      if (f.cursor_next == -1 || !LinkInFile(f, f.cursor_next) ||
          ++f.cursor_steps > f.header.block_count)
        return false;
      uint8_t next[4];
      if (!library_file_read_at(f, BlockStart(f.cursor_next), next, 4)) return false;
      f.cursor_block = f.cursor_next;
      f.cursor_next = int32_t(bw::platform::LoadBE32(next));
      f.cursor_offset = kRecordBlockHeaderBytes;
    }
    const RecordLocation here{f.cursor_block, f.cursor_offset};
    RecordHeader header;
    if (!ReadRecordHeader(f, here, &header)) return false;
    f.cursor_offset += header.length;
    if (header.type != kFloaterRecordType) continue;
    uint32_t read_type = 0;
    std::vector<uint8_t> bytes;
    if (!read_library_record(f, here, &read_type, &bytes)) return false;
    if (type != nullptr) *type = read_type;
    if (at != nullptr) *at = here;
    if (body != nullptr) *body = std::move(bytes);
    return true;
  }
}

namespace {

bool IsNamedTopLevelItem(const std::vector<uint8_t>& body, const unsigned char* name) {
  if (body.size() < 120 || name == nullptr || name[0] > 63) return false;
  uint32_t flags;
  std::memcpy(&flags, body.data(), 4);
  return (flags & kTopLevelItemFlag) != 0 && body[56] == name[0] &&
         std::memcmp(&body[57], name + 1, name[0]) == 0;
}

}  // namespace

bool find_item_location(LibraryRecordFile& f, const unsigned char* name, RecordLocation* at) {
  rewind_library_file(f);
  std::vector<uint8_t> body;
  RecordLocation here;
  while (next_floater_record(f, nullptr, &here, &body))
    if (IsNamedTopLevelItem(body, name)) {
      if (at != nullptr) *at = here;
      return true;
    }
  if (at != nullptr) *at = kNoRecord;
  return false;
}

bool find_item_by_name(LibraryRecordFile& f, const unsigned char* name,
                       std::vector<uint8_t>* body) {
  RecordLocation at;
  return find_item_location(f, name, &at) && read_library_record(f, at, nullptr, body);
}

bool get_item_thumbnail(LibraryRecordFile& f, const unsigned char* name,
                        std::vector<uint8_t>* body) {
  std::vector<uint8_t> item;
  if (!find_item_by_name(f, name, &item)) return false;
  RecordLocation thumbnail;
  std::memcpy(&thumbnail.block, &item[40], 4);
  std::memcpy(&thumbnail.offset, &item[44], 4);
  uint32_t type = 0;
  std::vector<uint8_t> found;
  if (!read_library_record(f, thumbnail, &type, &found) || type != kThumbnailRecordType)
    return false;
  if (body != nullptr) *body = std::move(found);
  return true;
}

void record_body_to_host(uint32_t type, uint8_t* body, size_t size) {
  SwapBody(type, body, size);
}

void record_body_to_file(uint32_t type, uint8_t* body, size_t size) {
  SwapBody(type, body, size);
}
