// Names of the native document format's numbers: section versions, header
// flags, pixel kinds and chunk types.
#pragma once

#include <cstdint>

#include "platform/os/endian.h"

namespace bw::fileio {

// Section versions: with and without a stream directory.
inline constexpr int32_t kRiffVersionPlain = 0x20000;
inline constexpr int32_t kRiffVersionDirectory = 0x22000;
// Streams above slot 2 are found only in sections above this version.
inline constexpr int32_t kRiffVersionDirectoryMin = 0x20FFF;

// Header flags (offset 8).
enum RiffFlag : uint16_t {
  kRiffRaw = 0x0001,
  kRiffCanvas = 0x0002,
  kRiffPerCentimetre = 0x0004,
  kRiffWatercolourOrLegacyWet = 0x0008,
  kRiffNoLevelTable = 0x0010,
  kRiffLiquidInk = 0x0020,
  kRiffLayerMask = 0x0040,
  kRiffTextLayer = 0x0080,
  kRiffLayerSection = 0x0100,
  kRiffSelectedLayer = 0x0200,
  kRiffFrisketLayer = 0x0400,
  kRiffCompositeFlags = 0x3800,
  kRiffShapeLayer = 0x4000,
  kRiffPluginLayer = 0x8000,
};

// Pixel kinds of a stream.
enum RiffPixelKind : int16_t {
  kRiffGrey = 0,
  kRiffIndexed = 1,
  kRiffPixels32Legacy = 5,
  kRiffPixels32 = 7,
  kRiffMask8 = 8,
  kRiffDepth32 = 9,
};

constexpr bool riff_kind_is_32bit(int16_t kind) {
  return kind == kRiffPixels32Legacy || kind == kRiffPixels32 || kind == kRiffDepth32;
}
// Bytes of one row of `columns` pixels of the kind.
constexpr int32_t riff_row_bytes(int16_t kind, int32_t columns) {
  return riff_kind_is_32bit(kind) ? 4 * columns : columns;
}

inline constexpr int32_t kRiffLevels = 256;
inline constexpr int32_t kRiffChunkHeaderSize = 18;

// Chunk types.
namespace chunk {
using bw::platform::FourCC;
inline constexpr uint32_t kMask = FourCC("MASK");
inline constexpr uint32_t kUnicodeName = FourCC("UniN");
inline constexpr uint32_t kPreview = FourCC("RETP");
inline constexpr uint32_t kCompositeJpeg = FourCC("TJPG");
inline constexpr uint32_t kPaperColour = FourCC("PCOL");
inline constexpr uint32_t kPaperTexture = FourCC("QZPG");
inline constexpr uint32_t kAnnotations = FourCC("ANNO");
inline constexpr uint32_t kAnnotationText = FourCC("ANOU");
inline constexpr uint32_t kNote = FourCC("NOTE");
inline constexpr uint32_t kNoteUnicode = FourCC("NTEU");
inline constexpr uint32_t kWrap = FourCC("WRAP");
inline constexpr uint32_t kMosaic = FourCC("MOSA");
inline constexpr uint32_t kRulers = FourCC("RULR");
inline constexpr uint32_t kGuides = FourCC("GUID");
inline constexpr uint32_t kImpastoLighting = FourCC("EIMP");
inline constexpr uint32_t kGoldenGrid = FourCC("GGIO");
inline constexpr uint32_t kAutoPaint = FourCC("APST");
inline constexpr uint32_t kLayoutGrid = FourCC("LGIO");
inline constexpr uint32_t kProfile = FourCC("PRFL");
inline constexpr uint32_t kDocumentFlags = FourCC("CFLG");
inline constexpr uint32_t kLayerRecord = FourCC("IPAR");
inline constexpr uint32_t kLiquidInk = FourCC("LIPR");
inline constexpr uint32_t kFriskets = FourCC("QZKT");
inline constexpr uint32_t kTextRecord = FourCC("TEXT");
inline constexpr uint32_t kTextUnicode = FourCC("utxt");
inline constexpr uint32_t kTextGroupLevel = FourCC("TXGL");
inline constexpr uint32_t kPluginData = FourCC("PGFL");
}  // namespace chunk

}  // namespace bw::fileio
