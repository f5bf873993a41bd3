// Outline-font ('sfnt') data read byte by byte, and the classic type-manager
// driver.
//
// The 'sfnt' readers work on the font format's own big-endian layout: a
// 12-byte header whose 16-bit table count is at offset 4, then 16-byte
// directory entries {tag, checksum, offset, length}. A font is either loaded
// (all its bytes in memory) or read range by range through a reader; the
// platform font layer feeds both from font files. Every offset and length
// taken from font data is checked against the data before it is used: a
// table that does not lie inside the font is treated as absent, a name or
// glyph whose bytes leave their table is an error.
//
// The type-manager driver (".ATM", an outside rasteriser reached through the
// classic shared-library and device-driver route) does not exist on this
// system. Its entry points stay so that callers keep working: the driver
// never opens, and every routine gives its documented "not open" answer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/os/memory.h"

// An outline font's bytes. Loaded: `data`/`size` hold the font. Not loaded:
// `read` fills `length` bytes from `offset` and answers false when it cannot.
// In both, the table directory starts at `base` (0 for a plain font file,
// the face's offset table inside a font collection); table offsets count from
// the start of the data.
struct TVXSfntFont {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  std::function<bool(uint32_t offset, uint32_t length, uint8_t* out)> read;
  uint32_t base = 0;
};

// One directory entry.
struct TVXSfntTableEntry {
  int32_t offset = -1;
  int32_t length = -1;
  int32_t checksum = -1;
};

// The first directory entry with `tag` of a loaded font; offset, length and
// checksum -1 when the tag is absent or the table lies outside the data.
TVXSfntTableEntry FindSfntTableEntry(const TVXSfntFont& font, uint32_t tag);
// The table's address inside a loaded font (its length in `length` when
// given), or null.
const uint8_t* FindSfntTable(const TVXSfntFont& font, uint32_t tag, uint32_t* length = nullptr);
// The table `tag` of a font that is not loaded, given its directory
// (`tableCount` entries of 16 bytes); false when the tag is absent or the
// read fails.
bool ReadSfntTable(const TVXSfntFont& font, uint16_t tableCount, const uint8_t* directory,
                   uint32_t directoryBytes, uint32_t tag, std::vector<uint8_t>& table);

// Results of the 'sfnt' readers.
enum : int16_t {
  kSfntNoNameTable = -1,
  kSfntNoMatchingName = -2,
  kSfntReadFailed = -3,
};

// The first name record with `nameID` whose platform, encoding and language
// equal the ones asked for (-1 matches any). Its length goes to `length` and,
// when `buffer` is given, min(length, maxLength) bytes of it to `buffer`.
// 0; kSfntNoNameTable without a 'name' table; kSfntNoMatchingName when no
// record matches (the buffer is untouched); kSfntReadFailed when a read
// fails or the record's text lies outside the table.
int16_t GetSfntName(const TVXSfntFont& font, bool loaded, uint16_t nameID, int32_t platformID,
                    int32_t encodingID, int32_t languageID, uint16_t maxLength, uint8_t* buffer,
                    uint16_t& length);

// Whether the 'cmap' table has a subtable for the platform and encoding (-1
// matches any).
bool HasSfntCmap(const TVXSfntFont& font, bool loaded, int32_t platformID, int32_t encodingID);

// A glyph outline: coordinates are 16.16 fractions of the em, y growing
// downwards.
struct TVXGlyphOutline {
  int32_t contourCount = 0;
  int32_t pointCount = 0;
  int32_t leftSideBearing = 0;  // font units
  int32_t reserved[3] = {0, 0, 0};
  int32_t advanceWidth = 0;  // 16.16 fraction of the em
  int32_t zero = 0;
  std::vector<uint16_t> contourEnds;  // index of each contour's last point
  std::vector<uint8_t> onCurve;       // 1 on the curve
  std::vector<int32_t> x;
  std::vector<int32_t> y;
};

// Results of GetSfntGlyphOutline besides 0.
enum : int16_t {
  kGlyphMissingTable = -1,  // 'head', 'hhea', 'hmtx', 'loca' or 'glyf' missing
  kGlyphNoMemory = -3,
  kGlyphUnsupportedCmap = -4,  // a 'cmap' subtable format other than 0, 2 and 6
  kGlyphNoCmap = -5,           // no 'cmap' subtable for platform 1 and the script
  kGlyphBadData = -6,          // a lead byte alone, a missing component, data outside its table
};

// The outline of `charCode` mapped through the Macintosh 'cmap' subtable of
// `script` (formats 0, 2 and 6), read from 'glyf'. `outline` may be null
// (only the mapping and the data are checked).
int16_t GetSfntGlyphOutline(const TVXSfntFont& font, bool loaded, int16_t script, uint16_t charCode,
                            TVXGlyphOutline* outline);

void NewGlyphOutline(TVXGlyphOutline& outline);
void DisposeGlyphOutline(TVXGlyphOutline& outline);
// Adds (dx, dy) to every point.
void OffsetGlyphOutline(TVXGlyphOutline& outline, int32_t dx, int32_t dy);
// Moves the outline so that its first point lies at (x, y).
void MoveGlyphOutline(TVXGlyphOutline& outline, int32_t x, int32_t y);
// Multiplies every coordinate by the 16.16 factors, and the side bearing,
// the advance and the value after it by the horizontal one.
void ScaleGlyphOutline(TVXGlyphOutline& outline, int32_t sx, int32_t sy);

// 16.16 helpers, rounding to nearest; a zero divisor or an overflow gives
// the largest value of the result's sign.
int32_t FixMul(int32_t a, int32_t b);
int32_t FixDiv(int32_t a, int32_t b);
int32_t FixRatio(int16_t numerator, int16_t denominator);

// --- The type-manager driver ---------------------------------------------------

// Driver results when it is not open.
enum : int16_t {
  kTypeManagerVersionTooOld = -5,
  kTypeManagerNotOpen = -6,
};

// Never opens here: false, and `error` (when given) receives -1 (no such
// driver).
bool OpenTypeManager(int16_t version, int16_t* error = nullptr);
bool InitTypeManagerOutlines(int16_t version);
bool TypeManagerIsOpen();
// Slot 0: whether an outline font is available for the family and style; 0.
int16_t TypeManagerFontAvailable(int16_t familyID, int16_t style);
// The "not open" answer of the routine in `slot`: -6; slots 1 and 2 give
// back their second argument, 10, 11, 12 and 40 give 0, 24 to 26 first
// clear their 16-bit out-argument (when given).
int16_t CallTypeManager(int32_t slot, int32_t secondArgument = 0, int16_t* outArgument = nullptr);

// Path elements written by the driver's outline callbacks into a handle, in
// memory order: a 16-bit opcode, 2 unset bytes, then 16.16 coordinates.
enum : uint16_t {
  kPathMoveTo = 0x6D74,   // x, y: 12 bytes
  kPathLineTo = 0x6C74,   // x, y: 12 bytes
  kPathCurveTo = 0x6374,  // three points: 28 bytes
  kPathClose = 0x6370,    // 2 bytes
  kPathEnd = 0x6570,      // 2 bytes, once after the whole outline
};
bool AppendPathMoveTo(bw::platform::Handle path, int32_t x, int32_t y);
bool AppendPathLineTo(bw::platform::Handle path, int32_t x, int32_t y);
bool AppendPathCurveTo(bw::platform::Handle path, const int32_t points[6]);
bool AppendPathClose(bw::platform::Handle path);

// Asks the driver for the outline of `code` at (x, y) and `size` and appends
// it to `path`, then the end-of-outline element whatever happened. The
// driver's result: kTypeManagerNotOpen here.
int16_t GetTypeManagerGlyphOutline(uint16_t code, int16_t x, int16_t y, int16_t size,
                                   bw::platform::Handle path);
