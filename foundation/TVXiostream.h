// The foundation's streams.
//
// TVXiostream defines a byte interface (Tell, Seek, Read, Get, Putback, Write)
// and, on top of it, a text form of characters, integers, reals and strings.
// The kinds supply the bytes:
//   TVXstrstream       memory (a caller's buffer, a text read in place, or a
//                      growable buffer of its own)
//   TVXByteSwapStream  memory, numbers and strings as big-endian binary
//   TVXResourceStream  a byte-swapping stream over one resource's data
//   TVXfstream         a buffered file stream that writes paths relative to
//                      its own file
//   countstream        measures what a sequence of writes would produce
// Failures set the fail bit of the state word; nothing throws.
//
// Text grammar. Items are separated by the delimiter set (space, line feed,
// carriage return, tab). Tokens (strings) may be quoted with '"', with '\'
// making the next character literal; at most 256 bytes are taken per token.
// Integers are decimal with an optional sign; reals are
// [sign] digits [. digits] [(e|E) [sign] digits] followed by any run of ':'
// and '/', which is consumed.
//
// Numbers: the 32-bit `long` of this design is int32_t here.
#pragma once

#include "foundation/VXStatus.h"

#include <cstddef>
#include <cstdint>

class TVXString;
class TVXStringUTF8;
class IVXFile;
class TVXResource;
class TVXiostreamContext;

class TVXiostream {
 public:
  using Manipulator = TVXiostream& (*)(TVXiostream&);

  // State bits.
  static constexpr uint32_t kEnd = 1;
  static constexpr uint32_t kFail = 2;
  // Access-mode bits.
  static constexpr uint8_t kRead = 1;
  static constexpr uint8_t kWrite = 2;
  static constexpr uint8_t kKeepFileMode = 0x20;  // file stream: keep the file's own mode
  static constexpr uint8_t kNoCreate = 0x40;      // file stream: never create a missing file
  // Seek origins.
  static constexpr int kFromStart = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;  // the offset is a distance back from the end
  // Most bytes a token read stores.
  static constexpr int32_t kMaxToken = 256;

  TVXiostream();
  TVXiostream(const TVXiostream&) = delete;
  TVXiostream& operator=(const TVXiostream&) = delete;
  virtual ~TVXiostream();

  virtual int32_t Tell() = 0;
  virtual void Seek(int64_t offset, int origin) = 0;
  virtual void Read(void* destination, int32_t count) = 0;
  virtual void Get(char& c);
  virtual void Putback(char c) = 0;
  virtual void Write(const void* source, int32_t count) = 0;

  // Words go into arrays (whose size the stream honours) or through
  // ReadWord with an explicit capacity; a bare pointer carries no size and is
  // not accepted.
  virtual TVXiostream& operator>>(char& c);
  virtual TVXiostream& operator>>(unsigned char& c);
  virtual TVXiostream& operator>>(bool& b);
  virtual TVXiostream& operator>>(int32_t& v);
  virtual TVXiostream& operator>>(uint32_t& v);
  virtual TVXiostream& operator>>(int16_t& v);
  virtual TVXiostream& operator>>(uint16_t& v);
  virtual TVXiostream& operator>>(float& v);
  virtual TVXiostream& operator>>(double& v);
  virtual TVXiostream& operator>>(TVXString& s);
  virtual TVXiostream& operator>>(Manipulator m);
  virtual TVXiostream& operator<<(const char* text);
  virtual TVXiostream& operator<<(const unsigned char* text);
  virtual TVXiostream& operator<<(const signed char* text);
  virtual TVXiostream& operator<<(char c);
  virtual TVXiostream& operator<<(unsigned char c);
  virtual TVXiostream& operator<<(int32_t v);
  virtual TVXiostream& operator<<(uint32_t v);
  virtual TVXiostream& operator<<(int16_t v);
  virtual TVXiostream& operator<<(uint16_t v);
  virtual TVXiostream& operator<<(float v);
  virtual TVXiostream& operator<<(double v);
  virtual TVXiostream& operator<<(const TVXString& s);
  virtual TVXiostream& operator<<(Manipulator m);
  virtual TVXiostream& operator>>(TVXStringUTF8& s);
  virtual TVXiostream& operator<<(const TVXStringUTF8& s);
  // A context from which the stream can be opened again here; null for kinds
  // without one.
  virtual TVXiostreamContext* CreateContext();

  template <size_t N>
  TVXiostream& operator>>(char (&word)[N]) {
    ReadWord(word, N);
    return *this;
  }
  template <size_t N>
  TVXiostream& operator>>(unsigned char (&word)[N]) {
    ReadWord(reinterpret_cast<char*>(word), N);
    return *this;
  }
  // Reads a word (characters up to a delimiter, a NUL or the end) into
  // `capacity` bytes, terminator included; the rest of a longer word stays in
  // the stream.
  virtual void ReadWord(char* word, size_t capacity);

  // State.
  bool good() const { return state_ == 0; }
  bool eof() const { return (state_ & kEnd) != 0; }
  bool fail() const { return (state_ & kFail) != 0; }
  void clear(uint32_t value = 0) { state_ = value; }
  void setstate(uint32_t bits) { state_ |= bits; }
  void Fail(VXStatus reason = kVXErrGeneral);
  uint32_t rdstate() const { return state_; }

  int32_t precision(int32_t n);
  int32_t precision() const { return precision_; }
  int32_t width(int32_t n);
  int32_t width() const { return width_; }
  uint32_t flags() const { return formatFlags_; }
  void setf(uint32_t bits) { formatFlags_ |= bits; }
  void unsetf(uint32_t bits) { formatFlags_ &= ~bits; }
  void setf(uint32_t bits, uint32_t mask) { formatFlags_ = (formatFlags_ & ~mask) | (bits & mask); }
  void SetLowFlags1() { setf(1, 3); }
  void SetLowFlags2() { setf(2, 3); }

  uint8_t AccessMode() const { return accessMode_; }
  int32_t LastCount() const { return lastCount_; }
  // The delimiter set: a NUL-terminated text the caller keeps alive.
  void SetDelimiters(const char* set) { delimiters_ = set; }
  bool IsDelimiter(char c) const;

  // Attaches a private copy of `size` bytes under `key` (replacing one made
  // earlier); kVXErrNoMemory when it cannot be made.
  VXStatus SetData(uint32_t key, const void* data, uint32_t size);
  void* GetData(uint32_t key) const;

  // The size of the stream, found by seeking to the end and back.
  int32_t GetSize();

  // Reads a line into `buffer` (max + 1 bytes): characters up to `delimiter`,
  // `max` characters or the end, then a terminator. A line-feed delimiter
  // also ends on carriage return and consumes a CR LF or LF CR pair. Returns
  // the character that ended the line (line feed for a pair), 0 when the line
  // ended at `max` or at the end; the last count is the characters stored,
  // plus one for a consumed pair.
  int GetLine(char* buffer, int32_t max, char delimiter = '\n');
  // As GetLine, but the delimiter stays in the stream.
  int GetUntil(char* buffer, int32_t max, char delimiter = '\n');

 protected:
  // Skips delimiters; false at the end (nothing left to work on).
  bool SkipDelimiters(char& c);
  // Get that answers false at the end.
  bool Next(char& c);
  // Token text (quoted or not) into `out`; answers its length.
  int32_t ReadToken(char* out);
  void WriteQuoted(const char* bytes, size_t length);
  void WriteUnsigned(uint32_t v);
  void WriteSigned(int32_t v);
  // Text integer reads: the value's magnitude and sign; false when nothing
  // (or nothing valid) was read. A magnitude above `positiveMax`, or above
  // `negativeMax` after a minus sign, is read to its last digit and fails
  // the stream: a number the type cannot hold is not taken wrapped.
  bool ReadInteger(bool isSigned, uint32_t& magnitude, int32_t& sign, uint32_t positiveMax,
                   uint32_t negativeMax);

  uint32_t formatFlags_ = 0;
  uint32_t state_ = 0;
  uint8_t accessMode_ = 0;
  int32_t precision_ = 8;
  int32_t width_ = 12;
  int32_t lastCount_ = 0;
  const char* delimiters_;
  struct Attached {
    uint32_t key;
    void* data;
  };
  // Pairs stored as bytes (pool blocks are only 4-byte aligned).
  uint8_t* attached_ = nullptr;
  uint32_t attachedCount_ = 0;
};

// Memory stream.
class TVXstrstream : public TVXiostream {
 public:
  // Growable: a 4096-byte buffer of its own; nothing to read yet (end).
  TVXstrstream();
  // Reads a NUL-terminated text in place. The text is never written:
  // Putback only steps back over it.
  explicit TVXstrstream(const char* text);
  // A caller's buffer of `size` bytes (size 0: a NUL-terminated text). A null
  // buffer with a size, or a size of 0 or less for writing, fails.
  TVXstrstream(char* buffer, int32_t size, uint8_t accessMode);
  ~TVXstrstream() override;

  int32_t Tell() override;
  void Seek(int64_t offset, int origin) override;
  void Read(void* destination, int32_t count) override;
  void Get(char& c) override;
  void Putback(char c) override;
  void Write(const void* source, int32_t count) override;
  using TVXiostream::operator>>;
  using TVXiostream::operator<<;
  // Memory streams cannot flush: fails.
  virtual VXStatus Flush();

  // The buffer start; an owned buffer passes to the caller (free it with
  // VXMemMgr::DisposePtr) and the stream's size becomes 0.
  char* TakeBuffer();
  // The buffer size when readable; otherwise fails and answers 0.
  int32_t Size();
  const char* Start() const { return start_; }

 protected:
  char* start_ = nullptr;
  int32_t size_ = 0;
  char* position_ = nullptr;
  char* owned_ = nullptr;
  bool readOnly_ = false;
};

// Binary big-endian numbers and length-prefixed strings over memory.
//
// Strings carry a 4-byte big-endian length for growable strings and strings
// of more than 255 bytes' capacity, else a 1-byte length, decided by the kind
// of string on both sides. Floats and doubles are written and read
// big-endian.
class TVXByteSwapStream : public TVXstrstream {
 public:
  TVXByteSwapStream();
  TVXByteSwapStream(const void* buffer, int32_t size);
  ~TVXByteSwapStream() override;

  using TVXiostream::operator>>;
  using TVXiostream::operator<<;
  TVXiostream& operator>>(char& c) override;
  TVXiostream& operator>>(unsigned char& c) override;
  TVXiostream& operator>>(int32_t& v) override;
  TVXiostream& operator>>(uint32_t& v) override;
  TVXiostream& operator>>(int16_t& v) override;
  TVXiostream& operator>>(uint16_t& v) override;
  TVXiostream& operator>>(float& v) override;
  TVXiostream& operator>>(double& v) override;
  TVXiostream& operator>>(TVXString& s) override;
  TVXiostream& operator<<(char c) override;
  TVXiostream& operator<<(unsigned char c) override;
  TVXiostream& operator<<(int32_t v) override;
  TVXiostream& operator<<(uint32_t v) override;
  TVXiostream& operator<<(int16_t v) override;
  TVXiostream& operator<<(uint16_t v) override;
  TVXiostream& operator<<(float v) override;
  TVXiostream& operator<<(double v) override;
  TVXiostream& operator<<(const TVXString& s) override;

  // Longest string a read accepts; a longer stored length fails the stream.
  static constexpr uint32_t kMaxStringLength = 1u << 24;

 private:
  bool ReadExact(void* destination, int32_t count);
};

// A byte-swapping stream over one resource's data.
class TVXResourceStream : public TVXByteSwapStream {
 public:
  explicit TVXResourceStream(TVXResource* entry);
  TVXResourceStream(const void* buffer, int32_t size);
  TVXResourceStream();
  ~TVXResourceStream() override;

  TVXResource* Entry() const { return entry_; }

 private:
  TVXResource* entry_ = nullptr;
};

// Buffered file stream.
class TVXfstream : public TVXiostream {
 public:
  TVXfstream();
  TVXfstream(const TVXStringUTF8& path, uint8_t accessMode, int32_t bufferSize,
             bool* created = nullptr);
  TVXfstream(IVXFile* file, uint8_t accessMode, int32_t bufferSize, bool* created = nullptr);
  ~TVXfstream() override;

  int32_t Tell() override;
  void Seek(int64_t offset, int origin) override;
  void Read(void* destination, int32_t count) override;
  void Putback(char c) override;
  void Write(const void* source, int32_t count) override;
  using TVXiostream::operator>>;
  using TVXiostream::operator<<;
  // Paths: written relative to this stream's file, read back to full paths.
  TVXiostream& operator>>(TVXStringUTF8& s) override;
  TVXiostream& operator<<(const TVXStringUTF8& s) override;
  TVXiostreamContext* CreateContext() override;

  virtual VXStatus Open(const TVXStringUTF8& path, uint8_t accessMode, int32_t bufferSize,
                        bool* created = nullptr);
  virtual VXStatus Open(IVXFile* file, int32_t bufferSize, bool* created = nullptr);

  // Re-reads the file's length, drops the buffer unwritten and moves to the
  // end.
  void ReloadLength();
  void AddLength(int32_t n) { length_ += n; }
  IVXFile* File() const { return file_; }
  int32_t BufferCapacity() const { return capacity_; }

  // The relative path form (exposed for the context and tests): `path`
  // relative to the file path `base`, and back.
  static void MakeRelativePath(const TVXStringUTF8& path, const TVXStringUTF8& base,
                               TVXStringUTF8& out);
  static void ResolveRelativePath(const char* text, const TVXStringUTF8& base, TVXStringUTF8& out);

 private:
  bool Fill(int64_t at);
  bool FlushBuffer();
  bool NextWindow();
  bool PreviousWindow();
  void CloseFile();

  IVXFile* file_ = nullptr;
  char* buffer_ = nullptr;
  int32_t capacity_ = 0;
  int32_t valid_ = 0;
  int32_t index_ = 0;
  int64_t bufferOffset_ = 0;
  int64_t length_ = 0;
  bool dirty_ = false;
  bool loaded_ = false;
};

// Counts the bytes a sequence of writes produces.
class countstream : public TVXiostream {
 public:
  countstream() = default;
  ~countstream() override;
  int32_t Tell() override;
  void Seek(int64_t offset, int origin) override;
  void Read(void* destination, int32_t count) override;
  void Putback(char c) override;
  void Write(const void* source, int32_t count) override;
  using TVXiostream::operator>>;
  using TVXiostream::operator<<;
  uint32_t Size() const { return size_; }

 private:
  uint32_t size_ = 0;
  uint32_t position_ = 0;
};

class TVXiostreamContext {
 public:
  virtual ~TVXiostreamContext();
  // A new open stream at the remembered place; null when it cannot be made.
  virtual TVXiostream* CreateStream() = 0;
  // Reserved for kinds that hold more than a place; nothing for files.
  virtual void Invalidate() = 0;
};

class TVXfstreamContext : public TVXiostreamContext {
 public:
  TVXfstreamContext(const TVXStringUTF8& path, uint8_t accessMode, int32_t bufferSize,
                    int32_t position);
  ~TVXfstreamContext() override;
  TVXiostream* CreateStream() override;
  void Invalidate() override {}

  const TVXStringUTF8& Path() const;

 private:
  TVXStringUTF8* path_;
  uint8_t accessMode_;
  int32_t bufferSize_;
  int32_t position_;
};
