// Byte-order flippers of the application's resource types, and the swap
// primitives the file readers and writers use for their own formats.
//
// Resource data is stored big-endian. A flip converts it to host order
// (direction 1, after reading) or back to big-endian (direction 0, before
// writing). Every swap reverses the bytes of one field, so both directions do
// the same swaps; the direction only decides whether a count stored in the
// data is read after or before its own swap.
//
// All swaps work on byte addresses (never on typed pointers), so unaligned
// data is fine.
#pragma once

#include <cstddef>
#include <cstdint>

// --- Swap primitives (in place) -------------------------------------------

void swap_short(void* p);                           // 2 bytes reversed
void swap_long(void* p);                            // 4 bytes reversed
void swap_rect(void* p);                            // four 16-bit values
void swap_rect_to(const void* src, void* dst);      // four 16-bit values, src -> dst
void swap_shorts(void* data, int32_t lengthBytes);  // every whole 16-bit word
void swap_longs(void* data, int32_t lengthBytes);   // every whole 32-bit word
void swap_double(void* p);                          // 8 bytes reversed
void swap_extended(void* p);                        // 12 bytes reversed

// Swaps that also return the swapped (now host-order) value.
int32_t swap_short_in_place(void* p);    // sign-extended
uint32_t swap_ushort_in_place(void* p);  // zero-extended
uint32_t swap_long_in_place(void* p);
uint64_t swap_int64_in_place(void* p);
float swap_float_in_place(void* p);
double swap_double_in_place(void* p);

// --- Resource flippers ----------------------------------------------------

enum : int {
  kFlipToBigEndian = 0,  // host data about to be written
  kFlipToHost = 1,       // big-endian data just read
};

// The registration table: 108 four-character codes (one listed twice),
// terminated by 0. A type's position is its type index. The separation
// resources 'QZEP' and 'QZMX' keep their places but lie in the machine's own
// byte order, so their layout changes nothing.
constexpr int kFlipperTypeCount = 108;
extern const uint32_t kResourceFlipperTypes[kFlipperTypeCount + 1];

// Applies the layout of `type` to `length` bytes at `data`, in place. A type
// without a layout changes nothing. Never touches a byte at or past
// data + length: a field that does not fit whole in the data is left as it is.
// Returns 1.
int32_t FlipProgramResource(int direction, uint32_t type, int32_t length, void* data);

// FlipProgramResource with the type at `typeIndex` of the registration table.
// An index outside the table changes nothing. Returns 1.
int32_t flip_resource_by_type_index(int direction, int16_t typeIndex, int32_t length, void* data);

// --- Flipper registry -----------------------------------------------------
// The resource reader runs the flipper registered for a type on every
// resource it loads (currentlyNative false) and on every resource it writes
// (currentlyNative true).

constexpr uint32_t kResourceFlipperDomain = 0x72737263;  // 'rsrc'

using ResourceFlipperProc = int32_t (*)(uint32_t domain, uint32_t type, int16_t id, void* data,
                                        uint32_t size, bool currentlyNative, void* refcon);

// Registers (or replaces) the flipper of `type` in `domain`. Returns 0, or
// 0x80010001 for a null routine.
int32_t InstallResourceFlipper(uint32_t domain, uint32_t type, ResourceFlipperProc proc,
                               void* refcon);

// Runs the flipper registered for `type` in the 'rsrc' domain; true when one
// ran. Data of a type without a flipper is left as it is.
bool RunResourceFlipper(uint32_t type, int16_t id, void* data, uint32_t size, bool currentlyNative);

// Registers the application's flipper for every type of the registration
// table. Called once at start-up.
void InstallResourceFlippers();

// Forgets every registered flipper (tests).
void ResetResourceFlippers();
