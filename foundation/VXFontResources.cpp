#include "foundation/VXFontResources.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/Saturate.h"
#include "platform/os/endian.h"

namespace {

constexpr uint32_t kTagName = 0x6E616D65;  // 'name'
constexpr uint32_t kTagCmap = 0x636D6170;  // 'cmap'
constexpr uint32_t kTagHead = 0x68656164;  // 'head'
constexpr uint32_t kTagHhea = 0x68686561;  // 'hhea'
constexpr uint32_t kTagHmtx = 0x686D7478;  // 'hmtx'
constexpr uint32_t kTagLoca = 0x6C6F6361;  // 'loca'
constexpr uint32_t kTagGlyf = 0x676C7966;  // 'glyf'

constexpr int kMaxComponentDepth = 16;
// The work one glyph may cost: depth alone does not bound it (16 levels of 6
// components each are 6^16 component reads), so the components read and the
// points produced on the way are counted over the whole glyph.
constexpr uint32_t kMaxGlyphComponents = 4096;
constexpr uint32_t kMaxGlyphPointWork = 1u << 20;

// A bounds-checked window on big-endian bytes.
class Bytes {
 public:
  Bytes() = default;
  Bytes(const uint8_t* p, uint32_t n) : p_(p), n_(p != nullptr ? n : 0) {}

  uint32_t size() const { return n_; }
  const uint8_t* data() const { return p_; }
  bool Has(uint32_t at, uint32_t count) const { return at <= n_ && count <= n_ - at; }
  bool U8(uint32_t at, uint8_t& v) const {
    if (!Has(at, 1)) return false;
    v = p_[at];
    return true;
  }
  bool U16(uint32_t at, uint16_t& v) const {
    if (!Has(at, 2)) return false;
    v = bw::platform::LoadBE16(p_ + at);
    return true;
  }
  bool S16(uint32_t at, int16_t& v) const {
    uint16_t u;
    if (!U16(at, u)) return false;
    v = static_cast<int16_t>(u);
    return true;
  }
  bool U32(uint32_t at, uint32_t& v) const {
    if (!Has(at, 4)) return false;
    v = bw::platform::LoadBE32(p_ + at);
    return true;
  }
  Bytes Sub(uint32_t at, uint32_t count) const {
    return Has(at, count) ? Bytes(p_ + at, count) : Bytes();
  }

 private:
  const uint8_t* p_ = nullptr;
  uint32_t n_ = 0;
};

// Finds `tag` in a directory of `count` entries; the entry must describe a
// table inside `limit` bytes (no limit when `limit` is 0).
bool FindEntry(Bytes directory, uint16_t count, uint32_t tag, uint32_t limit,
               TVXSfntTableEntry& entry) {
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t t, sum, off, len;
    if (!directory.U32(i * 16, t) || !directory.U32(i * 16 + 4, sum) ||
        !directory.U32(i * 16 + 8, off) || !directory.U32(i * 16 + 12, len))
      return false;
    if (t != tag) continue;
    if (off > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
        len > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
      return false;
    if (limit != 0 && (off > limit || len > limit - off)) return false;
    entry.offset = static_cast<int32_t>(off);
    entry.length = static_cast<int32_t>(len);
    entry.checksum = static_cast<int32_t>(sum);
    return true;
  }
  return false;
}

// Whether the table `entry` describes lies inside the file of a streamed
// font. Its length comes from the file and is not trusted: the last byte
// must be readable before the table is allocated. An empty table counts as
// inside when its offset is at most the file's end, as for a loaded font.
bool StreamedTableInFile(const TVXSfntFont& font, const TVXSfntTableEntry& entry) {
  const auto offset = static_cast<uint32_t>(entry.offset);
  const auto length = static_cast<uint32_t>(entry.length);
  uint8_t probe = 0;
  if (length == 0) return font.read(offset, 0, &probe);
  return font.read(offset + length - 1, 1, &probe);  // both below 2^31: no wrap
}

// The table count and directory of a loaded font.
bool LoadedDirectory(const TVXSfntFont& font, uint16_t& count, Bytes& directory) {
  const Bytes all(font.data, font.size);
  if (!all.U16(font.base + 4, count)) return false;
  directory = all.Sub(font.base + 12, uint32_t(count) * 16);
  return directory.data() != nullptr || count == 0;
}

// Tables of one font, loaded or read on demand.
class SfntTables {
 public:
  SfntTables(const TVXSfntFont& font, bool loaded) : font_(font), loaded_(loaded) {}

  // False when the directory cannot be read (a read failure).
  bool Open() {
    if (loaded_) return LoadedDirectory(font_, count_, directory_);
    if (!font_.read) return false;
    uint8_t header[8];
    if (!font_.read(font_.base, 8, header)) return false;
    count_ = bw::platform::LoadBE16(header + 4);
    // The count comes from the file: the directory's last byte must be
    // readable before the directory is allocated.
    const uint64_t end = uint64_t(font_.base) + 12 + uint64_t(count_) * 16;
    uint8_t probe = 0;
    if (end > std::numeric_limits<uint32_t>::max() ||
        (count_ != 0 && !font_.read(uint32_t(end - 1), 1, &probe)))
      return false;
    try {
      directoryBytes_.resize(uint32_t(count_) * 16);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (count_ != 0 && !font_.read(font_.base + 12, uint32_t(count_) * 16, directoryBytes_.data()))
      return false;
    directory_ = Bytes(directoryBytes_.data(), static_cast<uint32_t>(directoryBytes_.size()));
    return true;
  }

  enum class Fetch { kFound, kAbsent, kFailed };

  // The table `tag` in `out` (its bytes kept in `storage` when read).
  Fetch Get(uint32_t tag, std::vector<uint8_t>& storage, Bytes& out) {
    if (loaded_) {
      uint32_t length = 0;
      const uint8_t* p = FindSfntTable(font_, tag, &length);
      if (p == nullptr) return Fetch::kAbsent;
      out = Bytes(p, length);
      return Fetch::kFound;
    }
    // A table outside the file is absent, as it is for a loaded font.
    TVXSfntTableEntry entry;
    if (!FindEntry(directory_, count_, tag, font_.size, entry) ||
        !StreamedTableInFile(font_, entry))
      return Fetch::kAbsent;
    if (!ReadSfntTable(font_, count_, directory_.data(), directory_.size(), tag, storage))
      return Fetch::kFailed;
    out = Bytes(storage.data(), static_cast<uint32_t>(storage.size()));
    return Fetch::kFound;
  }

 private:
  const TVXSfntFont& font_;
  bool loaded_;
  uint16_t count_ = 0;
  Bytes directory_;
  std::vector<uint8_t> directoryBytes_;
};

bool Matches(int32_t wanted, uint16_t actual) {
  return wanted == -1 || wanted == actual;
}

// Rounds n / d to the nearest integer (halves away from zero); d > 0.
int64_t RoundedDivide(int64_t n, int64_t d) {
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

}  // namespace

// --- Tables -------------------------------------------------------------------------

TVXSfntTableEntry FindSfntTableEntry(const TVXSfntFont& font, uint32_t tag) {
  TVXSfntTableEntry entry;
  uint16_t count = 0;
  Bytes directory;
  if (!LoadedDirectory(font, count, directory)) return entry;
  TVXSfntTableEntry found;
  if (FindEntry(directory, count, tag, font.size, found)) entry = found;
  return entry;
}

const uint8_t* FindSfntTable(const TVXSfntFont& font, uint32_t tag, uint32_t* length) {
  const TVXSfntTableEntry entry = FindSfntTableEntry(font, tag);
  if (entry.offset < 0) return nullptr;
  if (length != nullptr) *length = static_cast<uint32_t>(entry.length);
  return font.data + entry.offset;
}

bool ReadSfntTable(const TVXSfntFont& font, uint16_t tableCount, const uint8_t* directory,
                   uint32_t directoryBytes, uint32_t tag, std::vector<uint8_t>& table) {
  TVXSfntTableEntry entry;
  if (!font.read ||
      !FindEntry(Bytes(directory, directoryBytes), tableCount, tag, font.size, entry) ||
      !StreamedTableInFile(font, entry))
    return false;
  try {
    table.resize(static_cast<uint32_t>(entry.length));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (entry.length != 0 && !font.read(static_cast<uint32_t>(entry.offset),
                                      static_cast<uint32_t>(entry.length), table.data())) {
    table.clear();
    return false;
  }
  return true;
}

// --- Names --------------------------------------------------------------------------

int16_t GetSfntName(const TVXSfntFont& font, bool loaded, uint16_t nameID, int32_t platformID,
                    int32_t encodingID, int32_t languageID, uint16_t maxLength, uint8_t* buffer,
                    uint16_t& length) {
  SfntTables tables(font, loaded);
  if (!tables.Open()) return loaded ? kSfntNoNameTable : kSfntReadFailed;
  std::vector<uint8_t> storage;
  Bytes name;
  switch (tables.Get(kTagName, storage, name)) {
    case SfntTables::Fetch::kAbsent:
      return kSfntNoNameTable;
    case SfntTables::Fetch::kFailed:
      return kSfntReadFailed;
    case SfntTables::Fetch::kFound:
      break;
  }

  uint16_t count = 0, stringStorage = 0;
  if (!name.U16(2, count) || !name.U16(4, stringStorage)) return kSfntReadFailed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = 6 + i * 12;
    uint16_t platform, encoding, language, id, len, off;
    if (!name.U16(at, platform) || !name.U16(at + 2, encoding) || !name.U16(at + 4, language) ||
        !name.U16(at + 6, id) || !name.U16(at + 8, len) || !name.U16(at + 10, off))
      return kSfntReadFailed;
    if (id != nameID || !Matches(platformID, platform) || !Matches(encodingID, encoding) ||
        !Matches(languageID, language))
      continue;
    const uint32_t start = uint32_t(stringStorage) + off;
    if (!name.Has(start, len)) return kSfntReadFailed;
    length = len;
    if (buffer != nullptr) std::memcpy(buffer, name.data() + start, std::min(len, maxLength));
    return 0;
  }
  return kSfntNoMatchingName;
}

// --- Character maps -----------------------------------------------------------------

namespace {

// The offset of the first 'cmap' subtable for platform and encoding, or -1.
int64_t FindCmapSubtable(Bytes cmap, int32_t platformID, int32_t encodingID) {
  uint16_t count = 0;
  if (!cmap.U16(2, count)) return -1;
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t platform, encoding;
    uint32_t offset;
    if (!cmap.U16(4 + i * 8, platform) || !cmap.U16(6 + i * 8, encoding) ||
        !cmap.U32(8 + i * 8, offset))
      return -1;
    if (Matches(platformID, platform) && Matches(encodingID, encoding)) {
      return cmap.Has(offset, 2) ? int64_t(offset) : -1;
    }
  }
  return -1;
}

// Maps `code` through the subtable at `at`: 0 with the glyph index, or a
// glyph-outline result.
int16_t MapCharacter(Bytes cmap, uint32_t at, uint16_t code, uint16_t& glyph) {
  uint16_t format = 0;
  if (!cmap.U16(at, format)) return kGlyphBadData;
  glyph = 0;
  const uint8_t high = static_cast<uint8_t>(code >> 8);
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  switch (format) {
    case 0: {
      if (high != 0) return 0;  // one-byte codes only
      uint8_t g;
      if (!cmap.U8(at + 6 + low, g)) return kGlyphBadData;
      glyph = g;
      return 0;
    }
    case 2: {
      const uint32_t keys = at + 6;
      const uint32_t subHeaders = keys + 512;
      uint16_t key = 0;
      if (!cmap.U16(keys + (high != 0 ? high : low) * 2u, key)) return kGlyphBadData;
      uint8_t index;
      if (high == 0) {
        if (key != 0) return kGlyphBadData;  // a lead byte without its trail byte
        index = low;
      } else {
        if (key == 0) return 0;  // not a lead byte: no two-byte code starts here
        index = low;
      }
      const uint32_t header = subHeaders + key;  // keys hold subHeader index x 8
      uint16_t firstCode, entryCount, rangeOffset;
      int16_t delta;
      if (!cmap.U16(header, firstCode) || !cmap.U16(header + 2, entryCount) ||
          !cmap.S16(header + 4, delta) || !cmap.U16(header + 6, rangeOffset))
        return kGlyphBadData;
      if (index < firstCode || index >= uint32_t(firstCode) + entryCount) return 0;
      uint16_t g;
      if (!cmap.U16(header + 6 + rangeOffset + (index - firstCode) * 2u, g)) return kGlyphBadData;
      if (g != 0) g = static_cast<uint16_t>(g + delta);
      glyph = g;
      return 0;
    }
    case 6: {
      uint16_t firstCode, entryCount;
      if (!cmap.U16(at + 6, firstCode) || !cmap.U16(at + 8, entryCount)) return kGlyphBadData;
      if (code < firstCode || code >= uint32_t(firstCode) + entryCount) return 0;
      if (!cmap.U16(at + 10 + (code - firstCode) * 2u, glyph)) return kGlyphBadData;
      return 0;
    }
    default:
      return kGlyphUnsupportedCmap;
  }
}

}  // namespace

bool HasSfntCmap(const TVXSfntFont& font, bool loaded, int32_t platformID, int32_t encodingID) {
  SfntTables tables(font, loaded);
  if (!tables.Open()) return false;
  std::vector<uint8_t> storage;
  Bytes cmap;
  if (tables.Get(kTagCmap, storage, cmap) != SfntTables::Fetch::kFound) return false;
  return FindCmapSubtable(cmap, platformID, encodingID) >= 0;
}

// --- Glyph outlines -----------------------------------------------------------------

namespace {

// A glyph in font units, y growing upwards.
struct UnitGlyph {
  std::vector<uint16_t> ends;
  std::vector<uint8_t> onCurve;
  std::vector<int32_t> x;
  std::vector<int32_t> y;
};

// What reading one glyph has cost so far (see kMaxGlyphComponents).
struct GlyphWork {
  uint32_t components = 0;
  uint32_t points = 0;
  // Adds `points` of work; false once the glyph has cost too much.
  bool Spend(size_t points) {
    if (points > kMaxGlyphPointWork - this->points) return false;
    this->points += uint32_t(points);
    return true;
  }
};

struct GlyphTables {
  Bytes loca;
  Bytes glyf;
  bool longOffsets = false;
  uint16_t glyphCount = 0;  // entries 'loca' can describe
  GlyphWork* work = nullptr;
};

// The bytes of glyph `index` (empty for a glyph without outline); false when
// 'loca' or 'glyf' does not hold it.
bool GlyphData(const GlyphTables& t, uint16_t index, Bytes& data) {
  uint32_t start, end;
  if (t.longOffsets) {
    if (!t.loca.U32(index * 4u, start) || !t.loca.U32(index * 4u + 4, end)) return false;
  } else {
    uint16_t s, e;
    if (!t.loca.U16(index * 2u, s) || !t.loca.U16(index * 2u + 2, e)) return false;
    start = s * 2u;
    end = e * 2u;
  }
  if (end < start || !t.glyf.Has(start, end - start)) return false;
  data = t.glyf.Sub(start, end - start);
  if (end == start) data = Bytes();
  return true;
}

int16_t ReadSimpleGlyph(Bytes g, int16_t contours, int32_t xStart, UnitGlyph& out) {
  uint32_t at = 10;
  int32_t lastEnd = -1;
  for (int16_t c = 0; c < contours; ++c) {
    uint16_t e;
    if (!g.U16(at, e)) return kGlyphBadData;
    if (int32_t(e) <= lastEnd && c > 0) return kGlyphBadData;  // ends must grow
    out.ends.push_back(e);
    lastEnd = e;
    at += 2;
  }
  if (contours == 0) return 0;
  const uint32_t points = uint32_t(lastEnd) + 1;
  uint16_t instructionLength;
  if (!g.U16(at, instructionLength)) return kGlyphBadData;
  at += 2u + instructionLength;

  std::vector<uint8_t> flags;
  flags.reserve(points);
  while (flags.size() < points) {
    uint8_t f;
    if (!g.U8(at++, f)) return kGlyphBadData;
    flags.push_back(f);
    if (f & 8) {
      uint8_t repeat;
      if (!g.U8(at++, repeat)) return kGlyphBadData;
      for (uint32_t r = 0; r < repeat && flags.size() < points; ++r) flags.push_back(f);
    }
  }
  for (uint8_t f : flags) out.onCurve.push_back(f & 1);
  // The x deltas, then the y deltas: a one-byte delta (its flag bit `sameOrPositive`
  // giving the sign), none (the bit set: unchanged), or a signed 16-bit one.
  // 65,535 deltas of 32,767 and the start pass the int32 range: the sum is
  // kept wide and saturated.
  auto readCoordinates = [&](uint8_t shortBit, uint8_t sameOrPositive, int64_t value,
                             std::vector<int32_t>& into) {
    for (uint8_t f : flags) {
      if (f & shortBit) {
        uint8_t d;
        if (!g.U8(at++, d)) return false;
        value += (f & sameOrPositive) ? d : -int64_t(d);
      } else if (!(f & sameOrPositive)) {
        int16_t d;
        if (!g.S16(at, d)) return false;
        at += 2;
        value += d;
      }
      into.push_back(saturate_to_int32(value));
    }
    return true;
  };
  if (!readCoordinates(2, 0x10, xStart, out.x) || !readCoordinates(4, 0x20, 0, out.y))
    return kGlyphBadData;
  return 0;
}

int16_t ReadGlyph(const GlyphTables& t, uint16_t index, int32_t xShift, int depth, UnitGlyph& out);

int16_t ReadCompositeGlyph(const GlyphTables& t, Bytes g, int32_t xShift, int depth,
                           UnitGlyph& out) {
  uint32_t at = 10;
  for (;;) {
    uint16_t flags, component;
    if (!g.U16(at, flags) || !g.U16(at + 2, component)) return kGlyphBadData;
    at += 4;
    int32_t arg1, arg2;
    if (flags & 1) {
      int16_t a, b;
      if (!g.S16(at, a) || !g.S16(at + 2, b)) return kGlyphBadData;
      at += 4;
      arg1 = a;
      arg2 = b;
      if (!(flags & 2)) {  // point numbers are unsigned
        arg1 = uint16_t(a);
        arg2 = uint16_t(b);
      }
    } else {
      uint8_t a, b;
      if (!g.U8(at, a) || !g.U8(at + 1, b)) return kGlyphBadData;
      at += 2;
      arg1 = (flags & 2) ? int8_t(a) : a;
      arg2 = (flags & 2) ? int8_t(b) : b;
    }
    int16_t xScale = 0x4000, yScale = 0x4000;
    if (flags & 8) {
      if (!g.S16(at, xScale)) return kGlyphBadData;
      yScale = xScale;
      at += 2;
    } else if (flags & 0x40) {
      if (!g.S16(at, xScale) || !g.S16(at + 2, yScale)) return kGlyphBadData;
      at += 4;
    } else if (flags & 0x80) {  // a 2x2 matrix: its diagonal scales
      int16_t unused;
      if (!g.S16(at, xScale) || !g.S16(at + 6, yScale) || !g.S16(at + 2, unused))
        return kGlyphBadData;
      at += 8;
    }

    if (t.work != nullptr && ++t.work->components > kMaxGlyphComponents) return kGlyphBadData;
    UnitGlyph part;
    const int16_t err = ReadGlyph(t, component, 0, depth + 1, part);
    if (err != 0) return err;
    if (t.work != nullptr && !t.work->Spend(part.x.size())) return kGlyphBadData;
    for (size_t i = 0; i < part.x.size(); ++i) {
      part.x[i] = FixMul(part.x[i], int32_t(xScale) * 4);
      part.y[i] = FixMul(part.y[i], int32_t(yScale) * 4);
    }
    // Offsets and moved points are summed wide and saturated: the parts'
    // coordinates may already lie near the int32 limits.
    int64_t dx = 0, dy = 0;
    if (flags & 2) {
      dx = int64_t(arg1) + xShift;
      dy = arg2;
    } else {
      // Point matching: the component's point arg2 lands on the
      // parent's point arg1.
      if (arg1 < 0 || size_t(arg1) >= out.x.size() || arg2 < 0 || size_t(arg2) >= part.x.size())
        return kGlyphBadData;
      dx = int64_t(out.x[size_t(arg1)]) - part.x[size_t(arg2)];
      dy = int64_t(out.y[size_t(arg1)]) - part.y[size_t(arg2)];
    }
    const size_t base = out.x.size();
    if (base + part.x.size() > 0xFFFF) return kGlyphBadData;
    for (size_t i = 0; i < part.x.size(); ++i) {
      out.x.push_back(saturate_to_int32(part.x[i] + dx));
      out.y.push_back(saturate_to_int32(part.y[i] + dy));
      out.onCurve.push_back(part.onCurve[i]);
    }
    for (uint16_t e : part.ends) out.ends.push_back(static_cast<uint16_t>(e + base));
    if (!(flags & 0x20)) return 0;
  }
}

int16_t ReadGlyph(const GlyphTables& t, uint16_t index, int32_t xShift, int depth, UnitGlyph& out) {
  if (depth > kMaxComponentDepth) return kGlyphBadData;
  Bytes g;
  if (!GlyphData(t, index, g)) return kGlyphBadData;
  if (g.size() == 0) return 0;  // no outline
  int16_t contours;
  if (!g.S16(0, contours) || g.size() < 10) return kGlyphBadData;
  if (contours >= 0) return ReadSimpleGlyph(g, contours, xShift, out);
  return ReadCompositeGlyph(t, g, xShift, depth, out);
}

}  // namespace

int16_t GetSfntGlyphOutline(const TVXSfntFont& font, bool loaded, int16_t script, uint16_t charCode,
                            TVXGlyphOutline* outline) {
  try {
    SfntTables tables(font, loaded);
    if (!tables.Open()) return kGlyphMissingTable;

    std::vector<uint8_t> cmapStore, headStore, hheaStore, hmtxStore, locaStore, glyfStore;
    Bytes cmap, head, hhea, hmtx, loca, glyf;
    if (tables.Get(kTagCmap, cmapStore, cmap) != SfntTables::Fetch::kFound) return kGlyphNoCmap;
    const int64_t subtable = FindCmapSubtable(cmap, 1, script);
    if (subtable < 0) return kGlyphNoCmap;
    uint16_t glyph = 0;
    if (const int16_t err = MapCharacter(cmap, uint32_t(subtable), charCode, glyph); err != 0)
      return err;

    if (tables.Get(kTagHead, headStore, head) != SfntTables::Fetch::kFound ||
        tables.Get(kTagHhea, hheaStore, hhea) != SfntTables::Fetch::kFound ||
        tables.Get(kTagHmtx, hmtxStore, hmtx) != SfntTables::Fetch::kFound ||
        tables.Get(kTagLoca, locaStore, loca) != SfntTables::Fetch::kFound ||
        tables.Get(kTagGlyf, glyfStore, glyf) != SfntTables::Fetch::kFound)
      return kGlyphMissingTable;

    uint16_t unitsPerEm, metricsCount;
    int16_t xMinHead, locFormat;
    if (!head.U16(18, unitsPerEm) || !head.S16(36, xMinHead) || !head.S16(50, locFormat) ||
        !hhea.U16(34, metricsCount))
      return kGlyphBadData;
    (void)xMinHead;
    if (unitsPerEm == 0 || metricsCount == 0) return kGlyphBadData;

    uint16_t advance;
    int16_t bearing;
    if (glyph < metricsCount) {
      if (!hmtx.U16(glyph * 4u, advance) || !hmtx.S16(glyph * 4u + 2, bearing))
        return kGlyphBadData;
    } else {
      if (!hmtx.U16((metricsCount - 1) * 4u, advance) ||
          !hmtx.S16(metricsCount * 4u + (glyph - metricsCount) * 2u, bearing))
        return kGlyphBadData;
    }

    GlyphWork work;
    GlyphTables t{loca, glyf, locFormat != 0, 0, &work};
    Bytes data;
    if (!GlyphData(t, glyph, data)) return kGlyphBadData;
    int16_t glyphXMin = 0;
    if (data.size() != 0 && !data.S16(2, glyphXMin)) return kGlyphBadData;

    UnitGlyph units;
    if (const int16_t err = ReadGlyph(t, glyph, glyphXMin - bearing, 0, units); err != 0)
      return err;
    if (outline == nullptr) return 0;

    TVXGlyphOutline result;
    result.contourCount = static_cast<int32_t>(units.ends.size());
    result.pointCount = static_cast<int32_t>(units.x.size());
    result.leftSideBearing = bearing;
    result.advanceWidth = saturate_to_int32(RoundedDivide(int64_t(advance) * 65536, unitsPerEm));
    result.contourEnds = std::move(units.ends);
    result.onCurve = std::move(units.onCurve);
    const int64_t em = unitsPerEm;
    result.x.reserve(units.x.size());
    result.y.reserve(units.y.size());
    for (size_t i = 0; i < units.x.size(); ++i) {
      result.x.push_back(saturate_to_int32(RoundedDivide(int64_t(units.x[i]) * 65536, em)));
      result.y.push_back(saturate_to_int32(-RoundedDivide(int64_t(units.y[i]) * 65536, em)));
    }
    *outline = std::move(result);
    return 0;
  } catch (const std::bad_alloc&) {
    return kGlyphNoMemory;
  }
}

void NewGlyphOutline(TVXGlyphOutline& outline) {
  outline = TVXGlyphOutline{};
}

void DisposeGlyphOutline(TVXGlyphOutline& outline) {
  outline = TVXGlyphOutline{};
}

void OffsetGlyphOutline(TVXGlyphOutline& outline, int32_t dx, int32_t dy) {
  for (int32_t& v : outline.x) v = saturate_to_int32(int64_t(v) + dx);
  for (int32_t& v : outline.y) v = saturate_to_int32(int64_t(v) + dy);
}

void MoveGlyphOutline(TVXGlyphOutline& outline, int32_t x, int32_t y) {
  if (outline.x.empty() || outline.y.empty()) return;
  OffsetGlyphOutline(outline, saturate_to_int32(int64_t(x) - outline.x[0]),
                     saturate_to_int32(int64_t(y) - outline.y[0]));
}

void ScaleGlyphOutline(TVXGlyphOutline& outline, int32_t sx, int32_t sy) {
  for (int32_t& v : outline.x) v = FixMul(v, sx);
  for (int32_t& v : outline.y) v = FixMul(v, sy);
  outline.leftSideBearing = FixMul(outline.leftSideBearing, sx);
  outline.advanceWidth = FixMul(outline.advanceWidth, sx);
  outline.zero = FixMul(outline.zero, sx);
}

int32_t FixMul(int32_t a, int32_t b) {
  const int64_t p = int64_t(a) * b;
  return saturate_to_int32(p >= 0 ? (p + 0x8000) >> 16 : -((-p + 0x8000) >> 16));
}

int32_t FixDiv(int32_t a, int32_t b) {
  if (b == 0)
    return a >= 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
  int64_t n = int64_t(a) * 65536;
  int64_t d = b;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return saturate_to_int32(RoundedDivide(n, d));
}

int32_t FixRatio(int16_t numerator, int16_t denominator) {
  return FixDiv(numerator, denominator);
}

// --- The type-manager driver --------------------------------------------------------

bool OpenTypeManager(int16_t /*version*/, int16_t* error) {
  if (error != nullptr) *error = -1;
  return false;
}

bool InitTypeManagerOutlines(int16_t version) {
  return OpenTypeManager(version);
}

bool TypeManagerIsOpen() {
  return false;
}

int16_t TypeManagerFontAvailable(int16_t /*familyID*/, int16_t /*style*/) {
  return 0;
}

int16_t CallTypeManager(int32_t slot, int32_t secondArgument, int16_t* outArgument) {
  switch (slot) {
    case 0:
      return 0;
    case 1:
    case 2:
      return static_cast<int16_t>(secondArgument);
    case 10:
    case 11:
    case 12:
    case 40:
      return 0;
    case 24:
    case 25:
    case 26:
      if (outArgument != nullptr) *outArgument = 0;
      return kTypeManagerNotOpen;
    default:
      return kTypeManagerNotOpen;
  }
}

namespace {

bool AppendBytes(bw::platform::Handle path, const void* bytes, uint32_t count) {
  if (path == nullptr) return false;
  const bw::platform::Size old = bw::platform::GetHandleSize(path);
  bw::platform::SetHandleSize(path, old + static_cast<bw::platform::Size>(count));
  if (bw::platform::MemError() != bw::platform::noErr || *path == nullptr) return false;
  std::memcpy(*path + old, bytes, count);
  return true;
}

bool AppendElement(bw::platform::Handle path, uint16_t opcode, const int32_t* values, int count) {
  uint8_t element[28] = {};
  std::memcpy(element, &opcode, 2);
  if (count > 0) std::memcpy(element + 4, values, size_t(count) * 4);
  return AppendBytes(path, element, count > 0 ? 4u + uint32_t(count) * 4u : 2u);
}

}  // namespace

bool AppendPathMoveTo(bw::platform::Handle path, int32_t x, int32_t y) {
  const int32_t v[2] = {x, y};
  return AppendElement(path, kPathMoveTo, v, 2);
}

bool AppendPathLineTo(bw::platform::Handle path, int32_t x, int32_t y) {
  const int32_t v[2] = {x, y};
  return AppendElement(path, kPathLineTo, v, 2);
}

bool AppendPathCurveTo(bw::platform::Handle path, const int32_t points[6]) {
  return AppendElement(path, kPathCurveTo, points, 6);
}

bool AppendPathClose(bw::platform::Handle path) {
  return AppendElement(path, kPathClose, nullptr, 0);
}

int16_t GetTypeManagerGlyphOutline(uint16_t /*code*/, int16_t /*x*/, int16_t /*y*/,
                                   int16_t /*size*/, bw::platform::Handle path) {
  // No driver: nothing is drawn, but the outline is still terminated.
  AppendElement(path, kPathEnd, nullptr, 0);
  return kTypeManagerNotOpen;
}
