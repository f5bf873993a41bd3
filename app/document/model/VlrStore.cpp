#include "app/document/model/VlrStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "app/services/Alerts.h"
#include "rip/Tiles.h"

namespace {

VlrTable* g_mosaic_table = nullptr;

constexpr size_t vlr_round_up(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

size_t vlr_bitmap_bytes(int32_t descriptors) {
  // Whole words of the pointer size keep the descriptors behind it aligned.
  return vlr_round_up((size_t(descriptors) + 7) / 8, alignof(void*));
}

void vlr_ring_insert_after(VlrHole* pos, VlrHole* node) {
  node->next = pos->next;
  node->prev = pos;
  pos->next->prev = node;
  pos->next = node;
}

void vlr_ring_remove(VlrHole* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

// The lowest-numbered free descriptor of the page, marked in use; null when
// all are taken.
VlrHole* vlr_take_descriptor(VlrPage* page) {
  const int32_t count = page->table->descriptor_count;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t& byte = page->bitmap[i / 8];
    const uint8_t bit = uint8_t(1u << (i % 8));
    if ((byte & bit) == 0) {
      byte |= bit;
      return &page->descriptors[i];
    }
  }
  return nullptr;
}

void vlr_release_descriptor(VlrPage* page, VlrHole* hole) {
  const ptrdiff_t i = hole - page->descriptors;
  page->bitmap[i / 8] &= uint8_t(~(1u << (i % 8)));
}

// Adds a page to `table`, or (table null) makes the first page of a new table
// from `header`. Null when the memory budget or the system says no.
VlrPage* vlr_add_page(VlrTable* table, const VlrTable& header) {
  const bool first = table == nullptr;
  const size_t front = first ? vlr_round_up(sizeof(VlrTable), alignof(void*)) : 0;
  const size_t page_bytes = vlr_round_up(sizeof(VlrPage), alignof(void*));
  const size_t bits = vlr_bitmap_bytes(header.descriptor_count);
  const size_t descriptors = size_t(header.descriptor_count) * sizeof(VlrHole);
  const size_t total = front + page_bytes + bits + descriptors + size_t(header.data_size);
  if (!EnsureTileMemory(GetTileManager(), int64_t(total))) return nullptr;
  auto* memory = static_cast<uint8_t*>(std::malloc(total));
  if (memory == nullptr) return nullptr;
  if (first) table = new (memory) VlrTable(header);
  auto* page = new (memory + front) VlrPage{};
  page->table = table;
  page->allocation = memory;
  page->bitmap = memory + front + page_bytes;
  std::memset(page->bitmap, 0, bits);
  page->descriptors = reinterpret_cast<VlrHole*>(page->bitmap + bits);
  page->data = reinterpret_cast<uint8_t*>(page->descriptors) + descriptors;
  if (first) {
    page->next = page->prev = page;
    table->first_page = page;
  } else {
    VlrPage* after = table->first_page;
    page->next = after->next;
    page->prev = after;
    after->next->prev = page;
    after->next = page;
  }
  VlrHole* hole = vlr_take_descriptor(page);
  hole->next = hole->prev = hole;
  hole->size = header.data_size;
  hole->start = page->data;
  page->first_hole = hole;
  table->current_page = page;
  table->current_hole = hole;
  --table->pages_left;
  return page;
}

// The first hole of `page` from `from`, once round its ring, with room for
// `need` bytes and the leftover.
VlrHole* vlr_search_page(VlrHole* from, int32_t need) {
  VlrHole* h = from;
  do {
    if (h->size >= need + kVlrMinimumLeftover) return h;
    h = h->next;
  } while (h != from);
  return nullptr;
}

// A new hole for the extent, linked after `after` (or, when `before` is
// given, in front of it). Without a free descriptor the extent is lost.
void vlr_record_hole(VlrPage* page, uint8_t* start, int32_t size, VlrHole* after, VlrHole* before) {
  VlrHole* hole = vlr_take_descriptor(page);
  if (hole == nullptr) return;
  hole->start = start;
  hole->size = size;
  if (before != nullptr) {
    vlr_ring_insert_after(before->prev, hole);
    if (before == page->first_hole) page->first_hole = hole;
  } else {
    vlr_ring_insert_after(after, hole);
  }
}

}  // namespace

VlrTable* vlr_create_table(int32_t data_size, int32_t descriptor_count) {
  if (data_size <= 0 || descriptor_count <= 0) return nullptr;
  VlrTable header{};
  header.data_size = int32_t(vlr_round_up(size_t(data_size), alignof(void*)));
  header.descriptor_count = descriptor_count;
  header.pages_left = 0x7fffffff;
  VlrPage* page = vlr_add_page(nullptr, header);
  return page == nullptr ? nullptr : page->table;
}

void vlr_destroy_table(VlrTable* table) {
  if (table == nullptr) return;
  VlrPage* first = table->first_page;
  for (VlrPage* p = first->next; p != first;) {
    VlrPage* next = p->next;
    std::free(p->allocation);
    p = next;
  }
  std::free(first->allocation);
}

void* VLRALLOC(VlrTable* table, int32_t size) {
  if (table == nullptr || size < 0) return nullptr;
  const int64_t s = int64_t(vlr_round_up(size_t(size), size_t(kVlrGranule)));
  const int64_t need64 = s + kVlrHeaderBytes;
  if (need64 >= table->data_size) {
    show_message_text("Corrupt hole size in VLRALLOC");
    return nullptr;
  }
  const auto need = int32_t(need64);
  VlrPage* page = table->current_page;
  VlrHole* hole = vlr_search_page(table->current_hole, need);
  if (hole == nullptr) {
    for (VlrPage* p = page->next; p != table->current_page; p = p->next) {
      hole = vlr_search_page(p->first_hole, need);
      if (hole != nullptr) {
        page = p;
        break;
      }
    }
  }
  if (hole == nullptr) {
    if (table->pages_left <= 0) return nullptr;
    page = vlr_add_page(table, *table);
    if (page == nullptr) return nullptr;
    hole = page->first_hole;
  }
  uint8_t* start = hole->start;
  hole->start += need;
  hole->size -= need;
  table->current_page = page;
  table->current_hole = hole->prev;
  auto* header = reinterpret_cast<VlrBlockHeader*>(start);
  header->use_count = 1;
  header->size = need;
  header->page = page;
  return start + kVlrHeaderBytes;
}

void VLRFREE(VlrTable* table, void* block) {
  if (block == nullptr) return;
  VlrBlockHeader* header = vlr_block_header(block);
  VlrPage* page = header->page;
  if (table == nullptr || page == nullptr || page->table != table) {
    show_message_text("Bad Table Address in VLRFREE");
    return;
  }
  if (--header->use_count > 0) return;
  auto* start = reinterpret_cast<uint8_t*>(header);
  const int32_t size = header->size;
  uint8_t* end = start + size;
  VlrHole* first = page->first_hole;
  VlrHole* h = first;
  do {
    if (h->start >= end) {
      if (h->start == end) {
        h->start = start;
        h->size += size;
      } else {
        vlr_record_hole(page, start, size, nullptr, h);
      }
      return;
    }
    if (h->start + h->size == start) {
      VlrHole* successor = h->next;
      if (successor != first && successor->start == end) {
        h->size += size + successor->size;
        vlr_ring_remove(successor);
        vlr_release_descriptor(page, successor);
        if (table->current_hole == successor) table->current_hole = h;
      } else {
        h->size += size;
      }
      return;
    }
    h = h->next;
  } while (h != first);
  vlr_record_hole(page, start, size, first->prev, nullptr);
}

int32_t vlr_hole_count(const VlrPage* page) {
  int32_t n = 0;
  const VlrHole* h = page->first_hole;
  do {
    ++n;
    h = h->next;
  } while (h != page->first_hole);
  return n;
}

int32_t vlr_page_count(const VlrTable* table) {
  int32_t n = 0;
  const VlrPage* p = table->first_page;
  do {
    ++n;
    p = p->next;
  } while (p != table->first_page);
  return n;
}

VlrTable* mosaic_vlr_table() {
  return g_mosaic_table;
}

bool create_mosaic_vlr_table() {
  if (g_mosaic_table == nullptr)
    g_mosaic_table = vlr_create_table(kMosaicPageBytes, kMosaicPageDescriptors);
  return g_mosaic_table != nullptr;
}

void mosaic_free(void* block) {
  VLRFREE(g_mosaic_table, block);
}

void reset_vlr_store_for_tests() {
  vlr_destroy_table(g_mosaic_table);
  g_mosaic_table = nullptr;
  create_mosaic_vlr_table();
}
