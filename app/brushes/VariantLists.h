// The variants of a category: the sorted list built from both locations,
// the variant selector that shows it with its nib and stroke previews, the
// cache of the last lists loaded, and keeping every registered selector in
// step when a category changes.
//
// The selector here is the list's model: its cells, its selection and the
// category it shows. The drop-down control that draws it comes with the
// palettes and takes the cells as they are. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/VariantValueNames.h"

struct brush_variant;
class CompanionFolderListings;

inline constexpr int32_t kNibPreviewSize = 30;
inline constexpr int32_t kStrokePreviewWidth = 151;
inline constexpr int32_t kStrokePreviewHeight = 24;
// The cache keeps at most this many lists: more than the categories a
// painter (or a played script) goes back and forth between.
inline constexpr size_t kVariantListCacheLimit = 12;

struct VariantListEntry {
  int16_t substitution_table = -1;  // -1 and -1: no localised name
  int16_t substitution_index = -1;
  std::string name;
};
// Keyed by name in byte order ("Beta" < "Zeta" < "alpha").
using VariantList = std::map<std::string, VariantListEntry>;

// The localised name of an entry, or its name.
std::string variant_display_name(const VariantListEntry& entry);

// Adds the variant files of a category folder of one location; a name
// already listed keeps its entry. With `listings`, the folder's listing is
// kept there for the companions looked for next.
void collect_variant_files(VariantList* list, const std::string& category,
                           const std::string& library_folder, uint8_t location,
                           CompanionFolderListings* listings = nullptr);
// Clears the list, then adds the user location's variants (feature switch
// "UserContent" on) and the application location's.
void collect_category_variants(const std::string& library_folder, const std::string& category,
                               VariantList* list, CompanionFolderListings* listings = nullptr);

// A variant's nib preview as a 30 x 30 picture (host-order words, rows top
// first; no transparency): the user location's file when it reads, else,
// for a variant whose definition is not the user's, the application's;
// empty when neither reads. Nothing is rendered.
std::vector<uint32_t> load_nib_pixels(const std::string& library_folder,
                                      const std::string& category, const std::string& variant);

// The previews are read from JPEG files, whose pixels carry no alpha (a top
// byte of 0): shown as pictures they are opaque. The same pixels with their
// top byte 0xFF.
std::vector<uint32_t> opaque_preview_pixels(const std::vector<uint32_t>& pixels);

// A preview's pixels as a value that copies share: a list of a category's
// cells is copied from the cache into a selector at every brush switch, and
// its previews are a few hundred kilobytes. The pixels are never changed
// where they are: assigning gives the copy being assigned pixels of its own.
// Both conversions are implicit: a cell's previews are made and read as the
// pixel vectors they stand for.
class PreviewPixels {
 public:
  PreviewPixels() = default;
  PreviewPixels(std::vector<uint32_t> pixels)
      : pixels_(pixels.empty() ? nullptr
                               : std::make_shared<const std::vector<uint32_t>>(std::move(pixels))) {
  }
  void assign(size_t count, uint32_t value) { *this = std::vector<uint32_t>(count, value); }

  const std::vector<uint32_t>& pixels() const { return pixels_ ? *pixels_ : none(); }
  operator const std::vector<uint32_t>&() const { return pixels(); }
  size_t size() const { return pixels().size(); }
  bool empty() const { return pixels().empty(); }
  const uint32_t* data() const { return pixels().data(); }
  uint32_t operator[](size_t i) const { return pixels()[i]; }
  std::vector<uint32_t>::const_iterator begin() const { return pixels().begin(); }
  std::vector<uint32_t>::const_iterator end() const { return pixels().end(); }

 private:
  static const std::vector<uint32_t>& none() {
    static const std::vector<uint32_t> empty;
    return empty;
  }
  std::shared_ptr<const std::vector<uint32_t>> pixels_;
};

class CVariantSelector {
 public:
  // One item: the variant's name, its display name and its previews as
  // 32-bit pixels, rows top first (empty when it has none).
  struct CVariantCellInfo {
    std::string name;
    std::string alternate_name;
    PreviewPixels small_picture;   // 30 x 30
    PreviewPixels stroke_picture;  // 151 wide, 24 high
  };

  // Unless unregistered, the selector joins the list that
  // refresh_variant_selectors_for_category walks.
  explicit CVariantSelector(bool unregistered = false);
  ~CVariantSelector();
  CVariantSelector(const CVariantSelector&) = delete;
  CVariantSelector& operator=(const CVariantSelector&) = delete;

  const std::string& category_name() const { return category_; }
  void set_category_name(const std::string& category) { category_ = category; }
  // Handing the items out to be changed gives them a new stamp.
  std::vector<CVariantCellInfo>& items() {
    Restamp();
    return items_;
  }
  const std::vector<CVariantCellInfo>& items() const { return items_; }
  // Equal stamps (of any selector, while the process runs) mean the same
  // items: a view that made its own cells from them may keep those while
  // the stamp it made them at is still the selector's. Never 0.
  uint64_t items_stamp() const { return items_stamp_; }
  // A new stamp; for a change made through a reference kept from items().
  void Restamp();

  // The selected item (0-based); -1 for none.
  int16_t selection() const { return selection_; }
  void select_item(int16_t index) { selection_ = index; }
  // Selects the item of that name; false (nothing changes) when none has it.
  bool select_name(const std::string& name);
  const CVariantCellInfo* selected_cell() const;

  // Reloads the items for the current library and this selector's category.
  void LoadItems();
  // Makes the selected variant current.
  void OnItemChosen();
  // A selection beyond the items goes back to 0.
  void ApplyWorkspaceFilter();

 private:
  std::string category_;
  std::vector<CVariantCellInfo> items_;
  uint64_t items_stamp_ = 0;
  int16_t selection_ = 0;
  bool registered_;
};

// Loads a category's cells into a selector, from the cache when it holds
// them (else read, previews rendered where missing, and cached), choosing
// nothing and making no variant current; false when the category has no
// variants (the selector is then empty). A list the cache let go is not
// read again while the category's variant and preview files keep their
// stamps: clear_variant_list_cache forgets those lists too.
bool load_variant_cells(CVariantSelector& selector, const std::string& library_folder,
                        const std::string& category);
// Loads a category's variants into a selector (a null category does
// nothing), from the cache when it holds them; previews missing or of the
// wrong size are rendered anew once. Then selects the category's current
// variant (or the first) and makes it current.
void load_variant_list(CVariantSelector& selector, const std::string& library_folder,
                       const std::string* category);

// The main selector, created, registered and loaded on first use.
CVariantSelector& get_variant_selector();
// Reloads every registered selector showing `category`, keeping its
// selected name.
void refresh_variant_selectors_for_category(const std::string& category);
// Reloads the main selector and makes its selected variant current.
void refresh_variant_selector();

// The variants menu of the brush context menu: one item per variant of the
// current category, by display name. An item is disabled when its file
// cannot be read, or when it paints with a plug-in method (pen-type 100 and
// up, stroke-type above 9) that no plug-in registers.
inline constexpr int32_t kLastBuiltInStrokeType = kFirstPluginStrokeType - 1;
bool variant_menu_item_enabled(bool read_ok, const brush_variant& variant);
std::vector<VariantMenuItem> variant_menu_items();
// Hands the items to the menus, after item `first` of menu `menu`.
void build_variant_menu(int16_t menu, int16_t first);

// Whether a variant file of `variant` is in the category (variant_file_exists),
// answered from the list kept for the category while neither of its folders
// had a file added or removed since the list was last found to show them.
bool listed_variant_file_exists(const std::string& library_folder, const std::string& category,
                                const std::string& variant);

void clear_variant_list_cache();
// The end of the run (and a workspace switch): the main selector and the
// cache gone; the next get_variant_selector makes the selector again.
void dispose_variant_selector();
// The number of lists cached, whether one is cached, and whether one is
// kept beside the cache (tests, checks).
size_t variant_list_cache_size();
bool variant_list_is_cached(const std::string& library_folder, const std::string& category);
bool variant_list_is_kept(const std::string& library_folder, const std::string& category);

// How long a list's files must be left alone before it is kept beside the
// cache (tests; the reset puts the usual time back).
void set_variant_list_settle_time_for_tests(int64_t nanoseconds);
// The main selector and the cache gone (tests).
void reset_variant_lists_for_tests();
