#include "app/document/model/DocumentDataSources.h"

#include <omp.h>

#include <algorithm>
#include <new>

#include "app/databinding/SharedNames.h"
#include "app/document/layers/LayerAttributes.h"
#include "platform/os/threads.h"
#include "rip/Tiles.h"

namespace DB = Quarn::Brushwerk::DataBinding;

FloaterOpacity::FloaterOpacity() : source(kSourceLayerOpacity, 65535, false) {
  // Attaching tells the listener the initial value: that is no change to
  // apply (and the sources are still being built then).
  suspended = 1;
  source.AddListener(this, true);
  suspended = 0;
}

FloaterOpacity::~FloaterOpacity() {
  source.RemoveListener(this);
}

void FloaterOpacity::OnDataChanged(DB::IDataSource*) {
  if (suspended) return;
  apply_opacity_to_selected();
}

text_font_list::text_font_list() : names(DB::kSourceTextFontSource, {}, false) {}
text_font_list::~text_font_list() = default;

DocumentDataSources::DocumentDataSources()
    : layer_selected(kSourceLayerSelected, false, false),
      enable_cut(DB::kSourceEnableCut, false, false),
      enable_copy(DB::kSourceEnableCopy, false, false),
      enable_paste(DB::kSourceEnablePaste, false, false),
      enable_undo(DB::kSourceEnableUndo, false, false),
      enable_redo(DB::kSourceEnableRedo, false, false) {}

DocumentDataSources& document_data_sources() {
  static DocumentDataSources sources;
  return sources;
}

void init_document_data_sources() {
  document_data_sources();
  picture_thread_scratch();
}

void reset_document_data_sources_for_tests() {
  DocumentDataSources& s = document_data_sources();
  for (DB::DataSource<bool>* b : {&s.layer_selected, &s.enable_cut, &s.enable_copy, &s.enable_paste,
                                  &s.enable_undo, &s.enable_redo})
    b->SetValue(false);
  s.opacity.suspended = 1;
  s.opacity.source.SetValue(65535);
  s.opacity.suspended = 0;
  s.fonts.entries.clear();
  s.fonts.second.clear();
  s.fonts.names.SetValue(std::vector<TVXDynamicString>{});
}

// --- Per-thread scratch tiles ---

thread_scratch_tiles& picture_thread_scratch() {
  static thread_scratch_tiles record = [] {
    thread_scratch_tiles r;
    init_thread_scratch_tiles(&r);
    return r;
  }();
  return record;
}

void init_thread_scratch_tiles(thread_scratch_tiles* record) {
  record->entries = nullptr;
  record->count = bw::platform::kMaxTeamThreads;
}

namespace {
// Scratch tiles held at most: a quarter of the budget, so that the holders
// never starve the pictures of tiles.
int32_t scratch_tile_allowance() {
  return static_cast<int32_t>(GetTileManager()->max_tiles / 4);
}
int32_t g_held = 0;
}  // namespace

void fill_thread_scratch_entry(thread_scratch_entry* entry) {
  TileManager* m = GetTileManager();
  const int32_t allowance = scratch_tile_allowance();
  if (entry->pixels_a == nullptr && g_held < allowance) {
    entry->tile_a = AcquireScratchTile(m);
    if (entry->tile_a != nullptr) {
      entry->pixels_a = GetTilePixels(entry->tile_a);
      ++g_held;
    }
  }
  if (entry->pixels_b == nullptr && g_held < allowance) {
    entry->tile_b = AcquireScratchTile(m);
    if (entry->tile_b != nullptr) {
      entry->pixels_b = GetTilePixels(entry->tile_b);
      ++g_held;
    }
  }
}

namespace {

// Entries whose tiles went with a tile store reset since they were made are
// forgotten, not released.
void drop_stale_thread_scratch(thread_scratch_tiles* record) {
  if (record->entries == nullptr || record->store_generation == tile_store_generation()) return;
  delete[] record->entries;
  record->entries = nullptr;
  record->filled = 0;
  g_held = 0;
}

}  // namespace

void alloc_thread_scratch_tiles(thread_scratch_tiles* record) {
  if (record->count <= 0) return;
  drop_stale_thread_scratch(record);
  if (record->entries == nullptr) {
    record->entries = new (std::nothrow) thread_scratch_entry[static_cast<size_t>(record->count)];
    if (record->entries == nullptr) return;
    record->filled = 0;
    record->store_generation = tile_store_generation();
  }
  // The slots of the default team get their tiles; a team grown since the
  // last picture was made gets them for its new threads now.
  const int32_t team = std::min<int32_t>(std::max(omp_get_max_threads(), 1), record->count);
  for (int32_t i = record->filled; i < team; ++i) fill_thread_scratch_entry(&record->entries[i]);
  record->filled = std::max(record->filled, team);
}

thread_scratch_entry* get_thread_scratch_entry(thread_scratch_tiles* record) {
  if (record->entries == nullptr || record->store_generation != tile_store_generation())
    return nullptr;
  const int t = bw::platform::team_slot();
  if (t < 0 || t >= record->count) return nullptr;
  return &record->entries[t];
}

void release_thread_scratch_entry(thread_scratch_entry* entry) {
  TileManager* m = GetTileManager();
  if (entry->pixels_a != nullptr) {
    ReleaseScratchTile(m, entry->tile_a);
    entry->pixels_a = nullptr;
    entry->tile_a = nullptr;
    --g_held;
  }
  if (entry->pixels_b != nullptr) {
    ReleaseScratchTile(m, entry->tile_b);
    entry->pixels_b = nullptr;
    entry->tile_b = nullptr;
    --g_held;
  }
}

void free_thread_scratch_tiles(thread_scratch_tiles* record) {
  drop_stale_thread_scratch(record);
  if (record->entries == nullptr) return;
  for (int32_t i = 0; i < record->count; ++i) release_thread_scratch_entry(&record->entries[i]);
  delete[] record->entries;
  record->entries = nullptr;
  record->filled = 0;
}
