// Byte order of native chunk payloads.
//
// A chunk's payload is held in memory in host order (the form its owner
// builds and reads) and stored big-endian field by field, with these
// exceptions that come from the format itself and are kept fixed
// little-endian so that the file does not depend on the host:
//   'WRAP'   all six 16-bit values little-endian (nothing is converted);
//   'IPAR'   the two 32-bit link offsets at 0x120 and 0x124 little-endian;
//   'LIPR'   the floats at 32 and 44 with each 16-bit half big-endian and the
//            halves in host order; bytes 38-39 and 50-51 as held; a 53-byte
//            record (older files) is little-endian throughout and never
//            converted;
//   'QZKT'   the whole block converted as 32-bit words.
#pragma once

#include <cstdint>

namespace bw::fileio {

enum class ChunkDirection { kToFile, kToHost };

// Converts `size` bytes of a payload of chunk `type` in place. Fields that do
// not fit whole in the data are left alone. Returns false for types whose
// payload this format converts elsewhere ('TEXT', 'EIMP', 'GGIO', 'APST',
// 'LGIO', 'MOSA': each by its owner's codec); the data is then untouched.
// Raw types ('UniN', 'NOTE', 'PRFL', ...) answer true and change nothing.
bool flip_riff_chunk(ChunkDirection direction, uint32_t type, uint8_t* data, int32_t size);

}  // namespace bw::fileio
