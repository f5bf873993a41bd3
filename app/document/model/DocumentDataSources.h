// The document model's process-wide objects: the named boolean sources that
// tell the interface whether a layer is selected and which Edit commands are
// available, the opacity listener of the layer controls, the text tools' font
// list with its source, and the per-thread scratch tiles of view compositing.
//
// Every data source here is not persistent: each run starts at its initial
// value (false; 65535 for "layer-opacity") until an operation sets it. The
// sources are made on first use; start-up calls init_document_data_sources
// before the interface binds to the names.
//
// Main thread only, except get_thread_scratch_entry (see below).
#pragma once

#include <cstdint>
#include <vector>

#include "app/databinding/DataSource.h"
#include "app/databinding/ListDataSource.h"
#include "foundation/TVXString.h"

struct Tile;

// Names that belong to the document model alone.
inline const std::string kSourceLayerSelected = "layer-selected";
inline const std::string kSourceLayerOpacity = "layer-opacity";

// The layer controls' opacity: its "layer-opacity" source (0..65535) and the
// suspend flag raised while the program itself sets the value, so that only
// a change made through a bound control applies the opacity.
class FloaterOpacity : public Quarn::Brushwerk::DataBinding::IDataListener {
 public:
  FloaterOpacity();
  ~FloaterOpacity() override;
  void OnDataChanged(Quarn::Brushwerk::DataBinding::IDataSource* source) override;

  Quarn::Brushwerk::DataBinding::DataSource<int32_t> source;
  uint8_t suspended = 0;
};

// The font records of the text tools' font menu (owned by the text code).
struct TextFontEntry;

struct text_font_list {
  text_font_list();
  ~text_font_list();
  std::vector<TextFontEntry*> entries;  // in menu order
  std::vector<TextFontEntry*> second;   // the text code's use
  Quarn::Brushwerk::DataBinding::DataSource<std::vector<TVXDynamicString>> names;
};

struct DocumentDataSources {
  DocumentDataSources();
  Quarn::Brushwerk::DataBinding::DataSource<bool> layer_selected;
  Quarn::Brushwerk::DataBinding::DataSource<bool> enable_cut;
  Quarn::Brushwerk::DataBinding::DataSource<bool> enable_copy;
  Quarn::Brushwerk::DataBinding::DataSource<bool> enable_paste;
  Quarn::Brushwerk::DataBinding::DataSource<bool> enable_undo;
  Quarn::Brushwerk::DataBinding::DataSource<bool> enable_redo;
  FloaterOpacity opacity;
  text_font_list fonts;
};

// The objects, made (and registered under their names) on first use.
DocumentDataSources& document_data_sources();
void init_document_data_sources();
// Every value back to its initial one, listeners told (tests).
void reset_document_data_sources_for_tests();

// --- Per-thread scratch tiles ---
// Two scratch tiles per thread for reducing tiles when a view is zoomed out:
// buffer A takes the reduced colour pixels, buffer B a reduced 8-bit plane.
struct thread_scratch_entry {
  uint32_t* pixels_a = nullptr;
  uint32_t* pixels_b = nullptr;
  Tile* tile_a = nullptr;
  Tile* tile_b = nullptr;
};

struct thread_scratch_tiles {
  thread_scratch_entry* entries = nullptr;  // null until the first picture
  int32_t count = 0;                        // slots: the largest team
  int32_t filled = 0;                       // slots given their tiles so far
  uint32_t store_generation = 0;            // of the tile store the tiles came from
};

thread_scratch_tiles& picture_thread_scratch();
// entries = null, count = the most threads a team can have.
void init_thread_scratch_tiles(thread_scratch_tiles* record);
// Run at every picture creation; the first makes the entries, and each gives
// tiles to the slots of the default team not served before. Scratch tiles
// are held for at most a quarter of the tile budget (a tile each slot
// in index order, A before B), so that the budget stays available to the
// pictures; the slots past that, and slots whose tile could not be had, stay
// null for the run.
void alloc_thread_scratch_tiles(thread_scratch_tiles* record);
void fill_thread_scratch_entry(thread_scratch_entry* entry);
// The calling thread's entry, or null when there are no entries or the
// thread has no slot (platform/os/threads.h).
// Either buffer of the entry may be null: a caller without both buffers it
// needs must take its unreduced path. Safe in parallel regions.
thread_scratch_entry* get_thread_scratch_entry(thread_scratch_tiles* record);
// Releases the slots whose pixels are set and clears them.
void release_thread_scratch_entry(thread_scratch_entry* entry);
// At quit, after every document has closed: releases every entry and frees
// the array (count stays).
void free_thread_scratch_tiles(thread_scratch_tiles* record);
