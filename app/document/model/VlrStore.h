// The record store of the mosaic: thousands of small records of varying
// length (tiles, their polygons, their styles) carved out of large pages
// instead of taken from the system allocator one by one.
//
// A table owns a ring of pages. Every page has a fixed data area and a fixed
// number of hole descriptors recording the free extents ("holes") of that
// area, kept in a ring in address order. Allocation is first fit from a
// roving start (the page and hole where the last allocation was made);
// freeing merges the block straight back into its neighbours, so the rings
// stay short. Pages are released only with their table; blocks still
// allocated die with it.
//
// A block is a header {use count, size including the header, page} and the
// caller's bytes behind it. Requests are rounded up to the pointer size (not
// to 4, as 32-bit pointers allowed) so that records holding pointers stay
// aligned; a hole is only taken when at least kVlrMinimumLeftover bytes stay
// free in it, so holes are never consumed whole and every page keeps one.
//
// Every page counts against the tile store's memory budget before it is
// allocated. The mosaic's table (`mosaic_vlr_table`) is made at start-up and
// lives for the whole run; other effects make and destroy tables of their
// own. Main thread only; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

struct VlrTable;
struct VlrPage;

struct VlrHole {
  VlrHole* next;  // ring of the page's holes, in address order, no head
  VlrHole* prev;
  int32_t size;
  uint8_t* start;
};

struct VlrPage {
  VlrPage* next;  // ring of the table's pages, no head
  VlrPage* prev;
  VlrHole* first_hole;  // the hole with the lowest address
  VlrHole* descriptors;
  uint8_t* bitmap;  // bit i (bit i % 8 of byte i / 8) set: descriptor i in use
  VlrTable* table;
  void* allocation;
  uint8_t* data;
};

struct VlrTable {
  int32_t data_size;
  int32_t descriptor_count;
  VlrPage* current_page;  // where the next search starts
  VlrHole* current_hole;
  VlrPage* first_page;
  int32_t pages_left;  // pages that may still be added
};

struct VlrBlockHeader {
  int32_t use_count;
  int32_t size;  // bytes of the page's data area the block holds, header included
  VlrPage* page;
};

inline constexpr int32_t kVlrHeaderBytes = int32_t(sizeof(VlrBlockHeader));
inline constexpr int32_t kVlrGranule = int32_t(alignof(void*));
// A hole must keep this much beside a block taken from it.
inline constexpr int32_t kVlrMinimumLeftover = 16;
inline constexpr int32_t kMosaicPageBytes = 60000;
inline constexpr int16_t kMosaicPageDescriptors = 300;

// Null when the first page cannot be had.
VlrTable* vlr_create_table(int32_t data_size, int32_t descriptor_count);
void vlr_destroy_table(VlrTable* table);

// A block of at least `size` bytes with use count 1; null for a negative
// size (silently), for a request that cannot fit a page (with the message
// "Corrupt hole size in VLRALLOC"), or when no page can be added.
void* VLRALLOC(VlrTable* table, int32_t size);
// Drops one use of `block`, giving its bytes back on the last. A block of
// another table shows "Bad Table Address in VLRFREE" and changes nothing.
// When the page has no free descriptor left the extent stays unusable until
// the table goes. A null block is ignored.
void VLRFREE(VlrTable* table, void* block);

inline VlrBlockHeader* vlr_block_header(void* block) {
  return reinterpret_cast<VlrBlockHeader*>(static_cast<uint8_t*>(block) - kVlrHeaderBytes);
}
int32_t vlr_hole_count(const VlrPage* page);
int32_t vlr_page_count(const VlrTable* table);

// The mosaic's table, made by the start-up phase below; null before.
VlrTable* mosaic_vlr_table();
// Start-up: makes the mosaic's table (false when memory cannot be had).
bool create_mosaic_vlr_table();
// VLRFREE on the mosaic's table.
void mosaic_free(void* block);
// Destroys the mosaic's table and makes a fresh one (tests only: every
// record of it dies).
void reset_vlr_store_for_tests();
