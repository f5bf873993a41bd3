// The packed frisket list ('QZKT' block): a position-independent sequence of
// 32-bit words that native documents, script records, the selection library
// and single-frisket transfers all carry.
//
// Block: magic 'QZKT', count, then the offset of each top-level record.
// Record at offset B (offsets are from the block start):
//   0  stored point count P (points + closing point, or 0)
//   4  offset of the point array
//   8  flags word: low 16 bits the child count K, high bits below
//  12  K child offsets
//  12 + 4K  extension: group level, opacity, feather radius, control-point
//           count M (a record whose point array starts earlier has none)
//  28 + 4K  name (flag bit 30): length byte and bytes, padded with zeros to
//           (length + 4) rounded down to a multiple of 4
//  then M control points of 28 bytes and P points of 8 bytes.
// High flag bits: 31 inverted, 30 name, 29 open, 28 group, 27 bezier closed,
// 26 curved, 25 selected, 24 in mask, 23 winding, 22 excluded, 21 flag 0x0200.
//
// Stored, the block is big-endian words (a length-prefixed name therefore
// reads naturally); everything that holds one converts it word by word.
// QzktBlock keeps the stored bytes and converts to and from the host-word
// form that script records and resources use, so that no caller deals with
// the name's reversed groups.
//
// Reading is bounded by the block: every count and offset is checked
// against its size, children must follow their parent, and nesting is
// limited, so a damaged block is refused instead of read past its end.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/document/selection/Frisket.h"

class QzktBlock {
 public:
  QzktBlock() = default;
  // From stored (big-endian word) bytes / from host words.
  static QzktBlock from_stored(std::vector<uint8_t> bytes);
  static QzktBlock from_host_words(const std::vector<uint8_t>& bytes);

  const std::vector<uint8_t>& stored() const { return bytes_; }
  std::vector<uint8_t> host_words() const;
  size_t size() const { return bytes_.size(); }

  // The word at a byte offset; false past the end (or unaligned).
  bool word(int64_t offset, uint32_t* out) const;
  void set_word(int64_t offset, uint32_t value);
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline constexpr uint32_t kQzktMagic = 0x515A4B54;  // 'QZKT'

enum QzktFlagBit : uint32_t {
  kQzktInverted = 1u << 31,
  kQzktNamed = 1u << 30,
  kQzktOpen = 1u << 29,
  kQzktGroup = 1u << 28,
  kQzktBezierClosed = 1u << 27,
  kQzktCurved = 1u << 26,
  kQzktSelected = 1u << 25,
  kQzktInMask = 1u << 24,
  kQzktWinding = 1u << 23,
  kQzktExcluded = 1u << 22,
  kQzktStored0200 = 1u << 21,
};

// Deepest nesting a block may hold (groups within groups, holes).
inline constexpr int kQzktMaxDepth = 100;

// Bytes of the frisket's record with all its descendants; 0 for a frisket
// with neither points, control points nor the group byte (such friskets are
// left out of blocks).
int64_t packed_frisket_size(const frisket* f, bool points_optional);
// Packs the friskets of a list whose flags share a bit with `mask` (0: all),
// head to tail. With `points_optional` a curved frisket with control points
// is stored without its points (a reader flattens them again). Curved
// friskets are flattened first; with a mask their flags are left as they
// were. Null when memory runs out or the block would not fit 32-bit offsets.
std::optional<QzktBlock> pack_frisket_list(ListLinks* list, uint16_t mask, bool points_optional);
std::optional<QzktBlock> pack_single_frisket(frisket* f, bool points_optional);

// Unpacks every top-level record and appends the friskets to the target
// list. With `select`, each becomes selected and active and loses the in-mask
// and curved flags. `name` (or null) names records without an extension. On
// any failure (wrong magic, a damaged record) the target list is emptied
// (the friskets it held before too) and false returned.
bool read_qzkt_paths(ListLinks* target, const QzktBlock& block, bool select,
                     const TVXStringUTF8* name);
// One record (with its children), or null when it is damaged.
frisket* unpack_frisket(const QzktBlock& block, int64_t offset, const TVXStringUTF8* name,
                        bool select);
// The block's only record (count exactly 1), unnamed and not selected.
frisket* unpack_single_frisket(const QzktBlock& block);
