// The one current colour set: the user's palette of named colours with the
// layout the colour-set palette shows them in and a few flags (modified,
// locked, grid and names shown, sort order).
//
// The entries live in one block shared with the brush engine: `count`
// entries of 28 bytes each ({saved index, colour, alternate colour, name
// offset, hue, saturation and value variability}, native 32-bit words, the
// colour at offset 4), then a pool of NUL-terminated names. The engine host's
// colour-set handle points at the block and its count is the set's count;
// both change only here, on the main thread, between strokes.
//
// Every change ends by refreshing the palette's grid and publishing the
// numbered data sources of the set (112 list, 115 columns, 116 grid, 117
// names, 118 lock, 120 rows, 121 sort type, 122 square height, 123 square
// width). There is no set before the first new, opened or made set; every
// operation then does nothing and the queries find nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kColorSetEntryBytes = 28;
inline constexpr uint32_t kNoAlternateColour = 0xffffffffu;

struct ColorSetEntry {
  int32_t saved_index = 0;  // the entry's place when the set was opened from a file
  uint32_t colour = 0;      // 0x00RRGGBB
  uint32_t alternate = kNoAlternateColour;
  int32_t name_offset = 0;      // from the start of the block
  int32_t hue_variability = 0;  // 16.16, 1.0 the full range
  int32_t saturation_variability = 0;
  int32_t value_variability = 0;
};

// The layout and flags of the set.
struct ColorSetLayout {
  int16_t columns = 1;
  int16_t rows = 1;
  int16_t square_width = 32;
  int16_t square_height = 32;
  int16_t text_height = 0;  // 0: no names
  int16_t spacing = 1;      // 0: no grid
};

// Sort orders.
inline constexpr int16_t kColorSetSortSaved = 0;
inline constexpr int16_t kColorSetSortHLS = 1;  // hue, then luminance, then lightness
inline constexpr int16_t kColorSetSortLHS = 2;  // luminance, then hue, then saturation
inline constexpr int16_t kColorSetSortSHL = 3;  // saturation, then hue, then luminance

// Alerts of the set.
inline constexpr int16_t kColorSetNoMemoryAlert = 11;
inline constexpr int16_t kColorSetDeleteAlert = 183;
inline constexpr int16_t kColorSetLockedAlert = 287;

// --- State -------------------------------------------------------------
bool color_set_exists();
int16_t color_set_count();
ColorSetLayout color_set_layout();
void set_color_set_layout(const ColorSetLayout& layout);
bool color_set_modified();
void set_color_set_modified(bool modified);
bool color_set_locked();
void set_color_set_locked(bool locked);
bool color_set_shows_grid();
bool color_set_shows_names();
// The grid and names toggles' states as an opened file gives them.
void set_color_set_display_flags(bool grid, bool names);
int16_t color_set_sort_type();
void set_color_set_sort_type(int16_t type);
int16_t color_set_first_visible_row();
void set_color_set_first_visible_row(int16_t row);
int32_t color_set_selected_index();
void set_color_set_selected_index(int32_t index);
// The entry at an index below count (nullopt otherwise) and its name.
std::optional<ColorSetEntry> color_set_entry(int32_t index);
std::string color_set_entry_name(int32_t index);
// The block as the engine reads it (tests and the engine's handle).
const std::vector<uint8_t>& color_set_block();

// A whole set in one piece: what a file reader builds before it replaces
// the current set, so that a failed read leaves the user's set alone.
struct ColorSetContents {
  std::vector<uint8_t> block;
  int16_t count = 0;
  ColorSetLayout layout;
};
// Appends one entry to a set in the making; false (nothing appended) when
// the block cannot grow.
bool append_color_set_entry(ColorSetContents* set, const std::string& name,
                            const ColorSetEntry& entry);
// Makes `contents` the current set (the flags stay as they are).
void replace_color_set(ColorSetContents&& contents);

// --- Changes -----------------------------------------------------------
// A new empty set (saving a modified one first, unless a script plays):
// false when that save is refused or there is no memory.
bool NewEmptyColorSet();
// Appends an entry with saved index 0. Variability: none unless
// `has_variability`; then the given values when `variability_given`, else
// the current colour variability. False (alert 11) when the block cannot
// grow. Does not refresh, publish or mark the set modified.
bool AddColorSetEntry(const std::string& name, uint32_t colour, uint32_t alternate,
                      bool has_variability, bool variability_given, int32_t hue, int32_t saturation,
                      int32_t value);
void AddColorToColorSet(uint32_t colour);
void AddCurrentColorToColorSet();
// For the weave editor: no lock or duplicate test, no variability, not
// recorded; `name` is length-prefixed.
void AddNamedColorToColorSet(uint32_t colour, const unsigned char* name);
// A new set of the distinct colours among the 256, in 8 x 8 squares; false
// (the current set untouched) when the new set is refused.
bool MakeColorSetFromColors(const uint32_t colours[256]);
void DeleteSelectedColorSetEntry();
// Gives the entry a new name (at most 255 bytes); false when locked, with
// no set, for an index beyond the set, or without memory.
bool SetColorSetEntryName(int32_t index, const std::string& name);
void StoreColorInSquare(int32_t index);
void SortColorSet(int16_t sort_type);
void SetColorSetSquareSize(int16_t width, int16_t height);
void SetColorSetShowGrid(bool on);
void SetColorSetShowNames(bool on);
void ToggleColorSetGrid();
void ToggleColorSetNames();
void ToggleColorSetLock();
// The palette's row and column commands: the new value of one dimension,
// refused while locked and held to 1 .. 999.
void SetColorSetDimension(bool rows, int32_t value);
// Fits the layout to the count after colours were added.
void FitColorSetLayout();

// --- Queries -----------------------------------------------------------
// The first entry whose colour is the low 24 bits of `colour`.
std::optional<ColorSetEntry> FindColorSetEntryByColor(uint32_t colour);
// The first entry nearest in RGB; -1 with no set or an empty one. `exact`
// (when given) tells a distance of 0.
int32_t NearestColorSetIndex(uint32_t colour, bool* exact);
bool NearestColorSetName(uint32_t colour, bool* exact, uint32_t* nearest, std::string* name);
// Zeroes the 256 words and copies the first (at most 256) colours; the count.
int32_t CopyColorSetColors(uint32_t colours[256]);

// --- Publishing --------------------------------------------------------
void PublishColorSetState();
void EnableColorSetControls();
void notify_color_set_list();

// --- Helpers shared with the file, palette and commands ----------------
// A 16.16 variability from a fraction (integer part of x * 65536 + 0.5).
int32_t variability_from_real(double fraction);
// The current colour variability of the brush, 16.16 each.
void current_colour_variability(int32_t* hue, int32_t* saturation, int32_t* value);
void set_current_colour_variability(int32_t hue, int32_t saturation, int32_t value);
bool color_set_script_playing();

void reset_color_set_for_tests();
