// Record streams: where script records go while they are written and where
// they come from while they are read: a chain of resources in a resource
// file (chunks of up to 64 KB with consecutive ids, the first under 'RECS'
// or 'BLKS', the others under 'RECC' or 'BLKC'; a record may straddle two
// chunks), or a block of memory that grows by 64 KB. A memory stream can
// also be opened over stored bytes for reading.
//
// Writing: create_record_stream appends the stream to the list of open
// streams; write_session_record appends a piece converted by its swap kind
// (ScriptRecord.h) and leaves the caller's piece unchanged;
// finish_record_stream unlinks it. Reading: session_get_bytes reads and
// converts pieces; headers are checked so that a handler never reads past
// its record.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/scriptcore/ScriptRecord.h"

struct SessionDataFile;
struct SessionEntryStream;

// Stream flags.
enum : uint16_t {
  kStreamWriteFailed = 0x0001,
  kStreamWriting = 0x0002,
  kStreamFirstChunkNext = 0x0004,
  kStreamChainEnded = 0x0008,
  kStreamBufferHoldsChunk = 0x0010,
  kStreamOutOfMemory = 0x0020,
  kStreamRecording = 0x0040,
  kStreamCompactHeaders = 0x0100,
};

enum class StreamMedium : int16_t { kResourceChain = 0, kSessionEntry = 1, kMemory = 2 };
// What a resource chain holds: scripts ('RECS'/'RECC') or brush looks
// ('BLKS'/'BLKC').
enum class ChainKind : int16_t { kScript = 1, kLook = 2, kScriptFromText = 3 };

inline constexpr int32_t kRecordStreamChunkBytes = 65536;

struct record_stream {
  uint16_t flags = 0;
  StreamMedium medium = StreamMedium::kMemory;
  std::vector<uint8_t> block;  // memory medium: the bytes; size() is the capacity
  int32_t write_position = 0;  // next free byte (writing)
  int32_t room = 0;            // free bytes left in the block (writing)
  int32_t read_position = 0;   // next byte to read (reading)
  int32_t bytes_left = 0;      // bytes still to be read (reading)
  int32_t limit = 0;           // end of the data (reading)
  int32_t record_end = -1;     // end of the record being read, -1 between records
  bool linked = false;         // in the list of open streams
  // Resource chains.
  int16_t resource_file = 0;  // reference number of the file holding the chain
  int16_t next_id = 0;        // id of the next chunk written
  int16_t first_id = 0;       // id of the first chunk
  uint32_t first_type = 0;
  uint32_t further_type = 0;
  // Session entries: the entry's cursor in its session data file.
  std::shared_ptr<SessionEntryStream> session;
};

// A new stream open for writing, appended to the open list; null when the
// medium is not available or memory cannot be had. A session entry is made
// by create_session_record_stream.
record_stream* create_record_stream(StreamMedium medium);
// A stream recording into a new entry of an open, writable session data
// file (the entry is flagged as being recorded); `automatic` for the
// automatic session, whose full blocks go by the double-buffered write.
// Null when the file has no room.
record_stream* create_session_record_stream(SessionDataFile* file, bool automatic);
// A stream reading entry `index` of a session data file.
record_stream* open_session_record_stream(SessionDataFile* file, int16_t index);
// A reader of the entry `recorder` is writing, from the recorder's present
// position: it reads what is recorded after that as far as it has got, then
// reports the end (and later reads what follows).
// Null unless `recorder` records into a session entry.
record_stream* open_live_record_stream(record_stream* recorder);
// A stream writing a new chain into the open resource file `resource_file`:
// its first id is one above the highest id of both chunk types in the file
// (0 in an empty file for kScript, 1 otherwise). Null when the file is not
// open or memory cannot be had.
record_stream* create_chain_record_stream(ChainKind kind, int16_t resource_file);
// A stream reading the chain that starts with chunk `first_id`; null when
// that chunk is not in the file.
record_stream* open_chain_record_stream(ChainKind kind, int16_t resource_file, int16_t first_id);
// Appends one piece of `count` in-memory bytes converted by `kind`.
void write_session_record(record_stream* stream, const void* piece, int32_t count, int16_t kind);
// Ends writing: a memory block is shrunk to the bytes written, a session
// entry's last block and the file's head are written; the stream leaves the
// open list. The caller then takes the bytes (memory) and frees
// the stream.
void finish_record_stream(record_stream* stream);
// The bytes a finished memory stream holds.
const std::vector<uint8_t>& record_stream_bytes(const record_stream* stream);
// Removes what a finished stream stored: a chain's chunks from the first id
// up to the last written (nothing to do for memory).
void discard_record_stream(record_stream* stream);

// A memory stream over stored records, open for reading (not linked).
record_stream* open_memory_record_stream(std::vector<uint8_t> bytes, bool compact_headers = false);

// Reads `count` in-memory bytes of that kind (a null destination skips).
// 0 on success, 1 at the end of the data (nothing read), -1 for a bad
// header or a piece that runs past its record (the message, such as
// "session_get_bytes: bad token type", is kept for last_record_stream_error).
int16_t session_get_bytes(record_stream* stream, void* destination, int32_t count, int16_t kind);
// Reads and drops the rest of the record whose header was read last.
bool skip_record_payload(record_stream* stream, const bw::scriptcore::ScriptRecordHeader& header);
// Reads the record's whole payload raw; 0 on success.
int16_t read_record_payload(record_stream* stream, const bw::scriptcore::ScriptRecordHeader& header,
                            std::vector<uint8_t>* payload);
// Reads a record's padded length-prefixed string payload into `out` (at
// most 255 characters); 0 on success.
int16_t read_string_payload(record_stream* stream, const bw::scriptcore::ScriptRecordHeader& header,
                            std::string* out);
// Position of the next byte to read.
int32_t record_stream_tell(const record_stream* stream);
// Moves the read position (within the data); false when outside it.
bool seek_record_stream(record_stream* stream, int32_t position);
// Unlinks the stream from the open list and releases its bytes; the caller
// frees the object.
void close_record_stream(record_stream* stream);
// Closes and frees every stream of the open list.
void close_all_record_streams();

// The open streams, in list order.
const std::vector<record_stream*>& open_record_streams();

// The last reader message ("session_get_bytes: bad token type" etc.); empty
// when none.
const std::string& last_record_stream_error();

// --- Recording (every open stream flagged writing and recording) ---

// Sets the suspended flag and returns its previous value.
bool suspend_script_recording();
void restore_script_recording(bool saved);
bool script_recording_suspended();
// Whether the library recorders write the bodies of the items a choice
// names before the choice, so that playing the script elsewhere can make a
// missing item (off until switched on).
void set_recording_item_bodies(bool on);
bool recording_item_bodies();

void WriteScriptField(const void* piece, int32_t count, int16_t kind);
// Hands every stream recording now to `write` (none while recording is
// suspended), for records that a stream writer builds.
void for_each_recording_stream(void (*write)(record_stream* stream));
void record_simple_command(int16_t type);
void record_command_flags(int16_t type, uint16_t flags);
// The 16-bit parameter record {6, index, 10} is the document's
// record_command_int16 (app/document/layers/LayerAttributes.h), which
// writes through WriteScriptField; there the name record_command_int32
// means a plain record of a type, so the 32-bit parameter record is:
void record_parameter_int32(int16_t parameter, int32_t value);
// A length-prefixed string in a 256-byte buffer; when the length byte and
// characters are odd in number a zero pad byte is stored after them in the
// caller's buffer.
void record_pstring(int16_t type, uint8_t text[256]);
void record_string(int16_t type, const char* text);

// The same writers on one given stream.
void stream_simple_command(record_stream* stream, int16_t type);
void stream_command_flags(record_stream* stream, int16_t type, uint16_t flags);
void stream_command_int16(record_stream* stream, int16_t parameter, int16_t value);
void stream_command_int32(record_stream* stream, int16_t parameter, int32_t value);
void stream_pstring(record_stream* stream, int16_t type, uint8_t text[256]);
void stream_string(record_stream* stream, int16_t type, const char* text);

// Closes every stream and clears the recording state (tests).
void reset_record_streams_for_tests();
