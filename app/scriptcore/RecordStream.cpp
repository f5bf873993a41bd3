#include "app/scriptcore/RecordStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/scriptcore/SessionDataFile.h"
#include "foundation/TVXResourceMap.h"
#include "foundation/TVXString.h"
#include "foundation/VXMemMgr.h"
#include "foundation/VXResourceFiles.h"
#include "platform/os/endian.h"

using namespace bw::scriptcore;

using bw::platform::FourCC;
using bw::platform::LoadBE16;
using bw::platform::LoadBE32;

namespace {

struct RecordingState {
  std::vector<record_stream*> open;
  bool suspended = false;
  bool item_bodies = false;
  std::string last_error;
};

RecordingState& state() {
  static RecordingState s;
  return s;
}

void unlink(record_stream* stream) {
  auto& open = state().open;
  open.erase(std::remove(open.begin(), open.end(), stream), open.end());
  stream->linked = false;
}

// Stores the first `size` bytes of the buffer as the chain's next chunk.
void store_chunk(record_stream* s, int32_t size) {
  TVXResourceMap* map = ResourceMapOf(s->resource_file);
  void* data = size > 0 ? VXMemMgr::NewPtr(static_cast<uint32_t>(size)) : nullptr;
  if (map == nullptr || data == nullptr) {
    if (data != nullptr) VXMemMgr::DisposePtr(data);
    s->flags |= kStreamWriteFailed;
    return;
  }
  std::memcpy(data, s->block.data(), static_cast<size_t>(size));
  const bool first = (s->flags & kStreamFirstChunkNext) != 0;
  const uint32_t type = first ? s->first_type : s->further_type;
  if (first) s->first_id = s->next_id;
  auto* chunk =
      new TVXResource(data, static_cast<uint32_t>(size), s->next_id, type, TVXString255());
  VXStatus st = map->Add(chunk);
  if (st == kVXNoErr) st = map->WriteResource(chunk);
  if (st == kVXNoErr) st = map->Detach(chunk);
  chunk->Release();  // detached: freed; still changed: the map keeps it
  if (st != kVXNoErr) s->flags |= kStreamWriteFailed;
  s->flags &= static_cast<uint16_t>(~kStreamFirstChunkNext);
  ++s->next_id;
}

// Appends stored bytes to the stream: a full chain chunk is stored and the
// buffer reused; a memory block grows by whole chunks.
void append_memory(record_stream* s, const uint8_t* bytes, int32_t count) {
  if (s->medium == StreamMedium::kSessionEntry) {
    if (s->session == nullptr || !session_write(s->session.get(), bytes, count))
      s->flags |= kStreamWriteFailed;
    else
      s->write_position += count;
    return;
  }
  while (count > 0) {
    if (s->room == 0 && s->medium == StreamMedium::kResourceChain) {
      store_chunk(s, s->write_position);
      if ((s->flags & kStreamWriteFailed) != 0) return;
      s->write_position = 0;
      s->room = kRecordStreamChunkBytes;
    } else if (s->room == 0) {
      try {
        s->block.resize(s->block.size() + kRecordStreamChunkBytes);
      } catch (const std::bad_alloc&) {
        s->flags |= kStreamWriteFailed | kStreamOutOfMemory;
        return;
      }
      s->room = kRecordStreamChunkBytes;
    }
    const int32_t n = std::min(count, s->room);
    std::memcpy(s->block.data() + s->write_position, bytes, static_cast<size_t>(n));
    s->write_position += n;
    s->room -= n;
    bytes += n;
    count -= n;
  }
}

bool fail(const char* message) {
  state().last_error = message;
  return false;
}

// Takes `count` stored bytes from the stream; false at the end of the data.
bool take(record_stream* s, uint8_t* out, int32_t count) {
  if (count > s->limit - s->read_position) return false;
  if (s->medium == StreamMedium::kSessionEntry) {
    if (s->session == nullptr || !session_read_bytes(s->session.get(), out, count)) return false;
    s->read_position += count;
    s->bytes_left = s->limit - s->read_position;
    return true;
  }
  if (out != nullptr && count > 0)
    std::memcpy(out, s->block.data() + s->read_position, static_cast<size_t>(count));
  s->read_position += count;
  s->bytes_left = s->limit - s->read_position;
  return true;
}

bool recording_target(const record_stream* s) {
  return (s->flags & (kStreamWriting | kStreamRecording)) == (kStreamWriting | kStreamRecording);
}

// Hands one piece to every recording stream.
template <typename F>
void each_recording_stream(F&& write) {
  if (state().suspended) return;
  // By index: a write neither links nor unlinks a stream.
  const std::vector<record_stream*>& streams = state().open;
  for (size_t i = 0; i < streams.size(); ++i)
    if (recording_target(streams[i])) write(streams[i]);
}

void write_header(record_stream* s, int16_t type, uint16_t flags, int32_t length) {
  const ScriptRecordHeader h{type, flags, length};
  write_session_record(s, &h, sizeof h, kSwapHeader);
}

// Pads a length-prefixed string to even size in the caller's buffer.
int32_t pstring_size(uint8_t text[256]) {
  int32_t n = text[0] + 1;
  if ((n & 1) != 0) {
    text[n] = 0;  // n <= 255 here, inside the buffer
    ++n;
  }
  return n;
}

void chain_types(ChainKind kind, record_stream* s) {
  const bool script = kind == ChainKind::kScript || kind == ChainKind::kScriptFromText;
  s->first_type = script ? FourCC("RECS") : FourCC("BLKS");
  s->further_type = script ? FourCC("RECC") : FourCC("BLKC");
}

// Appends the data of one chunk to a reading stream; false when absent.
bool load_chunk(record_stream* s, TVXResourceMap* map, uint32_t type, int16_t id) {
  TVXResource* chunk = nullptr;
  if (map->Get(type, id, &chunk, true) != kVXNoErr || chunk == nullptr) return false;
  const auto* data = static_cast<const uint8_t*>(chunk->Data());
  bool ok = static_cast<uint64_t>(s->block.size()) + chunk->Size() <= INT32_MAX;
  if (ok && data != nullptr) s->block.insert(s->block.end(), data, data + chunk->Size());
  chunk->Release();
  return ok;
}

}  // namespace

record_stream* create_chain_record_stream(ChainKind kind, int16_t resource_file) {
  TVXResourceMap* map = ResourceMapOf(resource_file);
  if (map == nullptr || !map->HasMap()) return nullptr;
  record_stream probe;
  chain_types(kind, &probe);
  int32_t highest = kind == ChainKind::kScript ? -1 : 0;
  for (uint32_t type : {probe.first_type, probe.further_type}) {
    for (int32_t i = 1; i <= map->CountOf(type); ++i) {
      TVXResource* r = nullptr;
      if (map->GetByIndex(type, i, &r, false) != kVXNoErr || r == nullptr) continue;
      highest = std::max<int32_t>(highest, r->Id());
      r->Release();
    }
  }
  if (highest >= INT16_MAX) return nullptr;  // no id left above the others
  record_stream* s = create_record_stream(StreamMedium::kMemory);
  if (s == nullptr) return nullptr;
  s->medium = StreamMedium::kResourceChain;
  s->resource_file = resource_file;
  chain_types(kind, s);
  s->next_id = static_cast<int16_t>(highest + 1);
  s->first_id = s->next_id;
  return s;
}

record_stream* open_chain_record_stream(ChainKind kind, int16_t resource_file, int16_t first_id) {
  TVXResourceMap* map = ResourceMapOf(resource_file);
  if (map == nullptr) return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  chain_types(kind, s);
  s->medium = StreamMedium::kResourceChain;
  s->resource_file = resource_file;
  s->first_id = first_id;
  if (!load_chunk(s, map, s->first_type, first_id)) {
    delete s;
    return nullptr;
  }
  for (int32_t id = first_id + 1; id <= INT16_MAX; ++id)
    if (!load_chunk(s, map, s->further_type, static_cast<int16_t>(id))) break;
  s->next_id = static_cast<int16_t>(first_id);
  s->limit = static_cast<int32_t>(s->block.size());
  s->bytes_left = s->limit;
  s->flags |= kStreamChainEnded;
  return s;
}

record_stream* create_record_stream(StreamMedium medium) {
  if (medium != StreamMedium::kMemory) return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  try {
    s->block.assign(kRecordStreamChunkBytes, 0);
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  s->flags = kStreamWriting | kStreamFirstChunkNext | kStreamBufferHoldsChunk;
  s->medium = medium;
  s->room = kRecordStreamChunkBytes;
  state().open.push_back(s);
  s->linked = true;
  return s;
}

namespace {

// The entry cursor of a session stream: it gives up its use of the file
// when the stream goes.
bool make_session_cursor(record_stream* s) {
  try {
    s->session =
        std::shared_ptr<SessionEntryStream>(new SessionEntryStream, [](SessionEntryStream* cursor) {
          close_session_entry_stream(cursor);
          delete cursor;
        });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

record_stream* create_session_record_stream(SessionDataFile* file, bool automatic) {
  if (file == nullptr) return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  if (!make_session_cursor(s)) {
    delete s;
    return nullptr;
  }
  if (!create_session_entry_stream(file, s->session.get())) {
    delete s;
    return nullptr;
  }
  s->session->automatic = automatic;
  s->medium = StreamMedium::kSessionEntry;
  s->flags = kStreamWriting;
  state().open.push_back(s);
  s->linked = true;
  return s;
}

record_stream* open_session_record_stream(SessionDataFile* file, int16_t index) {
  if (file == nullptr) return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  if (!make_session_cursor(s)) {
    delete s;
    return nullptr;
  }
  if (!open_session_entry_stream(file, s->session.get(), index)) {
    delete s;
    return nullptr;
  }
  s->medium = StreamMedium::kSessionEntry;
  s->limit = get_session_entry_length(file, index);
  s->bytes_left = s->limit;
  return s;
}

record_stream* open_live_record_stream(record_stream* recorder) {
  if (recorder == nullptr || recorder->medium != StreamMedium::kSessionEntry ||
      recorder->session == nullptr)
    return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  if (!make_session_cursor(s) || !attach_live_reader(s->session.get(), recorder->session.get())) {
    delete s;
    return nullptr;
  }
  s->medium = StreamMedium::kSessionEntry;
  // The end is wherever the recording has got to.
  s->limit = INT32_MAX;
  s->bytes_left = s->limit;
  return s;
}

void write_session_record(record_stream* stream, const void* piece, int32_t count, int16_t kind) {
  if (stream == nullptr || (stream->flags & kStreamWriting) == 0 ||
      (stream->flags & kStreamWriteFailed) != 0)
    return;
  const int32_t size = stored_piece_size(kind, count);
  if (size < 0) return;
  uint8_t local[kStoredExtendedBlockBytes];
  std::vector<uint8_t> large;
  uint8_t* out = local;
  if (size > static_cast<int32_t>(sizeof local)) {
    large.resize(static_cast<size_t>(size));
    out = large.data();
  }
  // Converted into a copy: the caller's piece is never touched.
  if (!store_piece(piece, count, kind, out)) return;
  append_memory(stream, out, size);
}

void finish_record_stream(record_stream* stream) {
  if (stream == nullptr) return;
  if (stream->medium == StreamMedium::kSessionEntry) {
    if (stream->session != nullptr && (stream->flags & kStreamWriting) != 0) {
      // The entry is no longer being recorded.
      clear_session_entry_flags(stream->session->file, stream->session->entry,
                                kSessionEntryRecording);
      if (!flush_session_stream(stream->session.get()) ||
          !flush_session_head(stream->session->file))
        stream->flags |= kStreamWriteFailed;
    }
    stream->flags &= static_cast<uint16_t>(~(kStreamWriting | kStreamRecording));
    if (stream->linked) unlink(stream);
    return;
  }
  if ((stream->flags & kStreamWriting) != 0 && stream->medium == StreamMedium::kResourceChain) {
    // A chain ends with what the buffer holds; an empty buffer stores nothing.
    if (stream->write_position > 0 && (stream->flags & kStreamWriteFailed) == 0)
      store_chunk(stream, stream->write_position);
    std::vector<uint8_t>().swap(stream->block);
    stream->write_position = 0;
    stream->room = 0;
    stream->flags &= static_cast<uint16_t>(~(kStreamWriting | kStreamRecording));
  } else if ((stream->flags & kStreamWriting) != 0) {
    stream->block.resize(static_cast<size_t>(stream->write_position));
    stream->block.shrink_to_fit();
    stream->room = 0;
    stream->flags &= static_cast<uint16_t>(~(kStreamWriting | kStreamRecording));
  }
  if (stream->linked) unlink(stream);
}

const std::vector<uint8_t>& record_stream_bytes(const record_stream* stream) {
  return stream->block;
}

void discard_record_stream(record_stream* stream) {
  if (stream == nullptr || stream->medium != StreamMedium::kResourceChain) return;
  if ((stream->flags & kStreamFirstChunkNext) != 0) return;  // nothing was stored
  TVXResourceMap* map = ResourceMapOf(stream->resource_file);
  if (map == nullptr) return;
  for (int32_t id = stream->first_id; id < stream->next_id; ++id) {
    const uint32_t type = id == stream->first_id ? stream->first_type : stream->further_type;
    TVXResource* chunk = nullptr;
    if (map->Get(type, static_cast<int16_t>(id), &chunk, false) != kVXNoErr || chunk == nullptr)
      continue;
    map->Remove(chunk);
    chunk->Release();
  }
}

record_stream* open_memory_record_stream(std::vector<uint8_t> bytes, bool compact_headers) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  auto* s = new (std::nothrow) record_stream;
  if (s == nullptr) return nullptr;
  s->block = std::move(bytes);
  s->medium = StreamMedium::kMemory;
  s->limit = static_cast<int32_t>(s->block.size());
  s->bytes_left = s->limit;
  if (compact_headers) s->flags |= kStreamCompactHeaders;
  return s;
}

int16_t session_get_bytes(record_stream* stream, void* destination, int32_t count, int16_t kind) {
  if (stream == nullptr) return 1;
  if (kind == kSwapHeader) {
    if (count != kScriptRecordHeaderBytes) return fail("session_get_bytes: bad count"), -1;
    ScriptRecordHeader h;
    if ((stream->flags & kStreamCompactHeaders) != 0) {
      uint8_t compact[4];
      if (!take(stream, compact, 4)) return 1;
      h.type = compact[0];
      h.flags = compact[1];
      int32_t length = static_cast<int16_t>(LoadBE16(compact + 2));
      if (length == -1) {
        uint8_t wide[4];
        if (!take(stream, wide, 4)) return 1;
        length = static_cast<int32_t>(LoadBE32(wide));
      }
      // The stored length does not count the four compact header bytes.
      h.length = length > INT32_MAX - 4 ? -1 : length + 4;
    } else {
      uint8_t stored[8];
      if (!take(stream, stored, 8)) return 1;
      load_piece(stored, 8, kSwapHeader, &h);
    }
    if (h.type < 0 || h.type >= kScriptRecordTypeCount)
      return fail("session_get_bytes: bad token type"), -1;
    if ((static_cast<uint32_t>(h.length) & 0xFF000001u) != 0 || h.length < kScriptRecordHeaderBytes)
      return fail("session_get_bytes: bad token length"), -1;
    stream->record_end = stream->read_position + h.length - kScriptRecordHeaderBytes;
    if (destination != nullptr) std::memcpy(destination, &h, sizeof h);
    return 0;
  }
  const int32_t size = stored_piece_size(kind, count);
  if (size < 0) return fail("session_get_bytes: bad piece"), -1;
  if (stream->record_end >= 0 && size > stream->record_end - stream->read_position)
    return fail("session_get_bytes: piece runs past its record"), -1;
  if (size > stream->limit - stream->read_position) return 1;
  if (destination == nullptr) return take(stream, nullptr, size) ? 0 : 1;
  if (stream->medium != StreamMedium::kSessionEntry) {
    const uint8_t* stored = stream->block.data() + stream->read_position;
    load_piece(stored, count, kind, destination);
    take(stream, nullptr, size);
    return 0;
  }
  uint8_t local[kStoredExtendedBlockBytes];
  std::vector<uint8_t> large;
  uint8_t* stored = local;
  if (size > static_cast<int32_t>(sizeof local)) {
    large.resize(static_cast<size_t>(size));
    stored = large.data();
  }
  if (!take(stream, stored, size)) return 1;
  load_piece(stored, count, kind, destination);
  return 0;
}

bool skip_record_payload(record_stream* stream, const ScriptRecordHeader& header) {
  if (stream == nullptr) return true;
  int32_t rest = header.length - kScriptRecordHeaderBytes;
  if (stream->record_end >= 0) rest = stream->record_end - stream->read_position;
  rest = std::clamp(rest, 0, stream->limit - stream->read_position);
  take(stream, nullptr, rest);
  return true;
}

int16_t read_record_payload(record_stream* stream, const ScriptRecordHeader& header,
                            std::vector<uint8_t>* payload) {
  const int32_t n = header.length - kScriptRecordHeaderBytes;
  if (n < 0) return -1;
  payload->assign(static_cast<size_t>(n), 0);
  return n == 0 ? 0 : session_get_bytes(stream, payload->data(), n, kSwapRaw);
}

int16_t read_string_payload(record_stream* stream, const ScriptRecordHeader& header,
                            std::string* out) {
  std::vector<uint8_t> payload;
  const int16_t r = read_record_payload(stream, header, &payload);
  if (r != 0) return r;
  out->clear();
  if (payload.empty()) return 0;
  const size_t n = payload[0];
  if (n + 1 > payload.size()) return fail("read_string_payload: string longer than its record"), -1;
  out->assign(reinterpret_cast<const char*>(payload.data() + 1), n);
  return 0;
}

int32_t record_stream_tell(const record_stream* stream) {
  if (stream == nullptr) return 0;
  return (stream->flags & kStreamWriting) != 0 ? stream->write_position : stream->read_position;
}

bool seek_record_stream(record_stream* stream, int32_t position) {
  if (stream == nullptr || position < 0 || position > stream->limit) return false;
  if (stream->medium == StreamMedium::kSessionEntry &&
      (stream->session == nullptr || !seek_session_stream(stream->session.get(), position)))
    return false;
  stream->read_position = position;
  stream->bytes_left = stream->limit - position;
  stream->record_end = -1;
  return true;
}

void close_record_stream(record_stream* stream) {
  if (stream == nullptr) return;
  if (stream->linked) unlink(stream);
  if (stream->session != nullptr) {
    close_session_entry_stream(stream->session.get());
    stream->session.reset();
  }
  std::vector<uint8_t>().swap(stream->block);
  stream->flags &= static_cast<uint16_t>(~(kStreamWriting | kStreamRecording));
}

void close_all_record_streams() {
  const std::vector<record_stream*> streams = state().open;
  for (record_stream* s : streams) {
    close_record_stream(s);
    delete s;
  }
}

const std::vector<record_stream*>& open_record_streams() {
  return state().open;
}

const std::string& last_record_stream_error() {
  return state().last_error;
}

bool suspend_script_recording() {
  const bool was = state().suspended;
  state().suspended = true;
  return was;
}

void restore_script_recording(bool saved) {
  state().suspended = saved;
}

bool script_recording_suspended() {
  return state().suspended;
}

void set_recording_item_bodies(bool on) {
  state().item_bodies = on;
}
bool recording_item_bodies() {
  return state().item_bodies;
}

void WriteScriptField(const void* piece, int32_t count, int16_t kind) {
  each_recording_stream([&](record_stream* s) { write_session_record(s, piece, count, kind); });
}

void for_each_recording_stream(void (*write)(record_stream* stream)) {
  if (write != nullptr) each_recording_stream(write);
}

void stream_simple_command(record_stream* stream, int16_t type) {
  write_header(stream, type, 0, kScriptRecordHeaderBytes);
}
void stream_command_flags(record_stream* stream, int16_t type, uint16_t flags) {
  write_header(stream, type, flags, kScriptRecordHeaderBytes);
}
void stream_command_int16(record_stream* stream, int16_t parameter, int16_t value) {
  write_header(stream, 6, static_cast<uint16_t>(parameter), 10);
  write_session_record(stream, &value, 2, kSwapInt16);
}
void stream_command_int32(record_stream* stream, int16_t parameter, int32_t value) {
  write_header(stream, 5, static_cast<uint16_t>(parameter), 12);
  write_session_record(stream, &value, 4, kSwapInt32Value);
}
void stream_pstring(record_stream* stream, int16_t type, uint8_t text[256]) {
  const int32_t n = pstring_size(text);
  write_header(stream, type, 0, kScriptRecordHeaderBytes + n);
  write_session_record(stream, text, n, kSwapRaw);
}
void stream_string(record_stream* stream, int16_t type, const char* text) {
  const size_t length = std::strlen(text);
  if (length > static_cast<size_t>(kScriptRecordMaxLength - 16)) return;
  const int32_t n = static_cast<int32_t>(length) + ((length & 1) != 0 ? 1 : 2);
  write_header(stream, type, 0, kScriptRecordHeaderBytes + n);
  write_session_record(stream, text, static_cast<int32_t>(length), kSwapRaw);
  const uint8_t zeros[2] = {0, 0};
  write_session_record(stream, zeros, n - static_cast<int32_t>(length), kSwapRaw);
}

void record_simple_command(int16_t type) {
  each_recording_stream([&](record_stream* s) { stream_simple_command(s, type); });
}
void record_command_flags(int16_t type, uint16_t flags) {
  each_recording_stream([&](record_stream* s) { stream_command_flags(s, type, flags); });
}
void record_parameter_int32(int16_t parameter, int32_t value) {
  each_recording_stream([&](record_stream* s) { stream_command_int32(s, parameter, value); });
}
void record_pstring(int16_t type, uint8_t text[256]) {
  each_recording_stream([&](record_stream* s) { stream_pstring(s, type, text); });
}
void record_string(int16_t type, const char* text) {
  each_recording_stream([&](record_stream* s) { stream_string(s, type, text); });
}

void reset_record_streams_for_tests() {
  close_all_record_streams();
  state() = RecordingState{};
}
